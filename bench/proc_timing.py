"""Timing programs as processes, for the benchmarks that compare qvtool with peer tools.

run(cmd): wall-clock seconds of one run and whether it exited with 0. The process is started
with posix_spawn (no copy of this interpreter's memory) and reaped with a blocking wait4, so no
polling step rounds the time.

peak_kib(cmd): the peak resident memory of one run in KiB, measured by GNU time (a process
started from this interpreter would report at least the interpreter's own memory), or None
when /usr/bin/time is missing.

rounds(default): the rounds a comparison runs, $QV_BENCH_ROUNDS when set (scripts/bench.sh
--quick sets 1), else default. quick(): whether $QV_BENCH_QUICK is set (--quick: small sizes).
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


def rounds(default):
    try:
        return max(1, int(os.environ.get("QV_BENCH_ROUNDS", "")))
    except ValueError:
        return default


def quick():
    return os.environ.get("QV_BENCH_QUICK", "") not in ("", "0")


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


def _descendants(root):
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rfind(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(name))
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo += children.get(pid, [])
    return out


def _hwm_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return float(line.split()[1])
    except OSError:
        pass
    return 0.0


def largest_process_kib(cmd, interval=0.02):
    """The peak resident memory of the largest process of a run that starts several (a browser
    and its renderers), in KiB: every process of the tree is sampled for its high-water mark
    while it lives, so only growth in its last interval can be missed."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    pid = os.posix_spawnp(cmd[0], cmd, os.environ, file_actions=actions)
    peak = {}
    while True:
        for p in _descendants(pid):
            peak[p] = max(peak.get(p, 0.0), _hwm_kib(p))
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        time.sleep(interval)
    return max(peak.values()) if peak else 0.0
