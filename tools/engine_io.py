# Shared pieces of the match runner and the speed table: an xboard engine
# behind pipes, and stockfish (Debian package) as the judge of legal moves
# and game endings. Python standard library only.
import os, re, select, shlex, subprocess, tempfile, time

STOCKFISH = "/usr/games/stockfish"


class Proc:
    """A child process with line reads that give up after a timeout."""

    def __init__(self, argv, cwd=None):
        self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, bufsize=0, cwd=cwd)
        self.buf = b""
        self.eof = False

    def send(self, text):
        try:
            self.p.stdin.write(text.encode()); self.p.stdin.flush()
        except (BrokenPipeError, OSError):
            pass  # a dead engine shows itself as end of output

    def readline(self, timeout):
        """The next line, or None when the timeout passes first or the output
        has ended (then gone() is true)."""
        end = time.monotonic() + timeout
        while b"\n" not in self.buf:
            if self.eof:
                return self._take() if self.buf else None
            left = end - time.monotonic()
            if left <= 0:
                return None
            r, _, _ = select.select([self.p.stdout], [], [], left)
            if r:
                chunk = os.read(self.p.stdout.fileno(), 65536)
                if not chunk:
                    self.eof = True
                else:
                    self.buf += chunk
        return self._take()

    def gone(self):
        return self.eof and b"\n" not in self.buf and not self.buf

    def _take(self):
        line, _, self.buf = self.buf.partition(b"\n")
        return line.decode(errors="replace").rstrip("\r")

    def close(self, command="quit\n"):
        self.send(command)
        try:
            self.p.wait(3)
        except subprocess.TimeoutExpired:
            self.p.kill(); self.p.wait()
        for f in (self.p.stdin, self.p.stdout):
            try:
                f.close()
            except OSError:
                pass
        return self.p.returncode


FEATURE = re.compile(r'(\w+)=("[^"]*"|\S+)')


class Engine(Proc):
    """An xboard engine given as a command line. It runs in a scratch
    directory so that learning, log and saved-game files land there."""

    def __init__(self, command, name=None):
        argv = shlex.split(command)
        if "/" in argv[0]:
            argv[0] = os.path.abspath(argv[0])
        self.scratch = tempfile.TemporaryDirectory(prefix="engine-")
        super().__init__(argv, cwd=self.scratch.name)
        self.command = command
        self.name = name or os.path.basename(argv[0])
        self.features = {}
        self.lines = []  # everything read, for --verbose reports of faults

    def close(self, command="quit\n"):
        rc = super().close(command)
        self.scratch.cleanup()
        return rc

    def handshake(self, wait=2.0):
        """protover 2; waits for done=1, 2 s without it, or longer after done=0."""
        self.send("xboard\nprotover 2\n")
        end = time.monotonic() + wait
        while True:
            l = self.readline(max(0.0, end - time.monotonic()))
            if l is None:
                break
            if l.startswith("feature "):
                for k, v in FEATURE.findall(l):
                    self.features[k] = v.strip('"')
                if self.features.get("done") == "0":
                    end = time.monotonic() + 60
                if self.features.get("done") == "1":
                    break
        return self.features

    def has(self, feature):
        return self.features.get(feature) == "1"

    def sync(self, n=1, timeout=10.0):
        """ping/pong, when offered: the lines read before the pong."""
        if not self.has("ping"):
            return []
        self.send("ping %d\n" % n)
        got = []
        while True:
            l = self.readline(timeout)
            if l is None or l.strip() == "pong %d" % n:
                return got
            got.append(l)

    def move_text(self, move):
        return ("usermove " + move if self.has("usermove") else move) + "\n"

    def setup(self, fen):
        """Commands that put the engine in force mode at FEN."""
        if self.has("setboard"):
            return "new\nforce\nsetboard %s\n" % fen
        return "new\nforce\n" + edit_commands(fen)


def edit_commands(fen):
    """The position as xboard's edit mode. Edit mode has no side to move
    (black to move is reached by a white move first), no en-passant square,
    and infers castling from kings and rooks on their home squares."""
    board, stm = fen.split()[:2]
    out = "a2a3\n" if stm == "b" else ""
    white, black = [], []
    for r, row in enumerate(board.split("/")):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c); continue
            sq = "abcdefgh"[f] + str(8 - r)
            (white if c.isupper() else black).append(c.upper() + sq)
            f += 1
    return out + "edit\n#\n" + "".join(p + "\n" for p in white) + "c\n" + \
        "".join(p + "\n" for p in black) + ".\n"


def edit_exact(fen):
    """True when edit mode reproduces FEN: no en-passant square, and castling
    rights exactly where king and rook stand at home."""
    f = fen.split()
    rows = f[0].split("/")
    def at(sq):
        file, rank = "abcdefgh".index(sq[0]), int(sq[1])
        row, i = rows[8 - rank], 0
        for c in row:
            if c.isdigit():
                i += int(c)
                if i > file: return None
            else:
                if i == file: return c
                i += 1
        return None
    inferred = ""
    for right, king, rook, k, r in (("K", "e1", "h1", "K", "R"), ("Q", "e1", "a1", "K", "R"),
                                     ("k", "e8", "h8", "k", "r"), ("q", "e8", "a8", "k", "r")):
        if at(king) == k and at(rook) == r:
            inferred += right
    return f[3] == "-" and (inferred or "-") == f[2]


