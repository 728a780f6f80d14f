#!/usr/bin/env bash
# Compiles the program's sources for arm64 with Debian's cross compiler
# (apt-get install g++-aarch64-linux-gnu), to catch code tied to x86 before
# anyone builds it there. Neither the build nor the tests call it. Qt's
# headers are the same for every processor, so the x86 ones serve; the files
# that moc and uic generate come from build/ (run scripts/build.sh first).
# Arguments: source folders (default: every layer). Prints each file that
# fails or warns and exits non-zero when any fails.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v aarch64-linux-gnu-g++ >/dev/null || { echo "needs g++-aarch64-linux-gnu" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qt=/usr/include/x86_64-linux-gnu/qt6
# FFmpeg's headers, without the rest of the x86 folder they sit in.
mkdir "$work/ffmpeg"
ln -s /usr/include/x86_64-linux-gnu/lib{avcodec,avdevice,avfilter,avformat,avutil,swresample,swscale} "$work/ffmpeg/"
{
  echo "-isystem $work/ffmpeg"
  echo "-std=c++20 -O2 -Wall -Wextra -ffp-contract=off -fPIC -I."
  echo "-DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NO_DEBUG -isystem /usr/include/libexif"
  for d in "$qt" "$qt/QtCore" "$qt/QtGui" "$qt/QtWidgets" /usr/lib/x86_64-linux-gnu/qt6/mkspecs/linux-g++; do
    echo "-isystem $d"
  done
  find build -path '*_autogen/include' -type d -printf '-I%p\n'
} > "$work/flags"

# One compile per file, four at a time; a file's messages go beside its name.
compile() {
  local log="$1/$(echo "$2" | tr / _).log"
  if ! aarch64-linux-gnu-g++ "@$1/flags" -c "$2" -o /dev/null > "$log" 2>&1; then
    echo "FAIL $2"
    head -5 "$log"
    return 1
  fi
  if [[ -s "$log" ]]; then
    echo "WARN $2"
    head -5 "$log"
  fi
}
export -f compile

folders=("$@")
((${#folders[@]})) || folders=(platform common gif compose effects tools app)
count=$(find "${folders[@]}" -name '*.cpp' | wc -l)
if find "${folders[@]}" -name '*.cpp' | sort | xargs -P 4 -I{} bash -c 'compile "$0" "$1"' "$work" {}; then
  echo "all $count files of ${folders[*]} compile for arm64"
else
  echo "some of the $count files of ${folders[*]} do not compile for arm64" >&2
  exit 1
fi
