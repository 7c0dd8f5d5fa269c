"""Save as MP4 in a real headless Chromium (chromium-driver, python3-selenium):
the page's MP4 of a test movie, written through the save picker (given a
file of the page's own private storage, which the test reads back) and as an
ordinary download, held against ffprobe and ffmpeg (H.264 with every frame,
the sound as long as the movie's, everything decoded without a word, 35 dB
PSNR or more against the camera's frames) and played to its end by
Chromium's own <video> at the movie's size and duration; Cancel; and the
card's words where the browser lacks an encoder.

Environment: KORVEX_WEB (the built page), KORVEX_MAKE_MOVIE.
With --screenshot PNG it only takes the README's picture of a card."""

import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from page_test import MAKE_MOVIE, WEB, cards_settled, choose, chromium, serve, wait_for  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

# The test movie: four seconds of 320 x 240 frames at 15 a second, 8 kHz
# sound, with some detail in the pictures.
FRAMES, FPS, WIDTH, HEIGHT = 60, 15, 320, 240
MOVIE_OPTIONS = ["--frames", str(FRAMES), "--fps", str(FPS), "--size", f"{WIDTH}x{HEIGHT}",
                 "--rate", "8000", "--detail", "10"]

# The picker, as the test gives it: a file of the page's private storage.
PICKER = """
window.showSaveFilePicker = async (options) => {
  window.pickedName = options.suggestedName;
  const root = await navigator.storage.getDirectory();
  return root.getFileHandle('picked.mp4', {create: true});
};"""

# The picked file's bytes, as base64.
READ_PICKED = """
const done = arguments[arguments.length - 1];
navigator.storage.getDirectory()
  .then((root) => root.getFileHandle('picked.mp4'))
  .then((handle) => handle.getFile())
  .then((file) => new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result.split(',')[1]);
    reader.readAsDataURL(file);
  }))
  .then(done, (error) => done('error: ' + error));"""

# Chromium's own <video> on the picked file: its size and duration once
# loaded, and whether it played to the end (at four times the speed).
PLAY_PICKED = """
const done = arguments[arguments.length - 1];
navigator.storage.getDirectory()
  .then((root) => root.getFileHandle('picked.mp4'))
  .then((handle) => handle.getFile())
  .then((file) => {
    const video = document.createElement('video');
    video.muted = true;
    video.onerror = () => done({error: video.error.message || String(video.error.code)});
    video.onloadedmetadata = () => {
      const seen = {width: video.videoWidth, height: video.videoHeight,
                    duration: video.duration};
      video.onended = () => done({...seen, ended: true, at: video.currentTime});
      video.playbackRate = 4;
      video.play().catch((error) => done({...seen, error: String(error)}));
    };
    video.src = URL.createObjectURL(file);
    document.body.append(video);
  }, (error) => done({error: String(error)}));"""


def status(card):
    return card.find_element(By.CLASS_NAME, "mp4-status").text


def finished(card):
    """The card's MP4 words once the making has ended (the button offered
    again beside them), else None."""
    return card.parent.execute_script(
        "const mp4 = arguments[0].querySelector('.mp4');"
        "const status = mp4.querySelector('.mp4-status');"
        "return mp4.querySelector('.save-mp4') && status ? status.textContent : null;", card)


