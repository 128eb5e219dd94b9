# Shared by the screenshot scripts (sourced, from the repository root): the packages they need,
# the build, and the test server with the sample namespace on a free port.
#   KORVEL_JOBS limits the build's parallel jobs; KORVEL_BUILD_DIR names another configured build
#   directory to use instead of build/release.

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

# screenshot_build TARGET...: installs the build's packages and the tools that take the pictures
# (these are not in scripts/packages.txt: only the screenshot scripts need them), then builds the
# targets in $dir.
screenshot_build() {
  local build_packages
  mapfile -t build_packages < <(grep -v '^[[:space:]]*$' scripts/packages.txt)
  # xvfb/xauth: the display; x11-apps: xwd; x11-utils: xwininfo; netpbm: xwd to PNG; xdotool: keys;
  # a font for the widgets' text.
  install_missing "${build_packages[@]}" xvfb xauth x11-apps x11-utils netpbm xdotool fonts-dejavu-core
  dir=${KORVEL_BUILD_DIR:-build/release}
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BENCH=OFF
  fi
  cmake --build "$dir" -j "${KORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target "$@"
}

# start_sample_server ARGS...: a scratch folder in $work (removed at exit) and the test server
# with the sample namespace on a free port, stopped at exit; sets $port once it listens.
start_sample_server() {
  work=$(mktemp -d)
  server_pid=""
  trap 'if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
  "$dir/testserver/krvtestsrv/krvtestsrv" --port 0 --sample "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  port=""
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$work/server.out")
    [ -n "$port" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.err" >&2; echo "the test server did not start" >&2; exit 1; }
    sleep 0.1
  done
  echo "the test server named no port" >&2
  exit 1
}

# start_krvdev_sample SETTING...: the test server as start_sample_server with the connection alias
# "Sample", written into a settings folder of this run's own (XDG_CONFIG_HOME, inside $work, so the
# user's own aliases stay untouched); then krvdev's settings lines (key=value) are added to the
# settings file the server wrote (a single [Software] group).
start_krvdev_sample() {
  export XDG_CONFIG_HOME
  XDG_CONFIG_HOME=$(mktemp -d)
  start_sample_server --alias Sample
  mv "$XDG_CONFIG_HOME" "$work/config"
  XDG_CONFIG_HOME="$work/config"
  local settings="$XDG_CONFIG_HOME/Dravex.ini"
  for _ in $(seq 1 50); do [ -s "$settings" ] && break; sleep 0.1; done
  printf '%s\n' "$@" >>"$settings"
}
