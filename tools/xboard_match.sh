#!/bin/sh
# Plays ENGINE against OPPONENT under xboard itself, headless, in several
# xboards at once, from tools/openings.epd (each position twice, colours
# reversed), with xboard calling the flag, and prints the results and the
# losses on time from xboard's PGNs.
#
# usage: tools/xboard_match.sh [options] ENGINE OPPONENT GAMES
#   --tc TIME        xboard's -tc: minutes or minutes:seconds (default 0:20)
#   --inc SECONDS    an increment clock, 0 for sudden death (default 0)
#   --mps MOVES      repeating periods of MOVES moves instead: no -inc is given,
#                    since xboard makes any -inc, even -inc 0, an increment clock
#   --instances N    xboards at once (default 4)
#   --cores LIST     pin every engine to these cores (taskset -c LIST); with
#                    fewer cores than xboards, engines wait for a core as on a
#                    loaded machine; LIST/LIST/... gives xboard k the k-th
#                    list (cycling), e.g. 0,1/2,3/4,5
#   --ponder         let the engines ponder (default: -xponder, set explicitly,
#                    since xboard ponders by default)
#   --easy-second    OPPONENT gets "easy" for every "hard" (tools/ponder_off.sh),
#                    for ENGINE pondering against itself not pondering with
#                    --ponder; the PGN names them ENGINE_NAME-hard and -easy
#   --uci            run ENGINE as a UCI engine through polyglot, logging to
#                    polyglot.log in the run's directory
#   --lag LOW-HIGH   put ENGINE behind a pipe that delays every line by LOW to
#                    HIGH milliseconds (tools/lag_pipe.py)
#   --dir DIR        where the games and logs go: a new or empty directory
#                    (default: a new /tmp/xboard-match-XXXXXX, named at the
#                    start and the end); a directory with files is refused
#   --variant NAME   xboard's -variant; fischerandom games start from
#                    xboard's own random setups instead of the openings
#   --options TEXT   xboard's -firstOptions for ENGINE, e.g. "Use Book=1"
#   --second-options TEXT
#                    the same for OPPONENT, e.g. "Skill Level=4"
#   --first-name NAME, --second-name NAME
#                    the engines' names in the PGN (-fn/-sn), to tell two
#                    settings of one engine apart; ENGINE_NAME defaults to the
#                    first
#   --from-start     every game from the initial position, not the openings
#   -h, --help       this text
#   e.g. tools/xboard_match.sh --tc 0:20 --inc 0 --cores 7-10 --instances 8 build/morvane hoichess 50
#        tools/xboard_match.sh --tc 0:10 --inc 0.1 --ponder --easy-second \
#          --cores 0,1/2,3/4,5 --instances 3 build/morvane build/morvane 150
# Needs xboard and xvfb-run; ENGINE_NAME (default morvane) is the name xboard
# writes for ENGINE in the PGN. OPPONENT is a command xboard starts as its
# second engine; Debian's fairymax dies on "computer", so none is sent.
set -eu
PATH=$PATH:/usr/games
here=$(cd "$(dirname "$0")" && pwd)
usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; }
refuse() {
  printf 'xboard_match.sh: %s\nusage: %s [options] ENGINE OPPONENT GAMES   (--help for more)\n' "$*" "$0" >&2
  exit 2
}
tc=0:20; inc=0; mps=; instances=4; cores=; ponder=-xponder; easy=; uci=; lag=; dir=
options=; sopts=; fname=; sname=; from_start=; variant=normal
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --ponder|--easy-second|--uci|--from-start) ;;
    --*) [ $# -ge 2 ] || refuse "$1 needs a value" ;;
  esac
  case $1 in
    --tc) tc=$2; shift 2 ;;
    --inc) inc=$2; shift 2 ;;
    --mps) mps=$2; shift 2 ;;
    --instances) instances=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --ponder) ponder=-ponder; shift ;;
    --easy-second) easy=1; shift ;;
    --uci) uci=1; shift ;;
    --lag) lag=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --variant) variant=$2; shift 2 ;;
    --options|--first-options) options=$2; shift 2 ;;
    --second-options) sopts=$2; shift 2 ;;
    --first-name) fname=$2; shift 2 ;;
    --second-name) sname=$2; shift 2 ;;
    --from-start) from_start=1; shift ;;
    --*) refuse "unknown option $1" ;;
    *) break ;;
  esac
