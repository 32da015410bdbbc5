#!/bin/sh
# Plays the game under Xvfb at 60 frames a second and measures the processor
# share of its process from /proc/PID/stat (tools/game_cpu.py): the title
# screen with nothing moving and an idle match, each over 20 s, in a 640x480
# window and full screen on a 1280x720 desktop. Prints each share (in per
# cent of one core, with the main thread's and the other threads' parts) and
# its goal: in the window the title at most 10 % and the idle match at most
# 15 %, full screen at most twice that.
# Usage: measure-game-cpu.sh [build dir] [game options, e.g. -draw2]
# SECONDS=n measures n seconds a screen. The environment passes through:
# MOVRA_SOFTWARE_GL=1 takes llvmpipe for the 3D device.
build=${1:-build/default}
[ $# -gt 0 ] && shift
here=$(cd "$(dirname "$0")/.." && pwd)
prog="$here/$build/numarokipe"
[ -x "$prog" ] || { echo "game cpu: $prog missing"; exit 1; }
for need in xvfb-run:xvfb xdotool:xdotool; do
    command -v "${need%%:*}" >/dev/null ||
        { echo "game cpu: ${need%%:*} missing: it comes with the Debian package ${need#*:}"; exit 1; }
done
seconds=${SECONDS_PER_SCREEN:-${SECONDS_A_SCREEN:-20}}
dir=$(mktemp -d)
cd "$dir" || exit 1
: > results.txt
run() {  # label, Xvfb screen, game options
    label=$1 screen=$2; shift 2
    timeout 300 xvfb-run -a -s "-screen 0 $screen" \
        /usr/bin/python3 "$here/tools/game_cpu.py" "$prog" "$seconds" "$label" "$@" >> results.txt ||
        echo "game cpu: $label: exit status $?"
}
run "window 640x480" 1280x1024x24 -disp2 "$@"
run "full screen 1280x720" 1280x720x24 -disp1 "$@"
status=0
/usr/bin/python3 - results.txt <<'PY' || status=1
import sys
goals = {"title": 10.0, "idle match": 15.0}
rows = [l.rstrip("\n").split("|") for l in open(sys.argv[1]) if "|" in l]
print("%-22s %-11s %7s %7s %7s  %-6s  %s" % ("", "screen", "share", "main", "others", "goal", "busiest other threads"))
ok = True
for label, screen, share, main, others, top in rows:
    if share == "-":
        print(f"{label:22s} {screen}")
        ok = False
        continue
    goal = goals[screen] * (2 if label.startswith("full") else 1)
    met = float(share) <= goal
    ok &= met
    print("%-22s %-11s %6s%% %6s%% %6s%%  %4.0f%% %s  %s" % (label, screen, share, main, others, goal,
                                                          "met" if met else "MISSED", top))
sys.exit(0 if ok and len(rows) == 4 else 1)
PY
[ -s stderr.txt ] && sed 's/^/game stderr: /' stderr.txt | sort -u | head -5
cd "$here" && rm -rf "$dir"
exit $status
