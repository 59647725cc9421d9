#!/usr/bin/env python3
"""Start-up beside a bare SDL2 window, in a real X window (Xvfb): from launching the process to
the last frame it shows before it sits waiting (no frame for a second). For the program that is
its main menu, fully painted with the first prompt said; for the peer, bench_bare_window (the same
hints, window class and size, one fill of the whole window) its only frame. Frames are noted by
tests/e2e/frame_clock (LD_PRELOAD). As in tests/e2e/startup_time.sh the voice takes no time:
sound goes to the instant device and the pauses made at punctuation are 0 ms.
Also prints the program's memory at the menu (VmHWM, VmRSS) as FIGURE lines.
  bench/startup.py BUILD_DIR   (BENCH_PAIRS pairs, default 9)"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchpairs  # noqa: E402

QUIET_S = 1.0  # no frame for this long: the process waits for the user
BOUND_S = 20.0  # a guard only


def start_x(work):
    display_file = os.path.join(work, "display")
    with open(display_file, "w") as out:
        # Xvfb picks a free display and writes its number to the descriptor.
        server = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0", "1280x800x24",
                                   "-nolisten", "tcp"], pass_fds=(out.fileno(),),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    began = time.monotonic()
    while time.monotonic() - began < BOUND_S:
        number = open(display_file).read().strip()
        if number:
            return server, ":" + number
        time.sleep(0.05)
    server.kill()
    sys.exit("startup: Xvfb did not start")


def memory_of(pid):
    figures = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            key, _, value = line.partition(":")
            if key in ("VmHWM", "VmRSS"):
                figures[key] = int(value.split()[0]) / 1024.0
    return figures


class Launcher:
    def __init__(self, build, work, env):
        self.clock = os.path.join(build, "tests", "e2e", "libframe_clock.so")
        self.frames = os.path.join(work, "frames")
        self.env = env
        self.memory = None

    def frame_times(self):
        try:
            with open(self.frames) as f:
                return [int(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def run(self, command, keep_memory=False):
        """ms from launch to the last frame before the process waits."""
        if os.path.exists(self.frames):
            os.remove(self.frames)
        env = dict(self.env, FRAME_CLOCK_OUT=self.frames, LD_PRELOAD=self.clock)
        launched = time.time_ns()
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seen, last_change = 0, time.monotonic()
        while time.monotonic() - last_change < QUIET_S or seen == 0:
            if process.poll() is not None:
                sys.exit("startup: %s ended before waiting" % command[0])
            if time.monotonic() - last_change > BOUND_S:
                process.kill()
                sys.exit("startup: %s showed no frame" % command[0])
            count = len(self.frame_times())
            if count != seen:
                seen, last_change = count, time.monotonic()
            time.sleep(0.005)
        shown = self.frame_times()[-1]
        if keep_memory:
            self.memory = memory_of(process.pid)
        process.send_signal(signal.SIGKILL)
        process.wait()
        return (shown - launched) / 1e6


def window_size(env, program):
    """The size the program's window takes on this display."""
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        out = subprocess.run(["xdotool", "search", "--sync", "--class", "org.tecora.FolimoKel",
                              "getwindowgeometry", "--shell"], env=env, capture_output=True, text=True,
                             timeout=BOUND_S).stdout
    finally:
        process.kill()
        process.wait()
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return values["WIDTH"], values["HEIGHT"]


def main():
    build = os.path.abspath(sys.argv[1])
    pairs = int(os.environ.get("BENCH_PAIRS", "9"))
    program = os.path.join(build, "bin", "folimo")
    bare = os.path.join(build, "bin", "bench_bare_window")
    for needed in (program, bare, os.path.join(build, "tests", "e2e", "libframe_clock.so")):
        if not os.path.exists(needed):
            sys.exit("startup: %s is missing (build it first)" % needed)
    work = tempfile.mkdtemp(prefix="bench-startup-")
    server = None
    try:
        server, display = start_x(work)
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                   TECORA_AUDIO="instant", HOME=work, TECORA_ROOT=os.path.join(work, "root"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                   TECORA_SYSDIR=os.path.join(work, "system"))
        for folder in ("root", "config/Tecora", "data", "system"):
            os.makedirs(os.path.join(work, folder), exist_ok=True)
        with open(os.path.join(work, "config", "Tecora", "Tecora.ini"), "wb") as ini:
            ini.write(b"[SINTETIZADOR]\r\nPAUSAPONTO3=0\r\nPAUSAVIRG3=0\r\nPAUSADOISPONTOS3=0\r\n")
        width, height = window_size(env, program)
        print("startup: window %sx%s" % (width, height), file=sys.stderr)
        print("PEER startup %s %s %s  (SDL_Init(SDL_INIT_VIDEO), one window, one fill, one showing)"
              % (bare, width, height))
        launcher = Launcher(build, work, env)
        benchpairs.run_pairs("startup", lambda: launcher.run([program], keep_memory=True),
                             lambda: launcher.run([bare, width, height]), pairs)
        print("FIGURE memory_at_menu_hwm value=%.1f unit=MB" % launcher.memory["VmHWM"])
        print("FIGURE memory_at_menu_rss value=%.1f unit=MB" % launcher.memory["VmRSS"])
    finally:
        if server is not None:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
