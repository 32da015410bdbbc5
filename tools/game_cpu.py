#!/usr/bin/python3
"""Plays the game on the display it is started on (an Xvfb display of
tools/measure-game-cpu.sh) and measures the processor share of the game's
process from /proc/PID/stat over a stretch of seconds: the title screen with
nothing moving, then an idle match (the board dealt, nobody pressing).

Usage: game_cpu.py PROGRAM SECONDS LABEL [game options...]
Prints one line a screen: "LABEL|screen|share|main thread|other threads|top
other threads", shares in per cent of one core."""
import os
import subprocess
import sys
import time

TOOLS = os.path.dirname(os.path.abspath(__file__))
TICK = os.sysconf("SC_CLK_TCK")


def ticks(stat_path):
    """utime + stime of a /proc stat file, and the thread's name."""
    with open(stat_path) as f:
        text = f.read()
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12]), name


def threads(pid):
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            out[tid] = ticks(f"/proc/{pid}/task/{tid}/stat")
        except (OSError, ValueError):
            pass
    return out


def measure(pid, seconds):
    """Shares (whole, main thread, the rest) over `seconds`, and the busiest
    other threads by name."""
    t0, _ = ticks(f"/proc/{pid}/stat")
    th0 = threads(pid)
    start = time.monotonic()
    time.sleep(seconds)
    t1, _ = ticks(f"/proc/{pid}/stat")
    th1 = threads(pid)
    wall = time.monotonic() - start
    share = lambda t: 100.0 * t / TICK / wall
    main = th1.get(str(pid), (0, ""))[0] - th0.get(str(pid), (0, ""))[0]
    others = {}
    for tid, (t, name) in th1.items():
        if tid == str(pid):
            continue
        others[name] = others.get(name, 0) + t - th0.get(tid, (0, name))[0]
    rest = sum(others.values())
    top = ", ".join(f"{n} {share(t):.1f}" for n, t in sorted(others.items(), key=lambda x: -x[1])[:3] if t > 0)
    return share(t1 - t0), share(main), share(rest), top or "-"


def key(name):
    subprocess.run(["xdotool", "keydown", name], check=False)
    time.sleep(0.12)
    subprocess.run(["xdotool", "keyup", name], check=False)
    time.sleep(0.3)


def main():
    prog, seconds, label = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    env = dict(os.environ, MOVRA_HOST="sdl", MOVRA_INSTANCE_SCOPE="process", SDL_AUDIODRIVER="dummy")
    game = subprocess.Popen([prog] + sys.argv[4:], env=env, stderr=open("stderr.txt", "w"))
    try:
        win = subprocess.run(["/usr/bin/python3", os.path.join(TOOLS, "find-x-window.py"), "ヌマロキペ！", "30"],
                             capture_output=True, text=True).stdout.strip()
        if not win:
            print(f"{label}|no window|-|-|-|-")
            return 1
        for _ in range(50):
            if subprocess.run(["xdotool", "windowfocus", win], stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        time.sleep(1)
        key("z")          # the logo gives way to the title
        time.sleep(3)     # the title has faded in and stands still
        print(f"{label}|title|%.1f|%.1f|%.1f|%s" % measure(game.pid, seconds), flush=True)
        key("z")          # the option screen
        time.sleep(1.5)
        key("z")          # the match with the options as they are
        time.sleep(8)     # dealt, the tune loaded
        print(f"{label}|idle match|%.1f|%.1f|%.1f|%s" % measure(game.pid, seconds), flush=True)
        key("Escape")
        game.wait(timeout=10)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
