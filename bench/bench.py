#!/usr/bin/env python3
"""Times Kestovar against the standard Unix tools doing the same work.

Called by bench/run with the path of a Release binary. Every workload is made in a
temporary folder that is removed at the end. Tool and peer run alternately (A B A B)
after one warm-up pair; each run starts from the same state, prepared outside the timed
region. Output of both goes to /dev/null, as from a script.

The rows are the functions marked @row below, in the order they print. A row names the
workloads it needs (made once, whichever rows share them) and returns a Row.
"""

import argparse
import filecmp
import os
import platform
import random
import resource
import shlex
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

SECTOR = 2048
SEED = 20240501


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


# Invented asset words. Most stems are two or three letters, as the names of a large
# archive are: a name passed on the command line costs its length plus an 8-byte pointer,
# and the 100,000 names of row 7b have to fit the kernel's limit for one exec. The long
# stems, cut to fit, give names of the full 24 bytes of the field; "file" gives a run of
# numbered names with up to six digits.
WORDS = ("fx ui hud sky car cup box map npc gun bus pad fan cab gem key orb pot rug saw tub "
         "van web rock tree lamp door wall road sign skin bolt ramp pipe wheel crate fence "
         "grass water cloud chair table light").split()
LONG_WORDS = ("texture_hi engine_parts sound_fx_menu building_lod streetlight_broken "
              "ambient_loop_night").split()
EXTENSIONS = ("bin", "dat", "tex", "mdl", "wav", "cfg", "anm", "fnt")


def entry_names(count, rng):
    """`count` distinct names (also when letter case is folded), in random order, of 7 to
    24 bytes: a stem, a number counting the names of that stem and extension, an extension;
    one in ten capitalised, since the tool folds case when it compares."""
    consonants, vowels = "bdfgklmnprstvz", "aeiou"
    stems = set(WORDS)
    while len(stems) < 320:
        stems.add(rng.choice(consonants) + rng.choice(vowels) +
                  (rng.choice(consonants) if rng.random() < 0.5 else ""))
    stems = sorted(stems)
    counters = {}
    names = []
    for _ in range(count):
        draw = rng.random()
        if draw < 0.03:
            stem, ext = rng.choice(LONG_WORDS), rng.choice(EXTENSIONS)
        elif draw < 0.08:
            stem, ext = "file", "bin"
        else:
            stem, ext = rng.choice(stems), rng.choice(EXTENSIONS)
        number = counters.get((stem, ext), 0)
        counters[(stem, ext)] = number + 1
        digits = str(number)
        name = stem[:24 - len(digits) - 1 - len(ext)] + digits + "." + ext
        names.append(name.capitalize() if rng.random() < 0.1 else name)
    rng.shuffle(names)
    return names


