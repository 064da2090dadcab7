#!/usr/bin/env python3
"""Times tabwerk against the awk script (mawk), the system's process start
and the ordinary disk.

    measure.py --package TABWERK [--release TABWERK] [--soft TABWERK]
               [--dynamic TABWERK] [--compare TABWERK] WORKDIR SIZE_MB [SIZE_MB ...]

TABWERK of --package is the program measured (the package build's); the
release build's is the reference of the build without the x87 unit (--soft),
timed in turn with it, tables compared; --dynamic is a dynamically linked build, to say
what the static linking saves at the start; --compare an older build, to
see what a change gave at the start.

Where the figures come from:
- Conversion speed (MB/s, ratios against mawk): raw file and table in a RAM
  file system (/dev/shm), where flushing the table to the device costs
  nothing, for tabwerk and mawk alike. Raw files are generated once into
  WORKDIR (on the disk) and copied there. Without /dev/shm, or with too
  little room there, everything runs in WORKDIR, and the output says so.
- Wall time: around the process itself (posix_spawn, wait4), median of five
  runs, the conversion's cases (sizes, TZ set and unset) in rounds; CPU
  time: user + system as the kernel accounts it for the child.
- Pairs: the two programs in turn, one untimed pair first, the order
  swapped every pair, the ratio taken pair by pair, the median of the
  ratios.
- Peak memory: one more run under /usr/bin/time (a process started straight
  from python would count python's own memory).
- What the table costs: the 100 MB run to /dev/null, to a new name and over
  the old table, in rounds.
- The disk: the 100 MB run with raw file and table in WORKDIR, in turn with
  the same run in RAM. The difference of the wall times is what the disk
  adds, mostly the flush the table's replacement needs; the time inside the
  flush calls (fsync of the table and of its folder, sync_file_range) is
  taken on one more run under strace -T, which traces those calls only.
- The start: CPU time of tabwerk on a raw file without records against
  /bin/true, 30 pairs in turn.
- The day files: 365 files of about 100 KB cut from the 100 MB file,
  converted by a bash loop as a user writes it, tabwerk's loop and mawk's in
  turn; files per second from the loop's wall time.
- One call of many files: the same day files by `tabwerk -c config.txt
  days/*.txt` (-j 1 and all processors) in rounds with the loop of single
  runs and mawk's loop, on the machine as it is and pinned to two
  processors (taskset -c 0,1); the call on the ordinary disk apart.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "tabelle.awk")
RUNS = 5
# CPU time of a single run sways by a quarter on a busy host: enough pairs
# that the median of their balanced ratios holds still.
SOFT_PAIRS = 30
RELEASE_PAIRS = 10
START_PAIRS = 30
LOOP_PAIRS = 5
# One call of many files against the loops, on two processors.
BATCH_LOOP_MIN = 10
BATCH_AWK_MIN = 25
DAY_FILES = 365
DAY_BYTES = 100_000
BERLIN = "Europe/Berlin"

# The goals' targets, for the summary.
SOFT_MAX = 1.25
START_MAX = 1.3
LOOP_MIN = 2.0
AWK_MIN = 40.0
MBS_MIN = 750.0
PEAK_MAX_MIB = 8.0
LINEAR_SPREAD = 0.15

summary = []


def note(text):
    print("  note: " + text)


def spawn(cmd, env, stdout="/dev/null"):
    """Runs cmd with stdout to a file; returns (wall s, CPU s). The wall time
    is taken around posix_spawn and wait4, no wrapper process between."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    start = time.perf_counter()
    pid = os.posix_spawn(cmd[0], cmd, env, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % " ".join(cmd))
    return wall, usage.ru_utime + usage.ru_stime


def wall_of(cmd, env):
    return spawn(cmd, env)[0]


def cpu_of(cmd, env):
    return spawn(cmd, env)[1]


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


def pairs(a, b, n, measure):
    """a and b in turn, n times after one untimed pair, the order swapped
    every pair (a program that runs second may find the machine as the
    first left it); returns the list of (a, b) figures."""
    measure(a)
    measure(b)
    out = []
    for i in range(n):
        if i % 2 == 0:
            x = measure(a)
            y = measure(b)
        else:
            y = measure(b)
            x = measure(a)
        out.append((x, y))
    return out


