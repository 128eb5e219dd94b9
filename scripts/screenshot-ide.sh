#!/usr/bin/env bash
# Takes docs/ide-main.png: krvdev's main window connected to the test server's sample namespace,
# on a virtual X display.
#   scripts/screenshot-ide.sh [OUTPUT.png] [DIALOG.png]
# Builds krvtestsrv and krvdev (as `./dev.sh run` does), starts the test server with the sample
# namespace on a free port with the connection alias "Sample" (in a scratch settings folder, so the
# user's own aliases stay untouched), runs krvdev under xvfb-run, presses Enter in the connection
# dialog (which selects that alias), waits for the main window and grabs it with xwd. With a second
# file name the connection dialog is grabbed there too. Installs what it needs when it is missing
# (see scripts/screenshot-lib.sh, which also says what KORVEL_JOBS and KORVEL_BUILD_DIR do).
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/ide-main.png}
dialog_output=${2:-}
screen_size=1024x720x24

source scripts/screenshot-lib.sh
screenshot_build krvtestsrv krvdev
# A roomier main window than the first start's.
start_krvdev_sample 'Dravex\Korvel%20Developer\MainWindow\Left=0' 'Dravex\Korvel%20Developer\MainWindow\Top=0' \
  'Dravex\Korvel%20Developer\MainWindow\Width=980' 'Dravex\Korvel%20Developer\MainWindow\Height=640'

cat >"$work/grab.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
krvdev=$1 port=$2 output=$3 dialog_output=$4
QT_QPA_PLATFORM=xcb "$krvdev" &
krvdev_pid=$!
trap 'kill "$krvdev_pid" 2>/dev/null || true; wait "$krvdev_pid" 2>/dev/null || true' EXIT
source "$KORVEL_SCRIPTS/screenshot-x11.sh"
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
KORVEL_SCRIPTS="$PWD/scripts" xvfb-run -a -s "-screen 0 $screen_size" "$work/grab.sh" "$(cd "$dir" && pwd)/apps/krvdev/krvdev" "$port" \
  "$(cd "$(dirname "$output")" && pwd)/$(basename "$output")" "$dialog_path"
echo "wrote $output"
