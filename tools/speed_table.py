#!/usr/bin/env python3
"""Nodes per second of morvane next to the Debian engines found on this
machine, on the same positions, each engine alone on the machine, each read
from the engine's own thinking output.

usage: speed_table.py [--morvane build/morvane] [--seconds 5] [--repeat 3]
                      [--engines hoichess,phalanx,sjeng,fairymax] [--self-test]

Each engine searches each position for about --seconds, --repeat times,
restarted every time; a run's speed is nodes / time of the thinking line with
the most nodes (nodes are counted from the start of the search, time is in
centiseconds). The runs go in rounds: each round runs every engine on every
position once, taking the engines in turn position by position (the order
reversed every other round), so a slow spell of a shared machine falls on
all of them alike. The table shows the median run per position, the
geometric mean over the positions and the ratio to morvane; below it, the
ratio of morvane to hoichess round by round (each round's geometric means)
and their median. Prints a markdown table headed by the date, the machine
type and the CPU model.
"""
import argparse, datetime, math, os, platform, re, shutil, statistics, sys, time, unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from engine_io import Engine

POSITIONS = (
    ("Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
    ("Italian middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p3/2B1P3/2NP1N2/PPP1QPPP/R4RK1 w - - 0 10"),
    ("rook endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"),
)

# How each engine is run. "st" searches with a fixed time per move and ends
# with its move; "analyze" searches until told to stop.
ENGINES = {
    # Thinking lines "depth score time nodes pv"; "(-)" after the nodes marks
    # a fail low. The last line can lag the end of the search when it aborts
    # an iteration; nodes/time of that line is still a true rate.
    "hoichess": ([], "st"),
    # Ends an "st" search early when its own time rule says so (a 3 s search
    # stopped after about 1.3 s), so it analyses for the whole time instead.
    # -l-: no learning file written.
    "phalanx": (["-l-"], "analyze"),
    # Prints most lines twice, marks fail highs with "!" and hash moves with
    # <...>; ponders after its move unless sent "easy".
    "sjeng": ([], "st"),
    # No setboard: gets the position through edit mode. Prints completed
    # iterations only, so its last line can be well before the end.
    "fairymax": ([], "st"),
}

THINKING = re.compile(r"^\s*(\d+)\S*\s+(\S+)\s+(\d+)\s+(\d+)(\s|$)")


def best_sample(lines):
    """(nodes, centiseconds) of the thinking line with the most nodes."""
    best = None
    for l in lines:
        m = THINKING.match(l)
        if m and int(m.group(3)) > 0:
            nodes, cs = int(m.group(4)), int(m.group(3))
            if best is None or nodes >= best[0]:
                best = (nodes, cs)
    return best


def find(name):
    return shutil.which(name) or (os.path.join("/usr/games", name) if os.access(os.path.join("/usr/games", name), os.X_OK) else None)


def one_run(command, mode, fen, seconds):
    e = Engine(command)
    e.handshake()
    e.send(e.setup(fen) + "easy\npost\n")
    e.sync(timeout=30)
    lines = []
    if mode == "st":
        e.send("st %d\ngo\n" % seconds)
        end = time.monotonic() + 3 * seconds + 10
        while time.monotonic() < end:
            l = e.readline(end - time.monotonic())
            if l is None or l.startswith("move "):
                break
            lines.append(l)
    else:
        e.send("analyze\n")
        end = time.monotonic() + seconds
        while True:
            l = e.readline(max(0.0, end - time.monotonic()))
            if l is None:
                break
            lines.append(l)
        e.send("exit\n")
        while True:  # the line it prints when stopped
            l = e.readline(1.0)
            if l is None:
                break
            lines.append(l)
    e.close()
    s = best_sample(lines)
    return None if s is None else s[0] * 100.0 / s[1]


def geomean(xs):
    return math.exp(sum(math.log(x) for x in xs) / len(xs))


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for l in f:
                if l.startswith("model name"):
                    return l.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def fmt(nps):
    return "-" if nps is None else "%.2f M" % (nps / 1e6)


def table(rows, positions):
    """rows: [(engine, [median nps or None per position])] with morvane first."""
    head = ["engine"] + [p for p, _ in positions] + ["geometric mean", "vs morvane"]
    out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    means = {}
    for name, nps in rows:
        means[name] = geomean(nps) if nps and all(nps) else None
    base = means.get("morvane")
    for name, nps in rows:
        m = means[name]
        ratio = "%.2f" % (m / base) if m and base else "-"
        out.append("| " + " | ".join([name] + [fmt(x) for x in nps] + [fmt(m), ratio]) + " |")
    if base and means.get("hoichess"):
        out.append("")
        out.append("morvane / hoichess: %.2f" % (base / means["hoichess"]))
    return "\n".join(out)


def paired_ratios(runs, a="morvane", b="hoichess"):
    """runs: {engine: [[nps or None per round] per position]}. The ratio of
    a's geometric mean to b's, round by round, for the rounds both completed."""
    if a not in runs or b not in runs:
        return []
    ratios = []
    for r in range(len(runs[a][0])):
        xs = [p[r] for p in runs[a]]
        ys = [p[r] for p in runs[b]]
        if all(xs) and all(ys):
            ratios.append(geomean(xs) / geomean(ys))
    return ratios


class SelfTest(unittest.TestCase):
    def test_thinking_lines(self):
        cases = (  # the engines' own lines, as printed
            (["9 42 91 2096397 1. exf6 Bxf6", "5 57 5 99921 (-) 1. exf6"], (2096397, 91)),         # hoichess
            ([" 7      0   200  1728512  Bxa6 exd5", " 6       0    80   677394  Bxa6 !"], (1728512, 200)),  # sjeng
            (["  6     23     4    36818  Be2xa6  b4xc3", "tellics whisper depth=10; nodes=414596"], (36818, 4)),  # phalanx
            ([" 6      2       29     224418 c2c4 d7d6", "# times @ 2624677840: real=301 cpu=300"], (224418, 29)),  # fairymax
            (["11 -71 200 4473856 Bxa6 exd5", "move e2a6"], (4473856, 200)),                          # morvane
            (["1 107 0 1391 1. exf6", "feature done=1"], None),                                        # no time yet
        )
        for lines, want in cases:
            self.assertEqual(best_sample(lines), want, lines)

    def test_table(self):
        t = table([("morvane", [2e6, 1e6, 4e6]), ("hoichess", [1e6, 1e6, 1e6]), ("sjeng", [1e6, None, 1e6])],
                  [("a", ""), ("b", ""), ("c", "")])
        self.assertIn("| morvane | 2.00 M | 1.00 M | 4.00 M | 2.00 M | 1.00 |", t)
        self.assertIn("| hoichess | 1.00 M | 1.00 M | 1.00 M | 1.00 M | 0.50 |", t)
        self.assertIn("| sjeng | 1.00 M | - | 1.00 M | - | - |", t)
        self.assertIn("morvane / hoichess: 2.00", t)

    def test_paired_ratios(self):
        runs = {"morvane": [[2e6, 4e6, 3e6], [2e6, 4e6, None]],
                "hoichess": [[1e6, 1e6, 1e6], [4e6, 1e6, 1e6]]}
        self.assertEqual([round(r, 6) for r in paired_ratios(runs)], [1.0, 4.0])
        self.assertEqual(paired_ratios({"morvane": runs["morvane"]}), [])


def main():
    ap = argparse.ArgumentParser(description="Nodes per second of morvane and the Debian engines.")
    ap.add_argument("--morvane", default="build/morvane")
    ap.add_argument("--seconds", type=int, default=5)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--engines", default=",".join(ENGINES))
    ap.add_argument("--self-test", action="store_true")
    a = ap.parse_args()
    if a.self_test:
        unittest.main(argv=[sys.argv[0], "-v"], defaultTest="SelfTest")
    todo = [("morvane", a.morvane, "st")]
    for name in a.engines.split(","):
        if name not in ENGINES:
            ap.error("unknown engine %r (known: %s)" % (name, ", ".join(ENGINES)))
        path = find(name)
        if path:
            todo.append((name, " ".join([path] + ENGINES[name][0]), ENGINES[name][1]))
        else:
            print("%s: not found, left out" % name, file=sys.stderr)
    runs = {name: [[] for _ in POSITIONS] for name, _, _ in todo}
    for r in range(a.repeat):
        for p, (pname, fen) in enumerate(POSITIONS):
            for name, command, mode in (todo if r % 2 == 0 else todo[::-1]):
                nps = one_run(command, mode, fen, a.seconds)
                runs[name][p].append(nps)
                print("round %d, %s, %s: %s" % (r + 1, name, pname, fmt(nps)), file=sys.stderr, flush=True)
    rows = []
    for name, _, _ in todo:
        medians = []
        for p in range(len(POSITIONS)):
            good = [x for x in runs[name][p] if x]
            medians.append(statistics.median(good) if good else None)
        rows.append((name, medians))
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    print("%s, %s, %s; %d s a search, median of %d runs, nodes per second"
          % (now, platform.machine(), cpu_model(), a.seconds, a.repeat))
    print()
    print(table(rows, POSITIONS))
    ratios = paired_ratios(runs)
    if ratios:
        print()
        print("morvane / hoichess by round: %s; median %.2f"
              % (", ".join("%.2f" % x for x in ratios), statistics.median(ratios)))


if __name__ == "__main__":
    main()
