#!/usr/bin/env bash
# Takes docs/demo-form.png: the demo project playing in krvrt, on a virtual X display.
#   scripts/screenshot.sh [OUTPUT.png [FORM_CLASS WINDOW_TITLE]]
# Builds krvtestsrv and krvrt (as `./dev.sh run` does), starts the test server with the sample
# namespace on a free port, runs krvrt on the Demo project under xvfb-run (with "Lovelace" as its
# -c text, which the demo puts into its second field), waits for the demo's main window, grabs it
# with xwd and writes it as PNG. With a form class (the demo's Sample.DemoControls, titled "Korvel
# controls", gives docs/demo-controls.png) krvrt runs that one form class instead. Installs what
# it needs when it is missing.
# KORVEL_JOBS and KORVEL_BUILD_DIR: see scripts/screenshot-lib.sh.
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

source scripts/screenshot-lib.sh
screenshot_build krvtestsrv krvrt
start_sample_server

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
