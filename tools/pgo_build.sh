#!/bin/sh
# Builds the engine, the bench and perft with profile-guided optimisation
# (GCC): an instrumented build runs the bench at its default depth, and the
# final build reads the profile that run wrote.
# usage: tools/pgo_build.sh [BUILD_DIR]    (default: build-pgo)
set -e
case ${1:-} in
  -h | --help) sed -n '2,5s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) printf 'pgo_build.sh: unknown option %s\nusage: %s [BUILD_DIR]\n' "$1" "$0" >&2; exit 2 ;;
esac
[ $# -le 1 ] || { printf 'pgo_build.sh: one build directory at most\nusage: %s [BUILD_DIR]\n' "$0" >&2; exit 2; }
dir=${1:-build-pgo}
source=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$dir/pgo-profile"
cmake -S "$source" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DMORVANE_PGO=generate
cmake --build "$dir" -j --target morvane-bench
"$dir/morvane-bench" >/dev/null
cmake -S "$source" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DMORVANE_PGO=use
cmake --build "$dir" -j --target morvane morvane-bench morvane-perft
"$dir/morvane-bench" | tail -n 1
