#!/usr/bin/env python3
"""Times Kestovar against the standard Unix tools doing the same work.

Called by bench/run with the path of a Release binary. Every workload is made in a
temporary folder that is removed at the end. Tool and peer run alternately (A B A B)
after one warm-up pair; each run starts from the same state, prepared outside the timed
region. Output of both goes to /dev/null, as from a script.
"""

import argparse
import os
import platform
import random
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

SECTOR = 2048


# --- Workload makers ---------------------------------------------------------------------


def write_pair(img_path, entries, data_for=None):
    """Writes an archive pair. `entries` is a list of (name, byte length); the IMG file gets
    each entry's data padded to whole sectors, from data_for(i, length) or sparse zeros."""
    dir_path = os.path.splitext(img_path)[0] + ".dir"
    records = bytearray()
    offset = 0
    with open(img_path, "wb") as img:
        for i, (name, length) in enumerate(entries):
            sectors = (length + SECTOR - 1) // SECTOR
            records += struct.pack("<II24s", offset, sectors, name.encode())
            if data_for is not None:
                data = data_for(i, length)
                img.write(data + bytes(sectors * SECTOR - len(data)))
            offset += sectors
        if data_for is None:
            img.truncate(offset * SECTOR)
    with open(dir_path, "wb") as d:
        d.write(records)
    return dir_path


def small_files(folder, count, rng, prefix):
    """`count` files of 1-8 KiB; returns their names and lengths."""
    os.makedirs(folder, exist_ok=True)
    made = []
    for i in range(count):
        name = "%s%06d.dat" % (prefix, i)
        length = rng.randint(1024, 8192)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(rng.randbytes(length))
        made.append((name, length))
    return made


def padded_copy(source, target, files):
    """The files as extraction writes them: padded with zeros to whole sectors."""
    os.makedirs(target, exist_ok=True)
    for name, length in files:
        with open(os.path.join(source, name), "rb") as f:
            data = f.read()
        with open(os.path.join(target, name), "wb") as f:
            f.write(data + bytes(-length % SECTOR))


def archive_of(folder, files, img_path):
    def data_for(i, length):
        with open(os.path.join(folder, files[i][0]), "rb") as f:
            return f.read()

    return write_pair(img_path, files, data_for)


# --- Timing ------------------------------------------------------------------------------


