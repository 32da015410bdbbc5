#!/bin/sh
# Plays the first screens of the game in a real SDL2 window under Xvfb with
# keys held a few frames (xdotool keydown, a pause, keyup) and compares
# screenshots of the logo, the title and two option rows with their
# composition from the pictures (tools/game_screens.py); then, on a fixed
# seed, the board at rest, after player 1's right take and after a wrong one
# with the deal and the takes worked out from the seed (tools/game_board.py).
# Each screenshot is taken once the screen stands still (tools/screen_still.py),
# so that a busy machine, which draws fewer frames a second, is waited for.
# Usage: check-game-screens.sh [build dir]; GAME_DRAW picks the drawing path
# (default -draw1, the game's own default: the 3D device), KEEP_SHOTS=1 keeps
# the screenshots. -draw1 draws through GL also where GL is llvmpipe
# (MOVRA_SOFTWARE_GL=1); MOVRA_SOFTWARE_GL=0 checks what such a machine draws
# by default, through the software path.
build=${1:-build/default}
here=$(cd "$(dirname "$0")/.." && pwd)
prog="$here/$build/numarokipe"
[ -x "$prog" ] || { echo "game screens: $prog missing"; exit 1; }
dir=$(mktemp -d)
cd "$dir" || exit 1

cat > inside.sh <<'INSIDE'
#!/bin/sh
prog=$1; tools=$2; seed=$3; draw=$4; res=$5
/usr/bin/python3 "$tools/game_board.py" plan "$seed" > plan.txt || exit 4
right=$(sed -n 's/^right: //p' plan.txt); wrong=$(sed -n 's/^wrong: //p' plan.txt)
# A game another check runs at the same time must not refuse this one.
MOVRA_INSTANCE_SCOPE=process MOVRA_RANDOM_SEED=$seed MOVRA_HOST=sdl SDL_AUDIODRIVER=dummy \
    MOVRA_SOFTWARE_GL=${MOVRA_SOFTWARE_GL-1} "$prog" -disp2 "$draw" 2>stderr.txt &
pid=$!
win=$(/usr/bin/python3 "$tools/find-x-window.py" "ヌマロキペ！" 30)
[ -n "$win" ] || { echo "game screens: no window"; kill "$pid"; wait "$pid"; exit 3; }
# The window may be named before it can take the focus.
i=0
until xdotool windowfocus "$win" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 50 ] || { echo "game screens: the window takes no focus"; break; }; sleep 0.1
done
# Held for a few frames; the pause lets a moved cursor settle on its cell.
press() { xdotool keydown "$1"; sleep 0.12; xdotool keyup "$1"; sleep 0.3; }
# Every fade and turn is counted in frames, which a busy machine draws
# slower: a screen is taken once two shots a moment apart are alike.
shot() {
    name=$1; shift
    /usr/bin/python3 "$tools/screen_still.py" "$win" "$name.png" "$@" || echo "game screens: $name never stood still"
}
shot logo
press z; shot title
press z; shot option0
press Down; shot option1
# The match's first frame loads the tune and may hold the option screen's
# last frame (the wall) for a while: the board shows player 1's panel.
press z; shot board --unlike "$res/image/wall.bmp" 0 30 150 230
for k in $right z; do press "$k"; done; shot right
for k in $wrong z; do press "$k"; done; shot wrong
press Escape
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$pid" 2>/dev/null; then echo "game screens: still running after Esc"; kill "$pid"; wait "$pid"; exit 5; fi
wait "$pid"
INSIDE

export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
rc=0
seed=20240607
timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" sh inside.sh "$prog" "$here/tools" $seed "${GAME_DRAW:--draw1}" "$here/Resource" || rc=$?
status=0
if [ $rc -ne 0 ]; then echo "game screens: exit status $rc"; cat stderr.txt 2>/dev/null; status=1; fi
# The software path (-draw2, or -draw1 where GL draws in software) samples
# stretched graphs otherwise than the 3D device.
path=
if [ "${GAME_DRAW:--draw1}" = -draw2 ] || grep -q "without the 3D device" stderr.txt 2>/dev/null; then
    path=--software
fi
/usr/bin/python3 "$here/tools/game_screens.py" $path "$here/Resource" "$dir" || status=1
/usr/bin/python3 "$here/tools/game_board.py" check "$here/Resource" "$dir" $seed || status=1
[ -z "$KEEP_SHOTS" ] || { echo "game screens: shots kept in $dir"; exit $status; }
cd "$here" && rm -rf "$dir"
exit $status
