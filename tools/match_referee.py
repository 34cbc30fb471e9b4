# Plays the engine against another xboard engine over pipes, with no GUI:
# stockfish (Debian package) judges every move's legality and every ending,
# the referee keeps the clocks and flags a move that arrives too late, and
# checks the engine's result lines against the judged ending.
#
# usage: match_referee.py LABEL GAMES "MODE COMMAND" CLOCK ENGINE [OPPONENT]
#   MODE COMMAND: sent once, e.g. "sd 4", "st 1", "level 40 0:10 0"
#   CLOCK: "none", or "base_ms,increment_ms,moves_per_period" for "time"/"otim"
#   OPPONENT: default /usr/games/fairymax
# Each game starts with four random plies (seeded by LABEL), sides alternate.
import subprocess, sys, time, re, random, select, os

MORVANE_LINE = re.compile(r"^(feature .*|pong -?\d+|move [a-h][1-8][a-h][1-8][nbrq]?|Illegal move.*|tellusererror Illegal position|1/2-1/2 \{(Stalemate|Draw by repetition|Draw by material insufficient|Draw by fifty moves rule)\}|1-0 \{White\}|0-1 \{Black\}|-?\d+ -?\d+ \d+ \d+( .*)?)$")

class Proc:
    def __init__(self, argv):
        self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.buf = b""
    def send(self, text):
        self.p.stdin.write(text.encode()); self.p.stdin.flush()
    def readline(self, timeout):
        end = time.time() + timeout
        while b"\n" not in self.buf:
            left = end - time.time()
            if left <= 0: return None
            r, _, _ = select.select([self.p.stdout], [], [], left)
            if r:
                chunk = os.read(self.p.stdout.fileno(), 65536)
                if not chunk: return "" if not self.buf else self._take()
                self.buf += chunk
        return self._take()
    def _take(self):
        line, _, self.buf = self.buf.partition(b"\n")
        return line.decode(errors="replace").rstrip("\r")
    def close(self):
        try:
            self.send("quit\n")
        except Exception: pass
        try: self.p.wait(5)
        except Exception: self.p.kill()

class Oracle:
    def __init__(self):
        self.sf = Proc(["/usr/games/stockfish"]); self.sf.send("uci\n")
        while self.sf.readline(10) != "uciok": pass
    def query(self, moves):
        pos = "position startpos" + (" moves " + " ".join(moves) if moves else "")
        self.sf.send(pos + "\ngo perft 1\n")
        legal = []
        while True:
            l = self.sf.readline(10)
            if l.startswith("Nodes searched"): break
            m = re.match(r"^([a-h][1-8][a-h][1-8][nbrq]?): 1$", l)
            if m: legal.append(m.group(1))
        self.sf.send("d\n")
        fen = None; checkers = ""
        while True:
            l = self.sf.readline(10)
            if l.startswith("Fen: "): fen = l[5:]
            if l.startswith("Checkers:"): checkers = l[9:].strip(); break
        return legal, fen, checkers != ""

def material_draw(fen):
    pieces = [c for c in fen.split()[0] if c.isalpha()]
    others = [c for c in pieces if c not in "Kk"]
    return len(others) == 0 or (len(others) == 1 and others[0] in "NBnb")

def judge(oracle, moves, keys):
    legal, fen, check = oracle.query(moves)
    f = fen.split(); stm = f[1]; half = int(f[4])
    if not legal:
        if check: return legal, fen, ("0-1" if stm == "w" else "1-0"), "mate"
        return legal, fen, "1/2-1/2", "stalemate"
    if material_draw(fen): return legal, fen, "1/2-1/2", "material"
    key = " ".join(f[:4]); keys[key] = keys.get(key, 0) + 1
    if keys[key] >= 3: return legal, fen, "1/2-1/2", "repetition"
    if half >= 100: return legal, fen, "1/2-1/2", "fifty"
    return legal, fen, None, None

def start_engine(name, argv, mode, opening):
    e = Proc(argv); e.name = name
    e.send("xboard\nprotover 2\n")
    while True:
        l = e.readline(10)
        if l is None or "done=1" in l: break
    e.send("new\nforce\n" + mode + "\n" + "".join(m + "\n" for m in opening))
    e.seen = len(opening); e.started = False
    return e

