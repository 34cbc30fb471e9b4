#!/usr/bin/env python3
"""Runs an engine behind a slow pipe: every line, both ways, arrives a random
LOW to HIGH milliseconds late (in order), as over a slow GUI or network.

usage: lag_pipe.py LOW HIGH ENGINE [ARGS...]
  e.g. xboard -fcp "tools/lag_pipe.py 30 80 build/morvane"
"""
import random, signal, subprocess, sys, threading, time, queue


def relay(source, sink, low, high, done):
    lines = queue.Queue()

    def read():
        due = 0.0
        for line in iter(source.readline, b""):
            due = max(due, time.monotonic() + random.uniform(low, high) / 1000.0)
            lines.put((due, line))
        lines.put((None, None))

    threading.Thread(target=read, daemon=True).start()
    while True:
        due, line = lines.get()
        if line is None:
            break
        pause = due - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        try:
            sink.write(line)
            sink.flush()
        except (BrokenPipeError, ValueError):
            break
    done()


def usage(problem=None):
    text = __doc__.split("usage:", 1)[1]
    if problem is None:
        sys.stdout.write("usage:" + text)
        sys.exit(0)
    sys.stderr.write("lag_pipe.py: %s\nusage:%s" % (problem, text))
    sys.exit(2)


def main():
    if sys.argv[1:2] in (["--help"], ["-h"]):
        usage()
    if len(sys.argv) < 4:
        usage("LOW, HIGH and the engine's command are needed")
    try:
        low, high = float(sys.argv[1]), float(sys.argv[2])
    except ValueError:
        usage("LOW and HIGH are milliseconds, not '%s' '%s'" % (sys.argv[1], sys.argv[2]))
    if not 0 <= low <= high:
        usage("LOW and HIGH must be 0 <= LOW <= HIGH, not %g and %g" % (low, high))
    # GUIs interrupt their engines; the engine behind ignores it, and so must this.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        engine = subprocess.Popen(sys.argv[3:], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    except OSError as error:
        sys.exit("lag_pipe.py: cannot start %s: %s" % (sys.argv[3], error.strerror))
    stdin, stdout = sys.stdin.buffer, sys.stdout.buffer

    def close_engine_input():
        try:
            engine.stdin.close()
        except BrokenPipeError:
            pass

    to_engine = threading.Thread(target=relay, args=(stdin, engine.stdin, low, high, close_engine_input))
    to_engine.daemon = True
    to_engine.start()
    relay(engine.stdout, stdout, low, high, lambda: None)
    sys.exit(engine.wait())


if __name__ == "__main__":
    main()
