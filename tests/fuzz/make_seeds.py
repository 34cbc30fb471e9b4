#!/usr/bin/env python3
"""Writes first corpora for the fuzz targets from the project's own test
positions: the perft suite, the bench positions, the openings (with their
moves), the hostile session positions and the protocol session tests.
The repository keeps only the minimized corpora; this rebuilds a start.

Usage: tests/fuzz/make_seeds.py OUTPUT_DIR   (writes OUTPUT_DIR/<target>/)
"""
import hashlib
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def positions():
    fens = []
    for line in (ROOT / "tests/data/perft.epd").read_text().splitlines():
        if line and not line.startswith("#"):
            fens.append(line.split(";")[0].strip())
    for path in ["tools/bench_positions.h", "tests/support/hostile_sessions.h"]:
        text = (ROOT / path).read_text()
        fens += re.findall(r'"([^"\n]*/[^"\n]*/[^"\n]*)"', text)
    return list(dict.fromkeys(fens))


def openings():
    games = []
    for line in (ROOT / "tools/openings.epd").read_text().splitlines():
        m = re.search(r'c0 "([^"]*)"', line)
        if m:
            games.append(m.group(1).split())
    return games


def session_inputs():
    # String literals of the protocol session tests that hold whole lines.
    found = []
    for path in sorted((ROOT / "tests/sessions").glob("*session*_test.cpp")):
        for literal in re.findall(r'"((?:[^"\\\n]|\\.)*\\n(?:[^"\\\n]|\\.)*)"', path.read_text()):
            text = literal.encode().decode("unicode_escape")
            if any(w in text for w in ("new", "go", "setboard", "force", "edit", "analyze", "position")):
                found.append(text)
    return found


def write(directory, data):
    directory.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1", "replace")
    (directory / hashlib.sha1(data).hexdigest()).write_bytes(data)


def main():
    out = pathlib.Path(sys.argv[1])
    fens = positions()
    games = openings()
    for fen in fens:
        write(out / "fen", fen)
        write(out / "san", fen + "\n" + "".join(chr(33 + (i * 7) % 90) for i in range(24)))
        write(out / "coordinate_move", fen + "\n" + "\n".join(["e1g1", "e8c8", "a7a8q", "e5d6", "x"] * 2))
        write(out / "command_loop", "new\nforce\nsetboard " + fen + "\ngo\nundo\nremove\npost\ngo\n")
        write(out / "uci", "uci\nisready\nposition fen " + fen + "\ngo depth 2\nposition fen " + fen +
              " moves e1g1 e8c8 a7a8q\ngo infinite\nisready\nstop\n")
    for moves in games:
        write(out / "coordinate_move", "\n" + "\n".join(moves))
        write(out / "command_loop", "xboard\nprotover 2\nnew\nforce\n" + "\n".join(moves) + "\ngo\n")
        write(out / "command_loop", "new\npost\n" + "\n".join(moves[:6]) + "\nanalyze\n.\nundo\nexit\nsaveboard\n")
        write(out / "uci", "uci\nucinewgame\nposition startpos moves " + " ".join(moves) +
              "\ngo wtime 1000 btime 1000 winc 10 binc 10 movestogo 5\nposition startpos moves " +
              " ".join(moves[:3]) + "\ngo nodes 500\n")
    for text in session_inputs():
        write(out / ("uci" if text.startswith("uci") else "command_loop"), text)
    write(out / "uci", "uci\nsetoption name Hash value 0\nsetoption name Clear Hash\nposition startpos\n"
          "go movestogo depth 3 movetime\ngo ponder\nponderhit\nposition fen 8/8/8/8/8/8/8/8 w - - 0 1\ngo\n")
    write(out / "command_loop", "new\nedit\n#\nKe1\nc\nKe8\nPe7\n.\ngo\nst 1\nsd 3\ntime 100\nlevel 40 5 0\n?\n")


if __name__ == "__main__":
    main()
