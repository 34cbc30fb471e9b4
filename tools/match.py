#!/usr/bin/env python3
"""Plays two xboard engines against each other over pipes, no GUI needed.

usage: match.py [options] ENGINE1 ENGINE2
  ENGINE1, ENGINE2: command lines, e.g. build/morvane "/usr/games/phalanx -l-"
  --tc 10+0.1 | 40/20 | 40/20+0.5 | 60   (seconds; MOVES/BASE repeats BASE
       every MOVES moves), or --st SECONDS, or --sd DEPTH
  --games N (default: every opening twice), --concurrency N (default 2)
  --openings FILE (default tools/openings.epd) or --random-plies N --seed S
  --max-plies N (draw after N plies, 0: never; default 300)
  --tolerance-ms MS (default 50), --pgn FILE, --verbose, --strict
  --threads1 N, --threads2 N: "cores N" to that engine after the handshake
       (only to an engine with feature smp=1; default: not sent)
  --sprt ELO0 ELO1 [--alpha A --beta B]: stop at the verdict of a sequential
       probability ratio test (see tools/sprt.py); --games is then the cap
       (default 20000)
  --self-test

Both engines and stockfish are looked up before the first game, in PATH and
in /usr/games (which root's PATH lacks); a missing one is named and the runner
exits with 2. It exits with 1 when no game could be played, naming why.

Every opening is played twice with the colours reversed. stockfish judges
each move's legality and every ending (mate, stalemate, threefold repetition,
fifty moves, insufficient material); the runner keeps both clocks, sends
"time"/"otim" before each move and flags a side whose clock goes below minus
the tolerance (which absorbs pipe and scheduling latency, measured from the
runner's write to its read of the move). A side that flags against bare
king or king and minor piece only draws. Engines without "setboard" get the
position through "edit"; openings that edit mode cannot express exactly
(en-passant square, castling rights it would infer wrongly) are refused for
them. "computer" is never sent (Debian's fairymax dies on it), "easy" is.

After each game it prints the running score as match runners do, "Score of
A vs B: W - L - D [0.550] N" (A is ENGINE1; the fraction is A's score), the
Elo difference with the half-width of its 95% interval and, with --sprt,
the log-likelihood ratio against its bounds.

The summary counts, per engine, the games lost on time, by illegal moves,
by crashes (the engine's output ended) and by stalls (no move with no clock
running, or a legal move refused), and the result claims that disagreed with
the judge. --strict also checks every line of ENGINE1 against morvane's
protocol output.
"""
import argparse, datetime, math, os, random, re, shlex, shutil, sys, threading, time, unittest
from concurrent.futures import ThreadPoolExecutor, as_completed

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import engine_io
import sprt
from engine_io import Engine, Judge, judge, san, edit_exact

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

# Everything morvane may print when "post" is off or on (--strict).
MORVANE_LINE = re.compile(r"^(feature .*|Error \(option .*\): option .*|# lag .*|pong -?\d+|move [a-h][1-8][a-h][1-8][nbrq]?|Illegal move.*|tellusererror .*|telluser .*|Hint: [a-h][1-8][a-h][1-8][nbrq]?|Error \((unknown command|no position|unsupported variant|no move to hint|only during an analysis|not a move here)\): .*|1/2-1/2 \{(Stalemate|Draw by repetition|Draw by material insufficient|Draw by fifty moves rule)\}|1-0 \{White\}|0-1 \{Black\}|-?\d+ -?\d+ \d+ \d+( .*)?)$")
CLAIM = re.compile(r"^(1-0|0-1|1/2-1/2)(\s|$)")
FAULTS = ("time", "illegal", "crash", "stall")


def find_program(name):
    """The full path of a program: as given when it has a directory, else
    from PATH, else from /usr/games; None when there is none."""
    if "/" in name:
        path = os.path.abspath(name)
        return path if os.path.isfile(path) and os.access(path, os.X_OK) else None
    return shutil.which(name) or shutil.which(name, path="/usr/games")


def resolve_command(command):
    """The engine command with its program's full path, or None."""
    argv = shlex.split(command)
    path = find_program(argv[0]) if argv else None
    return shlex.join([path] + argv[1:]) if path else None


def resolve_programs(a):
    """Finds both engines and the judge before any game; the list of what is missing."""
    missing = []
    for attr in ("engine1", "engine2"):
        found = resolve_command(getattr(a, attr))
        if found:
            setattr(a, attr, found)
        else:
            missing.append("%s: %r not found (in PATH or /usr/games)" % (attr.upper(), getattr(a, attr)))
    judge_path = find_program(engine_io.STOCKFISH) or find_program("stockfish")
    if judge_path:
        engine_io.STOCKFISH = judge_path
    else:
        missing.append("stockfish, the judge: not found (Debian package stockfish, /usr/games/stockfish)")
    return missing


