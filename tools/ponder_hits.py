#!/usr/bin/env python3
"""Counts ponder hits in xboard debug logs (xboard -debug -nameOfDebugFile)
or polyglot logs (polyglot -log true).

An engine that ponders announces the reply it expects with "Hint: MOVE";
the hint is a hit when the next move xboard sends that engine is MOVE, a
miss when it is another move, and open when the game ends first. Through
polyglot, every "go ... ponder" is a ponder search and every "ponderhit" a hit.

usage: tools/ponder_hits.py [--engine first|second] LOG...
e.g.   tools/ponder_hits.py MATCH_DIR/run*/xboard.debug   (MATCH_DIR: what xboard_match.sh names)
       tools/ponder_hits.py MATCH_DIR/run*/polyglot.log
"""
import argparse
import re

MOVE = re.compile(r"^(?:usermove )?([a-h][1-8][a-h][1-8][qrbnk]?|O-O(?:-O)?|@@@@)$")
ENDS = ("new", "force", "result", "quit", "setboard", "undo", "remove", "edit", "analyze")


def count_polyglot(log):
    ponders = hits = 0
    for line in log:
        if "->Engine: " not in line:
            continue
        text = line.split("->Engine: ", 1)[1].split()
        if text[:1] == ["go"] and "ponder" in text:
            ponders += 1
        elif text[:1] == ["ponderhit"]:
            hits += 1
    # A ponder search cut off by the game's end counts as a miss here.
    return hits, ponders - hits, 0


def count(path, who):
    sent = re.compile(r">%s ?: (.*)$" % who)
    heard = re.compile(r"<%s ?: Hint: (\S+)" % who)
    hits = misses = open_ = 0
    expected = None
    with open(path, errors="replace") as log:
        if "LOGFILE OPENED" in log.readline():
            log.seek(0)
            return count_polyglot(log)
        log.seek(0)
        for line in log:
            line = line.rstrip("\n")
            h = heard.search(line)
            if h:
                if expected is not None:
                    open_ += 1
                expected = h.group(1)
                continue
            s = sent.search(line)
            if not s or expected is None:
                continue
            text = s.group(1).strip()
            m = MOVE.match(text)
            if m:
                if m.group(1) == expected:
                    hits += 1
                else:
                    misses += 1
                expected = None
            elif text.split(" ")[0] in ENDS:
                open_ += 1
                expected = None
    if expected is not None:
        open_ += 1
    return hits, misses, open_


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--engine", default="first", choices=("first", "second"))
    ap.add_argument("logs", nargs="+")
    args = ap.parse_args()
    hits = misses = open_ = 0
    for path in args.logs:
        h, m, o = count(path, args.engine)
        hits, misses, open_ = hits + h, misses + m, open_ + o
    decided = hits + misses
    rate = 100.0 * hits / decided if decided else float("nan")
    print("hints %d  hits %d  misses %d  open at game end %d  hit rate %.1f%%"
          % (decided + open_, hits, misses, open_, rate))


if __name__ == "__main__":
    main()
