# Sourced by the scripts for their command line: a script's usage is the
# comment block at its top (below the #! line).
#   usage [status]   prints it, on stderr when status is not 0, and exits
#   refuse message   prints "script: message" and the usage on stderr, exits 2
#   need_value option count   refuses an option given without its value
usage() {
  local status=${1:-0} text
  text=$(awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0")
  if [ "$status" = 0 ]; then
    printf '%s\n' "$text"
  else
    printf '%s\n' "$text" >&2
  fi
  exit "$status"
}
refuse() {
  echo "$(basename "$0"): $1" >&2
  usage 2
}
need_value() {
  [ "$2" -ge 2 ] || refuse "$1 needs a value"
}
# For a script without arguments: --help prints the usage, any other
# argument is refused.
no_arguments() {
  case ${1:-} in -h | --help) usage ;; esac
  [ $# -eq 0 ] || refuse "unknown argument: $1"
}