def balanced(ratios):
    """The ratios of two pairs in turn (one of each order) combined by
    their geometric mean: a cost that falls on whichever program runs
    second cancels out."""
    return [(ratios[i] * ratios[i + 1]) ** 0.5 for i in range(0, len(ratios) - 1, 2)]


def ratio_text(ratios, digits=1):
    f = "%%.%df" % digits
    return ", ".join(f % r for r in ratios)


def verdict(goal, figure, target, met):
    summary.append((goal, figure, target, "met" if met else "NOT met"))


def ram_dir(work, need_bytes):
    """A folder in /dev/shm for the conversion runs, or WORKDIR with a note."""
    shm = "/dev/shm"
    if not os.path.isdir(shm):
        print("NOTE: no /dev/shm here; the conversion runs use %s on the disk, so their figures\n"
              "      include the flush of each table to the device." % work)
        return work, False
    st = os.statvfs(shm)
    free = st.f_bavail * st.f_frsize
    if free < need_bytes:
        print("NOTE: /dev/shm has %.0f MB free, the runs need about %.0f MB; they use %s on the disk,\n"
              "      so their figures include the flush of each table to the device." %
              (free / 1e6, need_bytes / 1e6, work))
        return work, False
    return tempfile.mkdtemp(prefix="tabwerk-bench-", dir=shm), True


def raw_file(work, size, config):
    raw = os.path.join(work, "raw_%sMB.txt" % size)
    if not os.path.exists(raw) or not os.path.exists(config):
        subprocess.run([sys.executable, os.path.join(HERE, "gen_raw.py"), size, raw, config], check=True)
    return raw


def in_ram(path, ram, is_ram):
    if not is_ram:
        return path
    copy = os.path.join(ram, os.path.basename(path))
    if not os.path.exists(copy):
        shutil.copyfile(path, copy)
    return copy


def day_files(work, raw100):
    """365 files of about 100 KB, each with the raw file's title line, cut
    from the 100 MB file at line ends; made once."""
    days = os.path.join(work, "days")
    if len([n for n in os.listdir(days) if n.endswith(".txt")] if os.path.isdir(days) else []) == DAY_FILES:
        return days
    shutil.rmtree(days, ignore_errors=True)
    os.makedirs(days)
    with open(raw100, "rb") as f:
        title = f.readline()
        for i in range(DAY_FILES):
            lines = [title]
            n = len(title)
            while n < DAY_BYTES:
                line = f.readline()
                if not line:
                    sys.exit("the 100 MB file is too short for the day files")
                lines.append(line)
                n += len(line)
            with open(os.path.join(days, "tag_%03d.txt" % (i + 1)), "wb") as d:
                d.write(b"".join(lines))
    return days


def conversion(tabwerk, work, ram, is_ram, sizes, config, peak_ok):
    """MB/s and peak memory per size, TZ set and unset; returns
    {(size, tz): MB/s} and the highest peak in MiB. The cases run in
    rounds, one run of each a round, so a slow phase of the machine weighs
    on all of them alike; each size has its own table, which every run but
    the first replaces."""
    print("\nConversion, %s; tabwerk %s" % ("raw file and table in /dev/shm" if is_ram else "in " + work, tabwerk))
    print("%d rounds of every case in turn, one untimed first; medians:" % RUNS)
    print("%-8s %-16s %10s %10s %10s %12s" % ("size", "TZ", "seconds", "CPU s", "MB/s", "peak MiB"))
    cfg = in_ram(config, ram, is_ram)
    cases = []
    for size in sizes:
        raw = in_ram(raw_file(work, size, config), ram, is_ram)
        out = os.path.join(ram, "tabelle_%sMB.csv" % size)
        for tz in (BERLIN, None):
            cases.append((size, tz, [tabwerk, raw, cfg, out], zone_env(tz)))
    runs = {(size, tz): [] for size, tz, _, _ in cases}
    for i in range(RUNS + 1):
        for size, tz, cmd, env in cases:
            r = spawn(cmd, env)
            if i:
                runs[(size, tz)].append(r)
    speeds = {}
    peak_max = 0.0
    for size, tz, cmd, env in cases:
        mb = os.path.getsize(cmd[1]) / 1e6
        wall = statistics.median(r[0] for r in runs[(size, tz)])
        cpu = statistics.median(r[1] for r in runs[(size, tz)])
        peak = peak_kib(cmd, env) / 1024 if peak_ok else float("nan")
        peak_max = max(peak_max, peak) if peak_ok else peak_max
        speeds[(size, tz)] = mb / max(wall, 1e-6)
        print("%-8s %-16s %10.3f %10.3f %10.0f %12.1f" % (size + " MB", tz or "(unset)", wall, cpu,
                                                        speeds[(size, tz)], peak))
    for size, tz, cmd, _ in cases:
        if os.path.exists(cmd[3]):
            os.remove(cmd[3])
        if is_ram and size != "100" and os.path.exists(cmd[1]):
            os.remove(cmd[1])
    return speeds, peak_max


