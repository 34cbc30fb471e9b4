#!/bin/sh
# morvane-perft refuses what it cannot count (usage, exit 2, nothing on
# standard output), answers --help (usage on standard output, exit 0) and
# counts what it can.
# usage: perft_arguments_test.sh PATH/TO/morvane-perft
perft=$1
status=0
out=$(mktemp); err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

refused() {
    "$perft" "$@" >"$out" 2>"$err"; rc=$?
    if [ $rc != 2 ] || [ -s "$out" ] || ! grep -q '^usage: morvane-perft' "$err"; then
        echo "FAIL: morvane-perft $*: exit $rc, stdout '$(cat "$out")', stderr '$(cat "$err")'"; status=1
    fi
}
helps() {
    "$perft" "$@" >"$out" 2>"$err"; rc=$?
    if [ $rc != 0 ] || [ -s "$err" ] || ! grep -q '^usage: morvane-perft' "$out"; then
        echo "FAIL: morvane-perft $*: exit $rc, stdout '$(cat "$out")', stderr '$(cat "$err")'"; status=1
    fi
}
counts() {
    expected=$1; shift
    got=$("$perft" "$@" 2>/dev/null | tail -n 1); rc=$?
    if [ "$got" != "total $expected" ]; then echo "FAIL: morvane-perft $*: '$got', not 'total $expected'"; status=1; fi
}

refused
refused abc
helps --help
helps -h
helps 3 --help
refused 3x
refused -1
refused 65
refused 99999999999
refused --depth 3
refused 2 --bogus
refused 2 not a fen
refused 2 8/8/8/8/8/8/8/8 w - - 0 1
counts 1 0
counts 400 2
counts 20 1 --divide
counts 48 1 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1'
exit $status
