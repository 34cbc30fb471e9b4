#!/usr/bin/env python3
"""The engine's search output over both protocols, compared byte for byte.

Each opening of tools/openings.epd is searched to depth 8 through xboard
and through UCI, in four runs of each protocol: plain, pondering (the
expected reply played, so the ponder search becomes the move), MultiPV 3,
and the opening book with Book Variety 0 (after two to eight plies of the
opening's moves). Times and nps are masked, so two builds that search alike
give the same transcript whatever the machine's speed; UCI's hashfull and
tbhits, which tell of the tables, are left out.

    tools/transcript_check.py --write DIR ENGINE     # reference transcripts
    tools/transcript_check.py --against DIR ENGINE   # compare, show the diff

The handshake (feature and option lines) is left out: a new option is not a
change of the search. Exit status 1 when a transcript differs.

--openings N searches only the first N openings and --modes only the runs
named (e.g. --modes plain): a shorter check, for a build that runs slowly,
such as one for another processor under an emulator.
"""
import argparse, difflib, os, re, select, subprocess, sys, time

HERE = os.path.dirname(os.path.abspath(__file__))
OPENINGS = os.path.join(HERE, "openings.epd")
BOOK = "/usr/share/games/gnuchess/book.bin"
DEPTH = 8
WAIT = 120  # seconds for one answer before the engine counts as hung

def book_plies(n):
    # From two to eight plies in: the book's answers vary with the opening.
    return 2 + n % 7


def openings():
    result = []
    for line in open(OPENINGS):
        if not line.strip():
            continue
        fields = line.split()
        fen = " ".join(fields[:4])
        counts = dict(re.findall(r"(hmvc|fmvn) (\d+);", line))
        fen += " %s %s" % (counts.get("hmvc", "0"), counts.get("fmvn", "1"))
        moves = re.search(r'c0 "([^"]*)"', line)
        result.append((fen, moves.group(1).split() if moves else []))
    return result


class Engine:
    def __init__(self, binary):
        self.p = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, bufsize=0, cwd="/tmp")
        self.buf = b""
        self.lines = []

    def send(self, text):
        self.p.stdin.write(text.encode())
        self.p.stdin.flush()

    def readline(self):
        end = time.monotonic() + WAIT
        while b"\n" not in self.buf:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.p.stdout], [], [], left)[0]:
                raise SystemExit("engine hung; last lines:\n" + "\n".join(self.lines[-10:]))
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                raise SystemExit("engine ended; last lines:\n" + "\n".join(self.lines[-10:]))
            self.buf += chunk
        line, _, self.buf = self.buf.partition(b"\n")
        text = line.decode(errors="replace")
        return text

    def until(self, test, keep=True):
        """Lines up to and including the first that passes test."""
        while True:
            line = self.readline()
            if keep:
                self.lines.append(line)
            if test(line):
                return line

    def close(self):
        try:
            self.send("quit\n")
            self.p.wait(10)
        except (OSError, subprocess.TimeoutExpired):
            self.p.kill()
            self.p.wait()


XBOARD_THINKING = re.compile(r"^(-?\d+ -?\d+) \d+ (\d+.*)$")
UCI_TIMES = re.compile(r" (nps|time) \d+")
# Fields that tell of the tables, not of the search: left out.
UCI_TABLES = re.compile(r" (hashfull|tbhits) \d+")


def masked(line, protocol):
    if protocol == "xboard":
        return XBOARD_THINKING.sub(r"\1 T \2", line)
    return UCI_TABLES.sub("", UCI_TIMES.sub(r" \1 T", line))


