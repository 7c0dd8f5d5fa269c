"""What bench/compare-ffmpeg and bench/compare-wine share: building a movie,
proving a program's outputs right, timing a child with its peak memory, and
taking alternating runs."""

import fcntl
import os
import pty
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fail(message):
    sys.exit(f"{os.path.basename(sys.argv[0])}: {message}")


def require(path, what, how="make build"):
    if not os.access(path, os.X_OK) and not (path.endswith(".exe") and os.path.isfile(path)):
        fail(f"{what} not found at {path}; build first ({how})")
    return path


def make_movie(maker, frames, folder):
    """Writes folder/movie.mov of `frames` 640x480 frames and what it holds
    into folder/expect (1.jpg, 2.jpg, ..., sound.raw); returns the movie's
    path and korvex-make-movie's facts (frames, payload, sound, v)."""
    movie = os.path.join(folder, "movie.mov")
    expect = os.path.join(folder, "expect")
    shutil.rmtree(expect, ignore_errors=True)
    os.mkdir(expect)
    made = subprocess.run([maker, "--frames", str(frames), "--size", "640x480",
                           "--detail", "8", "--fps", "15", "--rate", "8000",
                           "--expect", expect, movie],
                          check=True, capture_output=True, text=True).stdout.split()
    facts = {key: int(value) for key, value in (item.split("=") for item in made)}
    return movie, facts


def same_bytes(a, b):
    try:
        with open(a, "rb") as fa, open(b, "rb") as fb:
            return fa.read() == fb.read()
    except FileNotFoundError:
        return False


def write_sizes(expect, frames, path):
    """Writes the sizes file of korvex-floor-outputs: the sound's size, then
    each picture's, from the builder's expected outputs."""
    sizes = [os.path.getsize(os.path.join(expect, "sound.raw"))]
    sizes += [os.path.getsize(os.path.join(expect, f"{i + 1}.jpg")) for i in range(frames)]
    with open(path, "w") as f:
        f.write("\n".join(str(size) for size in sizes) + "\n")


def check_sizes(tool, folder, picture_name, sound_name, expect, frames):
    """Exits unless folder holds exactly files of the movie's pictures' and
    sound's sizes under their names, and nothing else (a floor that makes
    the files from memory writes other bytes)."""
    problems = []
    for i in range(frames):
        path = os.path.join(folder, picture_name(i))
        if not os.path.isfile(path) or (os.path.getsize(path)
                                        != os.path.getsize(os.path.join(expect, f"{i + 1}.jpg"))):
            problems.append(f"picture {i + 1} differs in size")
    sound = os.path.join(folder, sound_name)
    if not os.path.isfile(sound) or (os.path.getsize(sound)
                                     != os.path.getsize(os.path.join(expect, "sound.raw"))):
        problems.append("the sound differs in size")
    count = len(os.listdir(folder))
    if count != frames + 1:
        problems.append(f"{count} files, not {frames + 1}")
    if problems:
        fail(f"{tool}: outputs differ from the movie's: " + ", ".join(problems[:5]))


def check_outputs(tool, folder, picture_name, sound_name, expect, frames):
    """Exits unless folder holds exactly the movie's pictures, named by
    picture_name(0, 1, ...), and its sound as sound_name, and nothing else."""
    problems = []
    for i in range(frames):
        if not same_bytes(os.path.join(folder, picture_name(i)),
                          os.path.join(expect, f"{i + 1}.jpg")):
            problems.append(f"picture {i + 1} differs")
    if not same_bytes(os.path.join(folder, sound_name), os.path.join(expect, "sound.raw")):
        problems.append("the sound differs")
    count = len(os.listdir(folder))
    if count != frames + 1:
        problems.append(f"{count} files, not {frames + 1}")
    if problems:
        fail(f"{tool}: outputs differ from the movie's: " + ", ".join(problems[:5]))


class Terminal:
    """A pseudo-terminal of 80 columns for a child's standard error, read
    as the child writes, as a terminal would: what the child wrote is in
    text once closed."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        self.chunks = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.chunks.append(chunk)

    def close(self):
        """Called once the child has ended: the reader sees the end."""
        os.close(self.slave)
        self.reader.join()
        os.close(self.master)
        return b"".join(self.chunks).decode(errors="replace")


def run_child(argv, env=None, peak=True, terminal=False):
    """Runs argv to its end; returns (seconds, peak resident set in MiB or
    None, exit code, standard error). The time includes starting the process.
    With terminal, standard error is a pseudo-terminal that is read as the
    child writes.

    The peak comes from GNU time, which starts the program: a child of this
    script would inherit this script's own peak, since Linux keeps the
    larger resident set of the process before and after its exec."""
    with tempfile.NamedTemporaryFile(mode="w+") as report, tempfile.TemporaryFile() as errors:
        if peak:
            argv = ["/usr/bin/time", "-f", "%M", "-o", report.name] + list(argv)
        tty = Terminal() if terminal else None
        start = time.perf_counter()
        code = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=tty.slave if tty else errors, env=env).returncode
        seconds = time.perf_counter() - start
        errors.seek(0)
        text = tty.close() if tty else errors.read().decode(errors="replace")
        # GNU time writes the KiB last, after a line on a failed exit.
        lines = report.read().split()
        kib = int(lines[-1]) if peak and lines and lines[-1].isdigit() else None
    return seconds, None if kib is None else kib / 1024, code, text


class Command:
    """One column: argv with {OUT} standing for a new empty output folder."""

    def __init__(self, label, argv, env=None, path_of=None, peak=True, terminal=False):
        self.label = label
        self.argv = argv
        self.env = env
        self.peak = peak
        self.terminal = terminal  # standard error on a pseudo-terminal
        # How a host path is spelt to the program (Wine's Z: drive, say).
        self.path_of = path_of or (lambda path: path)
        self.seconds = []
        self.peaks = []

    def run(self, work, keep=False):
        """Runs once into a fresh folder under work; returns that folder
        when keep is set, else removes it. Exits when the command fails."""
        out = os.path.join(work, "out-" + "".join(c for c in self.label if c.isalnum()))
        shutil.rmtree(out, ignore_errors=True)
        os.mkdir(out)
        argv = [part.replace("{OUT}", self.path_of(out)) for part in self.argv]
        seconds, peak, code, errors = run_child(argv, self.env, self.peak, self.terminal)
        if code != 0:
            fail(f"{self.label} failed ({code}): {errors.strip()}")
        self.seconds.append(seconds)
        self.peaks.append(peak)
        if keep:
            return out
        shutil.rmtree(out)
        return None

    def median_seconds(self):
        return statistics.median(self.seconds)

    def median_peak(self):
        return statistics.median(self.peaks)

    def forget(self):
        self.seconds.clear()
        self.peaks.clear()


def alternate(commands, repeat, work):
    """Runs every command `repeat` times, each round in another order, so
    that the machine's slow moments fall on all of them alike."""
    for command in commands:
        command.forget()
    for run in range(repeat):
        shift = run % len(commands)
        for command in commands[shift:] + commands[:shift]:
            command.run(work)
