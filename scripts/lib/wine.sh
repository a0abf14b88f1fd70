# Sourced by the scripts that package and run the Windows programs: the programs found in the
# Windows build, a fresh Wine prefix that goes with the run, the simulator started on a free port,
# and the steps' one-line reports. The caller sets `name` (its own name, for the messages) and,
# to run programs, `work` (a temporary folder that it removes).

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
sim_pids=()
sim_fds=()

fail() { echo "$name: $*" >&2; exit 1; }
step() { echo "== $*"; }

# The file of the Windows program NAME in the Windows build, which must hold exactly one.
windows_program() {
  local build=build/windows found
  mapfile -t found < <(find "$build" -path "$build/_deps" -prune -o -path "$build/tests" -prune -o \
    -type f -name "$1.exe" -print)
  ((${#found[@]} == 1)) || fail "${#found[@]} files $1.exe in $build (one expected); run scripts/build-windows"
  echo "${found[0]}"
}

# A new prefix in the work folder, booted; its drive C: is $WINEPREFIX/drive_c.
wine_prefix() {
  export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || fail "wineboot did not make a Wine prefix"
  # The prefix is still being set up after wineboot returns (its service manager among it, which
  # then answers wrongly): what runs next starts once that has ended.
  timeout 300 "$wineserver" -w || fail "the new Wine prefix did not settle"
  # One server from here to wine_stop, and with it one service manager: were the server to end
  # between two programs, each would start while the manager comes up again, and under load that
  # refuses to create or register services for a while.
  "$wineserver" -p || fail "no Wine server for the new prefix"
  timeout 120 "$wine" sc query PlugPlay >/dev/null || fail "the new Wine prefix's service manager does not answer"
}

# Every Wine process of the prefix ended, as at a shutdown; the next Windows program starts anew.
wine_stop() {
  [[ -n "${WINEPREFIX:-}" ]] || return 0
  timeout 60 "$wineserver" -k 2>/dev/null || true
  timeout 60 "$wineserver" -w 2>/dev/null || true
}

# Runs a Windows program under Wine, bounded: wine_run SECONDS PROGRAM ARGUMENTS...
wine_run() {
  local seconds="$1"
  shift
  timeout "$seconds" "$wine" "$@"
}

# Starts a simulator (the command that runs it, with its options) on a free port of loopback and
# sets `sim_port` to that port; the simulators end with stop_sims.
start_sim() {
  local fifo
  fifo="$(mktemp -u "$work/sim-port.XXXXXX")"
  mkfifo "$fifo"
  timeout 900 "$@" --address 127.0.0.1 --port 0 >"$fifo" 2>>"$work/sim.log" &
  sim_pids+=($!)
  # Held open while the simulator runs, so that what it writes later never meets a closed pipe.
  local fd
  exec {fd}<"$fifo"
  sim_fds+=("$fd")
  rm -f "$fifo"
  sim_port=""
  read -r -t 60 -u "$fd" sim_port || true
  sim_port="${sim_port%$'\r'}" # a Windows program ends its lines with CR LF
  [[ "$sim_port" =~ ^[0-9]+$ ]] || fail "the simulator $* gave no port: $(tail -3 "$work/sim.log")"
}

stop_sims() {
  local pid fd
  for pid in "${sim_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true # its status is that of the signal
  done
  for fd in "${sim_fds[@]}"; do
    exec {fd}<&-
  done
  sim_pids=() sim_fds=()
  return 0
}
