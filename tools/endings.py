#!/usr/bin/env python3
"""Plays endings from set-up positions with the Syzygy tables: the engine on
the side to move, an opponent over UCI, stockfish judging every move.

usage: endings.py [options] ENGINE TABLES
  ENGINE: morvane's command line (spoken to in UCI, SyzygyPath set)
  TABLES: the folder of the 3-4 piece tables (fathom answers from it too)
  --opponent CMD   the other side (default stockfish, with the tables too)
  --games N        positions of each kind (default 20)
  --movetime MS    per move, both sides (default 100)
  --kinds LIST     of: KQvK KRvK KBNvK KPvK KRvKP (won, the engine to move)
                   KRvKB KPvK-draw (drawn, the engine defending); default all
  --seed S, --concurrency N (default 4), --verbose

The positions are random, the kings apart, and taken when Debian's fathom
says the side to move wins (at least 10 plies from a capture, pawn move or
mate) or, for the drawn kinds, that the defending side to move draws, may
lose with a wrong move and draws with no capture at once. A won
game counts when the engine mates within the fifty-move rule; a drawn one
when it does not lose. Exits 1 when a game went against the tables.
"""
import argparse, os, random, re, subprocess, sys, threading
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from engine_io import Proc, Judge, judge, STOCKFISH

FATHOM = "/usr/games/fathom"

# kind: (strong side's pieces, weak side's pieces, the engine's side wins?)
KINDS = {
    "KQvK": ("KQ", "K", True), "KRvK": ("KR", "K", True), "KBNvK": ("KBN", "K", True),
    "KPvK": ("KP", "K", True), "KRvKP": ("KR", "KP", True),
    "KRvKB": ("KR", "KB", False), "KPvK-draw": ("KP", "K", False),
}


def fathom(tables, fen):
    out = subprocess.run([FATHOM, "--path=" + tables, fen], capture_output=True, text=True).stdout
    wdl = re.search(r'\[WDL "(\w+)"\]', out)
    dtz = re.search(r'\[DTZ "(-?\d+)"\]', out)
    return (wdl.group(1), int(dtz.group(1))) if wdl and dtz else (None, 0)