class Workloads:
    """The files the rows run on, each made the first time a row asks for it. Every maker
    draws from a generator of its own, so the data do not depend on which rows run."""

    def __init__(self, work, tool, quick):
        self.work, self.tool, self.quick = work, tool, quick
        self.big = (16 if quick else 1024) * 2**20
        self.many_records = 20_000 if quick else 1_000_000
        self.small = 2_000 if quick else 20_000
        self.adds = self.small // 4
        self.named_records = 20_000 if quick else 1_000_000
        self.doomed_count = self.named_records // 20
        self._made = {}

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def _once(self, key, make):
        if key not in self._made:
            self._made[key] = make(random.Random("%d:%s" % (SEED, key)))
        return self._made[key]

    def empty_pair(self):
        """empty.img and empty.dir: a pair without entries, copied afresh before each add."""
        def make(rng):
            with open(self.path("empty.img"), "wb"), open(self.path("empty.dir"), "wb"):
                pass
        return self._once("empty", make)

    def big_file(self):
        """big.bin; one.img holding it as its only entry; an empty pair to add it to."""
        def make(rng):
            self.empty_pair()
            with open(self.path("big.bin"), "wb") as f:
                block = rng.randbytes(2**20)
                for i in range(self.big // 2**20):
                    f.write(block[i:] + block[:i])
            os.makedirs(self.path("out1"))
            # The IMG file is the data itself.
            shutil.copyfile(self.path("big.bin"), self.path("one.img"))
            with open(self.path("one.dir"), "wb") as f:
                f.write(struct.pack("<II24s", 0, self.big // SECTOR, b"big.bin"))
        return self._once("big", make)

    def million(self):
        """million.img: many_records one-sector entries; returns the names."""
        def make(rng):
            names = [("e%07d.dat" % i, SECTOR) for i in range(self.many_records)]
            write_pair(self.path("million.img"), names, None)
            shutil.copyfile(self.path("million.dir"), self.path("million.dir.orig"))
            return [name for name, _ in names]
        return self._once("million", make)

    def small_archive(self):
        """small.img from the 1-8 KiB files in src/; returns the files (name, length)."""
        def make(rng):
            files = small_files(self.path("src"), self.small, rng, "f")
            archive_of(self.path("src"), files, self.path("small.img"))
            return files
        return self._once("small", make)

    def small_tar(self):
        """small.tar: the files of small.img as extraction writes them."""
        def make(rng):
            padded_copy(self.path("src"), self.path("padded"), self.small_archive())
            subprocess.run(["tar", "-cf", "small.tar", "-C", "padded", "."], cwd=self.work, check=True)
        return self._once("small_tar", make)

    def double_archive(self):
        """double.img: the files of small.img and as many again; returns all their names."""
        def make(rng):
            files = self.small_archive()
            files2 = small_files(self.path("src"), self.small, rng, "g")
            archive_of(self.path("src"), files + files2, self.path("double.img"))
            return [name for name, _ in files + files2]
        return self._once("double", make)

    def files_to_add(self):
        """add/: `adds` files, a tenth of them named as entries of small.img; returns their
        paths in random order, also listed one a line in add.list."""
        def make(rng):
            all_names = [name for name, _ in self.small_archive()]
            replacing = rng.sample(all_names, self.adds // 10)
            os.makedirs(self.path("add"))
            small_files(self.path("add"), self.adds - len(replacing), rng, "n")
            for name in replacing:
                with open(self.path("add", name), "wb") as f:
                    f.write(rng.randbytes(rng.randint(1024, 8192)))
            add_paths = sorted("add/" + n for n in os.listdir(self.path("add")))
            rng.shuffle(add_paths)
            with open(self.path("add.list"), "w") as f:
                f.write("\n".join(add_paths) + "\n")
            return add_paths
        return self._once("add", make)

    def listing(self):
        """listing.img: named_records entries of 1-16 sectors (the IMG file sparse: listing
        never reads it), and listing.txt, a text file as long as the tool's list of it."""
        def make(rng):
            names = self.named_names()[:self.named_records]
            write_pair(self.path("listing.img"), [(n, rng.randint(1, 16) * SECTOR) for n in names])
            with open(self.path("listing.txt"), "wb") as f:
                subprocess.run([self.tool, "listing.img", "/l"], cwd=self.work, stdout=f, check=True)
        return self._once("listing", make)

    def listing_names(self):
        """listing.names: the names of listing.img, one a line, as --names prints them."""
        def make(rng):
            self.listing()
            names = self.named_names()[:self.named_records]
            with open(self.path("listing.names"), "wb") as f:
                f.write(b"".join(n.encode() + b"\n" for n in names))
        return self._once("listing_names", make)

    def named_names(self):
        """Names for twice named_records entries; the first half is the smaller archive."""
        return self._once("named_names", lambda rng: entry_names(2 * self.named_records, rng))

    def deleting(self, stem, records, doomed_from):
        """A pair stem.img / stem.dir with the first `records` names of named_names(), of
        1-16 sectors each (the IMG file sparse: deleting never reads it), and a pristine
        copy of its DIR file. `doomed_from(rng, names)` picks the names to delete. Returns
        (the tool's Side, the names, a check of the tool's result)."""
        def make(rng):
            names = self.named_names()[:records]
            write_pair(self.path(stem + ".img"), [(n, rng.randint(1, 16) * SECTOR) for n in names])
            shutil.copyfile(self.path(stem + ".dir"), self.path(stem + ".dir.orig"))
            doomed = doomed_from(rng, names)
            # Deleting leaves the IMG file alone, so restoring the DIR file restores the pair.
            side = Side("cp %s.dir.orig %s.dir" % (stem, stem), [self.tool, stem + ".img", "/d"] + doomed)
            return side, doomed, dir_length_check(self.path(stem + ".dir"), (records - len(doomed)) * 32)
        return self._once("deleting:" + stem, make)

    def delete_row6(self):
        return self.deleting("names6", self.named_records,
                             lambda rng, names: rng.sample(names, self.doomed_count))

    def delete_row7b(self):
        _, doomed6, _ = self.delete_row6()

        def doomed_from(rng, names):
            # Row 6's names and as many again from the entries row 6's archive lacks.
            doomed = doomed6 + rng.sample(names[self.named_records:], self.doomed_count)
            rng.shuffle(doomed)
            return doomed
        return self.deleting("names7", 2 * self.named_records, doomed_from)


def dir_length_check(dir_path, expected):
    """A check that the tool did the work timed: a delete whose names matched nothing would
    run just as quickly and exit with status 0 as well."""
    def check():
        length = os.path.getsize(dir_path)
        if length != expected:
            raise SystemExit("%s is %d bytes after the tool's run, not %d: the names were not all "
                             "deleted" % (dir_path, length, expected))
    return check


# --- Timing ------------------------------------------------------------------------------


class Side:
    """One side of a pair: `prepare`, a shell command run before the clock starts that puts
    back the starting state, then `steps`, argument lists run one after the other and
    timed together (a command and the `sync` of what it wrote)."""

    def __init__(self, prepare, *steps):
        self.prepare, self.steps = prepare, [list(step) for step in steps]


class Row:
    def __init__(self, label, peer_label, tool, peer, target, rss_limit_kib=None, check=None):
        """`check`, when given, is called after the tool's warm-up run to make sure that
        the run did what the row claims to time."""
        if len(tool.steps) != 1:
            raise ValueError("the tool's side is one command: its peak memory is taken through GNU time")
        self.label, self.peer_label, self.tool, self.peer = label, peer_label, tool, peer
        self.target, self.rss_limit_kib, self.check = target, rss_limit_kib, check


# Linux refuses an exec (E2BIG) whose argument and environment strings, with their
# terminating zeros and a pointer to each, exceed a quarter of the stack limit: 2 MiB with
# the usual 8 MiB stack. The bench stays within 2 MiB whatever the stack limit here.
EXEC_LIMIT = 2 * 2**20


def environment_bytes():
    env = [os.fsencode(k) + b"=" + os.fsencode(v) for k, v in os.environ.items()]
    return sum(len(e) + 1 + 8 for e in env)


def exec_bytes(argv):
    """What an exec of argv with this process's environment takes of that limit; the path
    of the program is copied in as well."""
    program = shutil.which(argv[0]) or argv[0]
    strings = sum(len(os.fsencode(a)) + 1 for a in argv)
    return len(os.fsencode(program)) + 1 + strings + 8 * (len(argv) + 2) + environment_bytes()


def check_exec_limit(number, row, work):
    limit = EXEC_LIMIT
    arg_max = os.sysconf("SC_ARG_MAX")
    if arg_max > 0:
        limit = min(limit, arg_max)
    tool = row.tool.steps[0]
    # The warm-up run of the tool goes through GNU time, with a few arguments more.
    for shown, argv in [(tool, rss_argv(tool, work))] + [(step, step) for step in row.peer.steps]:
        needed = exec_bytes(argv)
        if needed > limit:
            raise SystemExit(
                "row %s (%s): `%s ...` with %s arguments needs %s bytes for its arguments and "
                "the environment (%s of them), over the %s that Linux lets one exec take "
                "(ARG_MAX); pass fewer or shorter names" %
                (number, row.label, " ".join(shown[:3]), count(len(shown)), count(needed),
                 count(environment_bytes()), count(limit)))


def run_timed(steps, cwd):
    """Runs the argument lists in `steps` one after the other in cwd, with output to
    /dev/null; returns (seconds for all of them, peak RSS in KiB of the largest).

    The arguments are encoded and the descriptors set up before the clock starts, and each
    child is started with posix_spawn: the timed part is the processes themselves, not
    Python's handling of ten thousand arguments, which would otherwise weigh on one side
    of a pair.
    """
    encoded = [[os.fsencode(a) for a in argv] for argv in steps]
    null = os.open(os.devnull, os.O_WRONLY)
    errors = tempfile.TemporaryFile()
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, errors.fileno(), 2)]
    os.chdir(cwd)
    statuses = []
    try:
        start = time.perf_counter()
        for argv in encoded:
            pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
            _, status, usage = os.wait4(pid, 0)
            statuses.append((status, usage.ru_maxrss))
            if status != 0:
                break
        elapsed = time.perf_counter() - start
    finally:
        os.close(null)
    for argv, (status, _) in zip(steps, statuses):
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            errors.seek(0)
            raise SystemExit("command failed (%d): %s\n%s" % (code, argv[:4], errors.read().decode()))
    errors.close()
    return elapsed, max(rss for _, rss in statuses)


def shell(command, cwd):
    subprocess.run(command, cwd=cwd, shell=True, check=True)


# A child's peak RSS as wait4 reports it includes what the forking process had before the
# exec (tens of MiB for Python), so the tool's peak is taken in the warm-up run through GNU
# time, whose own fork is small.
GNU_TIME = "/usr/bin/time"


def rss_argv(argv, cwd):
    return [GNU_TIME, "-f", "%M", "-o", os.path.join(cwd, "rss.txt")] + argv


def peak_rss_kib(argv, cwd):
    if not os.access(GNU_TIME, os.X_OK):
        run_timed([argv], cwd)
        return None
    run_timed([rss_argv(argv, cwd)], cwd)
    with open(os.path.join(cwd, "rss.txt")) as f:
        return int(f.read().split()[-1])


def measure(row, pairs, cwd):
    """Returns the results of one row: medians, ratio, the tool's peak RSS, target met."""
    tool_times, peer_times, ratios, rss = [], [], [], None
    for n in range(pairs + 1):  # the first pair warms up and is not counted
        times = []
        for side in (row.tool, row.peer):
            if side.prepare:
                shell(side.prepare, cwd)
            # Dirty pages left by the preparation or by earlier rows would otherwise be
            # written back during some timed run, on one side of a pair and not the other.
            os.sync()
            if n == 0 and side is row.tool:
                rss = peak_rss_kib(side.steps[0], cwd)
                if row.check:
                    row.check()
                times.append(0.0)
            else:
                times.append(run_timed(side.steps, cwd)[0])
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


# --- The rows ----------------------------------------------------------------------------
#
# Each row is one function, registered under its number in the order the table prints.
# It makes (or reuses) its workloads through `w` and returns a Row: a label, the peer's
# name, the tool's Side and the peer's, and the target. The peers of rows that write an
# archive sync the file they wrote, as the tool's commits reach the disk too, and replace
# the file the tool replaces where that costs anything.

ROWS = []

# A delete writes a new DIR file beside the old one, syncs it, renames it over the old one
# (which frees the old file's blocks) and syncs the folder. Its peer does the same work on
# a fresh copy of the DIR file: copy, rename over the old copy, sync the file and the
# folder. It syncs the file after the rename rather than before, which costs the same and
# spares a process, whose start would otherwise count against the peer.
DIR_PEER_LABEL = "cp + mv over the old file + sync of it and its folder"


def dir_replacing_peer(original):
    return Side("rm -f copy.new; cp %s copy.dir" % original,
                ["cp", original, "copy.new"], ["mv", "copy.new", "copy.dir"], ["sync", "copy.dir", "."])


def row(number):
    def register(make):
        ROWS.append((number, make))
        return make
    return register


@row("1")
def extract_big(w):
    w.big_file()
    return Row("extract one %s entry" % human(w.big), "cp",
               Side("rm -f out1/big.bin", [w.tool, "one.img", "/x", "out1", "big.bin"]),
               Side("rm -f out1/big.bin", ["cp", "big.bin", "out1/big.bin"]),
               1.10, 8 * 1024)


@row("2")
def add_big(w):
    w.big_file()
    return Row("add one %s file" % human(w.big), "cp + sync",
               Side("cp empty.img add.img; cp empty.dir add.dir", [w.tool, "add.img", "/a", "big.bin"]),
               Side("rm -f copy.bin", ["cp", "big.bin", "copy.bin"], ["sync", "copy.bin"]),
               1.10, 8 * 1024)


@row("3")
def delete_first(w):
    names = w.million()
    return Row("delete the first entry of a %s-entry archive" % count(w.many_records),
               DIR_PEER_LABEL,
               Side("cp million.dir.orig million.dir", [w.tool, "million.img", "/d", names[0]]),
               dir_replacing_peer("million.dir.orig"),
               1.6)


@row("4")
def extract_small(w):
    all_names = [name for name, _ in w.small_archive()]
    w.small_tar()
    return Row("extract all %s entries (1-8 KiB) by name" % count(w.small), "tar -xf",
               Side("rm -rf out4; mkdir out4", [w.tool, "small.img", "/x", "out4"] + all_names),
               Side("rm -rf out4; mkdir out4", ["tar", "-xf", "small.tar", "-C", "out4"]),
               1.5)


@row("5")
def add_small(w):
    w.small_archive()
    add_paths = w.files_to_add()
    return Row("add %s files (1-8 KiB, a tenth replacing) to a %s-entry archive" %
               (count(w.adds), count(w.small)), "tar -cf + sync",
               Side("cp small.img work5.img; cp small.dir work5.dir", [w.tool, "work5.img", "/a"] + add_paths),
               Side("rm -f add.tar", ["tar", "-cf", "add.tar", "-T", "add.list"], ["sync", "add.tar"]),
               1.5)


@row("6")
def delete_many(w):
    side, doomed, check = w.delete_row6()
    return Row("delete %s random names from a %s-entry archive" % (count(len(doomed)), count(w.named_records)),
               DIR_PEER_LABEL,
               side,
               dir_replacing_peer("names6.dir.orig"),
               4.5, check=check)


@row("7a")
def extract_twice(w):
    all_names = [name for name, _ in w.small_archive()]
    names2 = w.double_archive()
    return Row("row 4 with twice the entries and names (%s)" % count(2 * w.small), "the tool, row 4",
               Side("rm -rf out7; mkdir out7", [w.tool, "double.img", "/x", "out7"] + names2),
               Side("rm -rf out7; mkdir out7", [w.tool, "small.img", "/x", "out7"] + all_names),
               2.2)


@row("7b")
def delete_twice(w):
    side6, _, _ = w.delete_row6()
    side, doomed, check = w.delete_row7b()
    return Row("row 6 with twice the entries and names (%s of %s)" %
               (count(len(doomed)), count(2 * w.named_records)), "the tool, row 6",
               side, side6, 2.2, check=check)


@row("8")
def list_million(w):
    w.listing()
    return Row("list a %s-entry archive" % count(w.named_records), "cat of a file as long as the list",
               Side("", [w.tool, "listing.img", "/l"]),
               Side("", ["cat", "listing.txt"]),
               3.5)


@row("9")
def list_small(w):
    w.small_archive()
    w.small_tar()
    return Row("list a %s-entry archive (1-8 KiB entries)" % count(w.small), "tar -tvf",
               Side("", [w.tool, "small.img", "/l"]),
               Side("", ["tar", "-tvf", "small.tar"]),
               1.0)


@row("10")
def create_small(w):
    add_paths = w.files_to_add()
    return Row("create an archive from %s files (1-8 KiB)" % count(w.adds), "tar -cf + sync",
               Side("rm -f new10.img new10.dir", [w.tool, "new10.img", "/n"] + add_paths),
               Side("rm -f add.tar", ["tar", "-cf", "add.tar", "-T", "add.list"], ["sync", "add.tar"]),
               1.5, check=dir_length_check(w.path("new10.dir"), len(add_paths) * 32))


@row("11")
def extract_all(w):
    w.small_archive()
    w.small_tar()

    def check():
        extracted = len(os.listdir(w.path("out11")))
        if extracted != w.small:
            raise SystemExit("out11 holds %d files after the tool's run, not %d" % (extracted, w.small))
    return Row("extract `*` from a %s-entry archive (1-8 KiB)" % count(w.small), "tar -xf",
               Side("rm -rf out11; mkdir out11", [w.tool, "small.img", "/x", "out11", "*"]),
               Side("rm -rf out11; mkdir out11", ["tar", "-xf", "small.tar", "-C", "out11"]),
               1.5, check=check)


def rebuild_pair(w, name, chunks, live, chunk_bytes):
    """name.img of `chunks` chunks of random data, name.dir with one entry for each chunk
    that live(i) keeps; name.orig.img and name.orig.dir keep the starting state, and
    name.live holds the referenced data alone, for the peer to copy."""
    def make(rng):
        block = rng.randbytes(chunk_bytes)
        records = bytearray()
        with open(w.path(name + ".orig.img"), "wb") as img, open(w.path(name + ".live"), "wb") as ref:
            for i in range(chunks):
                data = block[i % chunk_bytes:] + block[:i % chunk_bytes]
                img.write(data)
                if live(i):
                    records += struct.pack("<II24s", i * chunk_bytes // SECTOR,
                                           chunk_bytes // SECTOR, b"part%d.bin" % i)
                    ref.write(data)
        with open(w.path(name + ".orig.dir"), "wb") as d:
            d.write(records)
    w._once(name, make)
    # A rebuild writes a new IMG file and renames it into place, so a hard link keeps the
    # starting state at no cost: each run starts from the same file.
    return ("ln -f {0}.orig.img {0}.img; cp {0}.orig.dir {0}.dir".format(name),
            "rm -f {0}.copy".format(name))


def rebuild_row(w, name, label, chunks, live, chunk_bytes, target, peer_name=None):
    """The peer copies and syncs the referenced data of `peer_name`'s pair (this one's by
    default)."""
    prepare_tool, _ = rebuild_pair(w, name, chunks, live, chunk_bytes)
    peer = peer_name or name
    return Row(label, "cp + sync of the referenced data" + (" of row 12" if peer_name else ""),
               Side(prepare_tool, [w.tool, name + ".img", "/r"]),
               Side("rm -f %s.copy" % peer, ["cp", peer + ".live", peer + ".copy"],
                    ["sync", peer + ".copy"]),
               target)


@row("12")
def rebuild_half(w):
    return rebuild_row(w, "half", "rebuild a %s IMG whose entries cover half of it, dead "
                       "sectors spread through it" % human(w.big),
                       w.big // 2**20, lambda i: i % 2 == 0, 2**20, 1.5)


@row("13")
def rebuild_packed(w):
    rebuild_pair(w, "half", w.big // 2**20, lambda i: i % 2 == 0, 2**20)
    return rebuild_row(w, "packed", "rebuild an already packed %s archive" % human(w.big),
                       w.big // 2**20, lambda i: True, 2**20, 0.05, peer_name="half")


@row("14")
def rebuild_small(w):
    entries = w.many_records
    return rebuild_row(w, "third", "rebuild a %s-entry archive of one-sector entries, a third "
                       "of them dead" % count(entries),
                       entries, lambda i: i % 3 != 1, SECTOR, 2.0)


@row("15")
def add_from_list(w):
    add_paths = w.files_to_add()
    w.empty_pair()
    # The same files in the same order both ways, each run into an empty pair of its own:
    # the row times reading the list against taking the names from the command line.
    return Row("add %s files (1-8 KiB) to an empty archive from a list (`@add.list`)" % count(w.adds),
               "the tool, the files as arguments",
               Side("cp empty.img list15.img; cp empty.dir list15.dir",
                    [w.tool, "list15.img", "/a", "@add.list"]),
               Side("cp empty.img args15.img; cp empty.dir args15.dir",
                    [w.tool, "args15.img", "/a"] + add_paths),
               1.05, check=dir_length_check(w.path("list15.dir"), len(add_paths) * 32))


@row("16")
def rename_first(w):
    names = w.million()

    def check():
        with open(w.path("million.dir"), "rb") as f:
            record = f.read(32)
        if record[8:].rstrip(b"\0") != b"renamed.dat":
            raise SystemExit("million.dir's first record is named %r after the tool's run, not "
                             "renamed.dat" % record[8:].rstrip(b"\0"))
    # Both sides commit the same DIR file once, whole: the rename may cost no more than the
    # delete of row 3, its own peer.
    return Row("rename the first entry of a %s-entry archive" % count(w.many_records),
               "the tool, row 3 (delete the first entry)",
               Side("cp million.dir.orig million.dir", [w.tool, "million.img", "/m", names[0], "renamed.dat"]),
               Side("cp million.dir.orig million.dir", [w.tool, "million.img", "/d", names[0]]),
               1.1, check=check)


@row("17")
def compare_big(w):
    w.big_file()

    def check():
        ran = subprocess.run([w.tool, "one.img", "/c", ".", "big.bin"], cwd=w.work,
                             capture_output=True, text=True)
        if ran.returncode != 0 or "SUCCESS: Same In Folder: big.bin" not in ran.stdout:
            raise SystemExit("the tool did not find big.bin the same as its entry:\n" + ran.stdout)
    return Row("compare one %s entry with its file" % human(w.big), "cmp",
               Side("", [w.tool, "one.img", "/c", ".", "big.bin"]),
               Side("", ["cmp", "big.bin", "one.img"]),
               1.3, 8 * 1024, check=check)


@row("18")
def names_million(w):
    w.listing_names()

    def check():
        ran = subprocess.run([w.tool, "--names", "listing.img", "/l"], cwd=w.work, capture_output=True)
        with open(w.path("listing.names"), "rb") as f:
            if ran.returncode != 0 or ran.stdout != f.read():
                raise SystemExit("the tool's --names list differs from listing.names")
    return Row("list only the names of a %s-entry archive (`--names`)" % count(w.named_records),
               "cat of a file of the same names",
               Side("", [w.tool, "--names", "listing.img", "/l"]),
               Side("", ["cat", "listing.names"]),
               2.0, check=check)


@row("19")
def undo_rename(w):
    names = w.million()

    def check():
        if not filecmp.cmp(w.path("million.dir"), w.path("million.dir.orig"), shallow=False):
            raise SystemExit("million.dir is not million.dir.orig after the tool's undo")
    # The rename that the undo takes back is made before the clock starts; both sides
    # replace the DIR file once, the undo by the kept file, the delete by a new one.
    rename = "%s million.img /m %s renamed.dat > /dev/null" % (shlex.quote(w.tool), shlex.quote(names[0]))
    return Row("undo a rename of the first entry of a %s-entry archive" % count(w.many_records),
               "the tool, row 3 (delete the first entry)",
               Side("cp million.dir.orig million.dir; " + rename, [w.tool, "million.img", "/u"]),
               Side("cp million.dir.orig million.dir", [w.tool, "million.img", "/d", names[0]]),
               1.1, check=check)


# --- Main --------------------------------------------------------------------------------


def selected(number, only):
    """--only 7 picks rows 7a and 7b; --only 7b picks row 7b alone."""
    return only is None or number in only or number.rstrip("abcdefghijklmnopqrstuvwxyz") in only


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--quick", action="store_true", help="small sizes, 2 pairs: a smoke run")
    parser.add_argument("--pairs", type=int, default=None)
    parser.add_argument("--only", default="", help="comma-separated row numbers, e.g. 3,6 (7 = 7a and 7b)")
    parser.add_argument("--workdir", default=None, help="parent of the temporary folder")
    args = parser.parse_args()

    pairs = args.pairs or (2 if args.quick else 9)
    only = set(args.only.split(",")) if args.only else None
    chosen = [(number, make) for number, make in ROWS if selected(number, only)]
    if not chosen:
        raise SystemExit("no row numbered %s; the rows are %s" % (args.only, ", ".join(n for n, _ in ROWS)))

    work = tempfile.mkdtemp(prefix="kestovar-bench-", dir=args.workdir)
    try:
        print("Machine: " + describe_machine(work))
        print("Workloads in %s; %d timed pairs per row after one warm-up pair%s" %
              (work, pairs, " (quick: reduced sizes)" if args.quick else ""))
        sys.stdout.flush()
        workloads = Workloads(work, os.path.abspath(args.binary), args.quick)
        # Every workload is made before the first row is timed, so that making one does not
        # share the machine with a timed run.
        rows = [(number, make(workloads)) for number, make in chosen]
        for number, r in rows:
            check_exec_limit(number, r, work)

        header = ("| # | workload | peer | tool median | peer median | ratio (median of pairs) "
                  "| tool peak RSS | target | met |")
        results = []
        for number, r in rows:
            result = measure(r, pairs, work)
            target = "ratio ≤ %.2f" % r.target
            if r.rss_limit_kib is not None:
                target += ", RSS ≤ %d MiB" % (r.rss_limit_kib // 1024)
            results.append("| %s | %s | %s | %s | %s | %.2f | %s | %s | %s |" % (
                number, r.label, r.peer_label, seconds(result["tool"]), seconds(result["peer"]),
                result["ratio"], "n/a" if result["rss"] is None else "%.1f MiB" % (result["rss"] / 1024),
                target, "yes" if result["met"] else "NO"))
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
