#!/bin/sh
# Counts the instructions of a short fixed bench under callgrind and compares
# them with the reference in tests/data/bench_instructions: a count more than
# 1% above it fails. The same program gives the same count on every run,
# whatever else the machine does; the count changes with the compiler, the C
# library and valgrind, so the reference holds for the toolchain CI runs
# (Debian bookworm: GCC 12, valgrind 3.19). See docs/DEVELOPING.md for when
# and how the reference is updated.
# usage: tools/instruction_check.sh [--update] [BENCH]   (default build/morvane-bench)
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
reference_file="$source/tests/data/bench_instructions"
depth=6
update=false
usage() { printf 'usage: %s [--update] [BENCH]   (default build/morvane-bench)\n' "$0"; }
case ${1:-} in
    -h | --help) sed -n '2,8s/^# \{0,1\}//p' "$0"; usage; exit 0 ;;
    --update) update=true; shift ;;
esac
case ${1:-} in
    -*) echo "instruction check: unknown option $1" >&2; usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "instruction check: one bench program at most" >&2; usage >&2; exit 2; }
bench=${1:-build/morvane-bench}
command -v valgrind >/dev/null 2>&1 || { echo "instruction check: valgrind is not installed" >&2; exit 2; }
[ -x "$bench" ] || { echo "instruction check: no bench program at $bench" >&2; exit 2; }

# The bench's own lines go to a file: its node count says which search was counted.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench" --depth "$depth" 2>&1 >"$log" |
    sed -n 's/^==[0-9]*== Collected : \([0-9][0-9]*\)$/\1/p')
nodes=$(awk '$1 == "nodes" { print $2 }' "$log")
[ -n "$count" ] && [ -n "$nodes" ] || { echo "instruction check: the bench under callgrind failed" >&2; exit 2; }

if $update; then
    echo "$count" >"$reference_file"
    echo "instruction check: reference set to $count instructions (depth $depth, $nodes nodes)"
    exit 0
fi
reference=$(tr -d '[:space:]' <"$reference_file")
# Per mille above (positive) or below the reference.
change=$(( (count - reference) * 1000 / reference ))
echo "instruction check: $count instructions at depth $depth ($nodes nodes), reference $reference ($change per mille)"
if [ $(( count * 100 )) -gt $(( reference * 101 )) ]; then
    echo "instruction check: more than 1% above the reference in $reference_file" >&2
    exit 1
fi
if [ $(( count * 100 )) -lt $(( reference * 99 )) ]; then
    echo "instruction check: more than 1% below the reference: lower it (tools/instruction_check.sh --update)"
fi
