#!/bin/sh
# Opens the main program's window on the real SDL host under Xvfb, closes it
# the way a window manager's close button does, and checks the clean exit:
# status 0, a window captioned "ヌマロキペ！", the sdl host in use, and the
# closing lines in AppLog.txt, which the game writes beside itself with
# -errlg. Then the same for the test build's icon window, whose
# _NET_WM_ICON must hold the picture of the icon file it links in, as PIL
# reads the file. Usage: check-sdl-window.sh [build dir] [program args]
build=${1:-build/default}
[ $# -gt 0 ] && shift
here=$(cd "$(dirname "$0")/.." && pwd)
prog="$here/$build/numarokipe"
[ -x "$prog" ] || { echo "sdl check: $prog missing"; exit 1; }
for need in xvfb-run:xvfb xauth:xauth xdotool:xdotool; do
    command -v "${need%%:*}" >/dev/null ||
        { echo "sdl check: ${need%%:*} missing: it comes with the Debian package ${need#*:}"; exit 1; }
done
dir=$(mktemp -d)
cd "$dir" || exit 1
log="$(dirname "$prog")/AppLog.txt"
rm -f "$log"

cat > inside.sh <<'INSIDE'
#!/bin/sh
# Runs on the Xvfb display: start, find the window, close it, wait.
prog=$1; tools=$2; shift 2
# A game another check runs at the same time must not refuse this one.
MOVRA_INSTANCE_SCOPE=process MOVRA_HOST=sdl SDL_AUDIODRIVER=dummy "$prog" "$@" 2>stderr.txt &
pid=$!
win=$(/usr/bin/python3 "$tools/find-x-window.py" "ヌマロキペ！" 30)
[ -n "$win" ] || { echo "no window captioned ヌマロキペ！"; kill "$pid"; wait "$pid"; exit 3; }
sleep 1
/usr/bin/python3 "$tools/close-x-window.py" "$win" || { kill "$pid"; wait "$pid"; exit 4; }
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$pid" 2>/dev/null; then echo "still running after the close"; kill "$pid"; wait "$pid"; exit 5; fi
wait "$pid" || exit $?

# A program's own icon, as the window manager reads it.
MOVRA_INSTANCE_SCOPE=process MOVRA_HOST=sdl SDL_AUDIODRIVER=dummy "$ICON_PROGRAM" 2>>stderr.txt &
pid=$!
win=$(/usr/bin/python3 "$tools/find-x-window.py" "Movra icon window" 30)
[ -n "$win" ] || { echo "no window captioned Movra icon window"; kill "$pid"; wait "$pid"; exit 6; }
/usr/bin/python3 "$tools/check-x-window-icon.py" "$win" "$ICON_FILE" || { kill "$pid"; wait "$pid"; exit 7; }
/usr/bin/python3 "$tools/close-x-window.py" "$win" || { kill "$pid"; wait "$pid"; exit 4; }
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$pid" 2>/dev/null; then echo "icon window still running after the close"; kill "$pid"; wait "$pid"; exit 5; fi
wait "$pid"
INSIDE

ICON_PROGRAM="$here/$build/tests/resources/icon_window"
ICON_FILE="$here/$build/tests/resources/fixtures/icon_dib.ico"
[ -x "$ICON_PROGRAM" ] && [ -f "$ICON_FILE" ] || { echo "sdl check: $ICON_PROGRAM or $ICON_FILE missing"; exit 1; }
export ICON_PROGRAM ICON_FILE
export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
rc=0
timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" sh inside.sh "$prog" "$here/tools" -disp2 -errlg "$@" || rc=$?
status=0
if [ $rc -ne 0 ]; then echo "sdl check: exit status $rc"; cat stderr.txt 2>/dev/null; status=1; fi
if grep -q "movra: no window" stderr.txt 2>/dev/null; then echo "sdl check: the game found no display"; status=1; fi
log=$(iconv -f CP932 -t UTF-8 "$log" 2>/dev/null)
for line in "ウインドウを閉じようとしています" "ソフトを終了する準備が整いました"; do
    if ! printf '%s\n' "$log" | grep -q "$line"; then
        echo "sdl check: log lacks \"$line\""; status=1
    fi
done
[ $status -eq 0 ] && echo "sdl check: window opened and closed cleanly"
cd "$here" && rm -rf "$dir"
exit $status
