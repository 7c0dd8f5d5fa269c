"""The page in a real browser engine, served from a local folder: one table
of checks, run in Chromium, Firefox and WebKitGTK through the adapters of
engines.py (--engine NAME; make test runs all three). Movies are chosen
through the page's file input; each card's frame count and words, Download
all and the pictures and sound saved are held against korvex-cli -w byte for
byte, the repairs against korvex-cli --repair's; the player's frame steps
with and without sound; the keyboard in the thumbnails and the player;
Cancel, a worker that dies and a repair that waits; two items of one name;
a whole card chosen through the folder input (where the engine's driver can
set a folder), its one ZIP against korvex-cli -r -w -o's folder; and no
error in the console, no option's words on the page.

Environment: KORVEX_WEB (the built page), KORVEX_CLI, KORVEX_MAKE_MOVIE, and
for Firefox KORVEX_NODE and KORVEX_WEB_TEST_TOOLS (puppeteer-core).
With --screenshot PNG it only takes the README's picture of the page, in
Chromium."""

import argparse
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile

from selenium.webdriver.common.by import By

import engines
from engines import chromium  # noqa: F401 (make bench-web takes it from here)

WEB = os.environ.get("KORVEX_WEB", "build/web")
CLI = os.path.abspath(os.environ.get("KORVEX_CLI", "build/native/cli/korvex-cli"))
MAKE_MOVIE = os.path.abspath(os.environ.get("KORVEX_MAKE_MOVIE",
                                            "build/native/moviemaker/korvex-make-movie"))
ENGINE = "chromium"
REFUSED_WORDS = "notes.mov: It is not file of OLYMPUS FE-150! It is not a QuickTime movie."
PARTIAL_DOWNLOADS = (".crdownload", ".part", ".download")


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


