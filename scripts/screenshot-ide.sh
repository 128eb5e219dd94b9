#!/usr/bin/env bash
# Takes docs/ide-main.png: krvdev's main window connected to the test server's sample namespace,
# on a virtual X display.
#   scripts/screenshot-ide.sh [OUTPUT.png] [DIALOG.png]
# Builds krvtestsrv and krvdev (as `./dev.sh run` does), starts the test server with the sample
# namespace on a free port with the connection alias "Sample" (in a scratch settings folder, so the
# user's own aliases stay untouched), runs krvdev under xvfb-run, presses Enter in the connection
# dialog (which selects that alias), waits for the main window and grabs it with xwd. With a second
# file name the connection dialog is grabbed there too. Installs what it needs when it is missing
# (these packages are not in scripts/packages.txt: only the screenshot scripts need them).
# KORVEL_JOBS limits the build's parallel jobs; KORVEL_BUILD_DIR names another configured build
# directory to use instead of build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/ide-main.png}
dialog_output=${2:-}
screen_size=1024x720x24

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

mapfile -t build_packages < <(grep -v '^[[:space:]]*$' scripts/packages.txt)
# xvfb/xauth: the display; x11-apps: xwd; x11-utils: xwininfo; netpbm: xwd to PNG; xdotool: the
# Enter key; a font for the widgets' text.
install_missing "${build_packages[@]}" xvfb xauth x11-apps x11-utils netpbm xdotool fonts-dejavu-core

dir=${KORVEL_BUILD_DIR:-build/release}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BENCH=OFF
fi
cmake --build "$dir" -j "${KORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target krvtestsrv krvdev

work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The settings (the alias) live in a folder of their own for this run.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
"$dir/testserver/krvtestsrv/krvtestsrv" --port 0 --sample --alias Sample >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.err" >&2; echo "the test server did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "the test server named no port" >&2; exit 1; }
# A roomier main window than the first start's; the settings file is the one the server just
# wrote the alias into (a single [Software] group).
settings="$XDG_CONFIG_HOME/Dravex.ini"
for _ in $(seq 1 50); do [ -s "$settings" ] && break; sleep 0.1; done
printf '%s\n' 'Dravex\Korvel%20Developer\MainWindow\Left=0' 'Dravex\Korvel%20Developer\MainWindow\Top=0' \
  'Dravex\Korvel%20Developer\MainWindow\Width=980' 'Dravex\Korvel%20Developer\MainWindow\Height=640' >>"$settings"

cat >"$work/grab.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
krvdev=$1 port=$2 output=$3 dialog_output=$4
QT_QPA_PLATFORM=xcb "$krvdev" &
krvdev_pid=$!
trap 'kill "$krvdev_pid" 2>/dev/null || true; wait "$krvdev_pid" 2>/dev/null || true' EXIT
# The shown window whose name begins with the text (the toolkit also names hidden helpers).
shown_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk -v t="\"$1" 'index($0, t) { print $1 }'); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then echo "$id"; return; fi
  done
}
wait_window() {
  local window=""
  for _ in $(seq 1 300); do
    window=$(shown_window "$1")
    [ -n "$window" ] && { echo "$window"; return; }
    kill -0 "$krvdev_pid" 2>/dev/null || { echo "krvdev ended before \"$1\" showed" >&2; exit 1; }
    sleep 0.1
  done
  echo "no window \"$1\" appeared" >&2
  exit 1
}
grab() {
  xwd -id "$1" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$2.tmp"
  mv "$2.tmp" "$2"
}
dialog=$(wait_window "Cache Connection")
sleep 1
[ -n "$dialog_output" ] && grab "$dialog" "$dialog_output"
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
xdotool key --window "$dialog" Return
window=$(wait_window "[127.0.0.1,USER] Korvel Studio")
sleep 2 # the first paint
grab "$window" "$output"
EOF
chmod +x "$work/grab.sh"

mkdir -p "$(dirname "$output")"
dialog_path=""
[ -n "$dialog_output" ] && dialog_path="$(cd "$(dirname "$dialog_output")" && pwd)/$(basename "$dialog_output")"
xvfb-run -a -s "-screen 0 $screen_size" "$work/grab.sh" "$(cd "$dir" && pwd)/apps/krvdev/krvdev" "$port" \
  "$(cd "$(dirname "$output")" && pwd)/$(basename "$output")" "$dialog_path"
echo "wrote $output"
