#!/usr/bin/env python3
"""msoffcrypto-tool's time to open a protected package, for bench_decrypt:

    bench/msoffcrypto_timing.py FILE PASSWORD ROUNDS

Reads the file once, then times ROUNDS rounds of OfficeFile, load_key and decrypt from memory
inside this one process (the interpreter's start is left out) and prints the fastest round in
seconds, or "failed: ..." when the tool does not open the file.
"""

import io
import sys
import time

import msoffcrypto


def main():
    path, password, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    data = open(path, "rb").read()
    best = None
    try:
        for _ in range(rounds):
            t0 = time.perf_counter()
            f = msoffcrypto.OfficeFile(io.BytesIO(data))
            f.load_key(password=password)
            out = io.BytesIO()
            f.decrypt(out)
            t = time.perf_counter() - t0
            best = t if best is None else min(best, t)
    except Exception as e:  # the tool's own failures
        print("failed: %s" % str(e).splitlines()[0] if str(e) else "failed: " + type(e).__name__)
        return
    print("%.9f" % best)


if __name__ == "__main__":
    main()
