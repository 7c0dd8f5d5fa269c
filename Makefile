# make test        install what is missing, build natively and for Windows, run every test
#                  (the Windows programs under Wine, on a private Xvfb when there is no display)
# make build       configure and build natively
# make windows     configure and cross-build for Windows (build/windows/bin)
# make run         build Korvex.exe and start it (under Wine on Linux)
# make screenshot  write docs/korvex-dialog.png, the dialog as Wine shows it
# make icon        draw res/Korvex.ico anew with tools/MakeIcon.cpp
# make bench       build and run the benchmarks
# make compare-ffmpeg  time korvex-cli against ffmpeg (bench/compare-ffmpeg)
# make format      run clang-format over the sources

PRESET ?= native
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Debian packages the native build and its tests need: libjpeg for the test
# movies' frames, ffmpeg as korvex-cli's peer.
NATIVE_PACKAGES := cmake ninja-build g++ libgtest-dev libgmock-dev googletest libbenchmark-dev \
	libjpeg-dev ffmpeg
# What bench/compare-ffmpeg needs beyond the build.
COMPARE_PACKAGES := python3 ffmpeg
# ... the Windows build (googletest's sources come with the native list),
WINDOWS_PACKAGES := cmake ninja-build googletest g++-mingw-w64-x86-64-posix \
	gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
# ... running its programs,
WINE_PACKAGES := wine wine64 fonts-wine xvfb
# ... and taking the screenshot.
SCREENSHOT_PACKAGES := x11-apps netpbm

WINE := sh tools/wine.sh
WINE_STATE := build/windows/wine
KORVEX_EXE := build/windows/bin/Korvex.exe

.PHONY: test build windows run screenshot icon bench compare-ffmpeg format deps deps-windows deps-wine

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
run: windows deps-wine
	@status=0; $(WINE) run $(WINE_STATE) $(KORVEX_EXE) || status=$$?; \
	$(WINE) stop $(WINE_STATE); exit $$status
endif

# On the private Xvfb the program runs in a Wine desktop of 1280 x 1024,
# which draws the window frame itself; the dialog is centred in it.
screenshot: windows deps-wine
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

bench: build
	./build/$(PRESET)/bench/korvex-bench

compare-ffmpeg: build
	$(call install_missing,$(COMPARE_PACKAGES))
	python3 bench/compare-ffmpeg --build build/$(PRESET)

format:
	git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | xargs clang-format -i
