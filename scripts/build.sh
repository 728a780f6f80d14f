#!/usr/bin/env bash
# Installs what is missing and builds into build/ (extra arguments go to cmake):
# the program, the tests and the benchmarks. QX_BUILD_BENCHMARKS=0 leaves the
# benchmarks out, as the test run does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build_dir=${QX_BUILD_DIR:-build}
targets=(all)
[[ "${QX_BUILD_BENCHMARKS:-1}" == 0 ]] || targets+=(benchmarks)
cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"
