#!/bin/sh
# Plays the first screens of the game in a real SDL2 window under Xvfb with
# keys held a few frames (xdotool keydown, a pause, keyup) and compares
# screenshots of the logo, the title and two option rows with their
# composition from the pictures (tools/game_screens.py); then, on a fixed
# seed, the board at rest, after player 1's right take and after a wrong one
# with the deal and the takes worked out from the seed (tools/game_board.py).
# Usage: check-game-screens.sh [build dir]; GAME_DRAW picks the drawing path
# (default -draw1, the game's own default: the 3D device), KEEP_SHOTS=1 keeps
# the screenshots.
build=${1:-build/default}
here=$(cd "$(dirname "$0")/.." && pwd)
prog="$here/$build/numarokipe"
[ -x "$prog" ] || { echo "game screens: $prog missing"; exit 1; }
dir=$(mktemp -d)
cd "$dir" || exit 1

cat > inside.sh <<'INSIDE'
#!/bin/sh
prog=$1; tools=$2; seed=$3; draw=$4
/usr/bin/python3 "$tools/game_board.py" plan "$seed" > plan.txt || exit 4
right=$(sed -n 's/^right: //p' plan.txt); wrong=$(sed -n 's/^wrong: //p' plan.txt)
# A game another check runs at the same time must not refuse this one.
MOVRA_INSTANCE_SCOPE=process MOVRA_RANDOM_SEED=$seed MOVRA_HOST=sdl SDL_AUDIODRIVER=dummy \
    "$prog" -disp2 "$draw" 2>stderr.txt &
pid=$!
win=$(/usr/bin/python3 "$tools/find-x-window.py" "ヌマロキペ！" 30)
[ -n "$win" ] || { echo "game screens: no window"; kill "$pid"; wait "$pid"; exit 3; }
xdotool windowfocus "$win"
press() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; sleep 0.2; }
sleep 2; import -window "$win" logo.png
press z; sleep 2.8; import -window "$win" title.png
press z; sleep 1.2; import -window "$win" option0.png
press Down; sleep 0.3; import -window "$win" option1.png
# The match: the fade-in, the fresh deal, its popup and the cards turning
# take about five seconds.
press z; sleep 8; import -window "$win" board.png
for k in $right z; do press "$k"; done; sleep 1.5; import -window "$win" right.png
for k in $wrong z; do press "$k"; done; sleep 1.5; import -window "$win" wrong.png
press Escape
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$pid" 2>/dev/null; then echo "game screens: still running after Esc"; kill "$pid"; wait "$pid"; exit 5; fi
wait "$pid"
INSIDE

export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
rc=0
seed=20240607
timeout 150 xvfb-run -a -s "-screen 0 1024x768x24" sh inside.sh "$prog" "$here/tools" $seed "${GAME_DRAW:--draw1}" || rc=$?
status=0
if [ $rc -ne 0 ]; then echo "game screens: exit status $rc"; cat stderr.txt 2>/dev/null; status=1; fi
/usr/bin/python3 "$here/tools/game_screens.py" "$here/Resource" "$dir" || status=1
/usr/bin/python3 "$here/tools/game_board.py" check "$here/Resource" "$dir" $seed || status=1
[ -z "$KEEP_SHOTS" ] || { echo "game screens: shots kept in $dir"; exit $status; }
cd "$here" && rm -rf "$dir"
exit $status
