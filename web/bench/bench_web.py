"""The page's benchmark (make bench-web; not a test):

- in headless Chromium, the time from choosing the 1800-frame benchmark
  movie to its card done, against korvex-cli -q on the same
  movie, median of 5 runs taken alternately (target: page <= 1.5 x
  korvex-cli);
- the page's weight, every file it loads (target: <= 1 MB);
- on a movie of about 300 MB, in Chromium and in Firefox (bench_browser.mjs,
  through puppeteer-core), runs taken alternately: the page's walk against
  the fastest of the browser's own reads of the same file (a stream of the
  File, 4 MiB slices read asynchronously, 4 MiB FileReaderSync blocks;
  target: walk <= 1.3 x that floor), Download all to the ZIP whole on the
  disk against saving the movie as one Blob slice (target <= 2 x) and
  against saving the movie's stream as the page saves a stream (through its
  service worker: the floor of bytes that pass through the page), how far
  the browser's processes rose above their rest during each save (target:
  Download all <= 64 MiB), and the worker's memory: its WebAssembly memory
  (it never shrinks: its peak) and the most bytes of the movie it held read
  ahead beside it (readahead.js; target: both <= 32 MiB);
- Save as MP4 of the 1800-frame movie (mp4_bench.py): speed against real
  time and against ffmpeg, size against the movie, memory; and in Chromium,
  Firefox and WebKitGTK, runs alternating, its speed and size in each;
- a card of four movies chosen as a folder (take_bench.py): its one ZIP
  saved against the four movies' own ZIPs, time and memory."""

import argparse
import functools
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "bench"))
import comparison  # noqa: E402
import mp4_bench  # noqa: E402
import take_bench  # noqa: E402
from page_test import Handler, choose, chromium, wait_for  # noqa: E402

BENCH = os.path.dirname(os.path.abspath(__file__))


def page_files(web):
    """The site: the files at the top of the build folder (the engine's named
    by its hash)."""
    return sorted(name for name in os.listdir(web)
                  if name.endswith((".html", ".css", ".js", ".wasm")))


class BenchHandler(Handler):
    """The site, and this folder's pages at bench/."""

    def translate_path(self, path):
        if path.startswith("/bench/"):
            return os.path.join(BENCH, os.path.basename(path.split("?")[0]))
        return super().translate_path(path)


def serve(folder):
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(BenchHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def page_walk(driver, url, movie, frames):
    """Seconds from choosing movie to its card done (the rest of its
    thumbnails are listed after that)."""
    driver.get(url)
    wait_for("the worker", lambda: driver.execute_script("return document.readyState") ==
             "complete")
    time.sleep(0.5)  # the worker's engine compiled
    start = time.perf_counter()
    choose(driver, [movie])
    while not driver.execute_script("return document.querySelector('.card.done, .card.refused')"):
        time.sleep(0.005)
    elapsed = time.perf_counter() - start
    if driver.execute_script("return document.querySelector('.card').dataset.frames") != str(frames):
        raise RuntimeError("the page did not take the movie's frames")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--native", default="build/native")
    parser.add_argument("--web", default="build/web")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--big-runs", type=int, default=3)
    parser.add_argument("--npm", default="build/npm", help="where puppeteer-core is installed")
    args = parser.parse_args()
    cli = comparison.require(os.path.join(args.native, "cli", "korvex-cli"), "korvex-cli")
    maker = comparison.require(os.path.join(args.native, "moviemaker", "korvex-make-movie"),
                               "korvex-make-movie")
    scratch = tempfile.mkdtemp(prefix="korvex-bench-web-")
    server = serve(args.web)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    driver = chromium(os.path.join(scratch, "profile"), scratch)
    try:
        files = page_files(args.web)
        weight = sum(os.path.getsize(os.path.join(args.web, name)) for name in files)
        print(f"page weight: {weight / 1e6:.3f} MB ({len(files)} files; target <= 1 MB)")

        os.mkdir(os.path.join(scratch, "m1800"))
        movie, facts = comparison.make_movie(maker, 1800, os.path.join(scratch, "m1800"))
        page, native = [], []
        for run in range(args.runs):
            out = tempfile.mkdtemp(dir=scratch)
            start = time.perf_counter()
            subprocess.run([cli, "-q", "-o", out, movie], check=True, capture_output=True)
            native.append(time.perf_counter() - start)
            shutil.rmtree(out)
            page.append(page_walk(driver, url, movie, 1800))
        p, n = statistics.median(page), statistics.median(native)
        print(f"1800 frames ({os.path.getsize(movie) / 1e6:.0f} MB): page {p:.3f} s, "
              f"korvex-cli -q {n:.3f} s, ratio {p / n:.2f} (medians of {args.runs}, "
              "alternating; target <= 1.5)")
        mp4_bench.report(driver, url, movie, 1800, 15, args.runs)
        mp4_bench.engines_report(url, movie, 1800, 15, args.runs, scratch)
        shutil.rmtree(os.path.join(scratch, "m1800"))
        take_bench.report(driver, url, maker, scratch, scratch, args.big_runs)

        # About 300 MB: frames of the 1800-frame movie's size.
        per_frame = facts["payload"] / 1800
        frames = int(300e6 / per_frame)
        os.mkdir(os.path.join(scratch, "m300"))
        movie, facts = comparison.make_movie(maker, frames, os.path.join(scratch, "m300"))
        shutil.rmtree(os.path.join(scratch, "m300", "expect"))
        site = f"http://127.0.0.1:{server.server_address[1]}"
        for browser in ("chromium", "firefox"):
            run = subprocess.run(
                ["node", os.path.join(BENCH, "bench_browser.mjs"), browser, site, movie,
                 str(args.big_runs), scratch],
                check=True, stdout=subprocess.PIPE, text=True,
                env={**os.environ, "KORVEX_NPM": os.path.abspath(args.npm)})
            m = json.loads(run.stdout)["medians"]
            floor = min(m["stream"], m["slices"], m["sync"])
            print(f"{browser}, {frames} frames ({os.path.getsize(movie) / 1e6:.0f} MB), medians "
                  f"of {args.big_runs} alternating runs: walk {m['walk']:.2f} s, reads: stream "
                  f"{m['stream']:.2f} s, 4 MiB slices {m['slices']:.2f} s, FileReaderSync "
                  f"{m['sync']:.2f} s; walk/floor {m['walk'] / floor:.2f} (target <= 1.3); "
                  f"Download all {m['save']:.2f} s, one Blob slice {m['slice']:.2f} s, "
                  f"save/one-slice {m['save'] / m['slice']:.2f} (target <= 2); the movie's "
                  f"stream saved as the page saves one {m['streamed']:.2f} s, save/that "
                  f"{m['save'] / m['streamed']:.2f}; memory rose "
                  f"{m['saveRise'] / 2**20:.0f} MiB during Download all (target <= 64), "
                  f"{m['sliceRise'] / 2**20:.0f} MiB during the slice's save, "
                  f"{m['streamedRise'] / 2**20:.0f} MiB during the stream's; the worker's "
                  f"WebAssembly memory and the bytes it read ahead "
                  f"{m['heap'] / 2**20:.1f} MiB (target <= 32)", flush=True)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
