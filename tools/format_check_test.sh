#!/usr/bin/env bash
# Runs scripts/format.sh, in place and with --check, over a small git checkout: tracked and new files count,
# what git ignores does not, and --check names exactly the files whose formatting differs.
set -euo pipefail
sourceDir=$(cd "$(dirname "$0")/.." && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

expect() {  # expect <what> <expected> <seen>
    [ "$2" = "$3" ] && return
    printf 'FAIL %s\n  expected:\n%s\n  saw:\n%s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
}
check() {  # check <what> <status> <output>: runs format.sh --check in the tree
    local status=0 output
    output=$(cd "$tree" && bash scripts/format.sh --check 2>&1) || status=$?
    expect "$1" "status $2"$'\n'"$3" "status $status"$'\n'"$output"
}

mkdir -p "$tree/scripts" "$tree/core" "$tree/build"
cp "$sourceDir/scripts/format.sh" "$tree/scripts/"
cp "$sourceDir/.clang-format" "$tree/"
printf '/build/\n' >"$tree/.gitignore"
unformatted='int  twice(int x){return 2*x;}\n'
printf 'int half(int x) {\n    return x / 2;\n}\n' >"$tree/core/half.hpp"
git -C "$tree" init -q
git -C "$tree" add .
check "formatted tracked files pass" 0 ""

printf "$unformatted" >"$tree/core/twice.cpp"
printf "$unformatted" >"$tree/core/new_file.h"
printf "$unformatted" >"$tree/build/generated.cpp"
git -C "$tree" add core/twice.cpp
check "tracked and new files that differ are named, ignored ones are not" 1 \
    "Not formatted as .clang-format says (scripts/format.sh formats them):
core/new_file.h
core/twice.cpp"

(cd "$tree" && bash scripts/format.sh)
check "the files format.sh formats pass" 0 ""
expect "an ignored file is left as it was" "$(printf "$unformatted")" "$(cat "$tree/build/generated.cpp")"

rm -rf "$tree/.git"
check "outside a git checkout nothing is checked" 1 "no C++ files found: $tree is not a git checkout"

[ "$failures" -eq 0 ] || exit 1
