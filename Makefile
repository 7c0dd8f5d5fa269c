# make test        install what is missing, build natively and for Windows, run every test
#                  (the Windows programs under Wine, on a private Xvfb when there is no display)
# make build       configure and build natively
# make windows     configure and cross-build for Windows (build/windows/bin)
# make run         build Korvex.exe (and only that) and start it (under Wine on Linux) in
#                  the sample movie's folder
# make demo        take the sample movie apart with korvex-cli (no camera needed)
# make dist        write the Windows zip and korvex-cli's Debian package into dist/
# make check-dist  make dist, then check both packages (tools/check-dist.sh; part of make test)
# make check-reproducible  make dist twice, in two fresh clones at two paths, and compare
# make screenshot  write docs/korvex-dialog.png, the dialog as Wine shows it
# make icon        draw res/Korvex.ico anew with tools/MakeIcon.cpp
# make bench       build and run the benchmarks
# make compare-ffmpeg  time korvex-cli against ffmpeg and the floor, draw docs/performance.png
# make compare-wine    time korvex-cli.exe against the Win32 floor under Wine
# make format      run clang-format over the sources
# make web         build the web page (build/web) and serve it on http://localhost:8080
# make test-web    build the page and run its tests (node; Chromium, Firefox and WebKitGTK;
#                  part of make test)
# make bench-web   time the page against korvex-cli and the browser's own reads and saves
#                  (headless Chromium and Firefox), weigh it, measure memory

PRESET ?= native
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Debian packages the native build and its tests need: CLI11 for korvex-cli's
# options, libjpeg for the test movies' frames, ffmpeg and GStreamer (qtdemux,
# jpegdec, filesrc, multifilesink; for the MP4s avdec_h264 and avdec_aac from
# gstreamer1.0-libav, opusdec, gst-discoverer) as korvex-cli's peers, unzip
# and Python's zipfile as the page's archives' readers.
NATIVE_PACKAGES := cmake ninja-build g++ libgtest-dev libgmock-dev googletest libbenchmark-dev \
	libcli11-dev libjpeg-dev ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base \
	gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-plugins-base-apps unzip python3
# What bench/compare-ffmpeg needs beyond the build.
COMPARE_PACKAGES := python3 ffmpeg
# ... the Windows build (googletest's sources come with the native list; CLI11
# is header-only and serves both),
WINDOWS_PACKAGES := cmake ninja-build googletest libcli11-dev g++-mingw-w64-x86-64-posix \
	gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
# ... running its programs,
WINE_PACKAGES := wine wine64 fonts-wine xvfb
# ... taking the screenshot,
SCREENSHOT_PACKAGES := x11-apps netpbm
# ... making the packages (CPack: dpkg-shlibdeps finds the .deb's dependencies
# in the binaries that file(1) tells; zip and unzip rebuild the zip),
DIST_PACKAGES := dpkg-dev file zip unzip
# ... and checking them (man and col render the manual page).
CHECK_DIST_PACKAGES := lintian unzip man-db bsdextrautils binutils

WINE := sh tools/wine.sh
WINE_STATE := build/windows/wine
KORVEX_EXE := build/windows/bin/Korvex.exe

.PHONY: test build windows korvex-exe run screenshot icon bench compare-ffmpeg format deps deps-windows \
	deps-wine dist check-dist

# Installs only what dpkg does not already report as installed.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:$$missing"; \
		$(SUDO) apt-get update -qq && \
		DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(NATIVE_PACKAGES))

deps-windows:
	$(call install_missing,$(WINDOWS_PACKAGES))

deps-wine:
	$(call install_missing,$(WINE_PACKAGES))

build: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET)

windows: deps-windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows

# Korvex.exe alone, without the Windows test programs.
korvex-exe: deps-windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows --target Korvex

# The Windows tests always run on a private Xvfb, away from the user's
# desktop; Wine's server and that Xvfb are ended whatever the tests gave.
test: build windows deps-wine
	ctest --preset $(PRESET) -j2
	@env -u DISPLAY $(WINE) init $(WINE_STATE)
	@status=0; env -u DISPLAY ctest --preset windows -j2 || status=$$?; \
	$(WINE) stop $(WINE_STATE); exit $$status

ifeq ($(OS),Windows_NT)
run:
	$(KORVEX_EXE)
else
# In the sample movie's folder (see "A first run" below): the open-file
# dialog shows the folder the program was started in first.
run: korvex-exe sample deps-wine
	@status=0; cd $(SAMPLE_FOLDER) && \
	sh $(CURDIR)/tools/wine.sh run $(CURDIR)/$(WINE_STATE) $(CURDIR)/$(KORVEX_EXE) || status=$$?; \
	cd $(CURDIR) && $(WINE) stop $(WINE_STATE); exit $$status
endif

