#!/usr/bin/env bash
# writes_under_given_name.sh TOOL: TOOL, run in an empty folder with an output
# whose name is not valid UTF-8 (Latin-1 "é"), exits 0 and writes exactly that
# file, not one under another name.
set -u
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
name=$(printf 'sortie\351.png')
QT_QPA_PLATFORM=offscreen "$tool" "$name" >out.txt 2>err.txt </dev/null
code=$?
fail=0
if [ "$code" -ne 0 ]; then
  echo "exit status $code" >&2
  cat err.txt >&2
  fail=1
fi
if [ ! -s "$name" ]; then
  echo "nothing written under the name given" >&2
  fail=1
fi
shopt -s dotglob nullglob
for f in *; do
  case $f in
    out.txt | err.txt | "$name") ;;
    *)
      echo "written elsewhere: $f" >&2
      fail=1
      ;;
  esac
done
exit "$fail"
