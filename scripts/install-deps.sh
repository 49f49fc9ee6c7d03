#!/usr/bin/env bash
# Installs, with apt-get, every Debian package that building, running and testing Fernwick needs
# and that is not installed yet. Quiet when nothing is missing; otherwise one line on the terminal,
# and apt-get's own output goes to the log file named as the first argument (shown if it fails).
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # libraries
  nlohmann-json3-dev libbox2d-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the peer of the save-file codec: a real .NET BinaryFormatter (mono's)
  mono-mcs mono-runtime
  # window, drawing, text, sound; the fonts for Latin, Korean, Japanese and Thai; a virtual screen
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libasound2-dev libfontconfig-dev
  fonts-dejavu-core fonts-noto-cjk fonts-thai-tlwg xvfb
  # the server link: protocol, HTTPS client, and the HTTPS server of the transport tests
  libprotobuf-dev protobuf-compiler libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
  # the game server: storage (SQLite, PostgreSQL's client) and a PostgreSQL server for its tests;
  # Unicode normalisation for its nickname rule
  libsqlite3-dev libpq-dev postgresql libutf8proc-dev
  # the game server's HTTPS front (Boost.Beast and Boost.Asio, header-only)
  libboost-dev
  # art: the sprites' SVG files are rendered to PNG at build time; the asset check runs on python3
  librsvg2-bin python3
  # the reminders: desktop notifications (notify-send)
  libnotify-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

LOG=${1:-$(mktemp --suffix=.log /tmp/fernwick-install-deps.XXXXXX)}
mkdir -p "$(dirname "$LOG")"
echo "install-deps: installing ${missing[*]} (log in $LOG)"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if ! { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$LOG" 2>&1; then
  cat "$LOG" >&2
  echo "install-deps: apt-get failed; the full log is $LOG" >&2
  exit 1
fi
