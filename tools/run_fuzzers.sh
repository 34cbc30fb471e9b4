#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each on a copy of its corpus in
# tests/fuzz/corpus, so the repository's corpus stays as it is.
#
# usage: tools/run_fuzzers.sh [--seconds N | --runs M] [--jobs J] [--no-build] [TARGET...]
#
# --seconds N  each target for N seconds (default 60)
# --runs M     each target until M inputs in all, split over the jobs
# --jobs J     parallel fuzzing processes per target (default 1)
# --no-build   use the targets already in build-fuzz
# TARGET       command_loop, uci, fen, coordinate_move, san (default: all five)
#
# Prints the inputs, time and inputs per second of each target. A finding
# fails the run; its input and log are kept in fuzz-findings/ and can be replayed
# with build-fuzz/fuzz_TARGET FILE. When pgn-extract is installed, it also
# reads back the SAN of the games of the san corpus. CXX picks the compiler,
# MORVANE_FUZZ_BUILD the build directory (build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
runs=0
jobs=1
build_first=1
targets=()
all_targets=(command_loop uci fen coordinate_move san)
refuse() {
  printf 'run_fuzzers.sh: %s\nusage: %s [--seconds N | --runs M] [--jobs J] [--no-build] [TARGET...]   (--help for more)\n' \
    "$1" "$0" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds | --runs | --jobs)
      [[ ${2:-} =~ ^[0-9]+$ ]] || refuse "$1 takes a whole number, not '${2:-}'"
      case "$1" in --seconds) seconds=$2 ;; --runs) runs=$2 ;; --jobs) jobs=$2 ;; esac
      shift 2 ;;
    --no-build) build_first=0; shift ;;
    -h|--help) sed -n '2,18s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) refuse "unknown option $1" ;;
    *) [[ " ${all_targets[*]} " == *" $1 "* ]] || refuse "no target $1 (the targets: ${all_targets[*]})"
       targets+=("$1"); shift ;;
  esac
done
[ "$jobs" -gt 0 ] || refuse "--jobs takes a number above 0"
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

build=${MORVANE_FUZZ_BUILD:-build-fuzz}
if [ "$build_first" = 1 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_FUZZ=ON -DCMAKE_CXX_COMPILER="${CXX:-clang++}" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
fi

# Longest input per target: a session of protocol lines, a FEN with moves.
max_len() {
  case "$1" in
    command_loop | uci) echo 4096 ;;
    coordinate_move) echo 512 ;;
    *) echo 256 ;;
  esac
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in "${targets[@]}"; do
  binary="$PWD/$build/fuzz_$target"
  corpus="$work/corpus-$target"
  mkdir -p "$corpus" "$work/$target"
  [ -d "tests/fuzz/corpus/$target" ] && cp -r "tests/fuzz/corpus/$target/." "$corpus/"
  flags=(-max_len="$(max_len "$target")" -timeout=60 -print_final_stats=1 -artifact_prefix="$work/$target/")
  if [ "$runs" -gt 0 ]; then
    flags+=(-runs=$(((runs + jobs - 1) / jobs)))
  else
    flags+=(-max_total_time="$seconds")
  fi
  start=$(date +%s)
  # Each job writes fuzz-N.log in the working directory, which also takes
  # the game files that "saveboard" writes.
  if [ "$jobs" -gt 1 ]; then
    (cd "$work/$target" && "$binary" "${flags[@]}" -jobs="$jobs" -workers="$jobs" "$corpus" >/dev/null 2>&1) || true
  else
    (cd "$work/$target" && "$binary" "${flags[@]}" "$corpus" >"$work/$target/fuzz-0.log" 2>&1) || true
  fi
  elapsed=$(($(date +%s) - start))
  inputs=$(cat "$work/$target"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  echo "$target: $inputs inputs in ${elapsed} s ($((inputs / (elapsed > 0 ? elapsed : 1))) inputs/s, $jobs job(s))"
  findings=$(find "$work/$target" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \))
  finished=$(grep -l '^stat::number_of_executed_units' "$work/$target"/fuzz-*.log | wc -l)
  if [ -n "$findings" ] || [ "$finished" -lt "$jobs" ]; then
    status=1
    mkdir -p fuzz-findings
    for file in $findings; do cp "$file" "fuzz-findings/$target-$(basename "$file")"; done
    for log in "$work/$target"/fuzz-*.log; do
      cp "$log" "fuzz-findings/$target-$(basename "$log")"
      grep -a -E -B5 -A30 'ERROR|FAULT|deadly' "$log" | head -60 || tail -20 "$log"
    done
    echo "$target: FINDINGS (inputs in fuzz-findings/)"
  fi
  if [ "$target" = san ] && pgn_extract=$(command -v pgn-extract || command -v /usr/games/pgn-extract); then
    # pgn-extract reads the games of the corpus back: no complaint, and its
    # own SAN of every move is ours.
    pgn="$work/san.pgn"
    (cd "$work/$target" && MORVANE_SAN_PGN="$pgn" "$binary" -runs=0 "$corpus" >/dev/null 2>&1) || true
    "$pgn_extract" -s -l"$work/pgn.log" --notags --nomovenumbers --noresults -w100000 \
      --output "$work/pgn.out" "$pgn" >/dev/null 2>&1 || true
    words() { grep -v '^\[' "$1" | tr -s ' ' '\n' | grep -v -x -e '' -e '\*' -e '1-0' -e '0-1' -e '1/2-1/2'; }
    if [ ! -s "$pgn" ] || [ -s "$work/pgn.log" ] || ! cmp -s <(words "$pgn") <(words "$work/pgn.out"); then
      status=1
      mkdir -p fuzz-findings
      cp "$pgn" fuzz-findings/san-games.pgn
      head -40 "$work/pgn.log"
      echo "san: pgn-extract disagrees (games in fuzz-findings/san-games.pgn)"
    else
      echo "san: pgn-extract read back $(grep -c '^\[FEN' "$pgn") games of the corpus"
    fi
  fi
done
exit $status
