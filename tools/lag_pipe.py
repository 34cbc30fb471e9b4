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


def main():
    # GUIs interrupt their engines; the engine behind ignores it, and so must this.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    low, high = float(sys.argv[1]), float(sys.argv[2])
    engine = subprocess.Popen(sys.argv[3:], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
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
