"""Save as MP4 in a real browser engine: one table of checks, run in
Chromium, Firefox and WebKitGTK through the adapters of engines.py
(--engine NAME; make test runs all three). The page's MP4 of a test movie,
saved as the engine saves it (an ordinary download; in Chromium also through
the save picker, given a file of the page's own private storage), is held
against ffprobe, ffmpeg and GStreamer (H.264 with every frame, the sound's codec the
engine offers, the sound as long as the movie's and in step with it, which
shows the encoder's priming or pre-skip cut away, everything decoded without
a word, 35 dB PSNR or more against the camera's frames) and played to its
end by the engine's own <video> at the movie's size and duration; Cancel;
and the card's words where the browser lacks an encoder.

Environment: KORVEX_WEB (the built page), KORVEX_MAKE_MOVIE, and for Firefox
KORVEX_NODE and KORVEX_WEB_TEST_TOOLS (puppeteer-core).
With --screenshot PNG it only takes the README's picture of a card, in
Chromium."""

import argparse
import array
import base64
import contextlib
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import engines  # noqa: E402
from page_test import (MAKE_MOVIE, WEB, cards_settled, choose, chromium,  # noqa: E402
                       open_page, serve, wait_for, wait_for_download)
from selenium.webdriver.common.by import By  # noqa: E402

ENGINE = "chromium"
# What each engine's encoders offer here. Sound: AAC-LC where the engine's
# AudioEncoder has it (WebKitGTK, through GStreamer's voaacenc), else Opus.
# The save picker: Chromium's alone; the others download.
SOUND = {"chromium": "opus", "firefox": "opus", "webkit": "aac"}
PICKER = {"chromium"}
SOUND_WORDS = {"aac": "AAC", "opus": "Opus"}
# A coded frame of sound, in samples at the codec's rate.
SOUND_FRAME = {"aac": 1024, "opus": 960}

# The card's words where the browser lacks an encoder, and the GStreamer
# encoders that WebKitGTK would use for it.
LACKING = (
    ("VideoEncoder", r"^This browser cannot encode H\.264 video, so it cannot make an MP4 here "
                     r"\(Chrome, Edge, Firefox and Safari can\)\. Download all saves every "
                     r"frame and the sound\.$"),
    ("AudioEncoder", r"^Saved P1010001\.mp4, [\d.]+ [kM]B: H\.264 video without sound: "
                     r"this browser cannot encode sound, but the Sound button saves it as a "
                     r"WAV file\. "),
)
GSTREAMER_ENCODERS = {"VideoEncoder": ("x264enc", "openh264enc", "avenc_h264_omx"),
                      "AudioEncoder": ("voaacenc", "avenc_aac", "opusenc")}

# The test movie: four seconds of 320 x 240 frames at 15 a second, 8 kHz
# sound (korvex-make-movie's 440 Hz tone, 90 of 128 strong, from phase 0),
# with some detail in the pictures.
FRAMES, FPS, WIDTH, HEIGHT = 60, 15, 320, 240
MOVIE_OPTIONS = ["--frames", str(FRAMES), "--fps", str(FPS), "--size", f"{WIDTH}x{HEIGHT}",
                 "--rate", "8000", "--detail", "10"]
TONE, TONE_LEVEL = 440, 90 / 128

# The picker, as the test gives it: a file of the page's private storage.
GIVE_PICKER = """
window.showSaveFilePicker = async (options) => {
  window.pickedName = options.suggestedName;
  const root = await navigator.storage.getDirectory();
  return root.getFileHandle('picked.mp4', {create: true});
};"""

NO_PICKER = "delete window.showSaveFilePicker; delete Window.prototype.showSaveFilePicker;"

# The picked file's bytes, as base64.
READ_PICKED = """
return navigator.storage.getDirectory()
  .then((root) => root.getFileHandle('picked.mp4'))
  .then((handle) => handle.getFile())
  .then((file) => new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result.split(',')[1]);
    reader.readAsDataURL(file);
  }));"""

