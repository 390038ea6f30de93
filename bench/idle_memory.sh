#!/usr/bin/env bash
# The app's resident memory idle on its home screen with a large ledger,
# against the minimal Qt Widgets program of startup_bench on the same X server.
#
# usage: bench/idle_memory.sh <home> <display> [build dir] [seconds idle]
#
# <home> is a home folder in which a shop was registered through the app
# (onboarding skipped, the registration form filled), with a session bus, a
# keyring unlocked with the password "pass" and the service started as below.
# The first run fills its ledger with the generated one of ledger_bench_support.h:
#   BORVIK_BENCH_CUSTOMERS=50000 BORVIK_BENCH_KEEP=/tmp/ledger50k.sqlite \
#     ./build/bench/startup_bench --benchmark_filter=none
#   LEDGER=/tmp/ledger50k.sqlite bench/idle_memory.sh /tmp/home 64
# Prints VmRSS, Pss and the anonymous part (the heaps, SQLite's page cache) of
# each program after it has been idle for the given seconds (default 45: the
# database worker gives its memory back 30 s after its last job).
set -euo pipefail
home=$(realpath "$1"); display=$2; build=$(realpath "${3:-build}"); idle=${4:-45}
ledger_file="$home/Documents/borvik.sqlite"

if [ -n "${LEDGER:-}" ]; then
  # The generated rows under the registered shop's id, written without the
  # triggers (the kept totals come with them), which are then made again.
  shop=$(sqlite3 "$ledger_file" "SELECT value FROM sync_meta WHERE key = 'sync_cursor_shop'")
  triggers=$(sqlite3 "$LEDGER" "SELECT sql || ';' FROM sqlite_master WHERE type = 'trigger'")
  drops=$(sqlite3 "$ledger_file" "SELECT 'DROP TRIGGER \"' || name || '\";' FROM sqlite_master WHERE type = 'trigger'")
  sqlite3 "$ledger_file" <<SQL
ATTACH '$LEDGER' AS g;
BEGIN;
$drops
INSERT INTO customers SELECT * FROM g.customers;
INSERT INTO debts SELECT * FROM g.debts;
INSERT INTO payments SELECT * FROM g.payments;
UPDATE customers SET shop_id = '$shop';
UPDATE debts SET shop_id = '$shop';
UPDATE payments SET shop_id = '$shop';
INSERT INTO customer_totals SELECT * FROM g.customer_totals;
INSERT INTO day_totals SELECT '$shop', kind, day, method, count, total FROM g.day_totals;
INSERT INTO allocation_marks SELECT customer_id, '$shop' FROM g.allocation_marks;
$triggers
COMMIT;
SQL
fi

Xvfb ":$display" -screen 0 1400x900x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
sleep 1
export DISPLAY=":$display" HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/.local/share" \
  XDG_CONFIG_HOME="$home/.config" BUILD="$build" IDLE="$idle"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- bash -c '
  report() {
    printf "%-10s VmRSS %6d KiB  Pss %6d KiB  anonymous %6d KiB\n" "$1" \
      "$(awk "/^VmRSS/ {print \$2}" /proc/$2/status)" \
      "$(awk "/^Pss:/ {print \$2}" /proc/$2/smaps_rollup)" \
      "$(awk "/^Anonymous/ {print \$2}" /proc/$2/smaps_rollup)"
  }
  echo -n pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  "$BUILD/borvik-service" --data "$HOME/svc" --bind 127.0.0.1 --port 0 > "$HOME/svc.url" 2>/dev/null &
  service=$!
  sleep 1
  BORVIK_SERVICE_URL=$(head -n1 "$HOME/svc.url") "$BUILD/app" > /dev/null 2>&1 &
  app=$!
  sleep 10
  # The morning reminders dialog, if any, closes with Escape.
  xdotool key Escape
  sleep "$IDLE"
  report app $app
  kill $app; wait $app || true
  BORVIK_BENCH_STAY=1 "$BUILD/bench/startup_minimal_child" > /dev/null &
  minimal=$!
  sleep 10
  report minimal $minimal
  kill $minimal $service
'