def board_of(fen):
    """Square name -> piece letter."""
    out = {}
    for r, row in enumerate(fen.split()[0].split("/")):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
            else:
                out["abcdefgh"[f] + str(8 - r)] = c; f += 1
    return out


def san(fen, move, legal):
    """Standard notation of a legal coordinate move, without the check sign."""
    b = board_of(fen)
    fr, to, promo = move[:2], move[2:4], move[4:]
    piece = b[fr].upper()
    if piece == "K" and abs(ord(fr[0]) - ord(to[0])) == 2:
        return "O-O" if to[0] == "g" else "O-O-O"
    capture = to in b or (piece == "P" and fr[0] != to[0])
    if piece == "P":
        s = (fr[0] + "x" if capture else "") + to
        return s + ("=" + promo.upper() if promo else "")
    rivals = [m[:2] for m in legal if m[2:4] == to and m[:2] != fr and b.get(m[:2]) == b[fr]]
    dis = ""
    if rivals:
        if all(r[0] != fr[0] for r in rivals):
            dis = fr[0]
        elif all(r[1] != fr[1] for r in rivals):
            dis = fr[1]
        else:
            dis = fr
    return piece + dis + ("x" if capture else "") + to


class Judge:
    """stockfish as the oracle of legal moves: it lists them (perft 1) and
    prints the position's FEN and checkers."""

    def __init__(self):
        self.sf = Proc([STOCKFISH])
        self.sf.send("uci\n")
        while True:
            l = self.sf.readline(10)
            if l in (None, "uciok"):
                break

    def query(self, fen, moves):
        """(legal moves, FEN after the moves, side to move in check)."""
        pos = "position fen " + fen + (" moves " + " ".join(moves) if moves else "")
        self.sf.send(pos + "\ngo perft 1\n")
        legal = []
        while True:
            l = self.sf.readline(10)
            if l is None:
                raise RuntimeError("stockfish stopped answering")
            if l.startswith("Nodes searched"):
                break
            m = re.match(r"^([a-h][1-8][a-h][1-8][nbrq]?): 1$", l)
            if m:
                legal.append(m.group(1))
        self.sf.send("d\n")
        now, checkers = None, ""
        while True:
            l = self.sf.readline(10)
            if l is None:
                raise RuntimeError("stockfish stopped answering")
            if l.startswith("Fen: "):
                now = l[5:]
            if l.startswith("Checkers:"):
                checkers = l[9:].strip(); break
        return legal, now, checkers != ""

    def evaluate(self, fen, depth):
        """Score in centipawns from White's side (mates as +-10000)."""
        self.sf.send("position fen %s\ngo depth %d\n" % (fen, depth))
        score = 0
        while True:
            l = self.sf.readline(60)
            if l is None:
                raise RuntimeError("stockfish stopped answering")
            m = re.search(r" score (cp|mate) (-?\d+)", l)
            if m:
                v = int(m.group(2))
                score = v if m.group(1) == "cp" else (10000 if v > 0 else -10000)
            if l.startswith("bestmove"):
                break
        return score if fen.split()[1] == "w" else -score

    def close(self):
        self.sf.close()


def material_draw(fen):
    """Bare kings, or one minor piece against a bare king."""
    others = [c for c in fen.split()[0] if c.isalpha() and c not in "Kk"]
    return len(others) == 0 or (len(others) == 1 and others[0] in "NBnb")


def judge(oracle, start, moves, seen):
    """(legal, fen, check, result, reason) after MOVES from START. SEEN counts
    positions for repetition and must hold every earlier call's position."""
    legal, fen, check = oracle.query(start, moves)
    f = fen.split()
    if not legal:
        if check:
            return legal, fen, check, ("0-1" if f[1] == "w" else "1-0"), "mate"
        return legal, fen, check, "1/2-1/2", "stalemate"
    if material_draw(fen):
        return legal, fen, check, "1/2-1/2", "insufficient material"
    key = " ".join(f[:4])
    seen[key] = seen.get(key, 0) + 1
    if seen[key] >= 3:
        return legal, fen, check, "1/2-1/2", "repetition"
    if int(f[4]) >= 100:
        return legal, fen, check, "1/2-1/2", "fifty moves"
    return legal, fen, check, None, None



if __name__ == "__main__":
    import sys

    # Not a program: said, rather than doing nothing.
    text = "engine_io.py is a module of tools/match.py and tools/speed_table.py, not a program\n"
    helped = sys.argv[1:] in (["--help"], ["-h"])
    (sys.stdout if helped else sys.stderr).write(text)
    sys.exit(0 if helped else 2)
