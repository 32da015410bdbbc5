#!/bin/sh
# Plays a movie made by ffmpeg (a colour a second over a white band, a beep
# at each change) with tests/media's movie_window on the real SDL host under
# Xvfb, its sound written by SDL's disk driver; screenshots are held against
# the frames ffmpeg decodes (tools/movie_window_shots.py): drawn at the
# window's corner, then centred at twice the size by the full-screen player,
# each in the length ffprobe reports, the beeps a second apart. Then seeks:
# the movie played to 2.5 s, drawn and sought back at once to 0.5 s (and an
# MPEG-1 copy to 0): every screenshot from 100 ms after the seek shows the
# colour sought, none the one before.
# Usage: check-movie-window.sh [build dir]
build=${1:-build/default}
here=$(cd "$(dirname "$0")/.." && pwd)
prog="$here/$build/tests/media/movie_window"
[ -x "$prog" ] || { echo "movie window: $prog missing"; exit 1; }
for need in xvfb-run:xvfb import:imagemagick ffmpeg:ffmpeg; do
    command -v "${need%%:*}" >/dev/null ||
        { echo "movie window: ${need%%:*} missing: it comes with the Debian package ${need#*:}"; exit 1; }
done
dir=$(mktemp -d)
cd "$dir" || exit 1
ffmpeg -v error -y \
    -f lavfi -i "color=c=red:s=160x120:r=25:d=1" -f lavfi -i "color=c=lime:s=160x120:r=25:d=1" \
    -f lavfi -i "color=c=blue:s=160x120:r=25:d=1" -f lavfi -i "color=c=yellow:s=160x120:r=25:d=1" \
    -f lavfi -i "aevalsrc='if(lt(mod(t,1),0.05),0.8*sin(2*PI*1000*t),0)':s=44100:d=4" \
    -filter_complex "[0][1][2][3]concat=n=4:v=1:a=0,drawbox=x=0:y=60:w=160:h=60:color=white:t=fill[v]" \
    -map "[v]" -map 4 -c:v libx264 -pix_fmt yuv420p -c:a aac colours.mp4 &&
    ffmpeg -v error -y -i colours.mp4 -c:v mpeg1video -q:v 3 -c:a mp2 colours.mpg ||
    { echo "movie window: ffmpeg could not make the movie"; exit 1; }

cat > inside.sh <<'INSIDE'
#!/bin/sh
# Runs on the Xvfb display: each run started, its window found and shot
# every `pause` seconds until the program ends (each shot's start time, ms
# of the real-time clock, listed in <tag>shots.txt).
prog=$1; tools=$2
run() {
    tag=$1; pause=$2; shift 2
    # Its own instance scope: another Movra program of this user (a test run
    # beside) would otherwise count as this one started twice.
    MOVRA_HOST=sdl MOVRA_INSTANCE_SCOPE=process SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$PWD/${tag}sound.raw" \
        "$prog" "$@" >"${tag}times.txt" 2>"${tag}stderr.txt" &
    pid=$!
    win=$(/usr/bin/python3 "$tools/find-x-window.py" "movie window" 30)
    [ -n "$win" ] || { echo "movie window: no window"; kill "$pid"; wait "$pid"; exit 3; }
    i=0
    end=$(($(date +%s) + 30))
    while kill -0 "$pid" 2>/dev/null && [ "$(date +%s)" -lt $end ]; do
        shot="${tag}shot$(printf %03d $i).png"
        echo "$shot $(date +%s%3N)" >>"${tag}shots.txt"
        timeout 5 import -window "$win" "$shot" 2>/dev/null
        sleep "$pause"; i=$((i + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then echo "movie window: still playing after 30 s"; kill "$pid"; wait "$pid"; exit 5; fi
    wait "$pid" || exit $?
}
run "" 0.25 "$PWD/colours.mp4" 2
run seek-mp4- 0.1 "$PWD/colours.mp4" 0 seek 500
run seek-mpg- 0.1 "$PWD/colours.mpg" 0 seek 0
INSIDE

rc=0
timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" sh inside.sh "$prog" "$here/tools" || rc=$?
status=0
if [ $rc -ne 0 ]; then echo "movie window: exit status $rc"; cat ./*times.txt ./*stderr.txt 2>/dev/null; status=1; fi
/usr/bin/python3 "$here/tools/movie_window_shots.py" "$dir" || status=1
[ $status -eq 0 ] && echo "movie window: played in a graph and full screen, in time with its sound; seeks showed the frame sought"
cd "$here" && rm -rf "$dir"
exit $status