def xboard_run(binary, mode, count):
    e = Engine(binary)
    e.send("xboard\nprotover 2\n")
    e.until(lambda l: l == "feature done=1", keep=False)
    setup = "post\neasy\n"
    if mode == "multipv":
        setup += "option MultiPV=3\n"
    if mode == "book":
        setup += "option Use Book=1\noption Book File=%s\noption Book Variety=0\n" % BOOK
    e.send(setup)
    pings = 0

    def sync():
        # Whatever the engine still prints (an interrupted ponder search)
        # is cut off at a pong.
        nonlocal pings
        pings += 1
        e.send("force\nping %d\n" % pings)
        e.until(lambda l: l == "pong %d" % pings, keep=False)

    for n, (fen, moves) in enumerate(openings()[:count]):
        e.lines.append("# opening %d" % (n + 1))
        if mode == "book":
            e.send("new\nforce\n" + "".join(m + "\n" for m in moves[:book_plies(n)]))
        else:
            e.send("new\nforce\nsetboard %s\n" % fen)
        if mode == "ponder":
            e.send("hard\n")
        e.send("sd %d\ngo\n" % DEPTH)
        e.until(lambda l: l.startswith("move "))
        if mode == "ponder":
            # The expected reply makes the ponder search the engine's move;
            # the search after the second move is cut at the sync.
            for hit in (True, False):
                pings += 1
                e.send("ping %d\n" % pings)
                first = e.until(lambda l: l.startswith("Hint: ") or l == "pong %d" % pings, keep=False)
                if not first.startswith("Hint: "):
                    break
                e.lines.append(first)
                if not hit:
                    break
                e.send(first[len("Hint: "):] + "\n")
                e.until(lambda l: l.startswith("move "))
            e.send("easy\n")
        sync()
    e.close()
    # A pong answered during a ponder search lands among its lines.
    return [masked(l, "xboard") for l in e.lines if not l.startswith("pong ")]


def uci_run(binary, mode, count):
    e = Engine(binary)
    e.send("uci\n")
    e.until(lambda l: l == "uciok", keep=False)
    if mode == "multipv":
        e.send("setoption name MultiPV value 3\n")
    if mode == "ponder":
        e.send("setoption name Ponder value true\n")
    if mode == "book":
        e.send("setoption name OwnBook value true\nsetoption name Book File value %s\n"
               "setoption name Book Variety value 0\n" % BOOK)
    e.send("isready\n")
    e.until(lambda l: l == "readyok")
    for n, (fen, moves) in enumerate(openings()[:count]):
        e.lines.append("# opening %d" % (n + 1))
        position = ("position startpos moves " + " ".join(moves[:book_plies(n)])) if mode == "book" \
            else "position fen " + fen
        e.send("%s\ngo depth %d\n" % (position, DEPTH))
        best = e.until(lambda l: l.startswith("bestmove"))
        words = best.split()
        if mode == "ponder" and len(words) == 4 and words[2] == "ponder":
            sep = " " if mode == "book" else " moves "
            e.send("%s%s%s %s\ngo ponder depth %d\nponderhit\n" % (position, sep, words[1], words[3], DEPTH))
            e.until(lambda l: l.startswith("bestmove"))
    e.close()
    # The root moves are announced only once a search has run a while: how
    # many lines depends on the machine's speed.
    return [masked(l, "uci") for l in e.lines if not l.startswith("info currmove ")]


MODES = ("plain", "ponder", "multipv", "book")


def transcripts(binary, modes, count):
    """count: the first openings searched, None for all."""
    for protocol in ("xboard", "uci"):
        for mode in modes:
            run = xboard_run if protocol == "xboard" else uci_run
            yield "%s-%s.txt" % (protocol, mode), run(binary, mode, count)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--write", metavar="DIR", help="write the transcripts into DIR")
    group.add_argument("--against", metavar="DIR", help="compare with the transcripts in DIR")
    parser.add_argument("--openings", type=int, metavar="N", help="only the first N openings")
    parser.add_argument("--modes", default=",".join(MODES), help="the runs, of " + ",".join(MODES))
    parser.add_argument("engine")
    args = parser.parse_args()
    modes = args.modes.split(",")
    if any(m not in MODES for m in modes):
        parser.error("--modes: a comma-separated list of " + ",".join(MODES))
    if args.openings is not None and args.openings < 1:
        parser.error("--openings: at least 1")
    binary = os.path.abspath(args.engine)
    failed = False
    for name, lines in transcripts(binary, modes, args.openings):
        text = "".join(l + "\n" for l in lines)
        if args.write:
            os.makedirs(args.write, exist_ok=True)
            with open(os.path.join(args.write, name), "w") as f:
                f.write(text)
            print("%s: %d lines" % (name, len(lines)))
            continue
        with open(os.path.join(args.against, name)) as f:
            reference = f.read()
        if reference == text:
            print("%s: same (%d lines)" % (name, len(lines)))
            continue
        failed = True
        print("%s: DIFFERS" % name)
        sys.stdout.writelines(difflib.unified_diff(reference.splitlines(True), text.splitlines(True),
                                                   "reference/" + name, "engine/" + name, n=2))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
