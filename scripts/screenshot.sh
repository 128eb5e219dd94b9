#!/usr/bin/env bash
# Takes docs/demo-form.png: the demo project playing in krvrt, on a virtual X display.
#   scripts/screenshot.sh [OUTPUT.png [FORM_CLASS WINDOW_TITLE]]
# Builds krvtestsrv and krvrt (as `./dev.sh run` does), starts the test server with the sample
# namespace on a free port, runs krvrt on the Demo project under xvfb-run (with "Lovelace" as its
# -c text, which the demo puts into its second field), waits for the demo's main window, grabs it
# with xwd and writes it as PNG. With a form class (the demo's Sample.DemoControls, titled "Korvel
# controls", gives docs/demo-controls.png) krvrt runs that one form class instead. Installs what
# it needs when it is missing (these packages are not in scripts/packages.txt: only this script
# needs them).
# KORVEL_JOBS limits the build's parallel jobs; KORVEL_BUILD_DIR names another configured build
# directory to use instead of build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/demo-form.png}
form_class=${2:-}
title=${3:-Korvel demo}       # the form's caption, which names its window
screen_size=640x400x24
run_what="-gDemo"
if [ -n "$form_class" ]; then
  run_what="-f$form_class"
  screen_size=800x600x24
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# install_missing PACKAGE...: installs the packages that are not installed yet.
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
# xvfb/xauth: the display; x11-apps: xwd; x11-utils: xwininfo; netpbm: xwd to PNG; a font for the
# widgets' text.
install_missing "${build_packages[@]}" xvfb xauth x11-apps x11-utils netpbm fonts-dejavu-core

dir=${KORVEL_BUILD_DIR:-build/release}  # another configured build directory may stand in
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BENCH=OFF
fi
cmake --build "$dir" -j "${KORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target krvtestsrv krvrt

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

# The server picks a free port and names it on its first line.
"$dir/testserver/krvtestsrv/krvtestsrv" --port 0 --sample >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.err" >&2; echo "the test server did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "the test server named no port" >&2; exit 1; }

# What runs on the virtual display: krvrt (the password on standard input, as dev.sh gives it),
# then the grab once the window is there and painted.
cat >"$work/grab.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
krvrt=$1 port=$2 title=$3 output=$4 run_what=$5
printf '%s\n' korvel | QT_QPA_PLATFORM=xcb "$krvrt" "$run_what" -a127.0.0.1 -p"$port" -nUSER -uscreenshot -cLovelace &
krvrt_pid=$!
trap 'kill "$krvrt_pid" 2>/dev/null || true; wait "$krvrt_pid" 2>/dev/null || true' EXIT
# The toolkit names a hidden helper window after the application too: the shown one counts.
shown_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk -v t="\"$title\":" 'index($0, t) { print $1 }'); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then echo "$id"; return; fi
  done
}
window=""
for _ in $(seq 1 300); do
  window=$(shown_window)
  [ -n "$window" ] && break
  kill -0 "$krvrt_pid" 2>/dev/null || { echo "krvrt ended before its window showed" >&2; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "no window \"$title\" appeared" >&2; exit 1; }
sleep 1 # the first paint
xwd -id "$window" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$output.tmp"
mv "$output.tmp" "$output"
EOF
chmod +x "$work/grab.sh"

mkdir -p "$(dirname "$output")"
xvfb-run -a -s "-screen 0 $screen_size" "$work/grab.sh" "$(cd "$dir" && pwd)/apps/krvrt/krvrt" "$port" "$title" "$output" "$run_what"
echo "wrote $output"
