#!/bin/sh
# Opens the main program's window on the real SDL host under Xvfb, asks it
# to close as the window's close button would, and checks the clean exit:
# status 0, the sdl host in use, and the closing lines in the log.
build=${1:-build/default}
here=$(pwd)
[ -x "$build/numarokipe" ] || { echo "sdl check: $build/numarokipe missing"; exit 1; }
dir=$(mktemp -d)
cp -r Resource "$dir/" 2>/dev/null || true
cd "$dir" || exit 1
rc=0
MOVRA_HOST=sdl MOVRA_CLOSE_AFTER_MS=1500 SDL_AUDIODRIVER=dummy \
    timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" "$here/$build/numarokipe" -disp2 2>stderr.txt || rc=$?
status=0
if [ $rc -ne 0 ]; then echo "sdl check: exit status $rc"; status=1; fi
if grep -q "running headless" stderr.txt; then echo "sdl check: no display, ran headless"; status=1; fi
if ! iconv -f CP932 -t UTF-8 AppLog.txt 2>/dev/null | grep -q "ウインドウを閉じようとしています"; then
    echo "sdl check: the window was not closed through its close button"; status=1
fi
[ $status -eq 0 ] && echo "sdl check: window opened and closed cleanly"
cd "$here" && rm -rf "$dir"
exit $status
