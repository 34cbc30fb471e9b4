#!/usr/bin/env python3
"""The engine's description for a distributed-testing instance: valid JSON
with the keys the instance reads, a build from this folder with gcc and
clang, a reference speed, and test presets whose options are the engine's
own UCI options, each with a value it takes.

usage: openbench_json_test.py JSON_FILE ENGINE_BINARY"""
import json, re, subprocess, sys

path, engine = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


with open(path) as f:
    config = json.load(f)

check(isinstance(config.get("source"), str) and config["source"], "source")
check(isinstance(config.get("nps"), int) and config["nps"] > 0, "nps: a measured speed, got %r" % config.get("nps"))
build = config.get("build", {})
check(build.get("path") == ".", "build.path is the folder of the Makefile")
check(sorted(build.get("compilers", [])) == ["clang", "gcc"], "build.compilers: gcc and clang")
check(isinstance(build.get("cpuflags"), list), "build.cpuflags: a list")
check("Linux" in build.get("systems", []), "build.systems: Linux")
presets = config.get("test_presets", {})
for name in ("default", "STC", "LTC", "SMP STC", "SMP LTC"):
    check(name in presets, "test_presets." + name)

# The options the engine offers in UCI, with their types and ranges.
answer = subprocess.run([engine], input="uci\nquit\n", capture_output=True, text=True, timeout=60).stdout
offered = {}
for line in answer.splitlines():
    m = re.match(r"option name (.+?) type (\w+)(?: default (\S*))?(?: min (-?\d+) max (-?\d+))?", line)
    if m:
        offered[m.group(1)] = (m.group(2), m.group(4), m.group(5))
check("Threads" in offered and "Hash" in offered, "the engine offers Threads and Hash")

for name, preset in presets.items():
    if name != "default":
        check(re.fullmatch(r"\d+(\.\d+)?\+\d+(\.\d+)?", preset.get("both_time_control", "")) is not None,
              name + ": both_time_control like 10.0+0.1")
    for setting in preset.get("both_options", "").split():
        option, _, value = setting.partition("=")
        if option not in offered:
            failures.append("%s: %s is no option of the engine" % (name, option))
            continue
        kind, low, high = offered[option]
        if kind == "spin":
            check(value.isdigit() and int(low) <= int(value) <= int(high), "%s: %s out of %s to %s" % (name, setting, low, high))
        elif kind == "check":
            check(value in ("true", "false"), "%s: %s takes true or false" % (name, setting))

for failure in failures:
    print("FAIL: " + failure)
print("%s: %d presets, nps %s, %s" % (path, len(presets), config.get("nps"), "ok" if not failures else "%d failures" % len(failures)))
sys.exit(1 if failures else 0)