def place(rng, white, black):
    squares = {}
    for colour, pieces in (("w", white), ("b", black)):
        for p in pieces:
            while True:
                sq = rng.randrange(64)
                if sq in squares or (p == "P" and not 8 <= sq < 56):
                    continue
                squares[sq] = p if colour == "w" else p.lower()
                break
    ks = [s for s, p in squares.items() if p in "Kk"]
    if abs(ks[0] % 8 - ks[1] % 8) <= 1 and abs(ks[0] // 8 - ks[1] // 8) <= 1:
        return None
    rows = []
    for rank in range(7, -1, -1):
        row, gap = "", 0
        for f in range(8):
            p = squares.get(rank * 8 + f)
            if p is None:
                gap += 1
            else:
                row += (str(gap) if gap else "") + p
                gap = 0
        rows.append(row + (str(gap) if gap else ""))
    return "/".join(rows)


def positions(kind, count, tables, rng):
    strong, weak, wins = KINDS[kind]
    found = []
    while len(found) < count:
        # The strong side is White or Black at random; the engine moves first.
        white_strong = rng.random() < 0.5
        board = place(rng, strong if white_strong else weak, weak if white_strong else strong)
        if board is None:
            continue
        engine_white = white_strong if wins else not white_strong
        fen = "%s %s - - 0 1" % (board, "w" if engine_white else "b")
        wdl, dtz = fathom(tables, fen)
        if wins and wdl == "Win" and abs(dtz) >= 10:
            found.append(fen)
        elif not wins and wdl == "Draw":
            # A draw the defender could still spoil (some of its moves lose)
            # and holds without taking a piece at once.
            out = subprocess.run([FATHOM, "--path=" + tables, fen], capture_output=True, text=True).stdout
            losing = re.search(r'\[LosingMoves "([^"]*)"\]', out)
            drawing = re.search(r'\[DrawingMoves "([^"]*)"\]', out)
            if losing and losing.group(1).strip() and drawing and "x" not in drawing.group(1):
                found.append(fen)
    return found


class Uci(Proc):
    def __init__(self, command, tables):
        super().__init__(command.split())
        self.send("uci\n")
        while True:
            l = self.readline(10)
            if l is None or l == "uciok":
                break
        self.send("setoption name SyzygyPath value %s\nisready\n" % tables)
        while True:
            l = self.readline(10)
            if l is None or l == "readyok":
                break

    def move(self, fen, moves, movetime):
        self.send("position fen %s%s\ngo movetime %d\n" % (fen, " moves " + " ".join(moves) if moves else "", movetime))
        while True:
            l = self.readline(30)
            if l is None:
                return None
            if l.startswith("bestmove"):
                return l.split()[1]


def play(kind, fen, args):
    engine = Uci(args.engine, args.tables)
    opponent = Uci(args.opponent, args.tables)
    oracle = Judge()
    moves, seen = [], {}
    engine_white = fen.split()[1] == "w"
    result, reason = None, None
    try:
        while len(moves) < 400:
            legal, now, _, result, reason = judge(oracle, fen, moves, seen)
            if result:
                break
            engine_to_move = (now.split()[1] == "w") == engine_white
            move = (engine if engine_to_move else opponent).move(fen, moves, args.movetime)
            if move not in legal:
                result, reason = ("0-1" if now.split()[1] == "w" else "1-0"), "illegal move %s" % move
                break
            moves.append(move)
    finally:
        engine.close(); opponent.close(); oracle.close()
    won = result == ("1-0" if engine_white else "0-1")
    lost = result == ("0-1" if engine_white else "1-0")
    return kind, fen, result, reason, len(moves), won, lost


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("engine"); ap.add_argument("tables")
    ap.add_argument("--opponent", default=STOCKFISH)
    ap.add_argument("--games", type=int, default=20)
    ap.add_argument("--movetime", type=int, default=100)
    ap.add_argument("--kinds", default=",".join(KINDS))
    ap.add_argument("--seed", default="endings")
    ap.add_argument("--concurrency", type=int, default=4)
    ap.add_argument("--verbose", "-v", action="store_true")
    args = ap.parse_args()
    for program in (FATHOM, STOCKFISH):
        if not os.path.exists(program):
            sys.exit("endings.py: %s is missing" % program)
    rng = random.Random(args.seed)
    kinds = [k for k in args.kinds.split(",") if k]
    for k in kinds:
        if k not in KINDS:
            sys.exit("endings.py: no kind %s (of %s)" % (k, ", ".join(KINDS)))
    work = [(k, fen) for k in kinds for fen in positions(k, args.games, args.tables, rng)]
    lock = threading.Lock()
    tally = {k: [0, 0, 0, 0] for k in kinds}  # good, games, plies of the good wins, bad
    bad = []
    with ThreadPoolExecutor(args.concurrency) as pool:
        for kind, fen, result, reason, plies, won, lost in pool.map(lambda w: play(w[0], w[1], args), work):
            wins = KINDS[kind][2]
            good = won if wins else not lost
            with lock:
                t = tally[kind]
                t[0] += good; t[1] += 1
                if good and wins:
                    t[2] += plies
                if not good:
                    t[3] += 1
                    bad.append("%s %s: %s (%s) after %d plies" % (kind, fen, result, reason, plies))
                if args.verbose:
                    print("%-9s %-40s %s %s, %d plies" % (kind, fen, result, reason, plies), flush=True)
    for kind in kinds:
        good, games, plies, _ = tally[kind]
        what = "won" if KINDS[kind][2] else "held"
        extra = ", %.0f plies a win on average" % (plies / good) if KINDS[kind][2] and good else ""
        print("%-9s %s %d of %d%s" % (kind, what, good, games, extra))
    for line in bad:
        print("against the tables: " + line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
