"""The page in a real headless Chromium (chromium-driver, python3-selenium),
served from a local folder: movies chosen through its file input, the frame
count it shows, Download all held against korvex-cli -w byte for byte, a
refused file with korvex-cli's words while the next movie is still done, the
repair of a cut movie held against korvex-cli --repair's, and no error in
the console.

Environment: KORVEX_WEB (the built page), KORVEX_CLI, KORVEX_MAKE_MOVIE.
With --screenshot PNG it only takes the README's picture of the page."""

import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

WEB = os.environ.get("KORVEX_WEB", "build/web")
CLI = os.environ.get("KORVEX_CLI", "build/native/cli/korvex-cli")
MAKE_MOVIE = os.environ.get("KORVEX_MAKE_MOVIE", "build/native/moviemaker/korvex-make-movie")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def serve(folder):
    """Serves folder on a free port of localhost; returns the server."""
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def chromium(profile, downloads, width=1200, height=900):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 "--autoplay-policy=no-user-gesture-required",
                 f"--window-size={width},{height}", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
    })
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_for(what, check, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def choose(driver, paths):
    driver.find_element(By.ID, "choose-files").send_keys("\n".join(paths))


def cards_settled(driver, count):
    """True once count cards are shown and none is still being read."""
    return driver.execute_script(
        "const cards = document.querySelectorAll('#movies .card');"
        "return cards.length === arguments[0] &&"
        "  document.querySelectorAll('#movies .card.walking').length === 0;", count)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="korvex-page-")
        cls.server = serve(WEB)
        cls.url = f"http://127.0.0.1:{cls.server.server_address[1]}/index.html"
        cls.downloads = os.path.join(cls.scratch, "downloads")
        os.mkdir(cls.downloads)
        cls.driver = chromium(os.path.join(cls.scratch, "profile"), cls.downloads)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def make_movie(self, name, *options):
        path = os.path.join(self.scratch, name)
        subprocess.run([MAKE_MOVIE, *options, path], check=True, capture_output=True)
        return path

    def cli_outputs(self, movie):
        out = tempfile.mkdtemp(dir=self.scratch)
        subprocess.run([CLI, "-w", "-q", "-o", out, movie], check=True, capture_output=True)
        return out

    def test_movies_chosen_refusal_download_all_and_a_quiet_console(self):
        refused = os.path.join(self.scratch, "notes.mov")
        with open(refused, "wb") as f:
            f.write(b"not a camera movie" * 100)
        clip = self.make_movie("clip.mov", "--frames", "12", "--size", "160x120")
        odd = self.make_movie("odd.mov", "--frames", "5", "--rate", "8001", "--fps", "10")
        # Frames far apart: Download all takes the sound's slices from the
        # pictures' reads.
        large = self.make_movie("large.mov", "--frames", "40", "--size", "640x480",
                                "--detail", "8")
        driver = self.driver
        driver.get(self.url)
        self.assertIn("Nothing is uploaded", driver.find_element(By.TAG_NAME, "body").text)
        choose(driver, [refused, clip, odd, large])
        wait_for("the four cards", lambda: cards_settled(driver, 4))

        cards = driver.find_elements(By.CSS_SELECTOR, "#movies .card")
        self.assertIn("refused", cards[0].get_attribute("class"))
        self.assertEqual(cards[0].find_element(By.CLASS_NAME, "status").text,
                         "notes.mov: It is not file of OLYMPUS FE-150!")
        for card, frames in ((cards[1], 12), (cards[2], 5)):
            self.assertEqual(card.get_attribute("data-frames"), str(frames))
            self.assertTrue(card.find_element(By.CLASS_NAME, "facts").text
                            .startswith(f"{frames} frames"))
            self.assertEqual(len(card.find_elements(By.CSS_SELECTOR, ".thumbnail")), frames)
        self.assertIn("160 × 120 pixels", cards[1].find_element(By.CLASS_NAME, "facts").text)
        # The first thumbnail is drawn from the movie's own JPEG.
        wait_for("a thumbnail", lambda: driver.execute_script(
            "return document.querySelector('.card.done .thumbnail img').naturalWidth === 160"))

        for card, movie, name in ((cards[1], clip, "clip.zip"), (cards[2], odd, "odd.zip"),
                                  (cards[3], large, "large.zip")):
            button = card.find_element(By.CLASS_NAME, "download-all")
            self.assertRegex(button.text, rf"^Download all \({name}, [0-9.]+ (KB|MB)\)$")
            button.click()
            saved = os.path.join(self.downloads, name)
            wait_for(name, lambda: os.path.exists(saved) and not any(
                n.endswith(".crdownload") for n in os.listdir(self.downloads)))
            expected = self.cli_outputs(movie)
            with zipfile.ZipFile(saved) as archive:
                self.assertIsNone(archive.testzip())
                self.assertEqual(sorted(archive.namelist()), sorted(os.listdir(expected)))
                for entry in archive.namelist():
                    with open(os.path.join(expected, entry), "rb") as f:
                        self.assertEqual(archive.read(entry), f.read(), entry)

        # The player goes on through the frames.
        driver.execute_script(
            "[...arguments[0].querySelectorAll('button')].find(b => b.textContent === 'Play')"
            ".click()", cards[1])
        slider = cards[1].find_element(By.CSS_SELECTOR, ".player input[type=range]")
        wait_for("the player to move", lambda: int(slider.get_attribute("value")) > 2, 10)

        self.assert_quiet_console()

    def assert_quiet_console(self):
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])

    def make_cut_movie(self, folder, name, *options):
        """A movie cut inside its last frame, its index (behind the media
        data) gone with the end: ffprobe's "moov atom not found"."""
        whole = self.make_movie(os.path.join(folder, name + ".whole"), *options)
        with open(whole, "rb") as f:
            data = f.read()
        os.remove(whole)
        index = data.rindex(b"moov") - 4
        path = os.path.join(self.scratch, folder, name)
        with open(path, "wb") as f:
            f.write(data[:data.rindex(b"\xff\xd8\xff", 0, index) + 100])
        return path

    def cli_repair(self, movie, *rates):
        out = tempfile.mkdtemp(dir=self.scratch)
        subprocess.run([CLI, "--repair", "-q", *rates, "-o", out, movie], check=True,
                       capture_output=True, cwd=os.path.dirname(movie))
        (name,) = os.listdir(out)
        return os.path.join(out, name)

    def save_repaired(self, card, expected):
        """Saves the card's repaired movie and holds it against expected."""
        button = wait_for("the repaired movie", lambda: card.find_elements(
            By.CLASS_NAME, "save-repaired"))[0]
        name = os.path.basename(expected)
        self.assertEqual(button.text, f"Save {name}")
        button.click()
        saved = os.path.join(self.downloads, name)
        wait_for(name, lambda: os.path.exists(saved) and not any(
            n.endswith(".crdownload") for n in os.listdir(self.downloads)))
        with open(saved, "rb") as mine, open(expected, "rb") as theirs:
            self.assertEqual(mine.read(), theirs.read())
        os.remove(saved)

    def test_repair_from_a_movie_chosen_with_it_and_from_typed_rates(self):
        os.mkdir(os.path.join(self.scratch, "card"))
        os.mkdir(os.path.join(self.scratch, "alone"))
        near = self.make_movie("card/c.mov", "--frames", "4", "--fps", "10", "--rate", "11025")
        other = self.make_movie("card/a.mov", "--frames", "4", "--size", "80x60")
        cut = self.make_cut_movie("card", "b.mov", "--frames", "4", "--fps", "10",
                                  "--rate", "11025")
        alone = self.make_cut_movie("alone", "b.mov", "--frames", "4")
        driver = self.driver
        driver.get(self.url)
        choose(driver, [other, cut, near])
        wait_for("the three cards", lambda: cards_settled(driver, 3))
        cards = driver.find_elements(By.CSS_SELECTOR, "#movies .card")
        # Only the cut movie is offered the repair.
        self.assertEqual([len(card.find_elements(By.CSS_SELECTOR, ".repair button"))
                          for card in cards], [0, 1, 0])
        cards[1].find_element(By.CSS_SELECTOR, ".repair button").click()
        self.save_repaired(cards[1], self.cli_repair(cut))
        self.assertIn("the rates are taken from c.mov beside it",
                      cards[1].find_element(By.CLASS_NAME, "repair").text)

        choose(driver, [alone])
        wait_for("the fourth card", lambda: cards_settled(driver, 4))
        card = driver.find_elements(By.CSS_SELECTOR, "#movies .card")[3]
        card.find_element(By.CSS_SELECTOR, ".repair button").click()
        fps = wait_for("the rates' fields", lambda: card.find_elements(
            By.CSS_SELECTOR, ".repair input[name=fps]"))[0]
        self.assertIn("no rates for the repair", card.find_element(By.CLASS_NAME, "repair").text)
        fps.send_keys("25")
        card.find_element(By.CSS_SELECTOR, ".repair input[name=soundRate]").send_keys("22050")
        card.find_element(By.CSS_SELECTOR, ".repair .rates button").click()
        self.save_repaired(card, self.cli_repair(alone, "--fps", "25", "--rate", "22050"))
        self.assert_quiet_console()


def screenshot(png):
    """The README's picture: the sample movie and a refused file."""
    scratch = tempfile.mkdtemp(prefix="korvex-shot-")
    try:
        server = serve(WEB)
        movie = os.path.join(scratch, "sample.mov")
        subprocess.run([MAKE_MOVIE, "--frames", "45", "--fps", "15", "--size", "320x240",
                        "--detail", "40", movie], check=True, capture_output=True)
        refused = os.path.join(scratch, "notes.mov")
        with open(refused, "wb") as f:
            f.write(b"not a movie")
        driver = chromium(os.path.join(scratch, "profile"), scratch, 1000, 1500)
        try:
            driver.get(f"http://127.0.0.1:{server.server_address[1]}/index.html")
            choose(driver, [movie, refused])
            wait_for("the cards", lambda: cards_settled(driver, 2))
            driver.execute_script(
                "[...document.querySelectorAll('button')].find(b => b.textContent === 'Play')"
                ".click()")
            time.sleep(1.5)
            driver.save_screenshot(png)
        finally:
            driver.quit()
            server.shutdown()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--screenshot":
        screenshot(sys.argv[2])
    else:
        unittest.main()
