#!/bin/sh
# Plays ENGINE against OPPONENT under xboard itself, headless, in INSTANCES
# xboards at once, from tools/openings.epd (each position twice, colours
# reversed), and prints the results and losses on time from xboard's PGNs.
#
# usage: tools/xboard_match.sh ENGINE OPPONENT GAMES MINUTES INC [INSTANCES] [DIR]
#   e.g. tools/xboard_match.sh build/morvane /usr/games/fairymax 100 2 1 5
# Needs xboard and xvfb-run; ENGINE_NAME (default morvane) is the name
# xboard writes for ENGINE in the PGN. OPPONENT is a command xboard starts as its
# second engine; Debian's fairymax dies on "computer", so none is sent.
set -eu
PATH=$PATH:/usr/games
engine=$(readlink -f "$1"); opponent=$2; games=$3; minutes=$4; inc=$5
instances=${6:-4}; dir=${7:-/tmp/xboard-match}
here=$(cd "$(dirname "$0")" && pwd)
per=$(( (games + instances - 1) / instances ))
per=$(( per + per % 2 ))          # whole pairs of games per xboard
rm -rf "$dir"; mkdir -p "$dir"

# One FEN per line; instance k starts at position k * per / 2.
sed -E 's/^(([^ ]+ ){4}).*fmvn ([0-9]+);.*/\10 \3/' "$here/openings.epd" > "$dir/openings.fen"
count=$(wc -l < "$dir/openings.fen")

k=0
while [ $k -lt $instances ]; do
  d=$dir/run$k; mkdir -p "$d"
  start=$(( k * per / 2 % count ))
  { tail -n +$((start + 1)) "$dir/openings.fen"; head -n $start "$dir/openings.fen"; } > "$d/openings.fen"
  ( cd "$d" && HOME=$d timeout 21600 xvfb-run -a xboard \
      -fcp "$engine" -fd "$d" -scp "$opponent" -sd "$d" \
      -firstComputerString '' -secondComputerString '' \
      -mg $per -tc $minutes -inc $inc -xponder -autoflag \
      -testClaims true -checkMates true -materialDraws true -ruleMoves 51 -repeatsToDraw 3 \
      -lpf "$d/openings.fen" -lpi -2 \
      -noGUI -xexit -xpopup -saveSettingsOnExit false -sgf "$d/games.pgn" \
      -debug -nameOfDebugFile "$d/xboard.debug" > "$d/xboard.log" 2>&1
    echo "exit $?" >> "$d/xboard.log" ) &
  k=$((k + 1))
done
wait

cat "$dir"/run*/games.pgn > "$dir/games.pgn"
python3 - "$dir/games.pgn" "${ENGINE_NAME:-morvane}" <<'EOF'
import math, re, sys
text = open(sys.argv[1], errors="replace").read()
me = sys.argv[2]
w = d = l = flags = flagged_me = 0
for game in re.split(r"\n(?=\[Event )", text):
    tags = dict(re.findall(r'^\[(\w+) "(.*)"\]', game, re.M))
    if "Result" not in tags:
        continue
    white_me = tags.get("White", "").startswith(me)
    res = tags["Result"]
    lost = res == ("0-1" if white_me else "1-0")
    if res == "1/2-1/2": d += 1
    elif lost: l += 1
    elif res in ("1-0", "0-1"): w += 1
    if re.search(r"\{[^}]*(time forfeit|out of time|on time)", game, re.I):
        flags += 1
        flagged_me += lost
n = w + d + l
if n:
    s = (w + d / 2) / n
    var = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n
    elo = lambda p: -400 * math.log10(1 / p - 1) if 0 < p < 1 else float("nan")
    err = 1.96 * math.sqrt(var / n)
    print("games %d  W/D/L %d/%d/%d  score %.1f%%  Elo %+.1f (95%%: %+.1f .. %+.1f)"
          % (n, w, d, l, 100 * s, elo(s), elo(max(1e-9, s - err)), elo(min(1 - 1e-9, s + err))))
print("games ended on time: %d, lost on time by %s: %d" % (flags, me, flagged_me))
EOF
