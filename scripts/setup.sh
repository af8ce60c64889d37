#!/usr/bin/env bash
# Installs every Debian package Talvane needs to build, run, test and benchmark.
# Safe to run again: it installs only what is missing.
set -eu
packages=(
  build-essential cmake
  qtbase5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n qt5-image-formats-plugins
  libfreeimage-dev liblcms2-dev libpng-dev libtiff-dev
  libimage-exiftool-perl
  fonts-freefont-ttf
  libx11-dev libxcb1-dev
  xvfb xauth xdotool
  xdg-utils
  libopencv-imgproc-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" = 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "${missing[@]}"
fi
