#!/usr/bin/env bash
# Fails naming each declaration under the given top folders that breaks the naming rules of .clang-tidy,
# checking the files that the build compiles (its compile_commands.json) and the headers of those folders.
#   tools/check_naming.sh <build dir> <folder>...
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 <build dir> <folder>..." >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
tidy=${CLANG_TIDY:-clang-tidy-14}
command -v "$tidy" >/dev/null || { echo "$tidy is not installed" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "$build/compile_commands.json is missing" >&2; exit 1; }

mapfile -t compiled < <(grep -oE '"file": *"[^"]*"' "$build/compile_commands.json" | cut -d'"' -f4 | sort -u)
files=()
headers=()
for folder in "$@"; do
  for file in "${compiled[@]}"; do
    [[ "$file" == "$root/$folder/"* ]] && files+=("$file")
  done
  headers+=("$root/$folder/")
done
if [ ${#files[@]} -eq 0 ]; then
  echo "the build compiles no files under $*" >&2
  exit 1
fi
headerFilter="^($(IFS='|'; echo "${headers[*]}"))"

# clang 14 knows C++23 only as c++2b, and libstdc++ 12 declares std::expected only for a compiler that
# announces C++20 concepts in full. Even then clang 14 rejects some uses of std::expected's special members;
# those compile errors leave every declaration in place, so only the naming diagnostics decide the result.
status=0
report=$("$tidy" -p "$build" --quiet -checks='-*,readability-identifier-naming' --warnings-as-errors='*' \
                 --header-filter="$headerFilter" --extra-arg=-std=c++2b --extra-arg=-U__cpp_concepts \
                 --extra-arg=-D__cpp_concepts=202002L --extra-arg=-ferror-limit=0 "${files[@]}" 2>&1) || status=$?
if [ "$status" -gt 1 ]; then
  echo "$report" | tail -n 20
  echo "$tidy stopped with status $status" >&2
  exit 1
fi
# A naming diagnostic ends in [readability-identifier-naming,-warnings-as-errors].
violations=$(grep -E '\[readability-identifier-naming[],]' <<<"$report" | sort -u || true)
if [ -n "$violations" ]; then
  echo "$violations"
  exit 1
fi
echo "names follow the naming rules in ${#files[@]} compiled files of $* and their headers"