# The engine's own <video> on a URL (arguments[0]; null: the picked file):
# its size and duration once loaded, and whether it played to the end (at
# four times the speed).
PLAY = """
const source = arguments[0] ? Promise.resolve(arguments[0]) :
  navigator.storage.getDirectory()
    .then((root) => root.getFileHandle('picked.mp4'))
    .then((handle) => handle.getFile())
    .then((file) => URL.createObjectURL(file));
return source.then((url) => new Promise((done) => {
  const video = document.createElement('video');
  video.muted = true;
  video.onerror = () => done({error: video.error.message || String(video.error.code)});
  video.onloadedmetadata = () => {
    const seen = {width: video.videoWidth, height: video.videoHeight, duration: video.duration};
    video.onended = () => done({...seen, ended: true});
    video.playbackRate = 4;
    video.play().catch((error) => done({...seen, error: String(error)}));
  };
  video.src = url;
  document.body.append(video);
}));"""

# The card's MP4 words once the making has ended (the button offered again
# beside them), else null.
FINISHED = """
const mp4 = document.querySelector('#movies .card:last-child .mp4');
const status = mp4 && mp4.querySelector('.mp4-status');
return mp4 && mp4.querySelector('.save-mp4') && status ? status.textContent : null;"""
STATUS = ("return document.querySelector('#movies .card:last-child .mp4-status')"
          "  ?.textContent ?? ''")
LAST_CARD = "#movies .card:last-child"


def sound_of(mp4):
    """The MP4's sound as a player hears it (its edit applied): its rate and
    its samples, from -1 to 1."""
    rate = int(subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                               "stream=sample_rate", "-of", "csv=p=0", mp4],
                              capture_output=True, text=True, check=True).stdout)
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", mp4, "-map", "0:a",
                          "-f", "f32le", "-"], capture_output=True, check=True).stdout
    return rate, array.array("f", raw)


def tone_at(samples, rate, start, seconds):
    """The strength and phase (radians) of the test tone in seconds of
    samples from start (seconds), against a sine from phase 0 at time 0."""
    sine = cosine = 0.0
    first = round(start * rate)
    count = round(seconds * rate)
    for n in range(first, first + count):
        angle = 2 * math.pi * TONE * n / rate
        sine += samples[n] * math.sin(angle)
        cosine += samples[n] * math.cos(angle)
    return 2 * math.hypot(sine, cosine) / count, math.atan2(cosine, sine)


