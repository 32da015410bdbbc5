#!/bin/sh
# Types keys on an X server (Xvfb, no window manager) into a program of the
# input tests running on the real SDL host: after xdotool focuses its window,
# Esc and keypad Down must reach TestKeyDown and ReadPadBitMask(0x1000), down
# and up again. Usage: check-input-keys.sh [build dir]
build=${1:-build/default}
here=$(cd "$(dirname "$0")/.." && pwd)
prog="$here/$build/tests/test_input"
command -v xvfb-run >/dev/null 2>&1 || { echo "input keys check: xvfb-run missing (Debian package xvfb)"; exit 1; }
command -v xdotool >/dev/null 2>&1 || { echo "input keys check: xdotool missing (Debian package xdotool)"; exit 1; }
[ -x "$prog" ] || { echo "input keys check: $prog missing"; exit 1; }
dir=$(mktemp -d)
cd "$dir" || exit 1

cat > inside.sh <<'INSIDE'
#!/bin/sh
# Runs on the Xvfb display: start, focus the window, type, wait for the end.
prog=$1
MOVRA_HOST=sdl SDL_AUDIODRIVER=dummy "$prog" --gtest_also_run_disabled_tests \
    --gtest_filter='XvfbKeysChild.*' >out.txt 2>&1 &
pid=$!
win=$(timeout 30 xdotool search --sync --name '^Movra input$' | head -n 1)
[ -n "$win" ] || { echo "no window captioned Movra input"; kill "$pid"; wait "$pid"; exit 3; }
sleep 1
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 0.5
for key in Escape KP_Down; do
    xdotool keydown "$key"; sleep 0.3
    xdotool keyup "$key"; sleep 0.3
done
wait "$pid"
INSIDE

export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
rc=0
timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" sh inside.sh "$prog" || rc=$?
status=0
for step in "esc down" "esc up" "kp_down down" "kp_down up"; do
    grep -qx "$step" out.txt 2>/dev/null || { echo "input keys check: \"$step\" not seen"; status=1; }
done
if [ $rc -ne 0 ] || [ $status -ne 0 ]; then echo "input keys check: exit status $rc"; cat out.txt 2>/dev/null; status=1; fi
[ $status -eq 0 ] && echo "input keys check: keys typed on the X server reached the queries"
cd "$here" && rm -rf "$dir"
exit $status