# On the private Xvfb the program runs in a Wine desktop of 1280 x 1024,
# which draws the window frame itself; the dialog is centred in it.
screenshot: korvex-exe deps-wine
	$(call install_missing,$(SCREENSHOT_PACKAGES))
	@$(WINE) stop $(WINE_STATE)
	@env -u DISPLAY $(WINE) init $(WINE_STATE)
	@env -u DISPLAY $(WINE) run $(WINE_STATE) $(KORVEX_EXE) & \
	sleep 5; \
	DISPLAY=:$$(cat $(WINE_STATE)/xvfb.display) xwd -root -silent | xwdtopnm 2>/dev/null \
		| pnmcut -left 320 -top 442 -width 640 -height 140 | pnmtopng > docs/korvex-dialog.png; \
	$(WINE) stop $(WINE_STATE); wait
	@echo "wrote docs/korvex-dialog.png"

icon: deps
	cmake --preset native >/dev/null
	cmake --build --preset native --target korvex-make-icon
	./build/native/tools/korvex-make-icon res/Korvex.ico

# Repetitions taken in a random order, so that the machine's slow moments
# fall on every case alike; the medians are the figures to read.
bench: build
	./build/$(PRESET)/bench/korvex-bench --benchmark_repetitions=5 \
		--benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

# GNU time measures the peak memory, gnuplot draws the chart, strace counts
# the system calls.
COMPARE_TOOL_PACKAGES := time gnuplot-nox strace

compare-ffmpeg: build
	$(call install_missing,$(COMPARE_PACKAGES) $(COMPARE_TOOL_PACKAGES))
	python3 bench/compare-ffmpeg --build build/$(PRESET) --calls --chart docs/performance.png

# The movie comes from the native korvex-make-movie (libjpeg).
.PHONY: compare-wine
compare-wine: build windows deps-wine
	$(call install_missing,python3)
	python3 bench/compare-wine --native build/$(PRESET) --windows build/windows

# Both trees build only what the packages hold; CPack makes the packages from
# the install rules (packaging/CMakeLists.txt). The .deb's korvex-cli comes
# from the deb preset (dpkg-buildflags' hardening), the zip's programs from
# the windows tree. tools/normalize-dist.sh then fixes every entry's time,
# owner, mode and order, so that one commit gives the same bytes anywhere;
# dist/ holds the two packages and their SHA256SUMS.
dist: deps deps-windows
	$(call install_missing,$(DIST_PACKAGES))
	@[ -n "$(SOURCE_DATE_EPOCH)" ] || { echo "make dist: no git commit to date the packages by;" \
		"give SOURCE_DATE_EPOCH=SECONDS" >&2; exit 1; }
	cmake --preset deb >/dev/null
	cmake --build --preset deb --target korvex_dist_files
	cmake --preset windows >/dev/null
	cmake --build --preset windows --target korvex_dist_files
	rm -rf dist
	cpack --preset deb
	cpack --preset zip
	rm -rf dist/_CPack_Packages
	sh tools/normalize-dist.sh dist
	cd dist && sha256sum -- *.deb *.zip >SHA256SUMS
	@cat dist/SHA256SUMS

# The test movie comes from the native build's korvex-make-movie.
check-dist: dist build deps-wine
	$(call install_missing,$(CHECK_DIST_PACKAGES))
	sh tools/check-dist.sh

test: check-dist

# --- A first run without a camera ---------------------------------------------
# make sample  build korvex-cli and the sample movie, build/native/sample/sample.mov
# make demo    take the sample apart with korvex-cli -w into a fresh build/demo
#              and list what it made with the sizes
#
# The native build makes the sample with korvex-make-movie: three seconds of
# frames and sound. make run starts Korvex.exe in its folder.
SAMPLE_FOLDER := build/native/sample
DEMO_FOLDER := build/demo

.PHONY: sample demo

sample: deps
	cmake --preset native >/dev/null
	cmake --build --preset native --target korvex-cli korvex_sample_movie

demo: sample
	rm -rf $(DEMO_FOLDER)
	mkdir -p $(DEMO_FOLDER)
	build/native/cli/korvex-cli -w -o $(DEMO_FOLDER) $(SAMPLE_FOLDER)/sample.mov
	@echo "$(DEMO_FOLDER) holds (bytes, file):"
	@cd $(DEMO_FOLDER) && ls -v | xargs du -b --

# Cheap, and keeps the newcomer's first command working.
test: demo

# --- Reproducible packages ----------------------------------------------------
# make check-reproducible  make dist in two fresh clones of the commit in hand,
#                          at two different paths, and compare the bytes
#
# Everything in the packages is dated by the commit, unless SOURCE_DATE_EPOCH
# is given (in seconds since 1970): the time of the commit, not of the build.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
dist: export SOURCE_DATE_EPOCH := $(SOURCE_DATE_EPOCH)

.PHONY: check-reproducible
# Two whole builds without the compiler cache: too long for make test, which
# checks the packages' dates, owners, order and checksums instead.
check-reproducible: deps deps-windows
	$(call install_missing,$(DIST_PACKAGES) git)
	sh tools/check-reproducible.sh