def against_mawk(tabwerk, mawk, raw, cfg, ram):
    print("\nAgainst mawk -f tabelle.awk on %.0f MB, in turn, %d pairs after an untimed one, ratio of wall times;\n"
          "tabwerk's side of a pair the median of three runs (a short run is easily hit by a busy moment):" %
          (os.path.getsize(raw) / 1e6, RUNS))
    out = os.path.join(ram, "tabelle.csv")
    awk_out = os.path.join(ram, "tabelle_awk.csv")
    medians = {}
    for tz in (BERLIN, None):
        env = zone_env(tz)
        p = pairs([tabwerk, raw, cfg, out], [mawk, "-f", PEER, raw, cfg, awk_out], RUNS,
                  lambda c: wall_of(c, env) if c[0] == mawk else statistics.median(wall_of(c, env) for _ in range(3)))
        ratios = [b / max(a, 1e-6) for a, b in p]
        medians[tz] = statistics.median(ratios)
        print("  TZ %-14s tabwerk %.3f s, mawk %.3f s (medians); ratios %s, median %.1f" % (
            tz or "(unset)", statistics.median(a for a, _ in p), statistics.median(b for _, b in p),
            ratio_text(ratios), medians[tz]))
    os.remove(awk_out)
    return medians


def table_cost(tabwerk, raw, cfg, ram):
    """What the table costs on top of the conversion: the 100 MB run with
    the table going to /dev/null (written nowhere), to a new name (written
    into the RAM file system), and over the table of the run before
    (written, and the old one's pages freed when it is replaced), in
    rounds; the new name is removed before each of its runs, untimed."""
    env = zone_env(BERLIN)
    fresh = os.path.join(ram, "tabelle_neu.csv")
    kept = os.path.join(ram, "tabelle_alt.csv")
    spawn([tabwerk, raw, cfg, kept], env)
    runs = {"null": [], "fresh": [], "replace": []}
    for i in range(RUNS + 1):
        if os.path.exists(fresh):
            os.remove(fresh)
        for key, out in (("null", os.devnull), ("fresh", fresh), ("replace", kept)):
            if key == "fresh" and i == 0:
                continue
            r = spawn([tabwerk, raw, cfg, out], env)[0]
            if i:
                runs[key].append(r)
    wall = {k: statistics.median(v) for k, v in runs.items()}
    print("\nWhat the table costs, 100 MB, TZ %s, %d rounds (wall s, medians): to /dev/null %.3f, to a new name\n"
          "%.3f (writing the table +%.3f), over the old table %.3f (freeing the old one +%.3f)" % (
              BERLIN, RUNS, wall["null"], wall["fresh"], wall["fresh"] - wall["null"], wall["replace"],
              wall["replace"] - wall["fresh"]))
    for path in (fresh, kept):
        if os.path.exists(path):
            os.remove(path)


