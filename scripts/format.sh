#!/usr/bin/env bash
# Formats the repository's C++ files in place as .clang-format says.
# With --check it changes nothing and fails naming each file whose formatting differs (the format_check test).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "" | --check) ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
format=${CLANG_FORMAT:-clang-format-14}
command -v "$format" >/dev/null || { echo "$format is not installed" >&2; exit 1; }

# Tracked files and new ones not yet added; what git ignores (the build, the page's npm packages) stays out.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp' '*.h' \
                       ':!:build/' ':!:node_modules/' 2>/dev/null)
if [ ${#files[@]} -eq 0 ]; then
  echo "no C++ files found: $PWD is not a git checkout" >&2
  exit 1
fi

if [ "${1:-}" = --check ]; then
  report=$("$format" --dry-run --Werror "${files[@]}" 2>&1) && exit 0
  unformatted=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error:' <<<"$report" | cut -d: -f1 | sort -u || true)
  if [ -z "$unformatted" ]; then
    echo "$report" >&2
    exit 1
  fi
  echo "Not formatted as .clang-format says (scripts/format.sh formats them):"
  echo "$unformatted"
  exit 1
fi
"$format" -i "${files[@]}"
