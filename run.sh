#!/usr/bin/env bash
# Installs what is missing, builds and starts orvik with the given options
# ("/modbus", "/all", ...). The work folder "Данные" is made in the current folder.
#
#   --simulator MODEL  also builds devsim, serves MODEL on a pseudo-terminal and
#                      makes it the port orvik remembers (Данные/orvik.ini) for
#                      the session; the file is put back when orvik exits.
#                      One such session at a time per folder. It also writes
#                      the simulator's sample records (the noise meter, the
#                      older gauges, ФЕЛ-ОРП, the older depth recorder) into
#                      Данные/База/devsim/Образцы for "Чтение из файла".
#                      "--simulator list" prints the models and what to press.
#   --vnc              shows orvik on a virtual screen (Xvfb with openbox) that a
#                      VNC server offers on localhost, for a machine without a
#                      screen; installs those only then.
# Every other option goes to orvik.
set -euo pipefail
start_dir=$(pwd)

simulator=""
vnc=0
options=()
while [ $# -gt 0 ]; do
  case $1 in
    --simulator)
      if [ $# -lt 2 ]; then
        echo "--simulator needs a model; ./run.sh --simulator list prints them" >&2
        exit 2
      fi
      simulator=$2
      shift 2
      ;;
    --vnc)
      vnc=1
      shift
      ;;
    *)
      options+=("$1")
      shift
      ;;
  esac
done

source "$(dirname "$0")/scripts/setup.sh"
screen_packages=()
[ "$vnc" -eq 1 ] && screen_packages=(xvfb openbox x11vnc)
targets=(orvik)
[ -n "$simulator" ] && targets+=(devsim_tool)
# Every start shares one build folder, wherever it was started: one at a time
# installs, configures and builds there, and the others wait for it.
mkdir -p "$ORVIK_ROOT/build"
exec 8>"$ORVIK_ROOT/build/.run.lock"
if ! flock -n 8; then
  echo "Another ./run.sh is building orvik; this one waits for it."
  flock 8
fi
orvik_install_packages "${screen_packages[@]}"
orvik_configure "$ORVIK_ROOT/build"
cmake --build "$ORVIK_ROOT/build" -j "$ORVIK_JOBS" --target "${targets[@]}"
exec 8>&-
orvik=$ORVIK_ROOT/build/app/orvik
devsim=$ORVIK_ROOT/build/tools/devsim/devsim

if [ "$simulator" = list ]; then
  "$devsim" --guide
  exit 0
fi
if [ -n "$simulator" ] && ! "$devsim" --list | grep -qxF -- "$simulator"; then
  echo "There is no simulated instrument \"$simulator\"; ./run.sh --simulator list prints them." >&2
  exit 2
fi

if [ "$vnc" -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
  [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "orvik needs a screen, and none is set (DISPLAY is empty)."
  echo "On a machine without one:  ./run.sh --vnc ...   (a virtual screen offered over VNC)"
  echo "or without any screen:     QT_QPA_PLATFORM=offscreen ./run.sh ..."
  exit 1
fi

cd "$start_dir"
if [ -z "$simulator" ] && [ "$vnc" -eq 0 ]; then
  exec "$orvik" "${options[@]}"
fi

# Whatever this script starts ends with orvik, and the remembered port comes back.
background=()
ini="$start_dir/Данные/orvik.ini"
ini_saved=""
ini_taken=0
# Each is ended in the reverse order of its start, so the VNC server leaves
# before the screen it shows (x11vnc can hang in its exit once the screen is
# gone); one that has not ended five seconds after being asked is killed.
running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat:0:1}" != Z ]  # an ended child stays a zombie until it is waited for
}
stop_background() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    running "$pid" || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
finish() {
  local i
  for ((i = ${#background[@]} - 1; i >= 0; i--)); do stop_background "${background[i]}"; done
  if [ "$ini_taken" -eq 1 ]; then
    if [ -n "$ini_saved" ]; then mv -f "$ini_saved" "$ini"; else rm -f "$ini"; fi
  fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

if [ "$vnc" -eq 1 ]; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  background+=($!)
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  if [ ! -s "$display_file" ]; then
    echo "Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
  openbox >/dev/null 2>&1 &
  background+=($!)
  vnc_file=$(mktemp)
  x11vnc -display "$DISPLAY" -localhost -forever -shared -nopw -autoport 5900 >"$vnc_file" 2>/dev/null &
  background+=($!)
  for _ in $(seq 100); do grep -q '^PORT=' "$vnc_file" && break; sleep 0.1; done
  vnc_port=$(sed -n 's/^PORT=//p' "$vnc_file")
  rm -f "$vnc_file"
  if [ -z "$vnc_port" ]; then
    echo "x11vnc did not start" >&2
    exit 1
  fi
  echo "orvik shows on display $DISPLAY: point a VNC viewer at localhost:$vnc_port"
  echo "(from another machine: ssh -L $vnc_port:localhost:$vnc_port this-machine first)."
fi

if [ -n "$simulator" ]; then
  # One simulator session per folder: a second one would put the first one's
  # port file back under it when it ends.
  mkdir -p "$start_dir/Данные"
  exec 9>"$start_dir/Данные/.simulator.lock"
  if ! flock -n 9; then
    echo "Another ./run.sh --simulator works in this folder (its port is in Данные/orvik.ini)." >&2
    echo "End it first, or start the second one from another folder." >&2
    exit 1
  fi
  if [ -f "$ini" ]; then
    ini_saved=$(mktemp)
    cp -p "$ini" "$ini_saved"
  fi
  ini_taken=1
  "$devsim" --samples "$start_dir" ||
    echo "The sample records were not written (see above); the simulator starts all the same." >&2
  coproc DEVSIM { exec "$devsim" --model "$simulator" --orvik-folder "$start_dir"; }
  background+=("$DEVSIM_PID")
  if ! read -r -t 10 port <&"${DEVSIM[0]}"; then
    echo "devsim did not start" >&2
    exit 1
  fi
  echo "devsim plays $simulator on $port, the port orvik remembers for this session."
  "$devsim" --guide | awk -v model="$simulator" 'NR == 1 || $1 == model'
fi

set +e
"$orvik" "${options[@]}"
status=$?
set -e
exit "$status"