def without_x87(soft, release, raw, cfg, ram):
    out = os.path.join(ram, "tabelle.csv")
    soft_out = os.path.join(ram, "tabelle_soft.csv")
    env = zone_env(BERLIN)
    print("\nWithout the x87 unit (EXTENDED_SOFT) against the release build on %.0f MB, TZ %s," % (
        os.path.getsize(raw) / 1e6, BERLIN))
    print("CPU time (user + system), %d pairs in turn:" % SOFT_PAIRS)
    p = pairs([soft, raw, cfg, soft_out], [release, raw, cfg, out], SOFT_PAIRS, lambda c: cpu_of(c, env))
    with open(out, "rb") as a, open(soft_out, "rb") as b:
        same = a.read() == b.read()
    ratios = [a / max(b, 1e-6) for a, b in p]
    med = statistics.median(balanced(ratios))
    print("  CPU s %.3f against %.3f (medians), ratios %s; of each two pairs (both orders) %s, median %.2f;"
          " tables %s" % (statistics.median(a for a, _ in p), statistics.median(b for _, b in p),
                          ratio_text(ratios, 2), ratio_text(balanced(ratios), 2), med,
                          "identical" if same else "DIFFER"))
    os.remove(soft_out)
    if not same:
        sys.exit("the build without the x87 unit wrote another table")
    return med, same


def against_release(label, tabwerk, release, raw, cfg, ram):
    """A build against the plain release build: CPU time in pairs, TZ set
    and unset, and their tables byte for byte; stops the bench where the
    tables differ. Returns the CPU ratios."""
    a = os.path.join(ram, "tabelle_other.csv")
    b = os.path.join(ram, "tabelle_release.csv")
    print("\nThe %s against the release build on %.0f MB, CPU time (user + system), %d pairs in turn:" % (
        label, os.path.getsize(raw) / 1e6, RELEASE_PAIRS))
    result = {}
    for tz in (BERLIN, None):
        env = zone_env(tz)
        p = pairs([tabwerk, raw, cfg, a], [release, raw, cfg, b], RELEASE_PAIRS, lambda c: cpu_of(c, env))
        with open(a, "rb") as x, open(b, "rb") as y:
            same = x.read() == y.read()
        ratios = [x / max(y, 1e-6) for x, y in p]
        result[tz] = statistics.median(balanced(ratios))
        print("  TZ %-14s CPU s %.3f against %.3f (medians), ratios %s; of each two pairs (both orders) %s,"
              " median %.3f; tables %s" % (
                  tz or "unset", statistics.median(x for x, _ in p), statistics.median(y for _, y in p),
                  ratio_text(ratios, 2), ratio_text(balanced(ratios), 2), result[tz],
                  "identical" if same else "DIFFER"))
        if not same:
            sys.exit("the %s wrote another table than the release build" % label)
    os.remove(a)
    os.remove(b)
    return result


