#!/usr/bin/env bash
# internal_steps.sh ROOT: scripts/netns-run and scripts/small-fs-run set up
# only inside the namespace they make. An internal option given on the command
# line ("--inside") is refused with the usage, runs nothing and sets nothing
# up; their ordinary runs set up inside and leave the caller's namespace as
# it was. Runs in network and mount namespaces it makes itself, and checks
# that it is in them, so that a script that did set up where it was called
# changes only those.
set -u
root=$1

body() {
  local root=$1 net=$2 mnt=$3
  if [ "$(readlink /proc/self/ns/net)" = "$net" ] || [ "$(readlink /proc/self/ns/mnt)" = "$mnt" ]; then
    echo "FAIL: not in namespaces of its own" >&2
    return 1
  fi
  local dir fail=0
  dir=$(mktemp -d)
  cd "$dir" || return 1
  # What a run may have set up here: test addresses and the veth pair on this
  # namespace's links, a small file system among its mounts.
  here() {
    ip -o addr show | grep -E '10\.99\.0\.1|10\.98\.0\.1'
    ip -o link show | grep -E ' v[01][@:]'
    grep orvan-small /proc/self/mounts
  }
  while read -r args; do
    # shellcheck disable=SC2086
    "$root"/$args >out.txt 2>err.txt </dev/null
    local code=$? why=
    [ "$code" -ne 0 ] || why="exit status 0"
    grep -q '^usage: ' err.txt || why="$why; no usage on standard error"
    [ -e ran ] && why="$why; the command ran"
    [ -n "$(here)" ] && why="$why; set up here: $(here | tr '\n' ' ')"
    if [ -n "$why" ]; then
      echo "FAIL: $args -> ${why#; }" >&2
      sed 's/^/  stderr: /' err.txt >&2
      fail=1
    fi
    rm -f ran out.txt err.txt
  done <<'TABLE'
scripts/netns-run --inside --addr 10.99.0.1/32 --veth 10.98.0.1/24 -- touch ran
scripts/netns-run --addr 10.99.0.1/32 --inside -- touch ran
scripts/netns-run --inside touch ran
scripts/small-fs-run --inside touch ran
scripts/small-fs-run --inside
TABLE
  # The ordinary runs: set up inside, nothing left here.
  local seen
  seen=$("$root/scripts/netns-run" --addr 10.99.0.1/32 --veth 10.98.0.1/24 -- ip -o addr show 2>&1)
  for want in 'lo +inet 10\.99\.0\.1/32' 'v0 +inet 10\.98\.0\.1/24'; do
    grep -Eq "$want" <<<"$seen" || { echo "FAIL: netns-run: no '$want' inside: $seen" >&2; fail=1; }
  done
  seen=$("$root/scripts/small-fs-run" sh -c 'grep " $ORVAN_SMALL_FS tmpfs" /proc/self/mounts' 2>&1)
  grep -q '^orvan-small ' <<<"$seen" || { echo "FAIL: small-fs-run: no small file system inside: $seen" >&2; fail=1; }
  if [ -n "$(here)" ]; then
    echo "FAIL: the ordinary runs left here: $(here | tr '\n' ' ')" >&2
    fail=1
  fi
  cd / && rm -rf "$dir"
  return $fail
}

ns=(unshare --net --mount --propagation private)
[ "$(id -u)" = 0 ] || ns=(unshare --user --map-root-user --net --mount --propagation private)
# shellcheck disable=SC2016
exec "${ns[@]}" -- bash -c "$(declare -f body)"'; body "$@"' internal_steps.sh \
  "$(readlink -f "$root")" "$(readlink /proc/self/ns/net)" "$(readlink /proc/self/ns/mnt)"
