#!/usr/bin/env bash
# Two commands run side by side through scripts/private-tmp meet neither in
# their folders nor in /dev/shm, where named semaphores live.
# usage: private_folders.sh <source folder>
set -euo pipefail
run="$1/scripts/private-tmp"
if [ "$(id -u)" != 0 ]; then
  echo "skipped: /dev/shm is made private only for root"
  exit 77
fi
shared=$(mktemp -d)
trap 'rm -rf "$shared"' EXIT
# The first holds a semaphore-like entry and its folder until the second has looked.
"$run" bash -c '
  touch /dev/shm/sem.orvan_side_by_side
  echo "$TMPDIR" >"$0/first-tmp"
  touch "$0/held"
  for _ in $(seq 600); do [ -e "$0/looked" ] && break; sleep 0.1; done
  rm -f /dev/shm/sem.orvan_side_by_side' "$shared" &
first=$!
for _ in $(seq 600); do [ -e "$shared/held" ] && break; sleep 0.1; done
[ -e "$shared/held" ] || { echo "the first command never started"; exit 1; }
status=0
"$run" bash -c '
  [ ! -e /dev/shm/sem.orvan_side_by_side ] || { echo "the first command'"'"'s semaphore is seen"; exit 1; }
  [ "$TMPDIR" != "$(cat "$0/first-tmp")" ] || { echo "both commands got $TMPDIR"; exit 1; }' "$shared" || status=1
touch "$shared/looked"
wait "$first"
[ ! -e /dev/shm/sem.orvan_side_by_side ] || { echo "the semaphore is seen outside"; status=1; }
exit $status
