#!/bin/sh
# Fails when a C++ file in the tree is not in the house style of .clang-format
# (the generated card table keeps the generator's layout).
# The formatter's version is pinned: another version lays some lines out
# differently.
cd "$(dirname "$0")/.."
command -v clang-format-14 >/dev/null || { echo "clang-format-14 is missing" >&2; exit 1; }
git ls-files -z '*.cpp' '*.h' '*.cc' '*.c' ':!game/card_table_data.cpp' |
    xargs -0 -P"$(nproc)" -n40 clang-format-14 --dry-run --Werror
