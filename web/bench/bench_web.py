"""The page's benchmark in headless Chromium (make bench-web; not a test):

- the time from choosing the 1800-frame benchmark movie to its last
  thumbnail listed, against korvex-cli -q on the same movie, median of 5
  runs taken alternately (target: page <= 1.5 x korvex-cli);
- the page's weight, every file it loads (target: <= 1 MB);
- on a movie of about 300 MB: the worker's WebAssembly memory at the end
  (it never shrinks: its peak; target <= 32 MiB) and how far Chromium's
  processes rose above their rest while the page read the movie and built
  the Download all Blob (the page holds slices, no copy);
- Save as MP4 of the 1800-frame movie (mp4_bench.py): speed against real
  time and against ffmpeg, size against the movie, memory."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "bench"))
import comparison  # noqa: E402
import mp4_bench  # noqa: E402
from page_test import cards_settled, choose, chromium, serve, wait_for  # noqa: E402


def page_files(web):
    """The site: the files at the top of the build folder (the engine's named
    by its hash)."""
    return sorted(name for name in os.listdir(web)
                  if name.endswith((".html", ".css", ".js", ".wasm")))


def chromium_rss():
    """The resident bytes of every Chromium process, summed."""
    total = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/comm") as f:
                if "chrom" not in f.read():
                    continue
            with open(f"/proc/{pid}/statm") as f:
                total += int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        except OSError:
            pass
    return total


def page_walk(driver, url, movie, frames, watch_memory=False):
    """Seconds from choosing movie to its last thumbnail listed, and the peak
    of Chromium's memory meanwhile when asked."""
    driver.get(url)
    wait_for("the worker", lambda: driver.execute_script("return document.readyState") ==
             "complete")
    time.sleep(0.5)  # the worker's engine compiled
    rest = chromium_rss()
    peak = rest
    start = time.perf_counter()
    choose(driver, [movie])
    while True:
        listed = driver.execute_script(
            "return document.querySelectorAll('.card .thumbnail').length")
        if listed == frames:
            break
        if watch_memory:
            peak = max(peak, chromium_rss())
        time.sleep(0.005)
    elapsed = time.perf_counter() - start
    wait_for("the card", lambda: cards_settled(driver, 1), 600)
    return elapsed, rest, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--native", default="build/native")
    parser.add_argument("--web", default="build/web")
    parser.add_argument("--runs", type=int, default=5)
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
            page.append(page_walk(driver, url, movie, 1800)[0])
        p, n = statistics.median(page), statistics.median(native)
        print(f"1800 frames ({os.path.getsize(movie) / 1e6:.0f} MB): page {p:.3f} s, "
              f"korvex-cli -q {n:.3f} s, ratio {p / n:.2f} (medians of {args.runs}, "
              "alternating; target <= 1.5)")
        mp4_bench.report(driver, url, movie, 1800, 15, args.runs)
        shutil.rmtree(os.path.join(scratch, "m1800"))

        # About 300 MB: frames of the 1800-frame movie's size.
        per_frame = facts["payload"] / 1800
        frames = int(300e6 / per_frame)
        os.mkdir(os.path.join(scratch, "m300"))
        movie, facts = comparison.make_movie(maker, frames, os.path.join(scratch, "m300"))
        shutil.rmtree(os.path.join(scratch, "m300", "expect"))
        elapsed, rest, peak = page_walk(driver, url, movie, frames, watch_memory=True)
        heap = driver.execute_script("return window.korvexWorkerHeap ?? 0")
        before = chromium_rss()
        driver.execute_script("document.querySelector('.download-all').click()")
        zip_name = os.path.join(scratch, "movie.zip")
        download_peak = before
        while not os.path.exists(zip_name) or any(
                n.endswith(".crdownload") for n in os.listdir(scratch)):
            download_peak = max(download_peak, chromium_rss())
            time.sleep(0.02)
        print(f"{frames} frames ({os.path.getsize(movie) / 1e6:.0f} MB): listed in "
              f"{elapsed:.2f} s; worker's WebAssembly memory {heap / 2**20:.1f} MiB "
              "(target <= 32 MiB); Chromium's processes rose "
              f"{(peak - rest) / 2**20:.0f} MiB above rest while reading, and "
              f"{(download_peak - before) / 2**20:.0f} MiB during Download all "
              f"({os.path.getsize(zip_name) / 1e6:.0f} MB zip; the browser's own buffers)")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
