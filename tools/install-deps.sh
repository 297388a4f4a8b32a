#!/usr/bin/env bash
# Installs the Debian packages the project needs; skips what is present.
#   tools/install-deps.sh          what building and playing the game needs
#   tools/install-deps.sh --test   that, plus what the tests, benchmarks and checks need
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libcairo2-dev libfreetype-dev libpugixml-dev
  libpng-dev libjpeg62-turbo-dev
  # stb for its image writers only: the art tools' pictures and the tests' golden pictures.
  libstb-dev
  libx11-dev
)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(
    libgtest-dev libbenchmark-dev clang-format zlib1g-dev
    xvfb xauth xdotool libgl1-mesa-dri
    fonts-dejavu-core
    # python3 also runs the test of bench/compare-builds.py.
    python3 python3-fonttools xfonts-base
    # A private session bus and its monitor: what the program asks of the user's screensaver.
    dbus-daemon dbus-bin
    # pgrep: the scripts' sessions (tools/session-leader.sh) and the tests of the scripts.
    procps
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if ((EUID != 0)); then
    echo "Missing packages: ${missing[*]}; run this script as root (or with sudo) to install them." >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
