"""A whole card's Download all timed and weighed in headless Chromium, for
make bench-web (bench_web.py calls it; it also runs alone): a card of four
1800-frame 640 x 480 movies (about 280 MB) chosen through the folder input,
then, runs taken alternately (each going first in every other run), the
folder's one ZIP saved (click to the file whole on the disk) against every
movie's own ZIP saved one after another;
the medians of both, their ratio (target: one ZIP <= 1.2 x the four), and
how far Chromium's processes rose above their rest during each (target: the
folder's ZIP <= 1.5 x the most a movie's took: the folder is streamed as a
movie is, never held whole)."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from page_test import PARTIAL_DOWNLOADS, chromium, serve, wait_for  # noqa: E402
from mp4_bench import browser_rss  # noqa: E402

MOVIES = 4
FRAMES = 1800


def make_card(maker, folder):
    """folder/CARD/DCIM/100OLYMP/P1010001.MOV and the next ones; returns CARD."""
    card = os.path.join(folder, "CARD")
    movies = os.path.join(card, "DCIM", "100OLYMP")
    os.makedirs(movies)
    for number in range(1, MOVIES + 1):
        subprocess.run([maker, "--frames", str(FRAMES), "--size", "640x480", "--detail", "8",
                        "--fps", "15", "--rate", "8000",
                        os.path.join(movies, f"P101{number:04d}.MOV")],
                       check=True, capture_output=True)
    return card


def save(driver, downloads, button, name):
    """Clicks button and waits for name whole in downloads: (seconds, the
    browser's peak memory above its rest meanwhile); removes the file."""
    size = int(driver.execute_script(
        "return document.querySelector(arguments[0]).dataset.size", button))
    rest = peak = browser_rss(driver)
    path = os.path.join(downloads, name)
    start = time.perf_counter()
    # The grids whole (they are listed a batch at a time after the walk),
    # and the button in the middle of the view, so that it stays in place.
    # Then a real click: Chromium lets a page start download after download
    # only at the user's word.
    wait_for("the thumbnails", lambda: driver.execute_script(
        "return [...document.querySelectorAll('.card[data-frames]')].every((card) =>"
        "  card.querySelectorAll('.thumbnail').length === Number(card.dataset.frames))"), 60)
    element = driver.find_element("css selector", button)
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", element)
    element.click()

    def whole():
        nonlocal peak
        peak = max(peak, browser_rss(driver))
        return (os.path.exists(path) and os.path.getsize(path) == size and
                not any(n.endswith(PARTIAL_DOWNLOADS) for n in os.listdir(downloads)))

    wait_for(name, whole, 600)
    seconds = time.perf_counter() - start
    os.remove(path)
    return seconds, peak - rest


def report(driver, url, maker, scratch, downloads, runs):
    card = make_card(maker, scratch)
    try:
        driver.get(url)
        wait_for("the worker", lambda: driver.execute_script(
            "return !!(window.korvexPage && korvexPage.worker) &&"
            "  navigator.serviceWorker.controller !== null"), 60)
        driver.find_element("css selector", "#choose-folder").send_keys(card)
        wait_for("the card's ZIP", lambda: driver.execute_script(
            "return !!document.querySelector('.take .download-all')"), 600)
        cards = driver.execute_script(
            "return [...document.querySelectorAll('.card')].map((card) => [card.dataset.path,"
            "  card.querySelector('.download-all').textContent"
            "    .replace(/^Download all \\((.*), [^,]*\\)$/, '$1')])")
        whole, apart, whole_rise, apart_rise = [], [], [], []

        def one_zip():
            seconds, rise = save(driver, downloads, ".take .download-all", "CARD.zip")
            whole.append(seconds)
            whole_rise.append(rise)

        def each_movie():
            seconds, rise = 0, 0
            for path, name in cards:
                one, up = save(driver, downloads,
                               f'.card[data-path="{path}"] .download-all', name)
                seconds += one
                rise = max(rise, up)
            apart.append(seconds)
            apart_rise.append(rise)

        # Each first in every other run: the first save after a rest rises
        # further.
        for run in range(runs):
            for step in (one_zip, each_movie) if run % 2 == 0 else (each_movie, one_zip):
                step()
        w, a = statistics.median(whole), statistics.median(apart)
        size = sum(os.path.getsize(os.path.join(root, name))
                   for root, _, names in os.walk(card) for name in names)
        print(f"a card of {MOVIES} movies ({size / 1e6:.0f} MB), medians of {runs} alternating "
              f"runs: its one ZIP {w:.2f} s, the {MOVIES} movies' ZIPs one after another "
              f"{a:.2f} s, ratio {w / a:.2f} (target <= 1.2); memory rose "
              f"{statistics.median(whole_rise) / 2**20:.0f} MiB during the one ZIP, "
              f"{statistics.median(apart_rise) / 2**20:.0f} MiB at most during a movie's "
              f"(ratio {statistics.median(whole_rise) / statistics.median(apart_rise):.2f}, "
              "target <= 1.5)", flush=True)
    finally:
        shutil.rmtree(card, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--native", default="build/native")
    parser.add_argument("--web", default="build/web")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="korvex-bench-take-")
    server = serve(args.web)
    downloads = os.path.join(scratch, "downloads")
    os.mkdir(downloads)
    driver = chromium(os.path.join(scratch, "profile"), downloads)
    try:
        report(driver, f"http://127.0.0.1:{server.server_address[1]}/index.html",
               os.path.join(args.native, "moviemaker", "korvex-make-movie"), scratch, downloads,
               args.runs)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
