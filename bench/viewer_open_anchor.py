#!/usr/bin/env python3
"""Anchor for bench_ViewerOpenBench: a session archive read the plain way with Python's zipfile.

ARCHIVE REPS -> opens the archive, reads and JSON-parses "manifest.json", "sessioninfo.json" and
                every "Step/" entry; prints "read SECONDS" (median of REPS runs, processor time inside Python) and
                "steps COUNT".
"""
import json
import statistics
import sys
import time
import zipfile


def read(path):
    steps = 0
    with zipfile.ZipFile(path) as zf:
        for name in zf.namelist():
            if name in ("manifest.json", "sessioninfo.json") or name.startswith("Step/"):
                json.loads(zf.read(name).decode("utf-8"))
                steps += name.startswith("Step/")
    return steps


def main():
    path, reps = sys.argv[1], int(sys.argv[2])
    times = []
    for _ in range(reps):
        t0 = time.process_time()
        steps = read(path)
        times.append(time.process_time() - t0)
    print("read %.9f" % statistics.median(times))
    print("steps %d" % steps)


if __name__ == "__main__":
    main()
