#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only the missing
# ones) and configures a build folder. Sourced by run.sh and test.sh.
set -euo pipefail

ORVIK_PACKAGES=(qt6-base-dev qt6-translations-l10n libslang2-dev libxlsxwriter-dev libgtest-dev libbenchmark-dev
                libqcustomplot-dev
                cmake ninja-build g++ pkg-config python3-openpyxl ccache fonts-dejavu-core)

# orvik_install_packages [more packages...]: those of the build and the given
# ones, each only when it is missing.
orvik_install_packages() {
  local missing=()
  for p in "${ORVIK_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# orvik_configure <build-dir> [extra cmake args...]
orvik_configure() {
  local dir=$1; shift
  cmake -S "$ORVIK_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}

ORVIK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Parallel build and test jobs; a value the caller set is kept.
ORVIK_JOBS=${ORVIK_JOBS:-$(nproc)}
