"""Save as MP4 timed and weighed, for make bench-web (bench_web.py calls
it). In headless Chromium: the 1800-frame 640 x 480 benchmark movie (two
minutes at 15 frames a second) made into an MP4, streamed to a file the save
picker gives (a file of the page's private storage, on the disk), median of
several runs; the speed against real time (target >= 10 x), the file's size
against the movie's (target <= 1/2), the time against ffmpeg's on the same
movie (libx264, libopus; runs alternating), and how far Chromium's processes rose
above their rest while it was made (target <= 64 MiB); once more as an
ordinary download (a Blob of large parts), for its memory. In each engine
of the page's tests (Chromium, Firefox, WebKitGTK), runs alternating between
them: the same MP4 as a download, its speed against real time and its size
against the movie's, and the codecs each chose."""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from page_test import cards_settled, choose, wait_for  # noqa: E402
import engines  # noqa: E402
from mp4_test import GIVE_PICKER, NO_PICKER  # noqa: E402
from page_test import open_page  # noqa: E402

PICKED_SIZE = """
const done = arguments[arguments.length - 1];
navigator.storage.getDirectory()
  .then((root) => root.getFileHandle('picked.mp4'))
  .then((handle) => handle.getFile())
  .then((file) => done(file.size), (error) => done(-1));"""

FINISHED = """
const status = document.querySelector('.card .mp4 .mp4-status');
return document.querySelector('.card .mp4 .save-mp4') && status ? status.textContent : null;"""


def browser_rss(driver):
    """The resident bytes of this driver's browser: every process descended
    from chromedriver, and no other browser's on the machine."""
    parents = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                # The parent's pid follows the command's closing parenthesis.
                parents[int(pid)] = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            pass
    tree = {driver.service.process.pid}
    grown = True
    while grown:
        grown = False
        for pid, parent in parents.items():
            if parent in tree and pid not in tree:
                tree.add(pid)
                grown = True
    total = 0
    for pid in tree:
        try:
            with open(f"/proc/{pid}/statm") as f:
                total += int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        except OSError:
            pass
    return total


def make_mp4(driver, url, movie, rss, picker):
    """Seconds from Save as MP4 to its end, the peak of Chromium's memory
    above its rest meanwhile, and the card's words."""
    driver.get(url)
    driver.execute_script(GIVE_PICKER if picker else NO_PICKER)
    choose(driver, [movie])
    wait_for("the card", lambda: cards_settled(driver, 1), 600)
    time.sleep(0.5)
    rest = rss()
    peak = rest
    start = time.perf_counter()
    driver.execute_script("document.querySelector('.save-mp4').click()")
    while True:
        text = driver.execute_script(FINISHED)
        if text:
            break
        peak = max(peak, rss())
        time.sleep(0.05)
    return time.perf_counter() - start, peak - rest, text


def report(driver, url, movie, frames, fps, runs):
    rss = lambda: browser_rss(driver)  # noqa: E731
    seconds, rises, peers = [], [], []
    text = ""
    for _ in range(runs):
        # The machine's own yardstick, side by side: ffmpeg's libx264 and
        # libopus on the same movie.
        peer = os.path.join(os.path.dirname(movie), "ffmpeg.mp4")
        start = time.perf_counter()
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", movie, "-c:v", "libx264",
                        "-preset", "veryfast", "-c:a", "libopus", peer], check=True)
        peers.append(time.perf_counter() - start)
        elapsed, rise, text = make_mp4(driver, url, movie, rss, True)
        if not text.startswith("Saved"):
            print(f"MP4: {text}")
            return
        seconds.append(elapsed)
        rises.append(rise)
    size = driver.execute_async_script(PICKED_SIZE)
    taken = statistics.median(seconds)
    movie_size = os.path.getsize(movie)
    print(f"MP4 of {frames} frames ({frames / fps:.0f} s of movie, {movie_size / 1e6:.0f} MB): "
          f"{taken:.1f} s, {frames / fps / taken:.1f} x real time (median of {runs}; "
          f"target >= 10 x), {taken / statistics.median(peers):.2f} x the time ffmpeg "
          f"takes (libx264 veryfast, libopus; alternating); "
          f"{size / 1e6:.1f} MB, {size / movie_size:.2f} of the movie "
          f"(target <= 0.5); Chromium rose {max(rises) / 2**20:.0f} MiB at most while "
          f"streaming it to the disk (target <= 64 MiB); {text}")
    _, rise, _ = make_mp4(driver, url, movie, rss, False)
    print(f"MP4 as an ordinary download (a Blob of 8 MiB parts): Chromium rose "
          f"{rise / 2**20:.0f} MiB")


def engines_report(url, movie, frames, fps, runs, scratch):
    """Save as MP4 of movie as a download in each engine of engines.py,
    runs alternating between the engines."""
    opened = {}
    seconds = {}
    words = {}
    try:
        for name, engine in engines.ENGINES.items():
            opened[name] = engine(os.path.join(scratch, f"mp4-{name}"))
            seconds[name] = []
        for _ in range(runs):
            for name, engine in opened.items():
                open_page(engine, url)
                engine.run(NO_PICKER)
                engine.choose("#choose-files", [movie])
                wait_for("the card", lambda: engine.run(
                    "return document.querySelectorAll('#movies .card').length === 1 &&"
                    "  !document.querySelector('#movies .card.walking')"), 600)
                start = time.perf_counter()
                engine.click("#movies .card .save-mp4")
                words[name] = wait_for("the MP4", lambda: engine.run(FINISHED), 1200)
                seconds[name].append(time.perf_counter() - start)
                for saved in os.listdir(engine.downloads):
                    if saved.endswith(".mp4"):
                        path = os.path.join(engine.downloads, saved)
                        words[name] += f" ({os.path.getsize(path) / os.path.getsize(movie):.2f}" \
                            " of the movie)"
                        os.remove(path)
    finally:
        for engine in opened.values():
            engine.quit()
    for name, taken in seconds.items():
        median = statistics.median(taken)
        print(f"MP4 in {name} (a download; median of {runs}, engines alternating): "
              f"{median:.1f} s, {frames / fps / median:.1f} x real time; {words[name]}")
