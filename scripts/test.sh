#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# QX_SANITIZE=1 builds into build-asan/ with AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${QX_SANITIZE:-0}" == 1 ]]; then
  export QX_BUILD_DIR=${QX_BUILD_DIR:-build-asan}
  bash scripts/build.sh -DQX_SANITIZE=ON -DQX_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=0
else
  bash scripts/build.sh
fi
cd "${QX_BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
