#!/usr/bin/env python3
"""Anchor for bench_SessionStoreBench: the same additions done by Python's zipfile in append mode.

steps N1,N2,... REPS  -> for each N: a fresh archive holding N-1 step records, then the time of
                         appending the Nth (zipfile 'a' mode, deflate); median of REPS runs.
images COUNT SIZE     -> one archive, COUNT images of SIZE random bytes appended one by one, each
                         in its own 'a' opening; the time of every addition.
Prints "key seconds" lines.
"""
import os
import random
import statistics
import sys
import tempfile
import time
import uuid
import zipfile

STEP = (b'{"$type":"TNVSSessionStepLog","DTS":45291.5428240741,"ID":"{%s}",'
        b'"StepMessage":"Property changed on frmMain","SysGenerated":false}')


def step_record():
    guid = str(uuid.uuid4()).upper()
    return "Step/{%s}" % guid, STEP % guid.encode()


def steps(counts, reps, folder):
    for n in counts:
        times = []
        for r in range(reps):
            path = os.path.join(folder, "steps-%d-%d.zip" % (n, r))
            with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
                for _ in range(n - 1):
                    name, data = step_record()
                    z.writestr(name, data)
            name, data = step_record()
            t = time.perf_counter()
            with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as z:
                z.writestr(name, data)
            times.append(time.perf_counter() - t)
            os.remove(path)
        print("step%d %.9f" % (n, statistics.median(times)))


def images(count, size, folder):
    path = os.path.join(folder, "images.zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED):
        pass
    rng = random.Random(1)
    for i in range(1, count + 1):
        data = rng.randbytes(size)
        t = time.perf_counter()
        with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as z:
            z.writestr("BM/{%s}.png" % str(uuid.uuid4()).upper(), data)
        print("image%d %.9f" % (i, time.perf_counter() - t))
    os.remove(path)


def main():
    with tempfile.TemporaryDirectory() as folder:
        if sys.argv[1] == "steps":
            steps([int(n) for n in sys.argv[2].split(",")], int(sys.argv[3]), folder)
        else:
            images(int(sys.argv[2]), int(sys.argv[3]), folder)


if __name__ == "__main__":
    main()