def play(game, argv_m, argv_o, mode, clock, opening, morvane_white, stats):
    oracle = stats["oracle"]
    mv = start_engine("morvane", argv_m, mode, opening)
    op = start_engine("opponent", argv_o, mode, opening)
    side_m = "w" if morvane_white else "b"
    moves = list(opening); keys = {}
    legal, fen, result, why = judge(oracle, moves, keys)
    # clocks in ms: (base, inc, mps)
    base, inc, mps = clock if clock else (None, 0, 0)
    clocks = {"w": base, "b": base}
    # the opening moves count toward the first period, as in a GUI
    moved = {"w": (len(opening) + 1) // 2, "b": len(opening) // 2}
    faults = []
    while result is None:
        stm = fen.split()[1]
        eng, other = (mv, op) if stm == side_m else (op, mv)
        if base is not None:
            eng.send("time %d\notim %d\n" % (max(clocks[stm] // 10, 0), max(clocks["b" if stm == "w" else "w"] // 10, 0)))
        pending = moves[eng.seen:]
        if not eng.started:
            eng.send("".join(m + "\n" for m in pending) + "go\n"); eng.started = True
        else:
            eng.send("".join(m + "\n" for m in pending))
        eng.seen = len(moves) + 1
        t = time.time()
        move = None
        while move is None:
            l = eng.readline(max(5, (clocks[stm] or 0) / 1000 * 3 + 30) if base else 120)
            if l is None or l == "":
                faults.append("%s hang/exit" % eng.name); result = "*"; why = "fault"; break
            if eng is mv:
                if not MORVANE_LINE.match(l): faults.append("odd line %r" % l)
                if l.startswith("Illegal") or l.startswith("tellusererror"): faults.append("refused %r after %s" % (l, moves[-1:]))
                if re.match(r"^(1-0|0-1|1/2-1/2) ", l): faults.append("claim before its move: %r" % l)
            if l.startswith("move "): move = l.split()[1]
        if move is None: break
        dt = int((time.time() - t) * 1000)
        if eng is mv: stats.setdefault("dts", []).append(dt)
        else: stats.setdefault("odts", []).append(dt)
        if base is not None:
            clocks[stm] -= dt
            if clocks[stm] < 0:
                faults.append("%s forfeit on time (%d ms over)" % (eng.name, -clocks[stm]))
                stats["forfeit_" + eng.name] = stats.get("forfeit_" + eng.name, 0) + 1
                result = "0-1" if stm == "w" else "1-0"; why = "time"; break
            clocks[stm] += inc
            moved[stm] += 1
            if mps and moved[stm] % mps == 0: clocks[stm] += base
        if move not in legal:
            faults.append("%s illegal move %s at %s" % (eng.name, move, fen))
            stats["illegal_" + eng.name] = stats.get("illegal_" + eng.name, 0) + 1
            result = "0-1" if stm == "w" else "1-0"; why = "illegal"; break
        moves.append(move)
        legal, fen, result, why = judge(oracle, moves, keys)
        # the other engine has not seen the move yet; morvane claims a result after its own move
        if eng is mv and result is not None:
            # morvane should print its claim only for mate/stalemate/its own detection; read it
            l = mv.readline(2)
            stats["claims"] = stats.get("claims", 0) + (1 if l else 0)
            if l and not l.startswith(result + " "): faults.append("wrong claim %r, judged %s %s" % (l, result, why))
        if result is None and len(moves) >= 240: result, why = "1/2-1/2", "adjudicated length"
    if result != "*" and why in ("mate", "stalemate", "material", "repetition", "fifty"):
        # tell morvane the last move if the opponent made it; it must claim the same result
        if moves and fen.split()[1] == side_m and why != "time":
            mv.send(moves[-1] + "\nping 77\n")
            while True:
                l = mv.readline(10)
                if l is None or l.startswith("pong"): break
                if l.startswith("move "): faults.append("move after the game ended: %r" % l)
                if re.match(r"^(1-0|0-1|1/2-1/2) ", l) and not l.startswith(result + " "):
                    faults.append("wrong claim %r, judged %s %s" % (l, result, why))
    mv.close(); op.close()
    rc = mv.p.returncode
    if rc not in (0, None): faults.append("morvane exit code %s" % rc)
    score = {"1-0": 1, "0-1": 0, "1/2-1/2": 0.5}.get(result)
    ms = None if score is None else (score if morvane_white else 1 - score)
    return result, why, len(moves), ms, faults

def random_opening(oracle, r, plies):
    moves = []
    for _ in range(plies):
        legal, fen, check = oracle.query(moves)
        if not legal: break
        moves.append(r.choice(sorted(legal)))
    return moves

if __name__ == "__main__":
    label, games, mode, clockspec = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    argv_m = [sys.argv[5]]; argv_o = [sys.argv[6] if len(sys.argv) > 6 else "/usr/games/fairymax"]
    clock = None
    if clockspec != "none":
        b, i, m = clockspec.split(","); clock = (int(b), int(i), int(m))
    stats = {"oracle": Oracle()}
    r = random.Random(label)
    total = {"games": 0, "points": 0.0, "faults": 0}
    for g in range(games):
        opening = random_opening(stats["oracle"], r, 4)
        res, why, n, ms, faults = play(g, argv_m, argv_o, mode, clock, opening, g % 2 == 0, stats)
        total["games"] += 1; total["points"] += ms or 0; total["faults"] += len(faults)
        print("%s game %d morvane %s: %s (%s) %d plies %s" % (label, g, "white" if g % 2 == 0 else "black", res, why, n, faults), flush=True)
    d = sorted(stats.pop("dts", [0])); o = sorted(stats.pop("odts", [0]))
    print(label, "SUMMARY", total, {k: v for k, v in stats.items() if k != "oracle"}, "morvane ms/move mean %.1f p90 %d max %d; opponent mean %.1f p90 %d max %d" % (sum(d)/len(d), d[int(len(d)*.9)], d[-1], sum(o)/len(o), o[int(len(o)*.9)], o[-1]), flush=True)
