#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then prints how long
# the build and the tests took. The benchmarks are not built (scripts/build.sh
# builds them). QX_SANITIZE=1 builds into build-asan/ with AddressSanitizer
# and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
export QX_BUILD_BENCHMARKS=0
started=$SECONDS
if [[ "${QX_SANITIZE:-0}" == 1 ]]; then
  export QX_BUILD_DIR=${QX_BUILD_DIR:-build-asan}
  bash scripts/build.sh -DQX_SANITIZE=ON -DQX_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=0
else
  bash scripts/build.sh
fi
built=$SECONDS
cd "${QX_BUILD_DIR:-build}"
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600 || status=$?
tested=$SECONDS

minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
echo "Build: $(minutes $((built - started))), tests: $(minutes $((tested - built))), total: $(minutes $((tested - started)))"
# Processor time is steadier than the clock on a busy machine.
echo "Processor time (user, system) of this script, then of everything it ran:"
times
exit "$status"
