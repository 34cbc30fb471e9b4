#!/bin/sh
# Runs an xboard engine with pondering held off: every "hard" from the GUI
# reaches it as "easy". For self-play of pondering on against off under one
# xboard -ponder. sed -u passes each line as it comes; the engine's output
# goes straight to the GUI.
# usage: tools/ponder_off.sh ENGINE [ARGS...]
refuse() { printf 'ponder_off.sh: %s\nusage: %s ENGINE [ARGS...]\n' "$1" "$0" >&2; exit 2; }
case ${1:-} in
  -h | --help) sed -n '2,6s/^# \{0,1\}//p' "$0"; exit 0 ;;
  '') refuse "no engine given" ;;
esac
command -v "$1" >/dev/null 2>&1 || refuse "no program $1"
sed -u 's/^hard$/easy/' | "$@"
