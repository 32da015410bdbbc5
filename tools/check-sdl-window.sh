#!/bin/sh
# Opens the main program's window on the real SDL host under Xvfb, asks it
# to close as the window's close button would, and checks the clean exit.
set -e
build=${1:-build/default}
[ -x "$build/numarokipe" ] || { echo "sdl check: $build/numarokipe missing"; exit 1; }
dir=$(mktemp -d)
cp -r Resource "$dir/" 2>/dev/null || true
cd "$dir"
MOVRA_HOST=sdl MOVRA_CLOSE_AFTER_MS=1500 SDL_AUDIODRIVER=dummy \
    timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" "$OLDPWD/$build/numarokipe" -disp2
rc=$?
if [ $rc -ne 0 ]; then echo "sdl check: exit status $rc"; exit 1; fi
echo "sdl check: window opened and closed cleanly"
