#!/bin/sh
# Runs an xboard engine with pondering held off: every "hard" from the GUI
# reaches it as "easy". For self-play of pondering on against off under one
# xboard -ponder. sed -u passes each line as it comes; the engine's output
# goes straight to the GUI.
# usage: tools/ponder_off.sh ENGINE [ARGS...]
sed -u 's/^hard$/easy/' | "$@"
