#!/bin/sh
# Installs the Debian packages listed in tools/packages.txt that are missing.
set -e
here=$(cd "$(dirname "$0")" && pwd)
list=$(grep -v '^#' "$here/packages.txt" | grep -v '^$')
# One query for the whole list: a query per package costs seconds before every start. dpkg-query
# prints no line for a name it has never known and then exits 1, which must not end the script;
# such a name is missing like any other without an installed line.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' $list 2>/dev/null || true)
missing=$(printf '%s\n' "$installed" | awk -v list="$(echo $list)" '
    $2 == "install" && $3 == "ok" && $4 == "installed" { have[$1] = 1 }
    END { n = split(list, p, " "); for (i = 1; i <= n; i++) if (!(p[i] in have)) printf " %s", p[i] }')
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" != 0 ]; then SUDO=sudo; else SUDO=; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
