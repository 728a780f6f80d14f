#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, skipping
# packages that are already there. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  # a fast linker for the program and its many test programs
  mold
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # TIFF, TGA and WebP picture decoders for Qt's image reader
  qt6-image-formats-plugins
  # Qt's own dialog texts and buttons in Chinese
  qt6-translations-l10n
  libavcodec-dev libavformat-dev libavfilter-dev libswscale-dev
  libswresample-dev libavutil-dev libavdevice-dev libsdl2-2.0-0
  libavcodec-extra
  zlib1g-dev libexif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-zenhei
  # black-box oracles and the display used by tests and screenshots
  ffmpeg imagemagick gifsicle giflib-tools xvfb xauth
  # clicks the windows open for the screenshots of the development notes
  xdotool
  # a window manager that draws title bars, and the tools that read the frames
  # it draws, for the tests of where the windows go
  openbox x11-utils
  # giflib decodes what the GIF codec writes, in the tests only
  libgif-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
