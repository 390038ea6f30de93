#!/usr/bin/env bash
# The continuation check refuses each form of QFuture's own continuations, the
# call on a future and the call through a pointer or an optional alike, and
# passes the house helpers.
set -euo pipefail
check="$(dirname "$0")/../../scripts/check-continuations"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src" "$tree/host"
status=0
expect() {  # expect <pass|refuse> <line of code>
  printf '%s\n' "$2" >"$tree/src/probe.cpp"
  if bash "$check" "$tree" >/dev/null 2>&1; then got=pass; else got=refuse; fi
  if [ "$got" != "$1" ]; then
    echo "expected $1, got $got: $2" >&2
    status=1
  fi
}
expect refuse 'future.then(this, [] {});'
expect refuse 'running->then(service, [service] { service->deleteLater(); });'
expect refuse 'job->onFailed([](const std::exception&) {});'
expect refuse 'nested.unwrap();'
expect refuse 'auto all = QtFuture::whenAll(a, b);'
expect pass 'thenOn(*running, service, [service](QFuture<SyncOutcome>) { service->deleteLater(); });'
expect pass 'onFailedOn(future, this, [](const std::exception&) {});'
exit $status