def flush_calls(tabwerk, raw, cfg, out, env):
    """Seconds spent inside fsync, fdatasync and sync_file_range on one run
    under strace -T (only those calls traced); None without strace."""
    strace = shutil.which("strace")
    if not strace:
        return None
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as log:
        cmd = [strace, "-f", "-qq", "-T", "-e", "trace=fsync,fdatasync,sync_file_range", "-o", log.name]
        if subprocess.run([strace, "--seccomp-bpf", "-e", "trace=none", "true"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            cmd.insert(1, "--seccomp-bpf")
        subprocess.run(cmd + [tabwerk, raw, cfg, out], env=env, stdout=subprocess.DEVNULL, check=True)
        spent = {}
        for line in log:
            if "<" not in line or "(" not in line:
                continue
            name = line.split("(", 1)[0].split()[-1]
            secs = float(line.rsplit("<", 1)[1].rstrip(">\n"))
            calls, total = spent.get(name, (0, 0.0))
            spent[name] = (calls + 1, total + secs)
        return spent


def on_disk(tabwerk, work, raw_disk, raw_ram, config, cfg_ram, ram):
    env = zone_env(BERLIN)
    out_disk = os.path.join(work, "tabelle.csv")
    out_ram = os.path.join(ram, "tabelle.csv")
    print("\nThe same %.0f MB on the disk (%s), TZ %s, in turn with the run in RAM, %d pairs; each run" % (
        os.path.getsize(raw_disk) / 1e6, work, BERLIN, RUNS))
    print("replaces a table of the same size:")
    p = pairs([tabwerk, raw_disk, config, out_disk], [tabwerk, raw_ram, cfg_ram, out_ram], RUNS,
              lambda c: spawn(c, env))
    disk = statistics.median(a[0] for a, _ in p)
    ram_wall = statistics.median(b[0] for _, b in p)
    extra = statistics.median(a[0] - b[0] for a, b in p)
    print("  wall s on disk %.3f, in RAM %.3f (medians); the disk adds %.3f s (median of the pairs' differences)"
          % (disk, ram_wall, extra))
    print("  CPU s on disk %.3f, in RAM %.3f (medians)" % (statistics.median(a[1] for a, _ in p),
                                                        statistics.median(b[1] for _, b in p)))
    for where, raw, cfg, out in (("disk", raw_disk, config, out_disk), ("RAM", raw_ram, cfg_ram, out_ram)):
        spent = flush_calls(tabwerk, raw, cfg, out, env)
        if spent is None:
            note("no strace: the time inside the flush calls is not taken")
            break
        print("  inside the flush calls, one run under strace -T, %-4s: %s; total %.3f s" % (
            where, ", ".join("%s %d x %.3f s" % (k, n, t) for k, (n, t) in sorted(spent.items())) or "none",
            sum(t for _, t in spent.values())))
    print("  (the wall time's difference is the flush's cost as a user waits for it; the strace figure is the\n"
          "   time the program spends waiting inside the flush calls themselves)")
    os.remove(out_disk)


def start_cost(programs, ram, cfg):
    """Start CPU against /bin/true; programs: [(label, path)]. Returns the
    median ratio per label of the plain case."""
    empty = os.path.join(ram, "leer.txt")
    with open(empty, "w", newline="") as f:
        # The raw file's title line only: the program reads the
        # configuration, prints its table of channels and writes a table
        # with the title line.
        f.write("Datum,Zeit,T_vorlauf,T_ruecklauf,T_aussen,Feuchte,Druck,Spannung,Strom,Drehzahl,Leistung,Zaehler,"
                "Fluss,Status\r\n")
    out = os.path.join(ram, "leer.csv")
    true = shutil.which("true") if not os.path.exists("/bin/true") else "/bin/true"
    print("\nStart: CPU time (user + system) against %s, %d pairs in turn, raw file with the title line only" %
          (true, START_PAIRS))
    print("%-50s %12s %12s %8s" % ("median CPU time, ratio", "program us", "true us", "ratio"))
    result = {}
    cases = []
    for label, path in programs:
        cases.append(("%s, TZ %s" % (label, BERLIN), [path, empty, cfg, out], zone_env(BERLIN), label))
    label, path = programs[0]
    cases += [
        ("%s, TZ unset" % label, [path, empty, cfg, out], zone_env(None), None),
        ("%s, TZ UTC0 (no file)" % label, [path, empty, cfg, out], zone_env("UTC0"), None),
        ("%s --version (no files)" % label, [path, "--version"], zone_env(BERLIN), None),
    ]
    for text, cmd, env, key in cases:
        p = pairs(cmd, [true], START_PAIRS, lambda c: cpu_of(c, env))
        ratios = [a / max(b, 1e-6) for a, b in p]
        med = statistics.median(ratios)
        print("%-50s %12.0f %12.0f %8.2f" % (text, statistics.median(a for a, _ in p) * 1e6,
                                             statistics.median(b for _, b in p) * 1e6, med))
        if key:
            result[key] = med
    # What each part costs: the same program with and without it, in turn.
    parts = [
        ("the zone file (TZ %s against UTC0)" % BERLIN, [path, empty, cfg, out], zone_env(BERLIN),
         [path, empty, cfg, out], zone_env("UTC0")),
        ("configuration, raw file, table (against --version)", [path, empty, cfg, out], zone_env(BERLIN),
         [path, "--version"], zone_env(BERLIN)),
    ]
    dynamic = [p for label_, p in programs if label_.startswith("dynamic")]
    if dynamic:
        parts.append(("dynamic loading (dynamic against static build)", [dynamic[0], empty, cfg, out],
                      zone_env(BERLIN), [path, empty, cfg, out], zone_env(BERLIN)))
    print("What the parts cost, the same program with and without, %d pairs in turn (median of the differences):" %
          (START_PAIRS * 2))
    for text, a, env_a, b, env_b in parts:
        p = pairs((a, env_a), (b, env_b), START_PAIRS * 2, lambda c: cpu_of(*c))
        print("  %-56s %6.0f us" % (text, statistics.median(x - y for x, y in p) * 1e6))
    if len(programs) > 1 and programs[-1][0] == "compared build":
        env = zone_env(BERLIN)
        p = pairs([programs[0][1], empty, cfg, out], [programs[-1][1], empty, cfg, out], START_PAIRS * 4,
                  lambda c: cpu_of(c, env))
        print("%s against the compared build, %d pairs in turn: CPU ratio %.3f (median), %.3f (of the sums)" % (
            programs[0][0], START_PAIRS * 4, statistics.median(a / max(b, 1e-6) for a, b in p),
            sum(a for a, _ in p) / sum(b for _, b in p)))
    os.remove(empty)
    os.remove(out)
    return result


def day_loop(tabwerk, mawk, days_disk, ram, is_ram, config):
    days = os.path.join(ram, "days")
    if is_ram:
        shutil.copytree(days_disk, days, dirs_exist_ok=True)
    else:
        days = days_disk
    shutil.copyfile(config, os.path.join(ram, "config.txt"))
    total = sum(os.path.getsize(os.path.join(days, n)) for n in os.listdir(days) if n.endswith(".txt"))
    print("\nDay files: %d raw files of %.0f KB on average, TZ %s, one bash loop per program, in turn," % (
        DAY_FILES, total / DAY_FILES / 1e3, BERLIN))
    print("%d rounds of /bin/true, tabwerk and mawk after an untimed one; the loop, run in %s:" % (LOOP_PAIRS, ram))
    loop = 'for f in days/*.txt; do %s "$f" config.txt "${f%%.txt}%s.csv"; done >/dev/null'
    bash = shutil.which("bash")
    tab_cmd = [bash, "-c", loop % ('"$0"', ""), tabwerk]
    awk_cmd = [bash, "-c", loop % ('"$0" -f "$1"', "_awk"), mawk, PEER] if mawk else None
    true_cmd = [bash, "-c", loop % ("/bin/true", "")]
    print("  " + loop % ("tabwerk", ""))
    env = zone_env(BERLIN)
    here = os.getcwd()
    os.chdir(ram)
    try:
        # Rounds of the floor, tabwerk and mawk in turn, one untimed first.
        rounds = []
        for i in range(LOOP_PAIRS + 1):
            r = (wall_of(true_cmd, env), wall_of(tab_cmd, env), wall_of(awk_cmd, env) if awk_cmd else float("nan"))
            if i:
                rounds.append(r)
    finally:
        os.chdir(here)
    floor = statistics.median(r[0] for r in rounds)
    p = [r[1:] for r in rounds]
    tab = statistics.median(a for a, _ in p)
    print("  /bin/true in the same loop (the floor): %.3f s, %.0f files/s" % (floor, DAY_FILES / floor))
    print("  tabwerk: %.3f s, %.0f files/s (median)" % (tab, DAY_FILES / tab))
    if not awk_cmd:
        note("no mawk: the ratio is not taken")
        return None
    ratios = [b / a for a, b in p]
    awk = statistics.median(b for _, b in p)
    med = statistics.median(ratios)
    print("  mawk:    %.3f s, %.0f files/s (median)" % (awk, DAY_FILES / awk))
    print("  tabwerk's files/s against mawk's, pair by pair: %s, median %.2f" % (ratio_text(ratios, 2), med))
    tab_work = statistics.median(r[1] - r[0] for r in rounds)
    awk_work = statistics.median(r[2] - r[0] for r in rounds)
    print("  above the floor (medians of the rounds' differences): tabwerk %.3f s (%.2f ms a file), mawk %.3f s\n"
          "  (%.2f ms a file); a program costing nothing above /bin/true would reach %.2f times mawk's files/s" % (
              tab_work, tab_work / DAY_FILES * 1e3, awk_work, awk_work / DAY_FILES * 1e3, awk / floor))
    return med


def batch_call(tabwerk, mawk, days_disk, ram, is_ram):
    """The day files by one call of tabwerk against the loop of single runs
    and mawk's loop, rounds of all in turn: with -j 1 and as many jobs as
    processors, on the machine as it is and pinned to two processors; the
    same call on the ordinary disk, with the flushes, apart."""
    days = os.path.join(ram, "days") if is_ram else days_disk
    bash = shutil.which("bash")
    loop = 'for f in days/*.txt; do %s "$f" config.txt "${f%%.txt}%s.csv"; done >/dev/null'
    one = '"$0" -c config.txt %s days/*.txt >/dev/null'
    cmds = {
        "loop of single runs": [bash, "-c", loop % ('"$0"', ""), tabwerk],
        "one call, -j 1": [bash, "-c", one % "-j 1", tabwerk],
        "one call, all processors": [bash, "-c", one % "", tabwerk],
    }
    if mawk:
        cmds["mawk's loop"] = [bash, "-c", loop % ('"$0" -f "$1"', "_awk"), mawk, PEER]
    taskset = shutil.which("taskset")
    env = zone_env(BERLIN)
    print("\nOne call of many files: the %d day files in %s, %d rounds of every command in turn after an untimed one:"
          % (DAY_FILES, days, LOOP_PAIRS))
    print("  " + one % "[-j N]")
    here = os.getcwd()
    results = {}
    for pinned in ([False, True] if taskset else [False]):
        prefix = [taskset, "-c", "0,1"] if pinned else []
        os.chdir(os.path.dirname(days))
        try:
            rounds = []
            for i in range(LOOP_PAIRS + 1):
                r = {k: wall_of(prefix + c, env) for k, c in cmds.items()}
                if i:
                    rounds.append(r)
        finally:
            os.chdir(here)
        where = "pinned to two processors (taskset -c 0,1)" if pinned else "on the machine as it is"
        print("  %s:" % where)
        med = {k: statistics.median(r[k] for r in rounds) for k in cmds}
        for k in cmds:
            print("    %-26s %.3f s, %6.0f files/s" % (k + ":", med[k], DAY_FILES / med[k]))
        for k in ("one call, -j 1", "one call, all processors"):
            against_loop = statistics.median(r["loop of single runs"] / r[k] for r in rounds)
            line = "    %s: %.1f times the loop's files/s" % (k, against_loop)
            if mawk:
                against_awk = statistics.median(r["mawk's loop"] / r[k] for r in rounds)
                line += ", %.1f times mawk's" % against_awk
                results[(pinned, k)] = (against_loop, against_awk)
            print(line)
    if is_ram:
        os.chdir(os.path.dirname(days_disk))
        try:
            wall_of([bash, "-c", one % "", tabwerk], env)
            disk = statistics.median(wall_of([bash, "-c", one % "", tabwerk], env) for _ in range(LOOP_PAIRS))
        finally:
            os.chdir(here)
        print("  on the ordinary disk (%s), with the flushes, all processors: %.3f s, %.0f files/s" % (
            days_disk, disk, DAY_FILES / disk))
    return results


def main():
    args = sys.argv[1:]
    opts = {}
    while args and args[0].startswith("--"):
        opts[args[0][2:]] = os.path.abspath(args[1])
        args = args[2:]
    if "package" not in opts or len(args) < 2:
        sys.exit(__doc__)
    tabwerk = opts["package"]
    release = opts.get("release", tabwerk)
    work = os.path.abspath(args[0])
    sizes = [s for arg in args[1:] for s in arg.split()]
    os.makedirs(work, exist_ok=True)
    config = os.path.join(work, "config.txt")
    mawk = shutil.which("mawk")
    peak_ok = os.access("/usr/bin/time", os.X_OK)
    if not mawk:
        print("NOTE: no mawk on PATH (Debian package mawk): the ratios against the awk script are left out.")
    if not peak_ok:
        print("NOTE: no /usr/bin/time (Debian package time): the peak memory is left out.")
    # Every size's raw file and table at once, and the day files.
    ram, is_ram = ram_dir(work, int(2.5 * (sum(float(x) for x in sizes) * 1e6 + 100e6)) + 200_000_000)
    print("package build's tabwerk: %s" % tabwerk)
    if release != tabwerk:
        print("release build's tabwerk: %s" % release)
    try:
        raw100_disk = raw_file(work, "100", config)
        cfg = in_ram(config, ram, is_ram)
        speeds, peak = conversion(tabwerk, work, ram, is_ram, sizes, config, peak_ok)
        raw100 = in_ram(raw100_disk, ram, is_ram)

        awk = against_mawk(tabwerk, mawk, raw100, cfg, ram) if mawk else None
        table_cost(tabwerk, raw100, cfg, ram)

        if release != tabwerk:
            against_release("package build", tabwerk, release, raw100, cfg, ram)

        soft = None
        if "soft" in opts:
            soft = without_x87(opts["soft"], release, raw100, cfg, ram)

        if is_ram:
            on_disk(tabwerk, work, raw100_disk, raw100, config, cfg, ram)

        programs = [("package build" if release != tabwerk else "package (= release) build", tabwerk)]
        if release != tabwerk:
            programs.append(("release build", release))
        if "dynamic" in opts:
            programs.append(("dynamically linked build", opts["dynamic"]))
        if "compare" in opts:
            programs.append(("compared build", opts["compare"]))
        start = start_cost(programs, ram, cfg)

        days = day_files(work, raw100_disk)
        loop = day_loop(tabwerk, mawk, days, ram, is_ram, config)
        batch = batch_call(tabwerk, mawk, days, ram, is_ram)
    finally:
        if is_ram:
            shutil.rmtree(ram, ignore_errors=True)

    # The summary: each goal's figure against its target.
    if soft:
        verdict("1 without x87: CPU against the x87 build", "%.2f, tables %s" % (
            soft[0], "identical" if soft[1] else "differ"), "<= %.2f, identical" % SOFT_MAX,
            soft[0] <= SOFT_MAX and soft[1])
    for label, ratio in start.items():
        if label.startswith("dynamic") or label.startswith("compared"):
            continue
        verdict("2 start CPU against /bin/true, %s" % label, "%.2f" % ratio, "<= %.1f" % START_MAX,
                ratio <= START_MAX)
    if loop is not None:
        verdict("2 day-file loop, files/s against mawk", "%.2f" % loop, ">= %.0f" % LOOP_MIN, loop >= LOOP_MIN)
    for (pinned, k), (against_loop, against_awk) in batch.items():
        if not pinned or k != "one call, all processors":
            continue
        verdict("5 one call on two processors against the loop of single runs", "%.1f" % against_loop,
                ">= %.0f" % BATCH_LOOP_MIN, against_loop >= BATCH_LOOP_MIN)
        verdict("5 one call on two processors against mawk's loop", "%.1f" % against_awk,
                ">= %.0f" % BATCH_AWK_MIN, against_awk >= BATCH_AWK_MIN)
    if awk:
        verdict("4 against mawk, TZ %s (median of %d)" % (BERLIN, RUNS), "%.1f" % awk[BERLIN],
                ">= %.0f" % AWK_MIN, awk[BERLIN] >= AWK_MIN)
    main_size = "100" if "100" in sizes else sizes[0]
    for tz in (BERLIN, None):
        mbs = speeds[(main_size, tz)]
        verdict("4 MB/s on %s MB, TZ %s" % (main_size, tz or "unset"), "%.0f" % mbs, ">= %.0f" % MBS_MIN,
                mbs >= MBS_MIN)
    if peak_ok:
        verdict("4 peak memory", "%.1f MiB" % peak, "< %.0f MiB" % PEAK_MAX_MIB, peak < PEAK_MAX_MIB)
    big = max(sizes, key=float)
    if float(big) >= 1000 and main_size != big:
        # Linear: the big file no slower per MB than the 100 MB one, within
        # the machine's spread; faster is the start's cost spread wider.
        worst = min(speeds[(big, tz)] / speeds[(main_size, tz)] for tz in (BERLIN, None))
        verdict("4 linear to %s MB (its MB/s against %s MB's)" % (big, main_size), "%.2f (lower of TZ set, unset)" %
                worst, ">= %.2f" % (1 - LINEAR_SPREAD), worst >= 1 - LINEAR_SPREAD)
    verdict("5 conversion figures in RAM (/dev/shm)", "yes" if is_ram else "no: on the disk", "yes", is_ram)

    print("\nSummary")
    width = max(len(g) for g, *_ in summary)
    for goal, figure, target, met in summary:
        print("  %-*s  %-30s %-20s %s" % (width, goal, figure, target, met))


if __name__ == "__main__":
    main()
