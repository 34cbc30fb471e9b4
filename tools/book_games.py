#!/usr/bin/env python3
"""How the engine's book went in an xboard match (tools/xboard_match.sh
--from-start --options "Use Book=1"): per game the engine's book moves
before its first searched move, the opening line, and any illegal move;
then how many distinct lines the games took.

usage: tools/book_games.py MATCH_DIR   (the directory xboard_match.sh names)
"""
import argparse
import glob
import os
import re
import sys

parser = argparse.ArgumentParser(description=__doc__.split("\n\nusage:")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
parser.add_argument("match_dir", metavar="MATCH_DIR", help="the directory of a tools/xboard_match.sh run")
match_dir = parser.parse_args().match_dir
if not glob.glob(os.path.join(match_dir, "run*", "xboard.debug")):
    parser.error("%s holds no run*/xboard.debug: not the directory of an xboard_match.sh run" % match_dir)
games = []
illegal = 0
for debug in sorted(glob.glob(match_dir + "/run*/xboard.debug")):
    current = None
    for line in open(debug, errors="replace"):
        m = re.match(r"\d+ (<|>)first : (.*)", line.rstrip("\n"))
        if not m:
            continue
        direction, text = m.groups()
        if direction == ">" and text == "new":
            current = {"book": 0, "searched": False, "moves": 0}
            games.append(current)
        elif current is None:
            continue
        elif direction == "<" and "(book move" in text:
            if not current["searched"]:
                current["book"] += 1
        elif direction == "<" and re.match(r"\d+ -?\d+ \d+ \d+ ", text):
            current["searched"] = True
        elif direction == "<" and text.startswith("move "):
            current["moves"] += 1
        if direction == "<" and text.startswith("Illegal move"):
            illegal += 1
    # xboard's own verdict on the engine's moves
    log = open(debug, errors="replace").read()
    illegal += len(re.findall(r"Illegal move .* by first|False illegal move", log))

pgn = "\n".join(open(p, errors="replace").read() for p in sorted(glob.glob(match_dir + "/run*/games.pgn")))
lines = []
for game in re.split(r"\n(?=\[Event )", pgn):
    if "[Result" not in game:
        continue
    body = re.sub(r"\{[^}]*\}", "", game.split("\n\n", 1)[-1])
    moves = [w for w in body.split() if not re.match(r"^(\d+\.+|1-0|0-1|1/2-1/2|\*)$", w)]
    lines.append(" ".join(moves[:8]))
    if re.search(r"illegal", game, re.I):
        illegal += 1

played = [g for g in games if g["moves"] > 0]
for i, g in enumerate(played):
    print("game %2d: %2d book moves, then %s" % (i + 1, g["book"], "a search" if g["searched"] else "no search"))
books = [g["book"] for g in played]
if books:
    print("games %d, book moves a game: min %d, max %d, mean %.1f; games that left the book: %d"
          % (len(played), min(books), max(books), sum(books) / len(books), sum(g["searched"] for g in played)))
print("distinct first 8 plies: %d of %d games" % (len(set(lines)), len(lines)))
for line in sorted(set(lines)):
    print("  %dx %s" % (lines.count(line), line))
print("illegal moves: %d" % illegal)