format:
	git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | xargs clang-format -i

# --- Reliability: sanitizers and fuzzing (docs/RELIABILITY.md) ---------------
# make sanitize     build and run the unit tests under ASan and UBSan (clang)
# make fuzz         run every fuzz target for FUZZ_SECONDS (default 180) each
# make fuzz-smoke   run every fuzz target for about 20 s (part of make test)
# make fuzz-seeds   rewrite the committed seed corpus in fuzz/corpus

RELIABILITY_PACKAGES := clang libclang-rt-14-dev llvm-14
FUZZ_SECONDS ?= 180

.PHONY: sanitize fuzz fuzz-smoke fuzz-build fuzz-seeds reliability-deps

test: sanitize fuzz-smoke

reliability-deps: deps
	$(call install_missing,$(RELIABILITY_PACKAGES))

sanitize: reliability-deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize
	ctest --preset sanitize -j2

fuzz-build: reliability-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

fuzz-smoke: fuzz-build
	ctest --preset fuzz -j2

fuzz: fuzz-build
	fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

# Built movies first (korvex-make-movie, small frames and little sound, so
# that each fits the job target's 4 KiB), then the hand-made edge files.
fuzz-seeds: fuzz-build build
	./build/$(PRESET)/moviemaker/korvex-make-movie --frames 2 --size 16x16 --rate 1000 \
		fuzz/corpus/movies/built-2-frames.mov >/dev/null
	./build/$(PRESET)/moviemaker/korvex-make-movie --frames 3 --size 8x8 --rate 500 --moov-first \
		fuzz/corpus/movies/built-moov-first.mov >/dev/null
	./build/$(PRESET)/moviemaker/korvex-make-movie --frames 2 --size 16x16 --rate 1000 --v 400 \
		--bytes-after 64 fuzz/corpus/movies/built-atom-behind.mov >/dev/null
	./build/$(PRESET)/moviemaker/korvex-make-movie --frames 3 --size 8x8 --rate 1000 \
		--frame-start-in-sound fuzz/corpus/movies/built-ff-d8-ff-in-sound.mov >/dev/null
	./build/fuzz/fuzz/korvex-fuzz-seeds fuzz/corpus

# --- The web page (web/, the web preset) -------------------------------------
# Emscripten builds the engine for the page's worker; node runs that build in
# the worker's tests. The page's tests run in three engines: Debian's
# Chromium through chromedriver (Selenium), Debian's Firefox ESR over
# WebDriver BiDi with puppeteer-core from npm, and WebKitGTK's MiniBrowser
# through WebKitWebDriver (Selenium) on an Xvfb of the test's own.
# Emscripten finds its acorn module through NODE_PATH when node is not
# Debian's own (the preset sets it for builds).
WEB_PACKAGES := emscripten nodejs
# WebKitGTK's WebCodecs encode H.264 with GStreamer's x264enc (the "ugly"
# set) and its h264parse (the "bad" set, which brings the voaacenc AAC
# encoder too).
WEB_TEST_PACKAGES := chromium chromium-driver python3-selenium firefox-esr webkit2gtk-driver xvfb \
	gstreamer1.0-plugins-ugly gstreamer1.0-plugins-bad
WEB_PORT ?= 8080
# puppeteer-core and what it needs, at the versions of web/tests'
# package-lock.json, for the tests only: the page loads nothing from a
# registry. npm comes with node where node is not Debian's.
WEB_TEST_TOOLS := build/web-test-tools

.PHONY: deps-web web web-build test-web bench-web web-test-tools

deps-web:
	$(call install_missing,$(WEB_PACKAGES))

web-build: deps-web
	cmake --preset web >/dev/null
	cmake --build --preset web

web: web-build
	@echo "Serving build/web on http://localhost:$(WEB_PORT) (Ctrl-C ends it)"
	cd build/web && /usr/bin/python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

web-test-tools: $(WEB_TEST_TOOLS)/node_modules/.package-lock.json

$(WEB_TEST_TOOLS)/node_modules/.package-lock.json: web/tests/package.json web/tests/package-lock.json
	@command -v npm >/dev/null || { $(SUDO) apt-get update -qq && \
		DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends npm; }
	mkdir -p $(WEB_TEST_TOOLS)
	cp web/tests/package.json web/tests/package-lock.json $(WEB_TEST_TOOLS)/
	cd $(WEB_TEST_TOOLS) && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
	touch $@

# The tests take korvex-cli and korvex-make-movie from the native build.
test-web: build web-build web-test-tools
	$(call install_missing,$(WEB_TEST_PACKAGES))
	ctest --preset web -j2

test: test-web

# The benchmark drives Firefox (and Chromium) through the tests'
# puppeteer-core.
bench-web: build web-build web-test-tools
	$(call install_missing,$(WEB_TEST_PACKAGES) time)
	/usr/bin/python3 web/bench/bench_web.py --native build/$(PRESET) --web build/web \
		--npm $(WEB_TEST_TOOLS)