class Clock:
    """One side's clock in milliseconds: base, increment, and the base again
    after every MPS moves when MPS is set."""

    def __init__(self, base_ms, inc_ms=0, mps=0, tolerance_ms=50):
        self.base, self.inc, self.mps, self.tol = base_ms, inc_ms, mps, tolerance_ms
        self.left, self.moves = base_ms, 0

    def spend(self, ms):
        """Charges one move; False when the side flagged with it."""
        self.left -= ms
        if self.left < -self.tol:
            return False
        self.left += self.inc
        self.moves += 1
        if self.mps and self.moves % self.mps == 0:
            self.left += self.base
        return True

    def seconds_to_flag(self):
        return max(0.0, (self.left + self.tol) / 1000.0)

    def centiseconds(self):
        return max(0, int(self.left // 10))


def parse_tc(text):
    """'10+0.1', '40/20', '40/20+0.5', '60' -> (moves per period, base s, increment s)."""
    m = re.fullmatch(r"(?:(\d+)/)?(\d+(?:\.\d+)?)(?:\+(\d+(?:\.\d+)?))?", text)
    if not m:
        raise ValueError("time control %r: expected BASE+INC or MOVES/BASE[+INC]" % text)
    if float(m.group(2)) < 1:
        raise ValueError("time control %r: the base time is at least a second" % text)
    return int(m.group(1) or 0), float(m.group(2)), float(m.group(3) or 0)


def cores_command(features, threads):
    """(the "cores" line to send, or "", and a note when it is withheld)."""
    if threads is None:
        return "", None
    if features.get("smp") != "1":
        return "", "no feature smp=1: cores %d not sent" % threads
    return "cores %d\n" % threads, None


def level_command(mps, base, inc):
    # xboard's level takes whole minutes or MIN:SEC; engines get the exact
    # remaining time from "time" before every move anyway.
    s = int(round(base))
    return "level %d %s %s" % (mps, "%d:%02d" % (s // 60, s % 60) if s % 60 else str(s // 60), "%g" % inc)


def elo(p):
    return -400.0 * math.log10(1.0 / p - 1.0) + 0.0 if 0.0 < p < 1.0 else math.copysign(math.inf, p - 0.5)


def elo_with_error(wins, draws, losses):
    """(Elo difference, half-width of its 95% interval).

    Logistic model: a score fraction s means a difference of -400 log10(1/s - 1).
    s is the mean of the game results x in {1, 1/2, 0}; its standard error is
    sqrt(var(x) / n) with var(x) = (W (1-s)^2 + D (1/2-s)^2 + L s^2) / n. The
    interval s -+ 1.96 standard errors is mapped through the same formula and
    half its width is the error bar. Game pairs from one opening are not
    treated as correlated, which makes the bar a little pessimistic."""
    e, lo, hi = elo_interval(wins, draws, losses)
    return e, (hi - lo) / 2


def elo_interval(wins, draws, losses):
    """(Elo difference, low and high end of its 95% interval), as above."""
    n = wins + draws + losses
    if n == 0:
        return 0.0, -math.inf, math.inf
    s = (wins + 0.5 * draws) / n
    var = (wins * (1 - s) ** 2 + draws * (0.5 - s) ** 2 + losses * s ** 2) / n
    se = math.sqrt(var / n)
    return elo(s), elo(s - 1.96 * se), elo(s + 1.96 * se)


def cannot_mate(fen, colour):
    """True when COLOUR ('w' or 'b') has at most a king and one minor piece."""
    own = [c for c in fen.split()[0] if c.isalpha() and (c.isupper() == (colour == "w")) and c not in "Kk"]
    return not own or (len(own) == 1 and own[0] in "NBnb")


def normalise(move, legal):
    """The engine's move text as a coordinate move ('e7e8=Q' and 'O-O' too)."""
    m = move.replace("=", "").replace("0", "O")
    if m in ("O-O", "O-O-O"):
        for l in legal:
            if l[:2] in ("e1", "e8") and l[2] == ("g" if m == "O-O" else "c") and l[1] == l[3]:
                return l  # only the king can go two files along its home rank here
        return move
    return m[:4].lower() + m[4:].lower()


def read_openings(path):
    """(name, FEN) for each line: EPD with hmvc/fmvn/id opcodes, or plain FEN."""
    out = []
    with open(path) as f:
        lines = f.read().splitlines()
    for n, line in enumerate(lines, 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        t = line.split()
        if len(t) >= 6 and t[4].isdigit() and t[5].isdigit():
            fen = " ".join(t[:6])
        else:
            hm = re.search(r"\bhmvc (\d+)", line); fm = re.search(r"\bfmvn (\d+)", line)
            fen = " ".join(t[:4] + [hm.group(1) if hm else "0", fm.group(1) if fm else "1"])
        name = re.search(r'\bid "([^"]*)"', line)
        out.append((name.group(1) if name else "%s:%d" % (os.path.basename(path), n), fen))
    return out


def random_openings(count, plies, seed):
    j, r, out = Judge(), random.Random(seed), []
    for i in range(count):
        moves = []
        for _ in range(plies):
            legal, _, _ = j.query(START, moves)
            if not legal:
                break
            moves.append(r.choice(sorted(legal)))
        out.append(("random %d" % (i + 1), j.query(START, moves)[1]))
    j.close()
    return out


class Match:
    def __init__(self, a):
        self.a = a
        self.local = threading.local()
        self.judges, self.lock = [], threading.Lock()
        if a.tc:
            self.tc = parse_tc(a.tc)
            self.mode = level_command(*self.tc)
        elif a.st:
            self.tc, self.mode = None, "st %d" % a.st
        else:
            self.tc, self.mode = None, "sd %d" % a.sd
        self.names = self.engine_names(a.engine1, a.engine2)

    @staticmethod
    def engine_names(c1, c2):
        n = [os.path.basename(c.split()[0]) for c in (c1, c2)]
        if n[0] == n[1]:
            n = [c.split()[0] for c in (c1, c2)]
        if n[0] == n[1]:
            n = [os.path.basename(n[0]) + "-1", os.path.basename(n[1]) + "-2"]
        return n

    def judge(self):
        if not hasattr(self.local, "judge"):
            self.local.judge = Judge()
            with self.lock:
                self.judges.append(self.local.judge)
        return self.local.judge

    def stall_seconds(self):
        return 3 * self.a.st + 10 if self.a.st else 300

    def play(self, index, opening, first_white):
        """One game; the returned dict describes it from ENGINE1's side."""
        a, oracle = self.a, self.judge()
        name, start = opening
        g = {"index": index, "opening": name, "fen": start, "first_white": first_white,
             "moves": [], "sans": [], "faults": [], "loser_fault": None, "ms": {0: [], 1: []}}
        engines = [Engine(a.engine1, self.names[0]), Engine(a.engine2, self.names[1])]
        for i, e in enumerate(engines):
            e.slot = i
            e.handshake()
            cores, note = cores_command(e.features, (getattr(a, "threads1", None), getattr(a, "threads2", None))[i])
            if note:
                g["faults"].append("%s: %s" % (e.name, note))
            if not e.has("setboard") and not edit_exact(start):
                for x in engines:
                    x.close()
                g.update(result="*", reason="%s cannot be given this position without setboard" % e.name, score=None)
                return g
            e.send(cores + e.setup(start) + "easy\n" + self.mode + "\n")
            e.seen, e.started = 0, False
        for e in engines:  # hash allocation and the like before the clocks start
            e.sync(timeout=30)
        white, black = (engines[0], engines[1]) if first_white else (engines[1], engines[0])
        side = {"w": white, "b": black}
        clocks = None
        if self.tc:
            mps, base, inc = self.tc
            clocks = {c: Clock(base * 1000, inc * 1000, mps, a.tolerance_ms) for c in "wb"}
        moves, seen = g["moves"], {}
        legal, fen, check, result, reason = judge(oracle, start, moves, seen)
        while result is None:
            stm = fen.split()[1]; opp = "b" if stm == "w" else "w"
            e = side[stm]
            cmd = ""
            if clocks:
                cmd += "time %d\notim %d\n" % (clocks[stm].centiseconds(), clocks[opp].centiseconds())
            cmd += "".join(e.move_text(m) for m in moves[e.seen:])
            if not e.started:
                cmd += "go\n"; e.started = True
            e.send(cmd)
            e.seen = len(moves) + 1
            t0 = time.monotonic()
            limit = clocks[stm].seconds_to_flag() if clocks else self.stall_seconds()
            move = fault = None
            while True:
                l = e.readline(max(0.0, limit - (time.monotonic() - t0)))
                if l is None:
                    fault = "crash" if e.gone() else ("time" if clocks else "stall")
                    break
                if a.strict and e.slot == 0 and not MORVANE_LINE.match(l):
                    g["faults"].append("%s: odd line %r" % (e.name, l))
                t = l.split()
                if t and t[0] == "move" and len(t) > 1:
                    move = normalise(t[1], legal); break
                if t and t[0] == "resign":
                    fault = "resign"; break
                if CLAIM.match(l):  # the judge sees no ending here
                    g["faults"].append("%s claimed %r with the game going on" % (e.name, l))
                    g.setdefault("wrong_claims", []).append(e.slot)
                if l.startswith("Illegal move"):
                    g["faults"].append("%s refused %s: %r" % (e.name, moves[-1:] or "the position", l))
                    fault = "stall"; break
            ms = (time.monotonic() - t0) * 1000
            if move is not None and clocks and not clocks[stm].spend(ms):
                fault = "time"
            if move is not None and fault is None and move not in legal:
                g["faults"].append("%s played illegal %s at %s" % (e.name, move, fen))
                fault = "illegal"
            if fault:
                g["loser_fault"] = (e.slot, fault) if fault != "resign" else None
                if fault == "time" and cannot_mate(fen, opp):
                    result, reason = "1/2-1/2", "%s lost on time, but the opponent cannot mate" % e.name
                    g["loser_fault"] = None
                else:
                    result = "0-1" if stm == "w" else "1-0"
                    reason = {"time": "%s lost on time" % e.name, "illegal": "%s played an illegal move" % e.name,
                              "crash": "%s crashed" % e.name, "stall": "%s stalled" % e.name,
                              "resign": "%s resigned" % e.name}[fault]
                if fault == "time" and move is None:
                    ms = limit * 1000
                g["ms"][e.slot].append(ms)
                break
            g["ms"][e.slot].append(ms)
            g["sans"].append(san(fen, move, legal))
            moves.append(move)
            legal, fen, check, result, reason = judge(oracle, start, moves, seen)
            if check:
                g["sans"][-1] += "#" if reason == "mate" else "+"
            if result is None and a.max_plies and len(moves) >= a.max_plies:
                result, reason = "1/2-1/2", "adjudicated after %d plies" % len(moves)
        if reason in ("mate", "stalemate", "insufficient material", "repetition", "fifty moves"):
            self.check_claims(g, engines, moves, result, reason)
        for e in engines:
            if not e.gone():
                e.send("result %s {%s}\n" % (result, reason))
            rc = e.close()
            if rc not in (0, None) and not (g["loser_fault"] and g["loser_fault"] == (e.slot, "crash")):
                g["faults"].append("%s exit code %s" % (e.name, rc))
        g.update(result=result, reason=reason, fen_end=fen)
        white_score = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}.get(result)
        g["score"] = None if white_score is None else (white_score if first_white else 1 - white_score)
        return g

    def play_safely(self, index, opening, first_white):
        try:
            return self.play(index, opening, first_white)
        except Exception as ex:  # e.g. stockfish gone: the game is void, the match goes on
            return {"index": index, "opening": opening[0], "fen": opening[1], "first_white": first_white,
                    "moves": [], "sans": [], "faults": ["runner: %r" % ex], "loser_fault": None,
                    "ms": {0: [], 1: []}, "result": "*", "reason": "runner error", "score": None}

    def check_claims(self, g, engines, moves, result, reason):
        """Gives the last move to the engine that has not seen it; any result
        either engine prints must be the judged one."""
        for e in engines:
            if e.gone():
                continue
            if e.seen < len(moves):
                e.send("".join(e.move_text(m) for m in moves[e.seen:]))
                e.seen = len(moves)
            for l in e.sync(timeout=5):
                if CLAIM.match(l) and not l.startswith(result + " ") and l != result:
                    g["faults"].append("%s claimed %r, judged %s (%s)" % (e.name, l, result, reason))
                    g.setdefault("wrong_claims", []).append(e.slot)
                if self.a.strict and e.slot == 0 and l.startswith("move "):
                    g["faults"].append("%s moved after the game ended: %r" % (e.name, l))

    def run(self, openings):
        a = self.a
        games = a.games or 2 * len(openings)
        plan = [(i, openings[(i // 2) % len(openings)], i % 2 == 0) for i in range(games)]
        done = []
        self.sprt_stop = None  # (verdict, wins, draws, losses, LLR) when the SPRT decided
        with ThreadPoolExecutor(max_workers=a.concurrency) as pool:
            futures = [pool.submit(self.play_safely, *p) for p in plan]
            for f in as_completed(futures):
                if f.cancelled():
                    continue
                g = f.result()
                done.append(g)
                self.report_game(g, len(done), games)
                print(running_score(self.names, done, a), flush=True)
                if getattr(a, "sprt", None) and self.sprt_stop is None:
                    self.sprt_stop = self.sprt_check(done)
                    if self.sprt_stop:  # the games under way finish, no new one starts
                        for other in futures:
                            other.cancel()
        for j in self.judges:
            j.close()
        done.sort(key=lambda g: g["index"])
        return done

    def sprt_check(self, done):
        w, d, l = wdl(done)
        elo0, elo1 = self.a.sprt
        decision = sprt.verdict(w, d, l, elo0, elo1, self.a.alpha, self.a.beta)
        return (decision, w, d, l, sprt.llr(w, d, l, elo0, elo1)) if decision else None

    def report_game(self, g, count, total):
        w, b = self.names if g["first_white"] else self.names[::-1]
        line = "game %d/%d (#%d, %s) %s - %s: %s {%s} %d plies" % (
            count, total, g["index"] + 1, g["opening"], w, b, g["result"], g["reason"], len(g["moves"]))
        if self.a.verbose:
            for slot in (0, 1):
                t = g["ms"][slot]
                if t:
                    line += "; %s %.0f ms/move, max %.0f" % (self.names[slot], sum(t) / len(t), max(t))
            for f in g["faults"]:
                line += "\n    " + f
        print(line, flush=True)


def wdl(games):
    """ENGINE1's wins, draws and losses in the games with a result."""
    scores = [g["score"] for g in games if g["score"] is not None]
    return scores.count(1.0), scores.count(0.5), scores.count(0.0)


def running_score(names, games, a=None):
    """The lines after each game, in the form match runners print them:
    "Score of A vs B: W - L - D [0.550] N", the Elo with its error bar and,
    with --sprt, the log-likelihood ratio against its bounds."""
    w, d, l = wdl(games)
    n = w + d + l
    out = ["Score of %s vs %s: %d - %d - %d [%.3f] %d" % (names[0], names[1], w, l, d, (w + 0.5 * d) / n if n else 0.5, n)]
    if n:
        e, err = elo_with_error(w, d, l)
        if math.isfinite(e) and math.isfinite(err):
            out.append("Elo difference: %+.1f +/- %.1f" % (e, err))
        elif math.isfinite(e):
            out.append("Elo difference: %+.1f +/- inf" % e)
        else:
            out.append("Elo difference: %sinf (no game %s)" % ("+" if e > 0 else "-", "lost" if e > 0 else "won"))
    if a is not None and getattr(a, "sprt", None):
        elo0, elo1 = a.sprt
        lower, upper = sprt.bounds(a.alpha, a.beta)
        out.append("SPRT: llr %.2f, lbound %.2f, ubound %.2f (H0 Elo %+g, H1 Elo %+g)"
                   % (sprt.llr(w, d, l, elo0, elo1), lower, upper, elo0, elo1))
    return "\n".join(out)


def sprt_summary(a, games, stop):
    """The SPRT's lines: its hypotheses, the ratio and the verdict."""
    elo0, elo1 = a.sprt
    lower, upper = sprt.bounds(a.alpha, a.beta)
    w, d, l = wdl(games)
    out = ["SPRT (logistic Elo, trinomial, draw rate from the games): H0 Elo %+g, H1 Elo %+g, alpha %g, beta %g, bounds %.2f to %.2f"
           % (elo0, elo1, a.alpha, a.beta, lower, upper)]
    if stop:
        decision, sw, sd, sl, ratio = stop
        out.append("SPRT verdict: %s accepted (%s) after %d games (%d / %d / %d), LLR %.2f"
                   % (decision, "the change holds ELO1" if decision == "H1" else "the change is rejected",
                      sw + sd + sl, sw, sd, sl, ratio))
    else:
        out.append("SPRT: no verdict after %d games, LLR %.2f (inconclusive)" % (w + d + l, sprt.llr(w, d, l, elo0, elo1)))
    return "\n".join(out)


def summary(names, games, tc_text):
    n1, n2 = names
    w, d, l = wdl(games)
    n = w + d + l
    out = ["%s vs %s, %s, %d games%s" % (n1, n2, tc_text, n,
           "" if n == len(games) else " (%d not played)" % (len(games) - n))]
    out.append("%s: %d wins, %d draws, %d losses" % (n1, w, d, l))
    if n:
        e, err = elo_with_error(w, d, l)
        lo, hi = elo_interval(w, d, l)[1:]
        elo_text = "%+.1f +- %.1f (95%%: %+.1f to %+.1f)" % (e, err, lo, hi) if math.isfinite(e) else "unbounded at this score"
        out.append("score %.1f%%, Elo difference %s" % (100.0 * (w + 0.5 * d) / n, elo_text))
    out.append("%-20s %5s %8s %6s %6s | %s" % ("losses by", *FAULTS, "wrong result claims"))
    for slot, name in enumerate(names):
        row = [sum(1 for g in games if g["loser_fault"] == (slot, f)) for f in FAULTS]
        claims = sum(g.get("wrong_claims", []).count(slot) for g in games)
        out.append("%-20s %5d %8d %6d %6d | %d" % (name[:20], *row, claims))
    for slot, name in enumerate(names):
        t = sorted(ms for g in games for ms in g["ms"][slot])
        if t:
            out.append("%s move time: mean %.0f ms, 90%% %.0f ms, max %.0f ms" % (name, sum(t) / len(t), t[int(len(t) * 0.9)], t[-1]))
    other = [f for g in games for f in g["faults"]]
    if other:
        out.append("faults noted: %d (see --verbose)" % len(other))
    return "\n".join(out)


def write_pgn(path, names, games, tc_text):
    today = datetime.date.today().strftime("%Y.%m.%d")
    with open(path, "w") as f:
        for g in games:
            w, b = names if g["first_white"] else names[::-1]
            tags = [("Event", "match " + tc_text), ("Site", os.uname().nodename), ("Date", today),
                    ("Round", str(g["index"] + 1)), ("White", w), ("Black", b), ("Result", g["result"]),
                    ("FEN", g["fen"]), ("SetUp", "1"), ("Opening", g["opening"]), ("Termination", g["reason"])]
            f.write("".join('[%s "%s"]\n' % (k, v.replace('"', "'")) for k, v in tags) + "\n")
            fields = g["fen"].split()
            number, black = int(fields[5]), fields[1] == "b"
            words = []
            for i, s in enumerate(g["sans"]):
                if not black:
                    words.append("%d." % number)
                elif i == 0:
                    words.append("%d..." % number)
                words.append(s)
                if black:
                    number += 1
                black = not black
            words += ["{%s}" % g["reason"], g["result"]]
            line = ""
            for word in words:
                if len(line) + len(word) + 1 > 79:
                    f.write(line + "\n"); line = word
                else:
                    line = (line + " " + word) if line else word
            f.write(line + "\n\n")


class SelfTest(unittest.TestCase):
    def test_sprt(self):
        lower, upper = sprt.bounds(0.05, 0.05)
        self.assertAlmostEqual(upper, math.log(19)); self.assertAlmostEqual(lower, -math.log(19))
        # by hand: 3000/4000/3000, draw rate 0.4; H0 0 Elo: win = loss = 0.3;
        # H1 5 Elo: s1 = 0.507195, win 0.307195, loss 0.292805;
        # 3000 ln(0.307194/0.3) + 3000 ln(0.292806/0.3) = -1.726
        self.assertAlmostEqual(sprt.llr(3000, 4000, 3000, 0, 5), -1.726, places=3)
        # three wins and no draw: exactly 3 ln(s1 / s0), s1 = 0.640065 at 100 Elo
        self.assertAlmostEqual(sprt.llr(3, 0, 0, 0, 100), 3 * math.log(0.640065 / 0.5), places=4)
        # halfway between the hypotheses the ratio is 0; it is antisymmetric in them
        self.assertAlmostEqual(sprt.llr(10, 0, 10, -5, 5), 0.0)
        self.assertAlmostEqual(sprt.llr(60, 20, 40, 0, 10), -sprt.llr(60, 20, 40, 10, 0))
        self.assertEqual(sprt.llr(0, 0, 0, 0, 5), 0.0)
        self.assertEqual(sprt.llr(0, 7, 0, 0, 5), 0.0)  # draws alone tell nothing
        self.assertIsNone(sprt.verdict(3000, 4000, 3000, -5, 5))
        self.assertIsNone(sprt.verdict(4, 0, 0, 0, 100))  # a few wins decide nothing yet
        self.assertEqual(sprt.verdict(3200, 4000, 2800, 0, 5), "H1")
        self.assertEqual(sprt.verdict(2800, 4000, 3200, 0, 5), "H0")

    def test_programs_are_found_or_named(self):
        self.assertEqual(find_program(sys.executable), os.path.abspath(sys.executable))
        self.assertIsNone(find_program("./no-such-engine"))
        self.assertIsNone(resolve_command("no-such-engine-anywhere -x"))
        self.assertEqual(resolve_command(sys.executable + " -l 'a b'"),
                         shlex.join([os.path.abspath(sys.executable), "-l", "a b"]))
        a = argparse.Namespace(engine1="no-such-engine-anywhere", engine2=sys.executable)
        missing = resolve_programs(a)
        self.assertTrue(any("ENGINE1" in m and "no-such-engine-anywhere" in m for m in missing), missing)
        self.assertFalse(any("ENGINE2" in m for m in missing), missing)

    def test_elo_and_error_bar(self):
        # by hand: s = 0.75 -> 400 log10(3); 40/20/40 of 100: se = sqrt(0.2/100),
        # s + 1.96 se = 0.58765 -> 61.5
        for (w, d, l), want, bar in (((3, 0, 1), 190.85, None), ((1, 2, 1), 0.0, None), ((40, 20, 40), 0.0, 61.5)):
            e, err = elo_with_error(w, d, l)
            self.assertAlmostEqual(e, want, delta=0.05)
            if bar is not None:
                self.assertAlmostEqual(err, bar, delta=0.1)
        self.assertEqual(elo_with_error(4, 0, 0)[0], math.inf)
        self.assertEqual(elo_with_error(0, 0, 4)[0], -math.inf)
        self.assertEqual(elo_with_error(1, 0, 1)[1], math.inf)  # s - 1.96 se falls below 0
        e1, b1 = elo_with_error(30, 40, 30); e2, b2 = elo_with_error(60, 80, 60)
        self.assertAlmostEqual(b1 / b2, math.sqrt(2), delta=0.02)  # bar shrinks as 1/sqrt(n)
        self.assertLess(elo_with_error(25, 50, 25)[1], elo_with_error(50, 0, 50)[1])  # draws narrow it

    def test_running_score(self):
        games = [{"score": x} for x in (1.0, 1.0, 0.5, 0.0, None)]  # None: a game without a result
        lines = running_score(("A", "B"), games).split("\n")
        self.assertEqual(lines[0], "Score of A vs B: 2 - 1 - 1 [0.625] 4")
        e, err = elo_with_error(2, 1, 1)
        self.assertEqual(lines[1], "Elo difference: %+.1f +/- %.1f" % (e, err))
        self.assertEqual(len(lines), 2)
        self.assertEqual(running_score(("A", "B"), [{"score": 1.0}]).split("\n")[1], "Elo difference: +inf (no game lost)")
        a = argparse.Namespace(sprt=(0.0, 5.0), alpha=0.05, beta=0.05)
        lines = running_score(("A", "B"), [{"score": 1.0}] * 30 + [{"score": 0.0}] * 10, a).split("\n")
        self.assertEqual(lines[0], "Score of A vs B: 30 - 10 - 0 [0.750] 40")
        self.assertEqual(lines[2], "SPRT: llr %.2f, lbound -2.94, ubound 2.94 (H0 Elo +0, H1 Elo +5)" % sprt.llr(30, 0, 10, 0, 5))

    def test_clock(self):
        c = Clock(20000, 0, 40)  # 40 moves in 20 s: the base comes back after move 40
        for _ in range(39):
            self.assertTrue(c.spend(400))
        self.assertEqual(c.left, 20000 - 39 * 400)
        self.assertTrue(c.spend(400))
        self.assertEqual(c.left, 20000 - 40 * 400 + 20000)
        c = Clock(10000, 100)  # increment after each move in time
        self.assertTrue(c.spend(300)); self.assertEqual(c.left, 9800)
        for used, ok in ((140, True), (151, False)):  # 100 ms left, 50 ms tolerance
            c = Clock(100, 100, 0, 50)
            self.assertEqual(c.spend(used), ok)
        c = Clock(100, 100, 0, 50)
        self.assertTrue(c.spend(140))
        self.assertEqual((c.left, c.centiseconds()), (60, 6))
        c = Clock(100, 0, 0, 50); c.spend(140)
        self.assertEqual(c.centiseconds(), 0)  # "time" never goes negative
        self.assertAlmostEqual(c.seconds_to_flag(), 0.01)

    def test_cores_only_where_offered(self):
        self.assertEqual(cores_command({"smp": "1"}, 4), ("cores 4\n", None))
        self.assertEqual(cores_command({"smp": "1"}, None), ("", None))
        line, note = cores_command({"ping": "1"}, 2)
        self.assertEqual(line, "")
        self.assertIn("cores 2 not sent", note)

    def test_time_controls(self):
        for text, want, level in (("10+0.1", (0, 10.0, 0.1), "level 0 0:10 0.1"),
                                  ("40/20", (40, 20.0, 0.0), "level 40 0:20 0"),
                                  ("40/120+1", (40, 120.0, 1.0), "level 40 2 1"),
                                  ("90", (0, 90.0, 0.0), "level 0 1:30 0")):
            self.assertEqual(parse_tc(text), want)
            self.assertEqual(level_command(*want), level)
        for bad in ("10+", "a/b", "40/", "0+1"):
            self.assertRaises(ValueError, parse_tc, bad)

    def test_notation(self):
        cases = (  # fen, move, legal moves that matter, expected
            ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", [], "O-O"),
            ("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", [], "O-O-O"),
            ("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", [], "exd6"),
            ("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", [], "b8=Q"),
            ("2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7c8n", [], "bxc8=N"),
            ("4k3/8/8/8/8/8/8/N3K2N w - - 0 1", "a1b3", ["h1g3"], "Nb3"),
            ("4k3/8/8/8/8/8/8/1N1K1N2 w - - 0 1", "b1d2", ["f1d2"], "Nbd2"),
            ("4k3/8/8/8/8/R7/8/R3K3 w - - 0 1", "a1a2", ["a3a2"], "R1a2"),
            ("4k3/8/8/8/2Q1Q3/8/2Q5/4K3 w - - 0 1", "c4d3", ["e4d3", "c2d3"], "Qc4d3"),
            ("4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", [], "Rxd5"),
        )
        for fen, move, others, want in cases:
            self.assertEqual(san(fen, move, [move] + others), want, (fen, move))

    def test_edit_mode_reach(self):
        for fen, ok in (("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", True),
                        ("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", False),
                        ("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", False),  # rights lost with pieces at home
                        ("r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1", True),
                        ("4k3/8/8/8/8/8/8/R3K2R w - - 0 1", False)):
            self.assertEqual(edit_exact(fen), ok, fen)

    def test_moves_as_engines_write_them(self):
        legal = ["e1g1", "e1c1", "e7e8q", "e7e8n", "a2a3"]
        for text, want in (("O-O", "e1g1"), ("0-0-0", "e1c1"), ("e7e8=Q", "e7e8q"), ("E7E8N", "e7e8n"), ("a2a3", "a2a3")):
            self.assertEqual(normalise(text, legal), want)

    def test_openings_file(self):
        got = read_openings(os.path.join(HERE, "openings.epd"))
        self.assertGreaterEqual(len(got), 50)
        j = Judge()
        try:
            for name, fen in got:
                self.assertTrue(edit_exact(fen), name)
                legal, now, _ = j.query(fen, [])
                self.assertTrue(legal, name)
                self.assertEqual(now.split()[:4], fen.split()[:4], name)
        finally:
            j.close()


# A stand-in engine for the fault cases: it misbehaves the first time it has to act.
FAKE_ENGINE = r"""
import sys, time
mode = sys.argv[1]
for line in sys.stdin:
    t = line.split()
    if not t:
        continue
    if t[0] == "protover":
        print("feature setboard=1 ping=1 done=1", flush=True)
    elif t[0] == "ping":
        print("pong " + t[1], flush=True)
    elif t[0] == "quit":
        break
    elif t[0] == "go" or (len(t[0]) >= 4 and t[0][1].isdigit()):
        if mode == "illegal":
            print("move a1a5", flush=True)
        elif mode == "crash":
            sys.exit(3)
        elif mode == "slow":
            time.sleep(1.5); print("move a1a2", flush=True)
        elif mode == "refuse" and t[0] != "go":
            print("Illegal move: " + t[0], flush=True)
        elif mode == "resign":
            print("resign", flush=True)
        elif mode == "claim":
            print("1-0 {White mates}", flush=True); print("resign", flush=True)
"""


class FaultTest(unittest.TestCase):
    """Real games against fairymax with a stand-in that breaks the rules."""

    def test_faults_end_the_game_against_the_culprit(self):
        if not os.path.exists("/usr/games/fairymax"):
            self.skipTest("fairymax is not installed")
        fake = "%s -c '%s' " % (sys.executable, FAKE_ENGINE.replace("'", "'\\''"))
        rook = "4k3/8/8/8/8/8/R7/4K3 w - - 0 1"
        rooks = "4k3/r7/8/8/8/8/R7/4K3 w - - 0 1"
        cases = (  # mode, opening, stand-in plays white, result, fault charged to it
            ("illegal", START, True, "0-1", "illegal"),
            ("crash", START, True, "0-1", "crash"),
            ("slow", rooks, True, "0-1", "time"),
            ("slow", rook, True, "1/2-1/2", None),  # the bare king cannot win on time
            ("refuse", START, False, "0-1", "stall"),
            ("resign", START, True, "0-1", None),
            ("claim", START, True, "0-1", None),  # a result the judge does not see
        )
        for mode, fen, white, result, fault in cases:
            a = argparse.Namespace(engine1=fake + mode, engine2="/usr/games/fairymax", tc="1+0", st=None, sd=None,
                                   strict=False, verbose=False, max_plies=300, tolerance_ms=50, concurrency=1)
            m = Match(a)
            g = m.play(0, ("case", fen), white)
            if not white:  # the stand-in is black: fairymax moves first, then the stand-in refuses
                result = "1-0"
            self.assertEqual((g["result"], g["loser_fault"]), (result, (0, fault) if fault else None), (mode, fen, g["reason"]))
            self.assertEqual(g.get("wrong_claims", []), [0] if mode == "claim" else [], mode)
            for j in m.judges:
                j.close()


def main():
    ap = argparse.ArgumentParser(description="Plays two xboard engines against each other.",
                                 epilog="see the top of this file for details")
    ap.add_argument("engine1", nargs="?"); ap.add_argument("engine2", nargs="?")
    ap.add_argument("--tc", help="BASE+INC or MOVES/BASE[+INC] in seconds")
    ap.add_argument("--st", type=int, help="fixed whole seconds per move, as the protocol has it (no clock kept)")
    ap.add_argument("--sd", type=int, help="fixed depth (no clock kept)")
    ap.add_argument("--games", type=int, default=0)
    ap.add_argument("--concurrency", type=int, default=2)
    ap.add_argument("--openings", default=os.path.join(HERE, "openings.epd"))
    ap.add_argument("--random-plies", type=int, default=0, help="random openings of N plies instead of the file")
    ap.add_argument("--seed", default="match")
    ap.add_argument("--max-plies", type=int, default=300)
    ap.add_argument("--tolerance-ms", type=float, default=50)
    ap.add_argument("--pgn")
    for n in (1, 2):
        ap.add_argument("--threads%d" % n, type=int, metavar="N",
                        help="send ENGINE%d \"cores N\" after the handshake (when it offers feature smp=1)" % n)
    ap.add_argument("--verbose", "-v", action="store_true")
    ap.add_argument("--strict", action="store_true", help="check ENGINE1's output lines as morvane's")
    ap.add_argument("--sprt", type=float, nargs=2, metavar=("ELO0", "ELO1"),
                    help="stop at the SPRT verdict between H0 (ELO0) and H1 (ELO1), logistic Elo")
    ap.add_argument("--alpha", type=float, default=0.05, help="SPRT: the chance of accepting H1 when H0 holds")
    ap.add_argument("--beta", type=float, default=0.05, help="SPRT: the chance of accepting H0 when H1 holds")
    ap.add_argument("--self-test", action="store_true")
    a = ap.parse_args()
    if a.self_test:
        unittest.main(argv=[sys.argv[0], "-v"], defaultTest=["SelfTest", "FaultTest"])
    if not a.engine1 or not a.engine2:
        ap.error("two engine commands are needed")
    if sum(x is not None for x in (a.tc, a.st, a.sd)) != 1:
        ap.error("give exactly one of --tc, --st, --sd")
    for n in (a.threads1, a.threads2):
        if n is not None and n < 1:
            ap.error("--threads1 and --threads2 take a count of at least 1")
    if a.sprt:
        if not a.sprt[0] < a.sprt[1]:
            ap.error("--sprt ELO0 ELO1 needs ELO0 < ELO1")
        if not (0 < a.alpha < 1 and 0 < a.beta < 1):
            ap.error("--alpha and --beta must lie between 0 and 1")
        a.games = a.games or 20000
    missing = resolve_programs(a)
    if missing:
        for m in missing:
            print("match.py: " + m, file=sys.stderr)
        sys.exit(2)
    try:
        m = Match(a)
    except ValueError as ex:
        ap.error(str(ex))
    if a.random_plies:
        openings = random_openings(max(1, (a.games + 1) // 2 or 10), a.random_plies, a.seed)
    else:
        openings = read_openings(a.openings)
    tc_text = a.tc or ("%d s per move" % a.st if a.st else "depth %d" % a.sd)
    games = m.run(openings)
    print(summary(m.names, games, tc_text if not a.tc else "tc " + a.tc))
    if a.sprt:
        print(sprt_summary(a, games, m.sprt_stop))
    if a.pgn:
        write_pgn(a.pgn, m.names, games, tc_text)
    if not any(g["score"] is not None for g in games):
        reasons = sorted({g["reason"] + "".join("; " + f for f in g["faults"][:1]) for g in games})
        print("match.py: no game could be played: " + " | ".join(reasons), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
