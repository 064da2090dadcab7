#!/usr/bin/env python3
"""Times tabwerk (and the awk script, where mawk is installed).

    measure.py [--soft TABWERK_SOFT] [--plain TABWERK_PLAIN] TABWERK WORKDIR SIZE_MB [SIZE_MB ...]

Each figure is the median of five runs, wall time taken around the process
itself; the peak memory comes from one more run under /usr/bin/time (a
process started straight from python would count python's own memory).
Against awk the two run in turn, tabwerk then awk, five pairs after one
untimed pair, and the ratio is taken pair by pair. With --soft, the build
without the x87 unit (EXTENDED_SOFT) runs in turn with TABWERK on the 100 MB
file: the ratio of their CPU times (user + system), pair by pair, and their
tables compared byte for byte. With --plain, the release build without the
profile runs in turn with TABWERK (the package build, profile-guided) on the
100 MB file, TZ set and unset: wall and CPU time ratios pair by pair, the
order swapped every pair, and their tables compared byte for byte.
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
SOFT_PAIRS = 9
PLAIN_PAIRS = 10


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


def cpu_timed(cmd, env):
    """Runs cmd; returns its CPU time (user + system) in seconds, as the
    kernel accounts it for the finished child."""
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit("failed: %s" % " ".join(cmd))
    return usage.ru_utime + usage.ru_stime


def peak_kib(cmd, env):
    """Runs cmd under /usr/bin/time; returns its peak resident size in KiB."""
    r = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, check=False)
    if r.returncode != 0:
        sys.exit("failed: %s" % " ".join(cmd))
    return int(r.stderr.strip().splitlines()[-1])


def wall_cpu_timed(cmd, env):
    """Runs cmd; returns its wall time and its CPU time (user + system)."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % " ".join(cmd))
    return wall, usage.ru_utime + usage.ru_stime


def against_plain(plain, tabwerk, raw, config, work):
    """The profile-guided package build against the plain release build."""
    out = os.path.join(work, "tabelle.csv")
    plain_out = os.path.join(work, "tabelle_plain.csv")
    print("\nthe package build (profile-guided) against the plain release build on %s, pair by pair" %
          os.path.basename(raw))
    for tz in ("Europe/Berlin", None):
        env = zone_env(tz)
        wall_cpu_timed([plain, raw, config, plain_out], env)
        wall_cpu_timed([tabwerk, raw, config, out], env)
        walls, cpus, times = [], [], []
        for i in range(PLAIN_PAIRS):
            if i % 2 == 0:
                a = wall_cpu_timed([tabwerk, raw, config, out], env)
                b = wall_cpu_timed([plain, raw, config, plain_out], env)
            else:
                b = wall_cpu_timed([plain, raw, config, plain_out], env)
                a = wall_cpu_timed([tabwerk, raw, config, out], env)
            times.append((a[1], b[1]))
            walls.append(a[0] / b[0])
            cpus.append(a[1] / b[1])
        with open(out, "rb") as x, open(plain_out, "rb") as y:
            same = x.read() == y.read()
        print("  TZ %-14s CPU s %.3f against %.3f (medians), CPU ratios %s, median %.3f; wall ratios median %.3f;"
              " tables %s" % (tz or "(unset)", statistics.median(t[0] for t in times),
                              statistics.median(t[1] for t in times), ", ".join("%.2f" % r for r in cpus),
                              statistics.median(cpus), statistics.median(walls), "identical" if same else "DIFFER"))
        if not same:
            sys.exit("the profile-guided build wrote another table than the plain one")


def zone_env(tz):
    env = dict(os.environ)
    env.pop("TZ", None)
    if tz:
        env["TZ"] = tz
    return env


def main():
    args = sys.argv[1:]
    soft = None
    if args[:1] == ["--soft"]:
        soft, args = os.path.abspath(args[1]), args[2:]
    plain = None
    if args[:1] == ["--plain"]:
        plain, args = os.path.abspath(args[1]), args[2:]
    tabwerk, work = os.path.abspath(args[0]), os.path.abspath(args[1])
    sizes = [s for arg in args[2:] for s in arg.split()]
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

    if soft and sizes:
        size = "100" if "100" in sizes else sizes[0]
        raw = os.path.join(work, "raw_%sMB.txt" % size)
        soft_out = os.path.join(work, "tabelle_soft.csv")
        env = zone_env("Europe/Berlin")
        print("\nwithout the x87 unit (EXTENDED_SOFT) against the release build on %s MB, TZ Europe/Berlin," % size)
        print("CPU time (user + system) pair by pair:")
        cpu_timed([soft, raw, config, soft_out], env)
        cpu_timed([tabwerk, raw, config, out], env)
        pairs = [(cpu_timed([soft, raw, config, soft_out], env), cpu_timed([tabwerk, raw, config, out], env))
                 for _ in range(SOFT_PAIRS)]
        with open(out, "rb") as a, open(soft_out, "rb") as b:
            same = a.read() == b.read()
        print("  CPU s %.3f against %.3f (medians), ratios %s, median %.2f; tables %s" % (
            statistics.median(p[0] for p in pairs), statistics.median(p[1] for p in pairs),
            ", ".join("%.2f" % (p[0] / p[1]) for p in pairs), statistics.median(p[0] / p[1] for p in pairs),
            "identical" if same else "DIFFER"))
        if not same:
            sys.exit("the build without the x87 unit wrote another table")

    if plain and sizes:
        size = "100" if "100" in sizes else sizes[0]
        against_plain(plain, tabwerk, os.path.join(work, "raw_%sMB.txt" % size), config, work)


if __name__ == "__main__":
    main()