class Mp4Test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="korvex-mp4-")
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
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run([MAKE_MOVIE, *options, path], check=True, capture_output=True)
        return path

    def card_of(self, driver, movie):
        count = len(driver.find_elements(By.CSS_SELECTOR, "#movies .card")) + 1
        choose(driver, [movie])
        wait_for("the card", lambda: cards_settled(driver, count))
        return driver.find_elements(By.CSS_SELECTOR, "#movies .card")[-1]

    def assert_plays_everywhere(self, mp4, movie):
        """ffprobe and ffmpeg on the page's MP4 of movie."""
        seconds = f"{FRAMES / FPS:.6f}"
        probe = subprocess.run(
            ["ffprobe", "-v", "error", "-count_frames", "-show_entries",
             "stream=codec_name,width,height,duration,nb_read_frames", "-of",
             "default=noprint_wrappers=1", mp4], capture_output=True, text=True)
        self.assertEqual(probe.stderr, "")
        video, sound = probe.stdout.split("codec_name=")[1:]
        self.assertEqual(video, f"h264\nwidth={WIDTH}\nheight={HEIGHT}\nduration={seconds}\n"
                                f"nb_read_frames={FRAMES}\n")
        self.assertTrue(sound.startswith("opus\nduration=" + seconds)
                        or sound.startswith("aac\nduration=" + seconds), sound)
        decoded = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", mp4,
                                  "-map", "0", "-f", "null", "-"], capture_output=True, text=True)
        self.assertEqual((decoded.returncode, decoded.stderr), (0, ""))
        # Frame by frame against the camera's JPEG frames, both full range.
        psnr = subprocess.run(["ffmpeg", "-nostdin", "-i", mp4, "-i", movie, "-lavfi",
                               "[0:v][1:v]psnr", "-f", "null", "-"],
                              capture_output=True, text=True)
        average = float(re.search(r"PSNR .* average:([\d.]+)", psnr.stderr).group(1))
        self.assertGreaterEqual(average, 35)

    def test_mp4_streamed_to_the_picked_file_plays_everywhere(self):
        movie = self.make_movie("picked/P1010001.MOV", *MOVIE_OPTIONS)
        driver = self.driver
        driver.get(self.url)
        driver.execute_script(PICKER)
        card = self.card_of(driver, movie)
        card.find_element(By.CLASS_NAME, "save-mp4").click()
        text = wait_for("the MP4", lambda: finished(card))
        self.assertRegex(text, r"^Saved P1010001\.mp4, [\d.]+ [kM]B: H\.264 video with "
                               r"(Opus|AAC) sound\.")
        self.assertEqual(driver.execute_script("return window.pickedName"), "P1010001.mp4")
        mp4 = os.path.join(self.scratch, "picked.mp4")
        with open(mp4, "wb") as f:
            f.write(base64.b64decode(driver.execute_async_script(READ_PICKED)))
        self.assert_plays_everywhere(mp4, movie)
        self.assertLess(os.path.getsize(mp4), os.path.getsize(movie) / 2)

        played = driver.execute_async_script(PLAY_PICKED)
        self.assertNotIn("error", played)
        self.assertEqual((played["width"], played["height"]), (WIDTH, HEIGHT))
        self.assertAlmostEqual(played["duration"], FRAMES / FPS, places=3)
        self.assertTrue(played["ended"])
        self.assert_quiet_console()

    def test_mp4_downloaded_where_there_is_no_picker_and_cancel(self):
        movie = self.make_movie("download/P1010001.MOV", *MOVIE_OPTIONS)
        long_movie = self.make_movie("long/P1010002.MOV", "--frames", "900", "--size", "320x240")
        driver = self.driver
        driver.get(self.url)
        driver.execute_script("delete window.showSaveFilePicker;"
                              "delete Window.prototype.showSaveFilePicker;")
        card = self.card_of(driver, movie)
        card.find_element(By.CLASS_NAME, "save-mp4").click()
        self.assertTrue(wait_for("the MP4", lambda: finished(card)).startswith("Saved"), status(card))
        saved = os.path.join(self.downloads, "P1010001.mp4")
        wait_for("the download", lambda: os.path.exists(saved) and not any(
            name.endswith(".crdownload") for name in os.listdir(self.downloads)))
        self.assert_plays_everywhere(saved, movie)

        card = self.card_of(driver, long_movie)
        card.find_element(By.CLASS_NAME, "save-mp4").click()
        wait_for("progress", lambda: "%" in status(card))
        card.find_element(By.CLASS_NAME, "cancel-mp4").click()
        self.assertEqual(wait_for("the cancel", lambda: finished(card)),
                         "Cancelled: no MP4 was saved.")
        self.assertNotIn("P1010002.mp4", os.listdir(self.downloads))
        self.assert_quiet_console()

    def test_the_card_says_what_the_browser_cannot_encode(self):
        """The page in a browser without a video encoder, and in one without
        a sound encoder: the same page, the worker's globals taken away."""
        movie = self.make_movie("lacking/P1010001.MOV", *MOVIE_OPTIONS)
        for missing, expected in (
                ("VideoEncoder", "This browser cannot encode H.264 video, so it cannot make "
                                 "an MP4 here. Chrome, Edge and Safari can."),
                ("AudioEncoder", r"Saved P1010001.mp4, [\d.]+ [kM]B: H.264 video without sound: "
                                 r"this browser cannot encode sound.")):
            # The page's files lie at the top of its build folder.
            site = os.path.join(self.scratch, "without-" + missing)
            os.mkdir(site)
            for name in os.listdir(WEB):
                if os.path.isfile(os.path.join(WEB, name)):
                    shutil.copy(os.path.join(WEB, name), site)
            worker = os.path.join(site, "worker.js")
            with open(worker) as f:
                script = f.read()
            with open(worker, "w") as f:
                f.write(f"self.{missing} = undefined;\n" + script)
            server = serve(site)
            try:
                driver = self.driver
                driver.get(f"http://127.0.0.1:{server.server_address[1]}/index.html")
                driver.execute_script("delete window.showSaveFilePicker;"
                                      "delete Window.prototype.showSaveFilePicker;")
                card = self.card_of(driver, movie)
                card.find_element(By.CLASS_NAME, "save-mp4").click()
                self.assertRegex(wait_for("the words", lambda: finished(card)), expected)
            finally:
                server.shutdown()

    def test_a_movie_whose_rates_went_with_its_index_is_repaired_first(self):
        movie = self.make_movie("cut/whole.MOV", "--frames", "6")
        with open(movie, "rb") as f:
            data = f.read()
        cut = os.path.join(self.scratch, "cut", "P1010003.MOV")
        with open(cut, "wb") as f:  # cut inside its last frame, the index gone
            f.write(data[:data.rindex(b"\xff\xd8\xff", 0, data.rindex(b"moov")) + 100])
        driver = self.driver
        driver.get(self.url)
        card = self.card_of(driver, cut)
        self.assertEqual(card.find_elements(By.CLASS_NAME, "save-mp4"), [])
        self.assertEqual(status(card), "An MP4 needs the movie's frame rate, which went with its "
                                       "index: repair the movie, then choose the repaired one to "
                                       "make its MP4.")

    def assert_quiet_console(self):
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])


def screenshot(png):
    """The README's picture: a card once its MP4 is saved."""
    scratch = tempfile.mkdtemp(prefix="korvex-shot-")
    try:
        server = serve(WEB)
        movie = os.path.join(scratch, "P1010001.MOV")
        subprocess.run([MAKE_MOVIE, "--frames", "8", "--fps", "15", "--size", "320x240",
                        "--detail", "40", movie], check=True, capture_output=True)
        driver = chromium(os.path.join(scratch, "profile"), scratch, 900, 900)
        try:
            driver.get(f"http://127.0.0.1:{server.server_address[1]}/index.html")
            driver.execute_script(PICKER)
            choose(driver, [movie])
            wait_for("the card", lambda: cards_settled(driver, 1))
            card = driver.find_element(By.CSS_SELECTOR, "#movies .card")
            card.find_element(By.CLASS_NAME, "save-mp4").click()
            wait_for("the MP4", lambda: finished(card))
            driver.execute_script("arguments[0].scrollIntoView()", card)
            card.screenshot(png)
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
