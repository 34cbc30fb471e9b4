#!/usr/bin/env bash
# The Windows engine under wine with a Unix pipe as its standard input, as
# when a Linux program starts it: the pipe cannot be peeked at, yet commands
# must reach a running search, and the end of input must end it.
# Usage: unix_pipe_session.sh WINE ENGINE.exe
set -u
wine=$1
engine=$2
export WINEDEBUG=-all
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Reads the engine's lines until one starts with $1, for at most $2 seconds.
expect_line() {
    local deadline=$((SECONDS + $2)) line
    while [ $SECONDS -lt $deadline ]; do
        if IFS= read -r -t 1 line <&"$from_engine"; then
            line=${line%$'\r'}
            [[ $line == "$1"* ]] && return 0
        fi
    done
    return 1
}

# Waits at most $1 seconds for the engine to exit; 0 when it exited with 0.
expect_exit() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$engine_pid" 2>/dev/null; do
        if [ $SECONDS -ge $deadline ]; then
            kill -9 "$engine_pid" 2>/dev/null
            wait "$engine_pid" 2>/dev/null
            return 1
        fi
        sleep 0.1
    done
    wait "$engine_pid"
}

start_engine() {
    coproc ENGINE { exec "$wine" "$engine"; }
    # Bash forgets these once the engine has exited.
    engine_pid=$ENGINE_PID
    local writer=${ENGINE[1]} reader=${ENGINE[0]}
    exec {to_engine}>&"$writer" {from_engine}<&"$reader"
    exec {writer}>&- {reader}<&-
    printf 'xboard\nprotover 2\nnew\nsd 30\n' >&"$to_engine"
    expect_line "feature done=1" 30 || fail "no handshake"
}

# Commands reach an analysis and an untimed search; "quit" ends the search.
start_engine
printf 'analyze\n' >&"$to_engine"
sleep 1
printf 'ping 4\n' >&"$to_engine"
expect_line "pong 4" 10 || fail "ping during an analysis was not answered"
printf 'exit\nping 5\n' >&"$to_engine"
expect_line "pong 5" 10 || fail "exit did not end the analysis"
printf 'go\n' >&"$to_engine"
sleep 1
printf '?\n' >&"$to_engine"
expect_line "move " 10 || fail "? did not stop the search"
printf 'go\n' >&"$to_engine"
sleep 1
printf 'quit\n' >&"$to_engine"
expect_exit 10 || fail "quit during a search did not end the engine with 0"

# The end of input ends an analysis.
start_engine
printf 'analyze\n' >&"$to_engine"
sleep 1
exec {to_engine}>&-
expect_exit 10 || fail "the end of input did not end the analysis"

[ $failures -eq 0 ] && echo "all unix pipe cases passed"
exit $((failures > 0))
