#!/usr/bin/env bash
# Takes docs/ide-classes.png: krvdev's class explorer on the test server's sample namespace, on a
# virtual X display, with the sample's classes (the "Sample.*" filter) and the class Sample.Person
# opened: its folders and its own members, a property selected.
#   scripts/screenshot-classes.sh [OUTPUT.png]
# Builds and starts what scripts/screenshot-ide.sh does (see scripts/screenshot-lib.sh for
# KORVEL_JOBS and KORVEL_BUILD_DIR), connects through the alias "Sample", then works the explorer
# with the keyboard as a user would and grabs the window with xwd.
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/ide-classes.png}
screen_size=1100x760x24

source scripts/screenshot-lib.sh
screenshot_build krvtestsrv krvdev
start_krvdev_sample 'Dravex\Korvel%20Developer\MainWindow\Left=0' 'Dravex\Korvel%20Developer\MainWindow\Top=0' \
  'Dravex\Korvel%20Developer\MainWindow\Width=1060' 'Dravex\Korvel%20Developer\MainWindow\Height=700' \
  'Dravex\Korvel%20Developer\ClassFilter=Sample.*' 'Dravex\Korvel%20Developer\FilterActive=true'

cat >"$work/grab.sh" <<'EOF2'
#!/usr/bin/env bash
set -euo pipefail
krvdev=$1 output=$2
QT_QPA_PLATFORM=xcb "$krvdev" &
krvdev_pid=$!
trap 'kill "$krvdev_pid" 2>/dev/null || true; wait "$krvdev_pid" 2>/dev/null || true' EXIT
source "$KORVEL_SCRIPTS/screenshot-x11.sh"
dialog=$(wait_window "Cache Connection")
sleep 1
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
xdotool key --window "$dialog" Return
window=$(wait_window "[127.0.0.1,USER] Korvel Studio")
sleep 2
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
# Into the explorer (its first class is selected): to the last class (Sample.Person), opened; its
# Methods folder opened, then its Properties folder, and its first property selected.
xdotool mousemove --window "$window" 90 160 click 1
sleep 0.5
for key in End Right Down Right Down Down Down Down Down Right Down; do xdotool key "$key"; sleep 0.4; done
sleep 1
grab "$window" "$output"
EOF2
chmod +x "$work/grab.sh"

mkdir -p "$(dirname "$output")"
KORVEL_SCRIPTS="$PWD/scripts" xvfb-run -a -s "-screen 0 $screen_size" "$work/grab.sh" "$(cd "$dir" && pwd)/apps/krvdev/krvdev" \
  "$(cd "$(dirname "$output")" && pwd)/$(basename "$output")"
echo "wrote $output"
