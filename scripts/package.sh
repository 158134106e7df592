#!/usr/bin/env bash
# Sets up the machine, builds the application and makes its Debian package from the install rules.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j2 --target brindle-zevuvid-udevova brindle_icons brindle_package_docs
(cd build/ci && cpack >/dev/null)
ls -1 "$PWD"/build/ci/package/*.deb