def run_timed(argv, cwd):
    """Runs argv in cwd with output to /dev/null; returns (seconds, peak RSS in KiB).

    The arguments are encoded and the descriptors set up before the clock starts, and the
    child is started with posix_spawn: the timed part is the process itself, not Python's
    handling of ten thousand arguments, which would otherwise weigh on one side of a pair.
    """
    encoded = [os.fsencode(a) for a in argv]
    null = os.open(os.devnull, os.O_WRONLY)
    errors = tempfile.TemporaryFile()
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, errors.fileno(), 2)]
    os.chdir(cwd)
    try:
        start = time.perf_counter()
        pid = os.posix_spawnp(encoded[0], encoded, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(null)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        errors.seek(0)
        raise SystemExit("command failed (%d): %s\n%s" % (code, argv[:4], errors.read().decode()))
    errors.close()
    return elapsed, usage.ru_maxrss


def shell(command, cwd):
    subprocess.run(command, cwd=cwd, shell=True, check=True)


class Row:
    def __init__(self, label, tool, peer, target, rss_limit_kib=None):
        self.label, self.tool, self.peer = label, tool, peer
        self.target, self.rss_limit_kib = target, rss_limit_kib


# A child's peak RSS as wait4 reports it includes what the forking process had before the
# exec (tens of MiB for Python), so the tool's peak is taken in the warm-up run through GNU
# time, whose own fork is small.
GNU_TIME = "/usr/bin/time"


def peak_rss_kib(argv, cwd):
    if not os.access(GNU_TIME, os.X_OK):
        return None
    report = os.path.join(cwd, "rss.txt")
    run_timed([GNU_TIME, "-f", "%M", "-o", report] + argv, cwd)
    with open(report) as f:
        return int(f.read().split()[-1])


def measure(row, pairs, cwd):
    """row.tool / row.peer are (prepare-shell-command, argv). Returns the results."""
    tool_times, peer_times, ratios, rss = [], [], [], None
    for n in range(pairs + 1):  # the first pair warms up and is not counted
        times = []
        for prepare, argv in (row.tool, row.peer):
            if prepare:
                shell(prepare, cwd)
            # Dirty pages left by the preparation or by earlier rows would otherwise be
            # written back during some timed run, on one side of a pair and not the other.
            os.sync()
            if n == 0 and argv is row.tool[1]:
                rss = peak_rss_kib(argv, cwd)
                times.append(0.0)
            else:
                times.append(run_timed(argv, cwd)[0])
        if n == 0:
            continue
        tool_times.append(times[0])
        peer_times.append(times[1])
        ratios.append(times[0] / times[1])
    ratio = statistics.median(ratios)
    met = ratio <= row.target
    if row.rss_limit_kib is not None:
        met = met and rss is not None and rss <= row.rss_limit_kib
    return {
        "tool": statistics.median(tool_times),
        "peer": statistics.median(peer_times),
        "ratio": ratio,
        "rss": rss,
        "met": met,
    }


def describe_machine(folder):
    cpu = platform.processor() or "unknown processor"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    fs = subprocess.run(["df", "-T", folder], capture_output=True, text=True).stdout
    fs_type = fs.splitlines()[-1].split()[1] if fs else "unknown"
    return "%d cores (%s), %.0f GiB memory, %s file system, Linux %s" % (
        os.cpu_count(), cpu, memory, fs_type, platform.release())


# --- Main --------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--quick", action="store_true", help="small sizes, 2 pairs: a smoke run")
    parser.add_argument("--pairs", type=int, default=None)
    parser.add_argument("--only", default="", help="comma-separated row numbers, e.g. 3,6")
    parser.add_argument("--workdir", default=None, help="parent of the temporary folder")
    args = parser.parse_args()

    quick = args.quick
    pairs = args.pairs or (2 if quick else 9)
    only = set(args.only.split(",")) if args.only else None
    big = (16 if quick else 1024) * 2**20
    many_records = 20_000 if quick else 1_000_000
    small = 2_000 if quick else 20_000
    adds = small // 4
    tool = os.path.abspath(args.binary)
    rng = random.Random(20240501)

    work = tempfile.mkdtemp(prefix="kestovar-bench-", dir=args.workdir)
    try:
        print("Machine: " + describe_machine(work))
        print("Workloads in %s; %d timed pairs per row after one warm-up pair%s" %
              (work, pairs, " (quick: reduced sizes)" if quick else ""))
        sys.stdout.flush()
        w = lambda *p: os.path.join(work, *p)
        wanted = lambda n: only is None or n in only
        rows = []

        if wanted("1") or wanted("2"):
            with open(w("big.bin"), "wb") as f:
                block = rng.randbytes(2**20)
                for i in range(big // 2**20):
                    f.write(block[i:] + block[:i])
            os.makedirs(w("out1"))
            # Row 1: one big entry; the IMG file is the data itself.
            shutil.copyfile(w("big.bin"), w("one.img"))
            with open(w("one.dir"), "wb") as f:
                f.write(struct.pack("<II24s", 0, big // SECTOR, b"big.bin"))
            with open(w("empty.img"), "wb"), open(w("empty.dir"), "wb"):
                pass
        if wanted("1"):
            rows.append(("1", Row("extract one %s entry" % human(big),
                                  ("rm -f out1/big.bin", [tool, "one.img", "/x", "out1", "big.bin"]),
                                  ("rm -f out1/big.bin", ["cp", "big.bin", "out1/big.bin"]),
                                  1.10, 8 * 1024)))
        if wanted("2"):
            rows.append(("2", Row("add one %s file" % human(big),
                                  ("cp empty.img add.img; cp empty.dir add.dir",
                                   [tool, "add.img", "/a", "big.bin"]),
                                  ("rm -f copy.bin", ["cp", "big.bin", "copy.bin"]),
                                  1.10, 8 * 1024)))

        if wanted("3"):
            names = [("e%07d.dat" % i, SECTOR) for i in range(many_records)]
            write_pair(w("million.img"), names, None)
            shutil.copyfile(w("million.dir"), w("million.dir.orig"))
            rows.append(("3", Row("delete the first entry of a %s-entry archive" % count(many_records),
                                  ("cp million.dir.orig million.dir",
                                   [tool, "million.img", "/d", names[0][0]]),
                                  ("rm -f copy.dir", ["cp", "million.dir.orig", "copy.dir"]),
                                  1.5)))

        need_small = any(wanted(n) for n in ("4", "5", "6", "7"))
        if need_small:
            files = small_files(w("src"), small, rng, "f")
            archive_of(w("src"), files, w("small.img"))
            all_names = [name for name, _ in files]
        if wanted("4") or wanted("7"):
            padded_copy(w("src"), w("padded"), files)
            shell("tar -cf small.tar -C padded .", work)
        if wanted("4"):
            rows.append(("4", Row("extract all %s entries (1-8 KiB) by name" % count(small),
                                  ("rm -rf out4; mkdir out4", [tool, "small.img", "/x", "out4"] + all_names),
                                  ("rm -rf out4; mkdir out4", ["tar", "-xf", "small.tar", "-C", "out4"]),
                                  1.5)))
        if wanted("5"):
            replacing = rng.sample(all_names, adds // 10)
            os.makedirs(w("add"))
            new_files = small_files(w("add"), adds - len(replacing), rng, "n")
            for name in replacing:
                with open(w("add", name), "wb") as f:
                    f.write(rng.randbytes(rng.randint(1024, 8192)))
            add_paths = sorted("add/" + n for n in os.listdir(w("add")))
            rng.shuffle(add_paths)
            with open(w("add.list"), "w") as f:
                f.write("\n".join(add_paths) + "\n")
            rows.append(("5", Row("add %s files (1-8 KiB, a tenth replacing) to a %s-entry archive" %
                                  (count(adds), count(small)),
                                  ("cp small.img work5.img; cp small.dir work5.dir",
                                   [tool, "work5.img", "/a"] + add_paths),
                                  ("rm -f add.tar", ["tar", "-cf", "add.tar", "-T", "add.list"]),
                                  1.5)))
        if wanted("6") or wanted("7"):
            doomed = rng.sample(all_names, small // 2)
        if wanted("6"):
            rows.append(("6", Row("delete %s names from a %s-entry archive" % (count(small // 2), count(small)),
                                  ("cp small.dir work6.dir; cp small.img work6.img",
                                   [tool, "work6.img", "/d"] + doomed),
                                  ("cp small.dir work6.dir; cp small.img work6.img",
                                   [tool, "work6.img", "/d", doomed[0]]),
                                  2.0)))
        if wanted("7"):
            files2 = small_files(w("src"), small, rng, "g")
            archive_of(w("src"), files + files2, w("double.img"))
            names2 = all_names + [n for n, _ in files2]
            doomed2 = doomed + rng.sample([n for n, _ in files2], small // 2)
            rows.append(("7a", Row("row 4 with twice the entries and names (%s)" % count(2 * small),
                                   ("rm -rf out7; mkdir out7", [tool, "double.img", "/x", "out7"] + names2),
                                   ("rm -rf out7; mkdir out7", [tool, "small.img", "/x", "out7"] + all_names),
                                   2.2)))
            rows.append(("7b", Row("row 6 with twice the entries and names (%s of %s)" %
                                   (count(small), count(2 * small)),
                                   ("cp double.dir work7.dir; cp double.img work7.img",
                                    [tool, "work7.img", "/d"] + doomed2),
                                   ("cp small.dir work6.dir; cp small.img work6.img",
                                    [tool, "work6.img", "/d"] + doomed),
                                   2.2)))

        peers = {"1": "cp", "2": "cp", "3": "cp of the DIR file", "4": "tar -xf",
                 "5": "tar -cf", "6": "the tool, one name", "7a": "the tool, row 4", "7b": "the tool, row 6"}
        header = ("| # | workload | peer | tool median | peer median | ratio (median of pairs) "
                  "| tool peak RSS | target | met |")
        results = []
        for number, row in rows:
            result = measure(row, pairs, work)
            target = "ratio ≤ %.2f" % row.target
            if row.rss_limit_kib is not None:
                target += ", RSS ≤ %d MiB" % (row.rss_limit_kib // 1024)
            results.append("| %s | %s | %s | %s | %s | %.2f | %s | %s | %s |" % (
                number, row.label, peers[number], seconds(result["tool"]), seconds(result["peer"]),
                result["ratio"], "n/a" if result["rss"] is None else "%.1f MiB" % (result["rss"] / 1024), target, "yes" if result["met"] else "NO"))
            print("row %s done: ratio %.2f" % (number, result["ratio"]), file=sys.stderr)
        print()
        print(header)
        print("|---|---|---|---|---|---|---|---|---|")
        for line in results:
            print(line)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def human(n):
    return "%d GiB" % (n // 2**30) if n >= 2**30 else "%d MiB" % (n // 2**20)


def count(n):
    return "{:,}".format(n)


def seconds(t):
    return "%.3f s" % t if t >= 0.1 else "%.1f ms" % (t * 1000)


if __name__ == "__main__":
    main()
