#!/bin/sh
# Composes Japanese through an input method on an X server (Xvfb, no window
# manager): a stand-in input method (fake-input-method.py) owns the portal
# name on a private session bus, a program of the host tests runs on the
# real SDL host with SDL's fcitx front end, and xdotool types k n j (かんじ),
# Space (漢字) and Return. The composition must show in the window (a
# screenshot, yellow box with black text) and the commit must come back as
# Shift-JIS. Then the blocking number and text input run in a window of
# their own, typed and composed the same way, and are checked by their
# results and by screenshots. Usage: check-input-method.sh [build dir]
# [folder to keep the screenshots in]
build=${1:-build/default}
shots=${2:-}
case $shots in /*|"") ;; *) shots="$PWD/$shots" ;; esac
here=$(cd "$(dirname "$0")/.." && pwd)
prog="$here/$build/tests/test_host"
for need in xvfb-run:xvfb xdotool:xdotool dbus-run-session:dbus import:imagemagick; do
    command -v "${need%%:*}" >/dev/null 2>&1 ||
        { echo "input method check: ${need%%:*} missing (Debian package ${need#*:})"; exit 1; }
done
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null ||
    { echo "input method check: python3-dbus and python3-gi missing"; exit 1; }
[ -x "$prog" ] || { echo "input method check: $prog missing"; exit 1; }
dir=$(mktemp -d)
cd "$dir" || exit 1

cat > inside.sh <<'INSIDE'
#!/bin/sh
# On the Xvfb display and the private bus: the input method first (SDL asks
# for its context once, as its video starts), then the program.
prog=$1; tools=$2
/usr/bin/python3 "$tools/fake-input-method.py" im.log > im.out 2>&1 &
im=$!
waitfor() {  # file, line, seconds
    i=0
    while ! grep -qx "$2" "$1" 2>/dev/null; do
        i=$((i + 1)); [ $i -gt $(($3 * 10)) ] && return 1; sleep 0.1
    done
}
waitfor im.out ready 20 || { echo "the input method did not start"; cat im.out; kill $im; exit 3; }
MOVRA_HOST=sdl SDL_VIDEODRIVER=x11 SDL_IM_MODULE=fcitx SDL_AUDIODRIVER=dummy "$prog" \
    --gtest_also_run_disabled_tests --gtest_filter='XvfbImeChild.DISABLED_ComposesThroughTheInputMethod' \
    > out.txt 2>&1 &
pid=$!
status=0
waitfor out.txt ready 30 || status=4
win=$(timeout 30 xdotool search --sync --name '^Movra input method$' | head -n 1)
[ -n "$win" ] || status=5
if [ $status -eq 0 ]; then
    sleep 1
    xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
    sleep 0.5
    xdotool key --delay 200 k n j
    waitfor out.txt "composing 82A982F182B6" 10 || status=6
    sleep 0.3; import -window root kana.png
    xdotool key space
    waitfor out.txt "composing 8ABF8E9A" 10 || status=7
    sleep 0.3; import -window root kanji.png
    xdotool key Return
fi
[ $status -eq 0 ] || kill $pid
wait $pid
[ $status -eq 0 ] || { kill $im; exit $status; }

# The blocking calls in a real window: 200 is asked again, 50 returned;
# then かんじを composed in the field, its first clause converted to 漢字,
# committed, and Enter.
MOVRA_HOST=sdl SDL_VIDEODRIVER=x11 SDL_IM_MODULE=fcitx SDL_AUDIODRIVER=dummy "$prog" \
    --gtest_also_run_disabled_tests --gtest_filter='XvfbImeChild.DISABLED_BlockingNumberThenText' \
    > blocking.txt 2>&1 &
pid=$!
waitfor blocking.txt ready 30 || status=8
win=$(timeout 30 xdotool search --sync --name '^Movra blocking input$' | head -n 1)
[ -n "$win" ] || status=9
if [ $status -eq 0 ]; then
    sleep 1
    xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
    sleep 0.5
    xdotool key --delay 150 2 0 0
    sleep 0.5; import -window root number.png
    xdotool key Return
    sleep 0.3
    xdotool key --delay 150 5 0 Return
    waitfor blocking.txt "number 50" 10 || status=10
    sleep 0.5
    xdotool key --delay 200 k n j w
    sleep 0.5; import -window root field-kana.png
    xdotool key space
    sleep 0.5; import -window root field-kanji.png
    xdotool key Return
    sleep 0.5
    xdotool key Return
    waitfor blocking.txt "text 1 8ABF8E9A82F0" 10 || status=11
fi
[ $status -eq 0 ] || kill $pid
wait $pid
kill $im
exit $status
INSIDE

export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
rc=0
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- sh inside.sh "$prog" "$here/tools" || rc=$?
status=0
grep -qx "result 8ABF8E9A" out.txt 2>/dev/null || { echo "input method check: the commit 漢字 did not arrive in Shift-JIS"; status=1; }
grep -q "^rect " im.log 2>/dev/null || { echo "input method check: the input method was never told where the cursor is"; status=1; }
/usr/bin/python3 - kana.png kanji.png im.log <<'PY' || status=1
import sys
from PIL import Image
# Each shot: the yellow box the program draws, black text inside it, the
# three kana wider than the two kanji; the input method's cursor rectangle
# (desktop coordinates) at the box's right end, where the program put it.
boxes = []
for name in sys.argv[1:3]:
    im = Image.open(name).convert("RGB")
    w, h = im.size
    px = im.load()
    ys = [(x, y) for y in range(0, h, 1) for x in range(0, w, 2)
          if px[x, y][0] > 200 and px[x, y][1] > 200 and px[x, y][2] < 80]
    if len(ys) < 150:
        sys.exit("input method check: %s shows no composition box" % name)
    x0, x1 = min(p[0] for p in ys), max(p[0] for p in ys)
    y0, y1 = min(p[1] for p in ys), max(p[1] for p in ys)
    ink = sum(1 for x in range(x0, x1) for y in range(y0, y1) if max(px[x, y]) < 80)
    if ink < 20:
        sys.exit("input method check: %s shows no text in the box" % name)
    boxes.append((x0, y0, x1, y1))
if boxes[0][2] - boxes[0][0] <= boxes[1][2] - boxes[1][0]:
    sys.exit("input method check: the converted text is not narrower than the kana")
rects = [tuple(map(int, l.split()[1:])) for l in open(sys.argv[3]) if l.startswith("rect ")]
x0, y0, x1, y1 = boxes[1]
if not any(abs(r[0] - (x1 - 3)) <= 4 and abs(r[1] - (y0 + 4)) <= 4 and r[3] == 16 for r in rects):
    sys.exit("input method check: no cursor rectangle at the composition's end (box %s, rects %s)" % (boxes[1], rects[-3:]))
PY
grep -qx "number 50" blocking.txt 2>/dev/null ||
    { echo "input method check: ReadNumberBlocking did not return 50"; status=1; }
grep -qx "text 1 8ABF8E9A82F0" blocking.txt 2>/dev/null ||
    { echo "input method check: ReadTextBlocking did not return 漢字を in Shift-JIS"; status=1; }
/usr/bin/python3 - number.png field-kana.png field-kanji.png <<'PY' || status=1
import sys
from PIL import Image
# The field over the dark blue screen: the typed digits in white; the
# composition on a yellow background with the cyan cursor after the kana;
# once converted, the clause on red (255, 50, 50).
def pixels(name):
    im = Image.open(name).convert("RGB")
    w, h = im.size
    px = im.load()
    return [px[x, y] for y in range(h) for x in range(w)]
def count(ps, test):
    return sum(1 for p in ps if test(p))
number, kana, kanji = (pixels(n) for n in sys.argv[1:4])
white = lambda p: min(p) > 200
yellow = lambda p: p[0] > 200 and p[1] > 200 and p[2] < 80
cyan = lambda p: p[0] < 80 and p[1] > 200 and p[2] > 200
red = lambda p: p[0] > 200 and 30 < p[1] < 80 and 30 < p[2] < 80
if count(number, white) < 20:
    sys.exit("input method check: the number field shows no digits")
if count(kana, yellow) < 150 or count(kana, cyan) < 10:
    sys.exit("input method check: the composition shows no yellow background or no cyan cursor")
if count(kanji, red) < 100:
    sys.exit("input method check: the converted clause is not drawn in red")
PY
if [ $rc -ne 0 ] || [ $status -ne 0 ]; then
    echo "input method check: exit status $rc"; cat out.txt blocking.txt im.log 2>/dev/null; status=1
    mkdir -p /tmp/movra-input-method && cp -f *.png /tmp/movra-input-method/ 2>/dev/null
fi
[ -n "$shots" ] && mkdir -p "$shots" && cp -f *.png "$shots"/ 2>/dev/null
[ $status -eq 0 ] && echo "input method check: composed and committed through the input method, blocking number and text input in the window"
cd "$here" && rm -rf "$dir"
exit $status