def wait_for(what, check, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def wait_for_download(folder, name, seconds=60):
    """The path of the file name that an engine downloads into folder, once
    it is there whole: no partial download beside it, and its size still
    for a moment."""
    saved = os.path.join(folder, name)

    def complete():
        if not os.path.exists(saved) or any(
                n.endswith(PARTIAL_DOWNLOADS) for n in os.listdir(folder)):
            return None
        size = os.path.getsize(saved)
        time.sleep(0.2)
        return size == os.path.getsize(saved) and size > 0

    wait_for(name, complete, seconds)
    return saved


# For make bench-web, which drives Chromium through Selenium itself.
def choose(driver, paths):
    driver.find_element(By.ID, "choose-files").send_keys("\n".join(paths))


SETTLED = ("const cards = document.querySelectorAll('#movies .card');"
           "return cards.length === arguments[0] &&"
           "  document.querySelectorAll('#movies .card.walking').length === 0;")


def cards_settled(driver, count):
    """True once count cards are shown and none is still being read."""
    return driver.execute_script(SETTLED, count)


def open_page(engine, url):
    """Loads the page at url in engine, once its worker is there, with the
    errors of its scripts kept in korvexErrors."""
    engine.open(url)
    wait_for("the page's worker", lambda: engine.run(
        "return !!(window.korvexPage && korvexPage.worker)"))
    # Errors of the page's scripts, in every engine (WebKit keeps no log).
    engine.run("window.korvexErrors = [];"
               "addEventListener('error', (e) => korvexErrors.push(String(e.message)));"
               "addEventListener('unhandledrejection', (e) =>"
               "  korvexErrors.push(String(e.reason)));")
    engine.errors()  # what an earlier page said is not this test's


def card(path):
    """The CSS of the card of the movie at path."""
    return f'#movies .card[data-path="{path}"]'


# Runs an action in the page once the worker first tells a message of a
# type ("progress": a movie is being read; "repairing"), whatever the
# engine's speed; what the action returns is kept in korvexTold.
ON_FIRST = """
const worker = korvexPage.worker;
const [type, action] = [arguments[0], new Function(arguments[1])];
worker.addEventListener('message', function once({ data }) {
  if (data.type === type) {
    worker.removeEventListener('message', once);
    window.korvexTold = action();
  }
});
"""

# What a card's player shows: the frame on the canvas, the slider, the
# clock, the button's words, the focus.
PLAYER_STATE = """
const card = document.querySelector(arguments[0]);
const player = card.querySelector('.player');
return {
  shown: Number(player.querySelector('canvas').dataset.frame),
  label: player.querySelector('canvas').getAttribute('aria-label'),
  slider: Number(player.querySelector('input[type=range]').value),
  clock: player.dataset.clock,
  button: player.querySelector('.play-pause').textContent,
  focused: document.activeElement === player.querySelector('.play-pause'),
};
"""


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix=f"korvex-page-{ENGINE}-")
        cls.server = serve(WEB)
        cls.url = f"http://127.0.0.1:{cls.server.server_address[1]}/index.html"
        cls.engine = engines.ENGINES[ENGINE](cls.scratch)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.engine.quit()
        finally:
            cls.server.shutdown()
            shutil.rmtree(cls.scratch, ignore_errors=True)

    # --- Helpers ------------------------------------------------------------

    def make_movie(self, name, *options):
        path = os.path.join(self.scratch, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run([MAKE_MOVIE, *options, path], check=True, capture_output=True)
        return path

    def make_raw_sound_movie(self, name, *options):
        """A movie whose sound description names another format: its frame
        rate is known, its sound's rate is not (korvex-cli -w writes it raw)."""
        path = self.make_movie(name, *options)
        with open(path, "rb") as f:
            data = bytearray(f.read())
        at = data.rindex(b"raw ")
        data[at:at + 4] = b"twos"
        with open(path, "wb") as f:
            f.write(data)
        return path

    def make_cut_movie(self, name, *options):
        """A movie cut inside its last frame, its index (behind the media
        data) gone with the end: ffprobe's "moov atom not found"."""
        path = self.make_movie(name, *options)
        with open(path, "rb") as f:
            data = f.read()
        index = data.rindex(b"moov") - 4
        with open(path, "wb") as f:
            f.write(data[:data.rindex(b"\xff\xd8\xff", 0, index) + 100])
        return path

    def cli(self, movie, *options):
        """korvex-cli's outputs for movie (run in its folder): a fresh folder.
        It says 1 where -w writes the sound raw, and writes all the same."""
        out = tempfile.mkdtemp(dir=self.scratch)
        run = subprocess.run([CLI, "-q", *options, "-o", out, movie], capture_output=True,
                             cwd=os.path.dirname(movie))
        self.assertIn(run.returncode, (0, 1), run.stderr)
        self.assertNotEqual(os.listdir(out), [], run.stderr)
        return out

    def read_cli(self, folder, name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    def open_page(self):
        open_page(self.engine, self.url)

    def choose(self, paths):
        self.engine.choose("#choose-files", paths)

    def wait_cards(self, count, seconds=60):
        wait_for(f"{count} cards", lambda: self.engine.run(SETTLED, count), seconds)

    def text(self, css):
        return self.engine.run("return document.querySelector(arguments[0]).textContent", css)

    def download(self, click_css, name, seconds=60):
        """Clicks click_css and returns the bytes of the file name that the
        engine saves."""
        self.engine.click(click_css)
        saved = wait_for_download(self.engine.downloads, name, seconds)
        with open(saved, "rb") as f:
            data = f.read()
        os.remove(saved)
        return data

    def assert_zip_equals_cli(self, data, expected):
        """The ZIP data holds exactly the files below expected, by their paths
        from it, byte for byte, and Python's zipfile checks every CRC."""
        path = os.path.join(self.scratch, "saved.zip")
        with open(path, "wb") as f:
            f.write(data)
        files = sorted(os.path.relpath(os.path.join(folder, name), expected)
                       for folder, _, names in os.walk(expected) for name in names)
        with zipfile.ZipFile(path) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(sorted(archive.namelist()), files)
            for entry in archive.namelist():
                self.assertEqual(archive.read(entry), self.read_cli(expected, entry), entry)

    def assert_quiet_and_plain(self):
        """No error in the console or the page's scripts, and no option or
        command's words on the page but the footer's."""
        self.assertEqual(self.engine.errors(), [])
        self.assertEqual(self.engine.run("return window.korvexErrors"), [])
        shown = self.engine.run("return document.querySelector('main').innerText")
        self.assertNotIn("korvex-cli", shown)
        self.assertIsNone(re.search(r"--[a-z]", shown), shown)

    # --- The checks ---------------------------------------------------------

    def test_cards_download_all_and_a_refused_file(self):
        refused = os.path.join(self.scratch, "notes.mov")
        with open(refused, "wb") as f:
            f.write(b"not a camera movie" * 100)
        clip = self.make_movie("one/clip.mov", "--frames", "12", "--size", "160x120")
        raw = self.make_raw_sound_movie("one/raw.mov", "--frames", "5", "--fps", "10")
        # Frames far apart: Download all takes the sound's slices from the
        # pictures' reads.
        large = self.make_movie("one/large.mov", "--frames", "40", "--size", "640x480",
                                "--detail", "8")
        self.open_page()
        self.assertIn("Nothing is uploaded", self.text("body"))
        self.choose([refused, clip, raw, large])
        self.wait_cards(4)

        self.assertIn("refused", self.engine.run(
            "return document.querySelector(arguments[0]).className", card("notes.mov")))
        self.assertEqual(self.text(card("notes.mov") + " .status"), REFUSED_WORDS)
        for path, frames in (("clip.mov", 12), ("raw.mov", 5)):
            facts = self.engine.run(
                "const card = document.querySelector(arguments[0]);"
                "return [card.dataset.frames, card.querySelector('.facts').textContent,"
                "        card.querySelectorAll('.thumbnail').length];", card(path))
            self.assertEqual(facts[0], str(frames))
            self.assertTrue(facts[1].startswith(f"{frames} frames"), facts[1])
            self.assertEqual(facts[2], frames)
        self.assertIn("160 × 120 pixels", self.text(card("clip.mov") + " .facts"))
        # The first thumbnail is drawn from the movie's own JPEG.
        wait_for("a thumbnail", lambda: self.engine.run(
            "return document.querySelector(arguments[0]).naturalWidth === 160",
            card("clip.mov") + " .thumbnail img"))

        # Cancelled before it begins: nothing saved, and it says so.
        self.engine.run("document.querySelector(arguments[0] + ' .download-all').click();"
                        "document.querySelector(arguments[0] + ' .cancel-save').click();",
                        card("large.mov"))
        wait_for("the cancel", lambda: self.text(card("large.mov") + " .save-status") ==
                 "Cancelled: large.zip was not saved.")
        # (WebKit keeps its own .cache there.)
        self.assertEqual([n for n in os.listdir(self.engine.downloads) if n[0] != "."], [])
        for movie, name in ((clip, "clip.zip"), (raw, "raw.zip"), (large, "large.zip")):
            path = os.path.basename(movie)
            self.assertRegex(self.text(card(path) + " .download-all"),
                             rf"^Download all \({name}, [0-9.]+ (KB|MB)\)$")
            self.assert_zip_equals_cli(self.download(card(path) + " .download-all", name),
                                       self.cli(movie, "-w"))
        # The sound as WAV: as the movie tells its rate, or at the rate typed.
        self.assertEqual(self.download(card("clip.mov") + " .save-sound", "clip.wav"),
                         self.read_cli(self.cli(clip, "-w"), "clip.wav"))
        self.assertIn("does not tell how fast its sound plays", self.text(card("raw.mov")))
        self.engine.run("document.querySelector(arguments[0]).value = '11025'",
                        card("raw.mov") + " input[name=wavRate]")
        self.assertEqual(self.download(card("raw.mov") + " .save-wav", "raw.wav"),
                         self.read_cli(self.cli(raw, "--rate", "11025"), "raw.wav"))
        self.assert_quiet_and_plain()

    def test_player_steps_frame_by_frame_with_and_without_sound(self):
        sound = self.make_movie("steps/sound.mov", "--frames", "150", "--fps", "15")
        silent = self.make_raw_sound_movie("steps/silent.mov", "--frames", "100", "--fps", "10")
        self.open_page()
        self.choose([sound, silent])
        self.wait_cards(2)
        for path, clock in (("sound.mov", "sound"), ("silent.mov", "frames")):
            with self.subTest(path):
                movie = card(path)
                # Play: the player's own button takes the focus, and keeps it
                # through Pause.
                self.engine.click(movie + " .play")
                state = wait_for("the player", lambda: self.engine.run(
                    "return document.querySelector(arguments[0]) &&"
                    "  document.querySelector(arguments[0]).dataset.frame !== undefined",
                    movie + " .player canvas") and self.engine.run(PLAYER_STATE, movie))
                self.assertTrue(state["focused"], state)
                self.assertEqual(state["button"], "Pause")
                # The page's own click: WebKit's driver, under load, now and
                # then came back from its click with no click taken.
                self.engine.run("document.querySelector(arguments[0]).click()",
                                movie + " .play-pause")
                state = self.engine.run(PLAYER_STATE, movie)
                self.assertTrue(state["focused"], state)
                self.assertEqual(state["clock"], clock)

                # Setting frame 10 shows 10; Right moves on by one, Left back.
                self.engine.run(
                    "const slider = document.querySelector(arguments[0]);"
                    "slider.value = 10; slider.dispatchEvent(new Event('input'));"
                    "slider.focus();", movie + " .player input[type=range]")
                for key, frame in ((None, 10), ("ArrowRight", 11), ("ArrowRight", 12),
                                   ("ArrowLeft", 11), ("ArrowLeft", 10)):
                    if key:
                        self.engine.keys(key)
                    state = wait_for(f"frame {frame} after {key}", lambda: (
                        lambda s: s if s["shown"] == frame else None)(
                        self.engine.run(PLAYER_STATE, movie)), 10)
                    self.assertEqual(state["slider"], frame)
                self.assertRegex(state["label"], f"^{path}: frame 11 of ")
        self.assert_quiet_and_plain()

    def test_thumbnails_one_tab_stop_and_a_frame_opened_large(self):
        clip = self.make_movie("keys/clip.mov", "--frames", "9", "--size", "160x120")
        self.open_page()
        self.choose([clip])
        self.wait_cards(1)
        thumbnails = card("clip.mov") + " .thumbnail"
        focus = ("const all = [...document.querySelectorAll(arguments[0])];"
                 "return [all.indexOf(document.activeElement),"
                 "        all.filter((t) => t.tabIndex >= 0).map((t) => all.indexOf(t))];")
        self.assertEqual(self.engine.run(focus, thumbnails), [-1, [0]])
        self.engine.run("document.querySelector(arguments[0]).focus()", thumbnails)
        for key, at in (("ArrowRight", 1), ("ArrowRight", 2), ("End", 8), ("ArrowLeft", 7),
                        ("Home", 0)):
            self.engine.keys(key)
            self.assertEqual(self.engine.run(focus, thumbnails), [at, [at]], key)

        # A click opens the frame large; its Save saves korvex-cli's picture,
        # and the focus comes back to the thumbnail when it closes.
        self.engine.run("document.querySelectorAll(arguments[0])[3].click()", thumbnails)
        wait_for("the frame large", lambda: self.engine.run(
            "const view = document.querySelector('dialog.frame-view');"
            "return view.open && view.querySelector('img').naturalWidth === 160"))
        self.assertIn("frame 4 of 9", self.text("dialog.frame-view h2"))
        expected = self.cli(clip, "-w")
        name = sorted(n for n in os.listdir(expected) if n.endswith(".jpg"))[3]
        self.assertEqual(self.text("dialog.frame-view .save-frame"), f"Save {name}")
        self.assertEqual(self.download("dialog.frame-view .save-frame", name),
                         self.read_cli(expected, name))
        self.engine.keys("Escape")
        wait_for("the frame to close", lambda: self.engine.run(
            "return !document.querySelector('dialog.frame-view').open"))
        self.assertEqual(self.engine.run(focus, thumbnails), [3, [3]])
        self.assert_quiet_and_plain()

    def test_download_all_of_a_movie_gone_meanwhile_says_so(self):
        gone = self.make_movie("gone/gone.mov", "--frames", "40", "--size", "640x480")
        self.open_page()
        self.choose([gone])
        self.wait_cards(1)
        os.remove(gone)
        self.engine.click(card("gone.mov") + " .download-all")
        wait_for("the save to stop", lambda: self.text(card("gone.mov") + " .save-status") ==
                 "The download of gone.zip stopped before its end.", 60)
        self.assertEqual([n for n in os.listdir(self.engine.downloads)
                          if n[0] != "." and not n.startswith("gone.zip")], [])

    def test_a_long_movies_thumbnails_all_come_in_order(self):
        """A long movie's grid, listed a batch at a time: End goes to its last
        frame at once, and every frame comes, in order."""
        frames = 600
        long = self.make_movie("long/long.mov", "--frames", str(frames), "--size", "32x24")
        self.open_page()
        self.choose([long])
        self.wait_cards(1)
        thumbnails = card("long.mov") + " .thumbnail"
        self.engine.run("document.querySelector(arguments[0]).focus()", thumbnails)
        self.engine.keys("End")
        names = sorted((n for n in os.listdir(self.cli(long, "-p")) if n.endswith(".jpg")),
                       key=lambda n: int(re.sub(r"\D", "", n) or 0))
        focused = "return document.activeElement.querySelector('img').alt"
        self.assertEqual(self.engine.run(focused), names[-1])
        listed = "return [...document.querySelectorAll(arguments[0] + ' img')].map((i) => i.alt)"
        wait_for("every thumbnail", lambda: len(self.engine.run(listed, thumbnails)) == frames)
        self.assertEqual(self.engine.run(listed, thumbnails), names)
        self.assert_quiet_and_plain()

    def save_repaired(self, css, expected):
        """Saves the repaired movie of the card at css and holds it against
        expected."""
        button = css + " .save-repaired"
        wait_for("the repaired movie", lambda: self.engine.run(
            "return !!document.querySelector(arguments[0])", button))
        name = os.path.basename(expected)
        self.assertEqual(self.text(button), f"Save {name}")
        with open(expected, "rb") as f:
            self.assertEqual(self.download(button, name), f.read())

    def cli_repair(self, movie, *rates):
        out = self.cli(movie, "--repair", *rates)
        (name,) = os.listdir(out)
        return os.path.join(out, name)

    def test_repair_from_a_movie_chosen_with_it_and_from_typed_rates(self):
        near = self.make_movie("card/c.mov", "--frames", "4", "--fps", "10", "--rate", "11025")
        other = self.make_movie("card/a.mov", "--frames", "4", "--size", "80x60")
        cut = self.make_cut_movie("card/b.mov", "--frames", "4", "--fps", "10",
                                  "--rate", "11025")
        alone = self.make_cut_movie("alone/b.mov", "--frames", "4")
        self.open_page()
        self.choose([other, cut, near])
        self.wait_cards(3)
        # Only the cut movie is offered the repair.
        self.assertEqual(self.engine.run(
            "return [...document.querySelectorAll('#movies .card')]"
            "  .map((card) => card.querySelectorAll('.repair-start').length)"), [0, 1, 0])
        self.engine.click(card("b.mov") + " .repair-start")
        self.save_repaired(card("b.mov"), self.cli_repair(cut))
        self.assertIn("the rates are taken from c.mov, chosen with it",
                      self.text(card("b.mov") + " .repair"))

        self.choose([alone])
        self.wait_cards(4)
        alone_card = '#movies .card:nth-child(4)'
        self.engine.click(alone_card + " .repair-start")
        wait_for("the rates' fields", lambda: self.engine.run(
            "return !!document.querySelector(arguments[0])", alone_card + " input[name=fps]"))
        words = self.text(alone_card + " .repair")
        self.assertIn("Choose a healthy movie from the same camera together with this one", words)
        self.assertIn("frames it shows a second", words)
        self.engine.run(
            "document.querySelector(arguments[0] + ' input[name=fps]').value = '25';"
            "document.querySelector(arguments[0] + ' input[name=soundRate]').value = '22050';",
            alone_card)
        self.engine.click(alone_card + " .rates button")
        self.save_repaired(alone_card, self.cli_repair(alone, "--fps", "25", "--rate", "22050"))
        self.assert_quiet_and_plain()

    def test_cancel_a_dead_worker_and_a_repair_that_waits(self):
        first = self.make_movie("jobs/first.mov", "--frames", "6")
        second = self.make_movie("jobs/second.mov", "--frames", "7")
        third = self.make_movie("jobs/third.mov", "--frames", "8")
        cut = self.make_cut_movie("jobs/cut.mov", "--frames", "4")
        self.open_page()
        arm = functools.partial(self.engine.run, ON_FIRST)
        cards = ("return [...document.querySelectorAll('#movies .card')].slice(arguments[0])"
                 "  .map((card) => [card.className, card.dataset.frames ?? null,"
                 "                  card.querySelector('.status').textContent]);")

        # Cancel while the first movie is read, and the second waiting: the
        # third is read still.
        arm("progress", "for (const path of ['second.mov', 'first.mov']) {"
            "  document.querySelector(`[data-path='${path}'] .cancel`).click(); }")
        self.choose([first, second, third])
        self.wait_cards(3)
        (one, two, three) = self.engine.run(cards, 0)
        for cancelled in (one, two):
            self.assertIn("cancelled", cancelled[0])
            self.assertEqual(cancelled[2], "Cancelled: the movie was not read to its end.")
        self.assertEqual(three[1], "8")

        # A repair asked for while a movie is read waits, and says for what.
        self.choose([cut])
        self.wait_cards(4)
        repair = card("cut.mov") + " .repair"
        arm("progress", "document.querySelector('[data-path=\"cut.mov\"] .repair-start').click();"
            "return document.querySelector('[data-path=\"cut.mov\"] .repair-status')"
            "  .textContent;")
        self.choose([second])
        self.wait_cards(5)
        self.assertEqual(self.engine.run("return window.korvexTold"),
                         "Waiting for second.mov to finish…")
        wait_for("the repair to end", lambda: self.engine.run(
            "return !!document.querySelector(arguments[0])", repair + " .rates"))

        # Cancel while the repair runs: it is offered again.
        arm("repairing", "document.querySelector('[data-path=\"cut.mov\"] .repair .cancel')"
            "  .click();")
        self.engine.click(repair + " .rates button")
        wait_for("the repair offered again", lambda: self.engine.run(
            "return !!document.querySelector(arguments[0])", repair + " .repair-start"))
        self.assertIn("The repair was cancelled.", self.text(repair))

        # The worker dies while a movie is read and a repair waits: both say
        # so.
        arm("progress", "document.querySelector('[data-path=\"cut.mov\"] .repair-start').click();"
            "korvexPage.worker.dispatchEvent(new ErrorEvent('error', {message: 'gone'}));")
        self.choose([first, second])
        self.wait_cards(7)
        for class_name, frames, status in self.engine.run(cards, 5):
            self.assertIn("failed", class_name)
            self.assertIn("The page's engine failed before this movie was read (gone)", status)
        self.assertIn("The repair stopped: the page's engine failed (gone)", self.text(repair))

        # A new worker reads the next choice.
        self.choose([third])
        self.wait_cards(8)
        self.assertEqual(self.engine.run(cards, 7)[0][1], "8")

        # A job the worker's script breaks on: it says so and goes, and a new
        # worker reads the next choice.
        self.engine.run("korvexPage.worker.postMessage({type: 'walk', job: -1});")
        wait_for("the worker to go", lambda: self.engine.run("return korvexPage.worker === null"))
        self.choose([second])
        self.wait_cards(9)
        self.assertEqual(self.engine.run(cards, 8)[0][1], "7")
        self.assert_quiet_and_plain()

    def test_two_items_of_one_name_each_in_its_folder(self):
        # Two memory cards' DCIM folders, dropped together.
        a = self.make_movie("names/a.mov", "--frames", "3")
        b = self.make_movie("names/b.mov", "--frames", "5")
        self.open_page()
        self.engine.run("const input = document.createElement('input');"
                        "input.type = 'file'; input.multiple = true; input.id = 'by-hand';"
                        "document.body.append(input);")
        self.engine.choose("#by-hand", [a, b])
        self.engine.run(
            "const [a, b] = document.getElementById('by-hand').files;"
            "const item = (file) => ({name: 'DCIM',"
            "  files: [{path: 'DCIM/100OLYMP/P1010001.MOV', file}]});"
            "korvexPage.Take(korvexPage.GroupedByName([item(a), item(b)]));")
        self.wait_cards(2)
        self.assertEqual(self.engine.run(
            "return [...document.querySelectorAll('#movies .card')]"
            "  .map((card) => [card.dataset.path, card.dataset.frames]);"),
            [["DCIM/100OLYMP/P1010001.MOV", "3"], ["DCIM/100OLYMP/P1010001.MOV", "5"]])
        self.assert_quiet_and_plain()

    def test_a_whole_card_chosen_as_a_folder_and_saved_in_one_zip(self):
        if not self.engine.chooses_folders:
            self.skipTest(f"{ENGINE}'s driver cannot set a folder on a file input")
        # A card as a Mac and a Windows PC leave it: the resource files macOS
        # writes beside the movies, the trash of both (a movie thrown away
        # among it) and Windows' own folder; a non-movie named .mov in MISC.
        # Movies of one name in two folders.
        self.make_movie("whole/CARD/DCIM/100OLYMP/P1010001.MOV", "--frames", "3")
        self.make_movie("whole/CARD/DCIM/100OLYMP/P1010002.MOV", "--frames", "4",
                        "--size", "80x60")
        self.make_movie("whole/CARD/DCIM/101OLYMP/P1010001.MOV", "--frames", "5",
                        "--rate", "8001")
        self.make_movie("whole/CARD/.Trashes/501/P1010003.MOV")
        apple_double = b"\x00\x05\x16\x07\x00\x02\x00\x00Mac OS X        "
        for path, data in (
                ("DCIM/100OLYMP/._P1010001.MOV", apple_double.ljust(4096, b"\0")),
                ("DCIM/101OLYMP/._P1010001.MOV", apple_double.ljust(4096, b"\0")),
                ("$RECYCLE.BIN/S-1-5-21/$IABC.MOV", b"\x02" + bytes(60)),
                ("System Volume Information/x.mov", b"not a movie"),
                ("MISC/x.mov", b"not a camera movie" * 10)):
            path = os.path.join(self.scratch, "whole", "CARD", path)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        whole = os.path.join(self.scratch, "whole")
        expected = tempfile.mkdtemp(dir=self.scratch)
        run = subprocess.run([CLI, "-r", "-w", "-q", "-o", expected, "CARD"],
                             capture_output=True, text=True, cwd=whole)
        self.open_page()
        self.engine.choose("#choose-folder", [os.path.join(whole, "CARD")])
        self.wait_cards(4)

        # The movies korvex-cli -r takes, in its order; the file in MISC
        # refused in its words; nothing of the rest.
        cards = self.engine.run(
            "return [...document.querySelectorAll('#movies .card')]"
            "  .map((card) => [card.dataset.path, card.className,"
            "                  card.querySelector('.status').textContent]);")
        self.assertEqual([path for path, _, _ in cards], [
            "CARD/DCIM/100OLYMP/P1010001.MOV", "CARD/DCIM/100OLYMP/P1010002.MOV",
            "CARD/DCIM/101OLYMP/P1010001.MOV", "CARD/MISC/x.mov"])
        self.assertEqual([state.split()[-1] for _, state, _ in cards],
                         ["done", "done", "done", "refused"])
        self.assertEqual([cards[-1][2]], run.stderr.splitlines())

        take = "#movies .take"
        wait_for("the card's ZIP", lambda: self.engine.run(
            "return !!document.querySelector(arguments[0])", take + " .download-all"))
        self.assertRegex(self.text(take + " .download-all"),
                         r"^Download all \(CARD\.zip, [0-9.]+ (KB|MB)\)$")
        self.assertIn("3 movies, 12 frames and their sound", self.text(take))
        self.assertIn("Not in it, as it was not read (see its card): CARD/MISC/x.mov.",
                      self.text(take))
        # Cancelled before it begins: nothing saved, and it says so.
        self.engine.run("document.querySelector(arguments[0] + ' .download-all').click();"
                        "document.querySelector(arguments[0] + ' .cancel-save').click();", take)
        wait_for("the cancel", lambda: self.text(take + " .save-status") ==
                 "Cancelled: CARD.zip was not saved.")
        self.assertEqual(os.listdir(self.engine.downloads), [])
        self.assert_zip_equals_cli(self.download(take + " .download-all", "CARD.zip"),
                                   expected)
        self.assert_quiet_and_plain()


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
            driver.execute_script("document.querySelector('.play').click()")
            time.sleep(1.5)
            driver.save_screenshot(png)
        finally:
            driver.quit()
            server.shutdown()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--engine", choices=sorted(engines.ENGINES), default="chromium")
    parser.add_argument("--screenshot")
    options, rest = parser.parse_known_args()
    if options.screenshot:
        screenshot(options.screenshot)
    else:
        ENGINE = options.engine
        unittest.main(argv=[sys.argv[0], *rest])
