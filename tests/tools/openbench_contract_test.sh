#!/usr/bin/env bash
# The distributed-testing client's contract, from a fresh clone: it runs
# `make -j EXE=NAME` (with CXX=COMPILER when told one), expects NAME in the
# folder, runs `./NAME bench` several at once and reads the signature and
# the speed from the output with the patterns below, after replacing every
# character but letters, digits and blanks with a blank. The signature must
# be the same in every run and equal to tests/data/bench_nodes.
# Tests the committed state (HEAD) of the checkout. Without clang++ the gcc
# half runs and the test is skipped (77) after it.
# usage: openbench_contract_test.sh SOURCE_DIR WORK_DIR
set -u
src=$1
work=$2
bench_pattern='(\d+\s+nodes)|(nodes\s+\d+)|(nodes searched\s+\d+)'
speed_pattern='(\d+\s+nps)|(nps\s+\d+)|(nodes second\s+\d+)'
status=0
fail() { echo "FAIL: $*"; status=1; }

# A checkout owned by another user than the one running the tests is still
# to be read.
git() { command git -c safe.directory='*' "$@"; }
if ! git -C "$src" rev-parse --verify -q HEAD >/dev/null 2>&1; then
    echo "SKIP: $src is not a git checkout"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
git clone -q "$src" "$work/clone" || { echo "FAIL: git clone $src"; exit 1; }
expected=$(tr -d '[:space:]' < "$src/tests/data/bench_nodes")

# The first match in the whole output, read as the issue of the contract
# words it: newlines are characters to blank too.
first_number() {  # PATTERN FILE
    tr -c 'A-Za-z0-9 ' ' ' < "$2" | grep -oiP "$1" | head -n 1 | grep -oP '\d+' | head -n 1
}
# The client's own reading: line by line from the last, the first line
# that matches.
last_line_number() {  # PATTERN FILE
    tac "$2" | tr -c 'A-Za-z0-9 \n' ' ' | grep -oiP -m 1 "$1" | head -n 1 | grep -oP '\d+' | head -n 1
}

check_output() {  # WHAT FILE
    local sig speed
    sig=$(first_number "$bench_pattern" "$2")
    speed=$(first_number "$speed_pattern" "$2")
    [ "$sig" = "$expected" ] || fail "$1: signature '$sig', expected $expected"
    [ -n "$speed" ] && [ "$speed" -gt 0 ] || fail "$1: no speed read ('$speed')"
    [ "$(last_line_number "$bench_pattern" "$2")" = "$sig" ] || fail "$1: read from the end, another signature"
    [ "$(last_line_number "$speed_pattern" "$2")" = "$speed" ] || fail "$1: read from the end, another speed"
    echo "$1: signature $sig, speed $speed"
}

build_and_bench() {  # NAME [CXX=...]
    local name=$1
    shift
    local start=$SECONDS
    if ! (cd "$work/clone" && make -j EXE="$name" "$@" >"$work/make-$name.log" 2>&1); then
        tail -n 30 "$work/make-$name.log"
        fail "make -j EXE=$name $*"
        return
    fi
    echo "make -j EXE=$name $*: $((SECONDS - start)) s"
    [ -x "$work/clone/$name" ] || { fail "make left no $name"; return; }
    # Two at once, as a worker with several cores runs them.
    (cd "$work/clone" && ./"$name" bench >"$work/$name-1.txt" 2>&1) &
    local first=$!
    (cd "$work/clone" && ./"$name" bench >"$work/$name-2.txt" 2>&1)
    local second_rc=$?
    wait "$first" || fail "./$name bench (first) exited $?"
    [ "$second_rc" = 0 ] || fail "./$name bench (second) exited $second_rc"
    check_output "./$name bench, first" "$work/$name-1.txt"
    check_output "./$name bench, second" "$work/$name-2.txt"
}

build_and_bench x
if command -v clang++ >/dev/null 2>&1; then
    build_and_bench xc CXX=clang++
    (cd "$work/clone" && make clean EXE=xc >/dev/null && [ ! -e xc ] && [ ! -d build-make ]) || fail "make clean left its build"
else
    [ $status = 0 ] && { echo "SKIP: no clang++, its build not tried"; exit 77; }
fi
exit $status
