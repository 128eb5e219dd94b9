#!/usr/bin/env bash
# Korvel developer entry point.
#   ./dev.sh run     install what is missing, build, start the test server with the sample namespace
#                    and open krvdev on it through the connection alias "Sample"
#                    (KORVEL_SERVER_ONLY=1: the server alone)
#   ./dev.sh demo    the same server, playing its demo project in krvrt
#   ./dev.sh test    install what is missing, build with ASan+UBSan, run every test
#   ./dev.sh bench   build optimised and run the benchmarks
# Safe to run again: installs only missing packages and builds incrementally.
set -euo pipefail
cd "$(dirname "$0")"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

install_packages() {
  local missing=()
  while read -r pkg; do
    [ -z "$pkg" ] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < scripts/packages.txt
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

jobs() { nproc 2>/dev/null || echo 2; }

# configure_and_build DIR "TARGETS" CMAKE-ARGS...   (empty TARGETS: everything)
configure_and_build() {
  local dir=$1 targets=$2; shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@"
  fi
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$(jobs)" --target $targets
  else
    cmake --build "$dir" -j "$(jobs)"
  fi
}

# start_server ARGS...: the test server with the sample namespace in the background, stopped when
# this script ends; returns once it accepts connections.
start_server() {
  "$server" --port "$port" --sample "$@" &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    kill -0 "$server_pid" 2>/dev/null || { echo "the test server did not start" >&2; exit 1; }
    sleep 0.1
  done
  echo "the test server does not answer on port $port" >&2
  exit 1
}

port=${KORVEL_PORT:-1972}
server=build/release/testserver/krvtestsrv/krvtestsrv

cmd=${1:-}
case "$cmd" in
  run)
    install_packages
    configure_and_build build/release "krvtestsrv krvdev krvrt" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BENCH=OFF
    shift
    # KORVEL_SERVER_ONLY=1: the test server alone, in the foreground.
    if [ "${KORVEL_SERVER_ONLY:-0}" = 1 ]; then
      exec "$server" --port "$port" --sample "$@"
    fi
    # The server saves the connection alias "Sample" (address and port, never a password) where
    # the connection dialog finds it and selects it; the sample server checks no password, so
    # Connect is all it takes. Closing the main window stops both.
    start_server --alias Sample "$@"
    # Build > Run finds krvrt beside krvdev or on PATH; in the build tree it sits in its own folder.
    PATH="$PWD/build/release/apps/krvrt:$PATH" build/release/apps/krvdev/krvdev
    ;;
  demo)
    install_packages
    configure_and_build build/release "krvtestsrv krvrt" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BENCH=OFF
    shift
    start_server "$@"
    # The run-time engine on the demo project; the password travels on standard input, never on
    # the command line (the sample server does not check it). Closing the demo stops both.
    printf '%s\n' korvel | build/release/apps/krvrt/krvrt -gDemo -a127.0.0.1 -p"$port" -nUSER -u"${USER:-korvel}"
    ;;
  test)
    install_packages
    configure_and_build build/asan "" -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
    # intercept_tls_get_addr=0: the leak checker's record of thread-local blocks of libraries loaded
    # later (the print plugin and what it pulls in) can hold a bogus range that crashes it at exit.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir build/asan -j "$(jobs)" --output-on-failure
    ;;
  bench)
    install_packages
    configure_and_build build/bench "" -DCMAKE_BUILD_TYPE=Release -DKORVEL_BENCH=ON
    # Widgets are measured without a display unless one is there; a benchmark that fails is named
    # and the others still run.
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-$([ -n "${DISPLAY:-}" ] && echo xcb || echo offscreen)}
    failed=()
    for b in build/bench/bench/bench_*; do
      if [ -f "$b" ] && [ -x "$b" ]; then "$b" || failed+=("$(basename "$b")"); fi
    done
    if [ ${#failed[@]} -gt 0 ]; then echo "failed: ${failed[*]}" >&2; exit 1; fi
    ;;
  *)
    sed -n '2,9p' "$0"; exit 2 ;;
esac
