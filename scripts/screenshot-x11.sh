# Sourced by the scripts that run inside the virtual display (the grab.sh the screenshot scripts
# write): finding krvdev's windows and grabbing them. Expects $krvdev_pid, the program shown.

# The shown window whose name begins with the text (the toolkit also names hidden helpers).
shown_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk -v t="\"$1" 'index($0, t) { print $1 }'); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then echo "$id"; return; fi
  done
}
# Waits up to 30 seconds for the window, ending the script when the program ends first.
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
# grab WINDOW FILE.png
grab() {
  xwd -id "$1" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$2.tmp"
  mv "$2.tmp" "$2"
}
