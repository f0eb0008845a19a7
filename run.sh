#!/usr/bin/env bash
# Installs what is missing, builds and starts orvik with the given options
# ("/modbus", "/all", ...). The work folder "Данные" is made in the current folder.
set -euo pipefail
start_dir=$(pwd)
source "$(dirname "$0")/scripts/setup.sh"
orvik_install_packages
orvik_configure "$ORVIK_ROOT/build"
cmake --build "$ORVIK_ROOT/build" -j "$ORVIK_JOBS" --target orvik
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "orvik needs a display, and none is set (DISPLAY is empty)."
  echo "Run it under a virtual X server:  xvfb-run -a ./run.sh"
  echo "or without any screen:            QT_QPA_PLATFORM=offscreen ./run.sh"
  exit 1
fi
cd "$start_dir"
exec "$ORVIK_ROOT/build/app/orvik" "$@"
