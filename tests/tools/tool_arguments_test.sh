#!/bin/sh
# Every program in tools/ and morvane-bench: --help prints the usage on
# standard output and exits 0; an unknown option or missing arguments print
# the usage on standard error and exit non-zero, before doing anything. The
# documented tools are executable. The Python tools are left out where
# python3 is missing.
# usage: tool_arguments_test.sh SOURCE_DIR PATH/TO/morvane-bench
source_dir=$1
bench=$2
status=0
out=$(mktemp); err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

fail() { echo "FAIL: $*: exit $rc, stdout '$(head -c 400 "$out")', stderr '$(head -c 400 "$err")'"; status=1; }

helps() {
    "$@" >"$out" 2>"$err"; rc=$?
    if [ $rc != 0 ] || [ -s "$err" ] || ! grep -qi 'usage' "$out"; then fail "$*"; fi
}
refuses() {
    "$@" >"$out" 2>"$err" </dev/null; rc=$?
    if [ $rc = 0 ] || [ -s "$out" ] || ! grep -qi 'usage' "$err" || grep -q Traceback "$err"; then fail "$*"; fi
}

tools="xboard_match.sh ponder_off.sh pgo_build.sh package_test.sh run_fuzzers.sh instruction_check.sh"
if command -v python3 >/dev/null 2>&1; then
    tools="$tools lag_pipe.py book_games.py ponder_hits.py match.py speed_table.py make_openings.py make_perft960.py"
    tools="$tools transcript_check.py endings.py"
else
    echo "python3 missing: the Python tools are not tried"
fi
for name in $tools; do
    tool=$source_dir/tools/$name
    [ -x "$tool" ] || { echo "FAIL: tools/$name is not executable"; status=1; continue; }
    helps "$tool" --help
    refuses "$tool" --no-such-option
done

# The tools that need arguments say so when they get none.
for name in xboard_match.sh ponder_off.sh lag_pipe.py book_games.py ponder_hits.py transcript_check.py; do
    case " $tools " in *" $name "*) refuses "$source_dir/tools/$name" ;; esac
done
refuses "$source_dir/tools/xboard_match.sh" "$bench" fairymax many
refuses "$source_dir/tools/xboard_match.sh" --tc
refuses "$source_dir/tools/lag_pipe.py" slow slower "$bench"

helps "$bench" --help
for arguments in "--no-such-option" "--depth" "--depth 0" "--depth 3x" "--depth 99" "--hash abc" "--hash 0" \
    "--threads 0" "--threads 9999" "5"; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    refuses "$bench" $arguments
done
exit $status