done
[ $# -eq 3 ] || refuse "ENGINE, OPPONENT and GAMES are needed, after the options"
engine=$(readlink -f "$1" || true); opponent=$2; games=$3
for pair in "GAMES:$games" "--instances:$instances"; do
  case ${pair#*:} in
    '' | *[!0-9]* | 0) refuse "${pair%%:*} must be a whole number above 0, not '${pair#*:}'" ;;
  esac
done
[ -f "$engine" ] && [ -x "$engine" ] || refuse "ENGINE is a program's path: no program at $1"
# Each run has a directory of its own: another run's games are never touched.
if [ -z "$dir" ]; then
  dir=$(mktemp -d /tmp/xboard-match-XXXXXX)
else
  mkdir -p "$dir"
  [ -z "$(ls -A "$dir")" ] || refuse "$dir holds files: give a new or empty directory"
fi
dir=$(cd "$dir" && pwd)
echo "games and logs in $dir"
# The engines start in the run's directory: a relative opponent path is made absolute.
op=${opponent%% *}
[ -f "$op" ] && opponent="$(readlink -f "$op")${opponent#"$op"}"

me=${ENGINE_NAME:-morvane}; names=
first="$engine"
[ -n "$lag" ] && first="$here/lag_pipe.py ${lag%-*} ${lag#*-} $first"
[ -n "$uci" ] && first="polyglot -noini -log true -lf polyglot.log -ec $first"
second="$opponent"
if [ -n "$easy" ]; then
  second="$here/ponder_off.sh $second"
  names="-fn $me-hard -sn $me-easy"; me=$me-hard
fi
groups=$(printf '%s\n' "$cores" | tr '/' ' ' | wc -w)
if [ -n "$mps" ]; then clock="-tc $tc -mps $mps"; else clock="-tc $tc -inc $inc"; fi

per=$(( (games + instances - 1) / instances ))
per=$(( per + per % 2 ))          # whole pairs of games per xboard

# One FEN per line; instance k starts at position k * per / 2.
sed -E 's/^(([^ ]+ ){4}).*fmvn ([0-9]+);.*/\10 \3/' "$here/openings.epd" > "$dir/openings.fen"
count=$(wc -l < "$dir/openings.fen")

k=0
while [ $k -lt $instances ]; do
  d=$dir/run$k; mkdir -p "$d"
  start=$(( k * per / 2 % count ))
  pin=
  if [ -n "$cores" ]; then
    pin="taskset -c $(printf '%s\n' "$cores" | cut -d/ -f$(( k % groups + 1 ))) "
  fi
  { tail -n +$((start + 1)) "$dir/openings.fen"; head -n $start "$dir/openings.fen"; } > "$d/openings.fen"
  openings="-lpf $d/openings.fen -lpi -2"; [ -n "$from_start" ] && openings=
  # Fischer random games start from xboard's own random setups.
  [ "$variant" = normal ] || openings=
  # $clock, $ponder, $names and $openings are split into words on purpose.
  ( cd "$d" && HOME=$d timeout 21600 xvfb-run -a xboard \
      -fcp "$pin$first" -fd "$d" -scp "$pin$second" -sd "$d" $names \
      -firstComputerString '' -secondComputerString '' \
      -secondOptions "$sopts" ${fname:+-fn "$fname"} ${sname:+-sn "$sname"} \
      -mg $per $clock $ponder -autoCallFlag true \
      -testClaims true -checkMates true -materialDraws true -ruleMoves 51 -repeatsToDraw 3 \
      -variant $variant $openings -firstOptions "$options" \
      -noGUI -xexit -xpopup -saveSettingsOnExit false -sgf "$d/games.pgn" \
      -debug -nameOfDebugFile "$d/xboard.debug" > "$d/xboard.log" 2>&1
    echo "exit $?" >> "$d/xboard.log" ) &
  # xvfb-run -a picks its display by a test that two starts at once can both pass.
  sleep 2
  k=$((k + 1))
done
wait

cat "$dir"/run*/games.pgn > "$dir/games.pgn"
python3 - "$dir/games.pgn" "${fname:-$me}" <<'PY'
import math, re, sys
text = open(sys.argv[1], errors="replace").read()
me = sys.argv[2]
w = d = l = flags = flagged_me = flagged_other = 0
self_play = 0
for game in re.split(r"\n(?=\[Event )", text):
    tags = dict(re.findall(r'^\[(\w+) "(.*)"\]', game, re.M))
    if "Result" not in tags:
        continue
    white_me = tags.get("White", "").startswith(me)
    black_me = tags.get("Black", "").startswith(me)
    self_play += white_me and black_me
    res = tags["Result"]
    lost = res == ("0-1" if white_me else "1-0")
    if res == "1/2-1/2": d += 1
    elif lost: l += 1
    elif res in ("1-0", "0-1"): w += 1
    if re.search(r"\{[^}]*(time forfeit|out of time|on time)", game, re.I):
        flags += 1
        if white_me and black_me: pass
        elif lost: flagged_me += 1
        else: flagged_other += 1
n = w + d + l
if n:
    s = (w + d / 2) / n
    var = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n
    elo = lambda p: -400 * math.log10(1 / p - 1) if 0 < p < 1 else float("nan")
    err = 1.96 * math.sqrt(var / n)
    print("games %d  W/D/L %d/%d/%d  score %.1f%%  Elo %+.1f (95%%: %+.1f .. %+.1f)"
          % (n, w, d, l, 100 * s, elo(s), elo(max(1e-9, s - err)), elo(min(1 - 1e-9, s + err))))
if self_play:
    print("self-play: %d games, ended on time: %d" % (self_play, flags))
else:
    print("games ended on time: %d, lost on time by %s: %d, by the opponent: %d"
          % (flags, me, flagged_me, flagged_other))
PY
echo "games and logs in $dir"
