#!/usr/bin/env bash
# Sets up the machine, builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# The package's checks need the archive's checker and the menu entry and metadata validators; the source
# checks need clang-format and clang-tidy.
bash scripts/setup.sh lintian desktop-file-utils appstream x11-utils clang-format-14 clang-tidy-14
cmake --preset ci >/dev/null
cmake --build --preset ci -j2
ctest --preset ci -j2
