"""The browser engines the page's tests run in, each behind one small
adapter, so that page_test.py holds one table of checks for all:

- chromium: Debian's Chromium, headless, through chromedriver (Selenium);
- firefox: Debian's Firefox ESR, headless, over WebDriver BiDi with
  puppeteer-core (firefox_bridge.mjs, a node process);
- webkit: WebKitGTK's MiniBrowser through WebKitWebDriver (Selenium), on an
  Xvfb of its own.

An adapter offers open(url), run(script, *args) (a function body's value,
as WebDriver's Execute Script: a promise is waited for), choose(css, paths)
(a file input's files), click(css) (a real click), keys(*names) (real key
presses to the element in focus: "ArrowRight", "Enter", ...), errors() (the
console's errors where the engine tells them), quit(), downloads: the
folder its downloads land in, and chooses_folders: whether choose() can set
a folder on a folder input (<input webkitdirectory>). Only chromedriver
can: Firefox's WebDriver BiDi refuses a folder in input.setFiles, and
WebKitWebDriver hands the page the folder as one empty file."""

import json
import os
import subprocess

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

HERE = os.path.dirname(os.path.abspath(__file__))
SELENIUM_KEYS = {"ArrowRight": Keys.ARROW_RIGHT, "ArrowLeft": Keys.ARROW_LEFT,
                 "ArrowUp": Keys.ARROW_UP, "ArrowDown": Keys.ARROW_DOWN, "Home": Keys.HOME,
                 "End": Keys.END, "Enter": Keys.ENTER, "Escape": Keys.ESCAPE, "Tab": Keys.TAB, " ": Keys.SPACE}


def chromium(profile, downloads, width=1200, height=900):
    """A headless Chromium whose downloads go to downloads, as a Selenium
    driver."""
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


class SeleniumEngine:
    """What Chromium and WebKitGTK share: a Selenium driver."""

    def open(self, url):
        self.driver.get(url)

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def choose(self, css, paths):
        self.driver.find_element(By.CSS_SELECTOR, css).send_keys("\n".join(paths))

    def click(self, css):
        self.driver.find_element(By.CSS_SELECTOR, css).click()

    def keys(self, *names):
        ActionChains(self.driver).send_keys(*(SELENIUM_KEYS[name] for name in names)).perform()


class Chromium(SeleniumEngine):
    name = "chromium"
    chooses_folders = True

    def __init__(self, scratch):
        self.downloads = os.path.join(scratch, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        self.driver = chromium(os.path.join(scratch, "profile"), self.downloads)

    def errors(self):
        return [entry["message"] for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE"]

    def quit(self):
        self.driver.quit()


class Xvfb:
    """A private X display: Xvfb picks a free number and tells it."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as told:
            while not number.endswith(b"\n"):
                chunk = told.read(1)
                if not chunk:
                    self.process.kill()
                    raise RuntimeError("Xvfb ended before it told its display")
                number += chunk
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()


class WebKit(SeleniumEngine):
    """MiniBrowser saves its downloads into the home folder: a fresh one here.
    environment: more variables for the browser (GStreamer's, say)."""
    name = "webkit"
    chooses_folders = False
    MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

    def __init__(self, scratch, environment=None):
        self.downloads = os.path.join(scratch, "home")
        os.makedirs(self.downloads, exist_ok=True)
        self.xvfb = Xvfb()
        environment = {**(environment or {}), "DISPLAY": self.xvfb.display,
                       "HOME": self.downloads}
        saved = {name: os.environ.get(name) for name in environment}
        os.environ.update(environment)
        try:
            options = webdriver.WebKitGTKOptions()
            options.binary_location = self.MINIBROWSER
            options.add_argument("--automation")
            self.driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver",
                                              options=options)
            self.driver.set_window_size(1200, 900)
        except BaseException:
            self.xvfb.stop()
            raise
        finally:
            for name, value in saved.items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value

    def errors(self):
        return []  # WebKitWebDriver keeps no console log: the page's own hook tells

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self.xvfb.stop()


class Firefox:
    name = "firefox"
    chooses_folders = False

    def __init__(self, scratch):
        self.downloads = os.path.join(scratch, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        self.bridge = subprocess.Popen(
            [os.environ.get("KORVEX_NODE", "node"), os.path.join(HERE, "firefox_bridge.mjs"),
             self.downloads], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, op, **fields):
        self.bridge.stdin.write(json.dumps({"op": op, **fields}) + "\n")
        self.bridge.stdin.flush()
        line = self.bridge.stdout.readline()
        if not line:
            raise RuntimeError(f"the Firefox bridge ended (asked {op})")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError(f"Firefox, {op}: {answer['error']}")
        return answer["value"]

    def open(self, url):
        self.ask("open", url=url)

    def run(self, script, *args):
        return self.ask("run", script=script, args=list(args))

    def choose(self, css, paths):
        self.ask("choose", css=css, paths=list(paths))

    def click(self, css):
        self.ask("click", css=css)

    def keys(self, *names):
        self.ask("keys", keys=list(names))

    def errors(self):
        return self.ask("errors")

    def quit(self):
        try:
            self.ask("quit")
        finally:
            self.bridge.stdin.close()
            self.bridge.wait(30)


ENGINES = {engine.name: engine for engine in (Chromium, Firefox, WebKit)}
