#!/usr/bin/env python3
# Writes tests/data/perft960.epd: Fischer random positions with their perft
# counts from stockfish (UCI_Chess960) as the oracle. Start positions are
# drawn from the 960 setups, the rest come from seeded random playouts, and a
# few hand-made positions hold the castling corner cases. Every fourth FEN is
# written with X-FEN castling letters (KQkq for outermost rooks), the others
# with file letters.
# usage: make_perft960.py [--count 60] [--depth 4] [--deep 8] [--seed 960] [--out FILE]
import argparse, random, shutil, subprocess, sys

HANDMADE = [
    # the rook beside the king, both colours, both wings
    "1r1k1r2/pppppppp/8/8/8/8/PPPPPPPP/1R1K1R2 w FBfb - 0 1",
    "rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1",
    # the king on its castled square already: only the rook moves
    "2r3kr/8/8/8/8/8/8/2R3KR w HChc - 0 1",
    "r1k3r1/8/8/8/8/8/8/R1K3R1 b GAga - 0 1",
    # a rook on the king's destination
    "3rk1r1/8/8/8/8/8/8/3RK1R1 w GDgd - 0 1",
    "1r2k2r/8/8/8/8/8/8/1R2K1R1 w GBhb - 0 1",
    # a castling rook that shields the king's destination from a rook behind it
    "4k3/8/8/8/8/8/8/qR2K3 w B - 0 1",
    "Qr2k3/8/8/8/8/8/8/4K3 b b - 0 1",
    "4k3/8/8/8/8/8/8/R3K1Rq w GA - 0 1",
    # a bishop aimed at a square the king crosses
    "1rkr4/8/8/8/8/8/6b1/1R2K1R1 w GBdb - 0 1",
]

def chess960_setup(n):
    # the usual numbering: bishops, queen, knights, then rook king rook
    files = [None] * 8
    n, b1 = divmod(n, 4); files[2 * b1 + 1] = "B"
    n, b2 = divmod(n, 4); files[2 * b2] = "B"
    n, q = divmod(n, 6)
    free = [i for i in range(8) if files[i] is None]; files[free[q]] = "Q"
    knights = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)][n]
    free = [i for i in range(8) if files[i] is None]
    for k in knights: files[free[k]] = "N"
    free = [i for i in range(8) if files[i] is None]
    for f, p in zip(free, "RKR"): files[f] = p
    back = "".join(files)
    rights = "".join(chr(ord("A") + i) for i in (free[2], free[0]))
    return f"{back.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{back} w {rights}{rights.lower()} - 0 1"

class Stockfish:
    def __init__(self):
        self.p = subprocess.Popen([shutil.which("stockfish") or "/usr/games/stockfish"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci"); self.wait("uciok")
        self.send("setoption name UCI_Chess960 value true")
        self.send("isready"); self.wait("readyok")
    def send(self, line): self.p.stdin.write(line + "\n")
    def wait(self, word):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line: sys.exit("stockfish ended")
            lines.append(line.rstrip("\n"))
            if line.startswith(word): return lines
    def perft(self, fen, depth, moves=()):
        self.send(f"position fen {fen}" + (" moves " + " ".join(moves) if moves else ""))
        self.send(f"go perft {depth}")
        lines = self.wait("Nodes searched")
        divide = [l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes")]
        return int(lines[-1].split(":")[1]), divide
    def fen(self, fen, moves):
        self.send(f"position fen {fen} moves " + " ".join(moves)); self.send("d")
        return [l for l in self.wait("Checkers") if l.startswith("Fen:")][0][5:].strip()

def xfen(fen):
    # Shredder letters to X-FEN where the rook is the outermost of its wing
    parts = fen.split()
    ranks = parts[0].split("/")
    def expand(r): return "".join("." * int(c) if c.isdigit() else c for c in r)
    out = ""
    for c in parts[2]:
        if c == "-": out = "-"; break
        white = c.isupper(); row = expand(ranks[7] if white else ranks[0])
        rook, king = ("R", "K") if white else ("r", "k")
        f = ord(c.lower()) - ord("a"); kf = row.index(king)
        outer = [i for i in range(8) if row[i] == rook and ((i > kf) == (f > kf))]
        letter = ("K" if f > kf else "Q") if (max(outer) if f > kf else min(outer)) == f else c.upper()
        out += letter if white else letter.lower()
    parts[2] = out
    return " ".join(parts)

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--count", type=int, default=60)
    ap.add_argument("--depth", type=int, default=4)
    ap.add_argument("--deep", type=int, default=8, help="positions also counted to depth 5, two of them to 6")
    ap.add_argument("--seed", type=int, default=960)
    ap.add_argument("--out", default="tests/data/perft960.epd")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    sf = Stockfish()
    fens = list(HANDMADE)
    while len(fens) < a.count:
        start = chess960_setup(rng.randrange(960))
        moves = []
        for _ in range(rng.choice([0, 4, 8, 12, 16, 24, 32])):
            _, legal = sf.perft(start, 1, moves)
            if not legal: break
            moves.append(rng.choice(legal))
        fen = sf.fen(start, moves) if moves else start
        _, legal = sf.perft(fen, 1)
        if legal and fen not in fens: fens.append(fen)
    with open(a.out, "w") as out:
        out.write("# Fischer random perft counts: FEN ;Dn count. Counts from stockfish with UCI_Chess960;\n")
        out.write("# written by tools/make_perft960.py. The first lines hold castling corner cases.\n")
        for i, fen in enumerate(fens):
            top = a.depth + (1 if i < a.deep else 0) + (1 if i < 2 else 0)
            counts = " ".join(f";D{d} {sf.perft(fen, d)[0]}" for d in range(1, top + 1))
            out.write(f"{xfen(fen) if i % 4 == 3 else fen} {counts}\n")
            print(i, fen, counts, flush=True)

main()