class Mp4Test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix=f"korvex-mp4-{ENGINE}-")
        cls.server = serve(WEB)
        cls.url = f"http://127.0.0.1:{cls.server.server_address[1]}/index.html"
        cls.engine = engines.ENGINES[ENGINE](cls.scratch)
        # The downloads, served for the engine's own <video>.
        cls.files = serve(cls.engine.downloads)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.engine.quit()
        finally:
            cls.server.shutdown()
            cls.files.shutdown()
            shutil.rmtree(cls.scratch, ignore_errors=True)

    def make_movie(self, name, *options):
        path = os.path.join(self.scratch, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run([MAKE_MOVIE, *options, path], check=True, capture_output=True)
        return path

    def card_of(self, movie, engine=None):
        """Chooses movie on the page and waits for its card."""
        engine = engine or self.engine
        count = engine.run("return document.querySelectorAll('#movies .card').length") + 1
        engine.choose("#choose-files", [movie])
        wait_for("the card", lambda: engine.run(
            "const cards = document.querySelectorAll('#movies .card');"
            "return cards.length === arguments[0] &&"
            "  document.querySelectorAll('#movies .card.walking').length === 0;", count))

    def save_mp4(self, seconds=60):
        """Clicks the last card's Save as MP4 and returns its words once made."""
        self.engine.click(LAST_CARD + " .save-mp4")
        return wait_for("the MP4", lambda: self.engine.run(FINISHED), seconds)

    def downloaded(self, name):
        """The path of the file name the engine downloads, once complete."""
        return wait_for_download(self.engine.downloads, name)

    def assert_plays_everywhere(self, mp4, movie):
        """ffprobe, ffmpeg and GStreamer on the page's MP4 of movie."""
        codec = SOUND[ENGINE]
        seconds = FRAMES / FPS
        probe = subprocess.run(
            ["ffprobe", "-v", "error", "-count_frames", "-show_entries",
             "stream=codec_name,width,height,duration,nb_read_frames", "-of",
             "default=noprint_wrappers=1", mp4], capture_output=True, text=True)
        self.assertEqual(probe.stderr, "")
        video, sound = probe.stdout.split("codec_name=")[1:]
        self.assertEqual(video, f"h264\nwidth={WIDTH}\nheight={HEIGHT}\n"
                                f"duration={seconds:.6f}\nnb_read_frames={FRAMES}\n")
        self.assertTrue(sound.startswith(f"{codec}\nduration={seconds:.6f}\n"), sound)
        decoded = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", mp4,
                                  "-map", "0", "-f", "null", "-"], capture_output=True, text=True)
        self.assertEqual((decoded.returncode, decoded.stderr), (0, ""))
        # Frame by frame against the camera's JPEG frames, both full range.
        psnr = subprocess.run(["ffmpeg", "-nostdin", "-i", mp4, "-i", movie, "-lavfi",
                               "[0:v][1:v]psnr", "-f", "null", "-"],
                              capture_output=True, text=True)
        average = float(re.search(r"PSNR .* average:([\d.]+)", psnr.stderr).group(1))
        self.assertGreaterEqual(average, 35)
        # The sound as a player hears it: as long as the movie within one
        # coded frame, and the camera's tone in step with the pictures, so
        # that what the encoder put in front of the sound was cut away.
        rate, samples = sound_of(mp4)
        self.assertLessEqual(abs(len(samples) - seconds * rate), SOUND_FRAME[codec],
                             (len(samples), rate))
        for start in (0.5, 2.5):
            level, phase = tone_at(samples, rate, start, 1)
            self.assertAlmostEqual(level, TONE_LEVEL, delta=0.1)
            self.assertLess(abs(phase), 0.3, f"the tone's phase at {start} s")
        # GStreamer: every frame decoded, and the sound, without a word.
        frames, sound = (os.path.join(self.scratch, name) for name in ("gst.yuv", "gst.s16"))
        played = subprocess.run(
            ["gst-launch-1.0", "-q", "filesrc", f"location={mp4}", "!", "qtdemux", "name=demux",
             "demux.video_0", "!", "queue", "!", "avdec_h264", "!", "videoconvert", "!",
             "video/x-raw,format=I420", "!", "filesink", f"location={frames}",
             "demux.audio_0", "!", "queue", "!", "decodebin", "!", "audioconvert", "!",
             "audio/x-raw,format=S16LE,channels=1", "!", "filesink", f"location={sound}"],
            capture_output=True, text=True)
        self.assertEqual((played.returncode, played.stderr), (0, ""))
        self.assertEqual(os.path.getsize(frames), FRAMES * WIDTH * HEIGHT * 3 // 2)
        self.assertLessEqual(abs(os.path.getsize(sound) / 2 - seconds * rate),
                             2 * SOUND_FRAME[codec], rate)

    def assert_plays_in_the_engine(self, url):
        played = self.engine.run(PLAY, url)
        self.assertNotIn("error", played)
        self.assertEqual((played["width"], played["height"]), (WIDTH, HEIGHT))
        self.assertAlmostEqual(played["duration"], FRAMES / FPS, places=3)
        self.assertTrue(played["ended"])

    def assert_quiet(self, cancelled=False):
        errors = self.engine.errors()
        if cancelled:
            # Cancel ends the worker; Firefox then says so of each encoder it
            # shuts down with it, on its console, where no page code runs.
            errors = [e for e in errors if e != "Error: AbortError: Shutdown"]
        self.assertEqual(errors, [])
        self.assertEqual(self.engine.run("return window.korvexErrors"), [])

    def test_mp4_saved_plays_everywhere(self):
        ways = ["download", *(["picker"] if ENGINE in PICKER else [])]
        for way in ways:
            with self.subTest(way):
                movie = self.make_movie(f"{way}/P1010001.MOV", *MOVIE_OPTIONS)
                open_page(self.engine, self.url)
                self.assertEqual(self.engine.run("return !!window.showSaveFilePicker"),
                                 ENGINE in PICKER)
                # Where the engine has a picker, the download is what a
                # browser without one does.
                self.engine.run(GIVE_PICKER if way == "picker" else NO_PICKER)
                self.card_of(movie)
                self.assertRegex(self.save_mp4(),
                                 r"^Saved P1010001\.mp4, [\d.]+ [kM]B: H\.264 video with "
                                 rf"{SOUND_WORDS[SOUND[ENGINE]]} sound\.")
                if way == "picker":
                    self.assertEqual(self.engine.run("return window.pickedName"), "P1010001.mp4")
                    mp4 = os.path.join(self.scratch, "picked.mp4")
                    with open(mp4, "wb") as f:
                        f.write(base64.b64decode(self.engine.run(READ_PICKED)))
                    url = None
                else:
                    mp4 = self.downloaded("P1010001.mp4")
                    url = f"http://127.0.0.1:{self.files.server_address[1]}/P1010001.mp4"
                self.assert_plays_everywhere(mp4, movie)
                self.assertLess(os.path.getsize(mp4), os.path.getsize(movie) / 2)
                self.assert_plays_in_the_engine(url)
                self.assert_quiet()
                if url:
                    os.remove(mp4)

    def test_cancel_saves_nothing(self):
        movie = self.make_movie("long/P1010002.MOV", "--frames", "900", "--size", "320x240")
        open_page(self.engine, self.url)
        self.engine.run(NO_PICKER)
        self.card_of(movie)
        self.engine.click(LAST_CARD + " .save-mp4")
        wait_for("progress", lambda: "%" in self.engine.run(STATUS))
        self.engine.click(LAST_CARD + " .cancel-mp4")
        self.assertEqual(wait_for("the cancel", lambda: self.engine.run(FINISHED)),
                         "Cancelled: no MP4 was saved.")
        self.assertNotIn("P1010002.mp4", os.listdir(self.engine.downloads))
        self.assert_quiet(cancelled=True)

    def test_the_card_says_what_the_browser_cannot_encode(self):
        """The page where the engine lacks a video encoder, and where it
        lacks a sound encoder: WebKitGTK's are GStreamer's, hidden from it
        by their rank; Chromium's and Firefox's are their own, so the
        worker's globals are taken away."""
        movie = self.make_movie("lacking/P1010001.MOV", "--frames", "6", "--size", "160x120")
        for missing, expected in LACKING:
            with self.subTest(missing):
                with self.engine_without(missing) as (engine, url):
                    open_page(engine, url)
                    engine.run(NO_PICKER)
                    self.card_of(movie, engine)
                    engine.click(LAST_CARD + " .save-mp4")
                    self.assertRegex(wait_for("the words", lambda: engine.run(FINISHED)),
                                     expected)

    @contextlib.contextmanager
    def engine_without(self, missing):
        """An engine, and the page's URL, where the browser lacks missing
        (VideoEncoder or AudioEncoder)."""
        scratch = tempfile.mkdtemp(dir=self.scratch)
        if ENGINE == "webkit":
            engine = engines.WebKit(scratch, {"GST_PLUGIN_FEATURE_RANK": ",".join(
                f"{encoder}:NONE" for encoder in GSTREAMER_ENCODERS[missing])})
            try:
                yield engine, self.url
            finally:
                engine.quit()
            return
        # The page's files lie at the top of its build folder.
        for name in os.listdir(WEB):
            if os.path.isfile(os.path.join(WEB, name)):
                shutil.copy(os.path.join(WEB, name), scratch)
        worker = os.path.join(scratch, "worker.js")
        with open(worker) as f:
            script = f.read()
        with open(worker, "w") as f:
            f.write(f"self.{missing} = undefined;\n" + script)
        server = serve(scratch)
        try:
            yield self.engine, f"http://127.0.0.1:{server.server_address[1]}/index.html"
        finally:
            server.shutdown()

    def test_a_movie_whose_rates_went_with_its_index_is_repaired_first(self):
        movie = self.make_movie("cut/whole.MOV", "--frames", "6")
        with open(movie, "rb") as f:
            data = f.read()
        cut = os.path.join(self.scratch, "cut", "P1010003.MOV")
        with open(cut, "wb") as f:  # cut inside its last frame, the index gone
            f.write(data[:data.rindex(b"\xff\xd8\xff", 0, data.rindex(b"moov")) + 100])
        open_page(self.engine, self.url)
        self.card_of(cut)
        self.assertEqual(self.engine.run(
            "return document.querySelectorAll(arguments[0]).length", LAST_CARD + " .save-mp4"), 0)
        self.assertEqual(self.engine.run(STATUS),
                         "An MP4 needs the movie's frame rate, which went with its index: "
                         "repair the movie, then choose the repaired one to make its MP4.")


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
            driver.execute_script(GIVE_PICKER)
            choose(driver, [movie])
            wait_for("the card", lambda: cards_settled(driver, 1))
            card = driver.find_element(By.CSS_SELECTOR, "#movies .card")
            card.find_element(By.CLASS_NAME, "save-mp4").click()
            wait_for("the MP4", lambda: driver.execute_script(FINISHED))
            driver.execute_script("arguments[0].scrollIntoView()", card)
            card.screenshot(png)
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
