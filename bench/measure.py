#!/usr/bin/env python3
"""Times tabwerk (and the awk script, where mawk is installed).

    measure.py TABWERK WORKDIR SIZE_MB [SIZE_MB ...]

Each figure is the median of five runs, wall time taken around the process
itself; the peak memory comes from one more run under /usr/bin/time (a
process started straight from python would count python's own memory).
Against awk the two run in turn, tabwerk then awk, five pairs after one
untimed pair, and the ratio is taken pair by pair.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "tabelle.awk")
RUNS = 5


def timed(cmd, env):
    """Runs cmd; returns its wall time in seconds, taken here to the
    microsecond from the start of the process to its end (no wrapper
    process whose own start would be timed)."""
    start = time.perf_counter()
    r = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, check=False)
    wall = time.perf_counter() - start
    if r.returncode != 0:
        sys.exit("failed: %s" % " ".join(cmd))
    return wall


def peak_kib(cmd, env):
    """Runs cmd under /usr/bin/time; returns its peak resident size in KiB."""
    r = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, check=False)
    if r.returncode != 0:
        sys.exit("failed: %s" % " ".join(cmd))
    return int(r.stderr.strip().splitlines()[-1])


def zone_env(tz):
    env = dict(os.environ)
    env.pop("TZ", None)
    if tz:
        env["TZ"] = tz
    return env


def main():
    tabwerk, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sizes = [s for arg in sys.argv[3:] for s in arg.split()]
    os.makedirs(work, exist_ok=True)
    config = os.path.join(work, "config.txt")
    out = os.path.join(work, "tabelle.csv")
    mawk = shutil.which("mawk")
    print("%-8s %-16s %10s %10s %12s" % ("size", "TZ", "seconds", "MB/s", "peak MiB"))
    for size in sizes:
        raw = os.path.join(work, "raw_%sMB.txt" % size)
        if not os.path.exists(raw) or not os.path.exists(config):
            subprocess.run([sys.executable, os.path.join(HERE, "gen_raw.py"), size, raw, config], check=True)
        mb = os.path.getsize(raw) / 1e6
        for tz in ("Europe/Berlin", None):
            env = zone_env(tz)
            wall = statistics.median(timed([tabwerk, raw, config, out], env) for _ in range(RUNS))
            peak = peak_kib([tabwerk, raw, config, out], env) / 1024
            print("%-8s %-16s %10.3f %10.0f %12.1f" % (size + " MB", tz or "(unset)", wall, mb / max(wall, 1e-3), peak))
    if mawk and sizes:
        size = "100" if "100" in sizes else sizes[0]
        raw = os.path.join(work, "raw_%sMB.txt" % size)
        awk_out = os.path.join(work, "tabelle_awk.csv")
        print("\nagainst mawk -f tabelle.awk on %s MB, pair by pair:" % size)
        # One pair untimed first: both then start from the same state, each
        # overwriting a table of this size (tabwerk's table may still be the
        # 1 GB one, whose freeing would weigh on its first run alone).
        timed([tabwerk, raw, config, out], zone_env("Europe/Berlin"))
        timed([mawk, "-f", PEER, raw, config, awk_out], zone_env("Europe/Berlin"))
        for tz in ("Europe/Berlin", None):
            env = zone_env(tz)
            ratios = []
            for _ in range(RUNS):
                a = timed([tabwerk, raw, config, out], env)
                b = timed([mawk, "-f", PEER, raw, config, awk_out], env)
                ratios.append(b / max(a, 1e-3))
            print("  TZ %-14s ratios %s, median %.1f" % (tz or "(unset)", ", ".join("%.1f" % r for r in ratios),
                                                        statistics.median(ratios)))


if __name__ == "__main__":
    main()
