"""Timing programs as processes, for the benchmarks that compare qvtool with peer tools.

run(cmd): wall-clock seconds of one run and whether it exited with 0. The process is started
with posix_spawn (no copy of this interpreter's memory) and reaped with a blocking wait4, so no
polling step rounds the time.

peak_kib(cmd): the peak resident memory of one run in KiB, measured by GNU time (a process
started from this interpreter would report at least the interpreter's own memory), or None
when /usr/bin/time is missing.
"""

import os
import subprocess
import tempfile
import time


def run(cmd):
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    t = time.perf_counter()
    pid = os.posix_spawnp(cmd[0], cmd, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    dt = time.perf_counter() - t
    return dt, os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0


def peak_kib(cmd):
    if not os.path.exists("/usr/bin/time"):
        return None
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + cmd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        text = out.read().strip().splitlines()
    try:
        return float(text[-1])
    except (IndexError, ValueError):
        return None


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2
