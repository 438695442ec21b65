#!/usr/bin/env python3
"""Crash-state test of the headless command, in the way of ALICE and CrashMonkey.

Runs of the command against the fake portal are recorded with strace. From each record the run
folder is rebuilt as a power cut would leave it at every flush and rename (and at a sample of the
writes between them), under two models of what reached the disk:
  (a) every write after a file's last flush is lost;
  (b) a random part of those writes is kept, the last one possibly cut in the middle.
Names (files created, renamed, removed) reach the disk in their order, as a journal keeps them.
Each state is then continued as the user would (--resume, then --repair on exit 3 or when the run
is finished; a new run when no record survived), and the table must equal an uninterrupted run's
byte for byte, the workbook read back by openpyxl must hold the same cells.
"""

import argparse
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import json
from concurrent.futures import ThreadPoolExecutor

import openpyxl

TRACED_CALLS = ",".join([
    "open", "openat", "creat", "close", "dup", "dup2", "dup3", "fcntl", "lseek",
    "write", "pwrite64", "writev", "pwritev", "pwritev2", "ftruncate", "truncate",
    "rename", "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat",
    "mkdir", "mkdirat", "fsync", "fdatasync",
])
RUN_SECONDS = 120
NO_RUN_TO_CONTINUE = "нет незавершённой выгрузки"
REPAIR_RUN = "repair with the lost page"


# ----------------------------------------------------------------------------------------------
# The fake portal

class Portal:
    def __init__(self, script, scenario=None):
        command = [sys.executable, script, "--port", "0"]
        if scenario:
            command += ["--scenario", scenario]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        self.origin = self.process.stdout.readline().strip()
        if not self.origin.startswith("https://"):
            raise RuntimeError("the fake portal did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


# ----------------------------------------------------------------------------------------------
# The record of file operations

LINE = re.compile(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+)(<[^>]*>)?")
FD_ARG = re.compile(r"^(-?\d+|AT_FDCWD)(<([^>]*)>)?(\(deleted\))?$")


def unhex(text):
    """A -xx string of strace: every byte as \\xNN."""
    return bytes.fromhex(text.replace("\\x", ""))


def split_arguments(text):
    """The arguments of a call, split at the commas outside strings, brackets and braces."""
    parts, depth, quoted, start = [], 0, False, 0
    for k, c in enumerate(text):
        if c == '"':
            quoted = not quoted
        elif quoted:
            continue
        elif c in "[{":
            depth += 1
        elif c in "]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:k].strip())
            start = k + 1
    parts.append(text[start:].strip())
    return parts


def string_argument(text):
    return unhex(text.strip('"')) if text.startswith('"') else None


def fd_argument(text):
    match = FD_ARG.match(text)
    if not match:
        return None, None
    path = unhex(match.group(3)).decode() if match.group(3) else None
    return match.group(1), path


def read_calls(path):
    """The successful calls of a strace record as (name, arguments, return value, its path)."""
    pending = {}
    calls = []
    with open(path, encoding="ascii") as record:
        for line in record:
            line = line.rstrip("\n")
            pid = line.split(" ", 1)[0]
            if line.endswith("<unfinished ...>"):
                pending[pid] = line[: -len("<unfinished ...>")].rstrip()
                continue
            resumed = re.match(r"^(\d+)\s+<\.\.\. \w+ resumed>(.*)$", line)
            if resumed:
                line = pending.pop(resumed.group(1), "") + resumed.group(2)
            match = LINE.match(line)
            if not match or int(match.group(4)) < 0:
                continue
            returned_path = unhex(match.group(5)[1:-1]).decode() if match.group(5) else None
            calls.append((match.group(2), split_arguments(match.group(3)), int(match.group(4)),
                          returned_path))
    return calls


# ----------------------------------------------------------------------------------------------
# The disk model: what each file holds, what of it is flushed, and the folder's names

class Inode:
    def __init__(self):
        self.flushed = b""
        self.pending = []  # ("w", offset, bytes) or ("t", length), in order

    @staticmethod
    def apply(content, ops):
        data = bytearray(content)
        for op in ops:
            if op[0] == "t":
                del data[op[1]:]
                data.extend(b"\0" * (op[1] - len(data)))
            else:
                _, offset, chunk = op
                if len(data) < offset:
                    data.extend(b"\0" * (offset - len(data)))
                data[offset:offset + len(chunk)] = chunk
        return bytes(data)

    def current(self):
        return self.apply(self.flushed, self.pending)

    def flush(self):
        self.flushed = self.current()
        self.pending = []


class OpenFile:
    def __init__(self, inode, append, name):
        self.inode = inode
        self.position = 0
        self.append = append
        self.name = name  # as opened


class Disk:
    """Replays the calls within one folder; call `state` for what a cut leaves at this point."""

    def __init__(self, folder, initial):
        self.folder = folder
        self.names = {}  # path relative to the folder -> Inode
        self.folders = set()
        self.files = {}  # fd -> OpenFile (None: a file outside the folder, or a folder)
        self.folder_fds = set()  # the folder and its subfolders, open for their flush
        for name, content in initial.items():
            inode = Inode()
            inode.flushed = content
            self.names[name] = inode
            if "/" in name:
                self.folders.add(name.rsplit("/", 1)[0])

    def relative(self, path):
        if path is None:
            return None
        path = os.path.normpath(path)
        if path == self.folder:
            return ""
        if path.startswith(self.folder + "/"):
            return path[len(self.folder) + 1:]
        return None

    def at(self, dir_argument, path_argument):
        base_path = fd_argument(dir_argument)[1] if dir_argument else None
        path = string_argument(path_argument).decode()
        if not path.startswith("/"):
            path = os.path.join(base_path or self.folder, path)
        return self.relative(path)

    def write(self, fd, offset, chunk):
        handle = self.files.get(fd)
        if handle is None:
            return False
        at = handle.position if offset is None else offset
        if offset is None and handle.append:
            at = len(handle.inode.current())
        handle.inode.pending.append(("w", at, chunk))
        if offset is None:
            handle.position = at + len(chunk)
        return True

    def replay(self, call):
        """Applies one call; gives its kind when it is a point a cut is tried at."""
        name, args, result, returned_path = call
        fd = fd_argument(args[0])[0] if args else None
        if name in ("open", "openat", "creat"):
            flags = args[1] if name == "open" else args[2] if name == "openat" else "O_CREAT|O_TRUNC"
            if "O_TMPFILE" in flags:
                self.files[str(result)] = OpenFile(Inode(), False, None)
                return None
            relative = self.relative(returned_path)
            self.folder_fds.discard(str(result))
            if relative is not None and ("O_DIRECTORY" in flags or relative in self.folders
                                         or relative == ""):
                self.folder_fds.add(str(result))
            if relative is None or str(result) in self.folder_fds:
                self.files[str(result)] = None
                return None
            inode = self.names.get(relative)
            if inode is None:
                inode = Inode()
                self.names[relative] = inode
            elif "O_TRUNC" in flags:
                inode.pending.append(("t", 0))
            self.files[str(result)] = OpenFile(inode, "O_APPEND" in flags, relative)
            return None
        if name == "close":
            self.files.pop(fd, None)
            self.folder_fds.discard(fd)
            return None
        if name in ("dup", "dup2", "dup3") or (name == "fcntl" and "F_DUPFD" in args[1]):
            self.files[str(result)] = self.files.get(fd)
            return None
        if name == "lseek":
            if self.files.get(fd) is not None:
                self.files[fd].position = result
            return None
        if name == "write":
            return "write" if self.write(fd, None, string_argument(args[1])[:result]) else None
        if name == "pwrite64":
            return "write" if self.write(fd, int(args[3]), string_argument(args[1])[:result]) \
                else None
        if name in ("writev", "pwritev", "pwritev2"):
            chunk = b"".join(unhex(m) for m in re.findall(r'iov_base="([^"]*)"', args[1]))
            offset = int(args[3]) if name != "writev" else None
            return "write" if self.write(fd, offset, chunk[:result]) else None
        if name == "ftruncate":
            handle = self.files.get(fd)
            if handle is not None:
                handle.inode.pending.append(("t", int(args[1])))
                return "write"
            return None
        if name in ("fsync", "fdatasync"):
            handle = self.files.get(fd)
            if handle is not None:
                handle.inode.flush()
            return "flush" if handle is not None or fd in self.folder_fds else None
        if name in ("rename", "renameat", "renameat2"):
            old = self.at(None, args[0]) if name == "rename" else self.at(args[0], args[1])
            new = self.at(None, args[1]) if name == "rename" else self.at(args[2], args[3])
            if old in self.names and new is not None:
                self.names[new] = self.names.pop(old)
                return "rename"
            return None
        if name in ("unlink", "unlinkat"):
            gone = self.at(None, args[0]) if name == "unlink" else self.at(args[0], args[1])
            if gone in self.names:
                del self.names[gone]
                return "rename"
            self.folders.discard(gone)
            return None
        if name in ("mkdir", "mkdirat"):
            made = self.at(None, args[0]) if name == "mkdir" else self.at(args[0], args[1])
            if made:
                self.folders.add(made)
            return None
        if name in ("link", "linkat"):
            new = self.at(None, args[1]) if name == "link" else self.at(args[2], args[3])
            if name == "linkat" and "AT_EMPTY_PATH" in args[4]:
                handle = self.files.get(fd)
                inode = handle.inode if handle else None
            else:
                source = string_argument(args[0] if name == "link" else args[1]).decode()
                proc = re.match(r"^/proc/self/fd/(\d+)$", source)
                handle = self.files.get(proc.group(1)) if proc else None
                inode = handle.inode if handle else self.names.get(
                    self.at(None, args[0]) if name == "link" else self.at(args[0], args[1]))
            if new is not None and inode is not None:
                self.names[new] = inode
                return "rename"
        return None

    def state(self, model, chooser):
        """The folder's files as a cut leaves them: model "a", "b" or "c" (a kill: all kept)."""
        files = {}
        for name, inode in self.names.items():
            if model == "c":
                files[name] = inode.current()
            elif model == "a" or not inode.pending:
                files[name] = inode.flushed
            else:
                kept = inode.pending[: chooser.randint(0, len(inode.pending))]
                if kept and kept[-1][0] == "w" and chooser.random() < 0.5:
                    _, offset, chunk = kept[-1]
                    kept[-1] = ("w", offset, chunk[: chooser.randint(1, len(chunk))])
                files[name] = Inode.apply(inode.flushed, kept)
        return files


# ----------------------------------------------------------------------------------------------
# Runs of the command

class Command:
    def __init__(self, path, origin):
        self.path = os.path.abspath(path)
        self.environment = dict(os.environ, PORTAL_ORIGIN=origin)

    def run(self, folder, arguments, trace=None, strace=None):
        command = [self.path] + arguments + ["--out", folder]
        environment = self.environment
        if trace:
            command = [strace, "-f", "-qq", "-y", "-xx", "-s", "67108864",
                       "-e", "trace=" + TRACED_CALLS, "-o", trace] + command
            # LeakSanitizer cannot run under ptrace.
            environment = dict(environment, ASAN_OPTIONS=environment.get("ASAN_OPTIONS", "") +
                               ":detect_leaks=0")
        done = subprocess.run(command, cwd=folder, env=environment, capture_output=True,
                              timeout=RUN_SECONDS)
        return done.returncode, done.stdout.decode(errors="replace"), \
            done.stderr.decode(errors="replace")


def read_folder(folder):
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def write_folder(folder, files):
    for name, content in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)


def table_of(files):
    tables = [name for name in files if re.fullmatch(r"data-?\d+\.tab", name)]
    return tables[0] if len(tables) == 1 else None


def workbook_cells(path):
    book = openpyxl.load_workbook(path, read_only=True)
    try:
        return [tuple(row) for row in book.worksheets[0].iter_rows(values_only=True)]
    finally:
        book.close()


def finish(command, folder, job):
    """Continues the folder as a user would; gives what went wrong, or None."""
    steps = []
    status, out, err = command.run(folder, ["--resume"])
    steps.append(("--resume", status, err + out))
    if status == 1 and NO_RUN_TO_CONTINUE in err:
        # A record that cannot be read is passed over with a line naming it: a start cut before
        # its job reached the disk, which wrote no row.
        readable = [n for n in os.listdir(folder)
                    if n.endswith(".run") and not re.search(re.escape(n) + r'".*пропускаем', err)]
        if not readable:
            status, out, err = command.run(folder, job)
            steps.append(("new run", status, err + out))
        else:
            status = 3
    if status == 3:
        status, out, err = command.run(folder, ["--repair"])
        steps.append(("--repair", status, err + out))
    if status != 0:
        return "; ".join("%s: exit %d %s" % (s, c, e.strip()[-400:]) for s, c, e in steps)
    return None


def check_state(command, job, reference, reference_cells, files):
    folder = tempfile.mkdtemp(prefix="crash-state-")
    try:
        write_folder(folder, files)
        failure = finish(command, folder, job)
        if failure:
            return failure
        after = read_folder(folder)
        table = table_of(after)
        if table is None:
            return "no single table: %s" % sorted(after)
        if after[table] != reference:
            return "the table differs from the uninterrupted run's (%d bytes, %d expected)" % (
                len(after[table]), len(reference))
        workbook = os.path.join(folder, table[:-4] + ".xlsx")
        if not os.path.exists(workbook):
            return "no workbook"
        if workbook_cells(workbook) != reference_cells:
            return "the workbook's cells differ from the uninterrupted run's"
        return None
    except Exception as error:  # a state that breaks the check is a failed state, said as such
        return "check failed: %r" % error
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# ----------------------------------------------------------------------------------------------
# The recorded runs and their states

def record_run(command, strace, initial, arguments, work):
    """Runs the command under strace in a new folder holding `initial`: gives the folder, the
    exit status, the standard error and the calls recorded."""
    folder = tempfile.mkdtemp(prefix="recorded-", dir=work)
    write_folder(folder, initial)
    trace = os.path.join(work, os.path.basename(folder) + ".strace")
    status, _, err = command.run(folder, arguments, trace=trace, strace=strace)
    return folder, status, err, read_calls(trace)


def crash_states(folder, initial, calls, rng, writes_sampled):
    """Every flush and rename point under models (a) and (b), a sample of the writes to other
    files than the log between them under (a), (b) and (c), and the end of the run."""
    kinds, disk = [], Disk(os.path.realpath(folder), initial)
    for call in calls:
        kinds.append(classify(call, disk))
        disk.replay(call)
    sampled, between = set(), []
    for index, kind in enumerate(kinds + ["flush"]):
        if kind in ("flush", "rename"):
            sampled.update(rng.sample(between, min(writes_sampled, len(between))))
            between = []
        elif kind == "write":
            between.append(index)
    states, disk = [], Disk(os.path.realpath(folder), initial)
    for index, call in enumerate(calls):
        # A cut just before a flush or rename leaves what the calls before it wrote.
        if kinds[index] in ("flush", "rename"):
            for model in ("a", "b"):
                states.append(("%s before %s #%d" % (model, call[0], index),
                               disk.state(model, rng)))
        disk.replay(call)
        if index in sampled:
            for model in ("a", "b", "c"):
                states.append(("%s after %s #%d" % (model, call[0], index),
                               disk.state(model, rng)))
    for model in ("a", "b", "c"):
        states.append(("%s at the end" % model, disk.state(model, rng)))
    return states


def classify(call, disk):
    """What a call is to the folder: "flush", "rename", "write" (not to a log) or None."""
    name, args = call[0], call[1]
    fd = fd_argument(args[0])[0] if args else None
    if name in ("fsync", "fdatasync"):
        return "flush" if disk.files.get(fd) is not None or fd in disk.folder_fds else None
    if name.startswith(("rename", "unlink", "link")):
        return "rename"
    if name in ("write", "pwrite64", "writev", "pwritev", "pwritev2", "ftruncate"):
        handle = disk.files.get(fd)
        if handle is not None and not (handle.name or "").startswith("log-"):
            return "write"
    return None


def mid_pair_state(folder, calls):
    """A kill in the middle of a pair: the first point where the table holds a row more than
    the record's latest pair line counts, after at least one pair."""
    disk = Disk(os.path.realpath(folder), {})
    for call in calls:
        kind = classify(call, disk)
        table_write = kind == "write" and disk.files[fd_argument(call[1][0])[0]].name.endswith(
            ".tab")
        disk.replay(call)
        if not table_write:
            continue
        files = disk.state("c", None)
        table = table_of(files)
        records = [n for n in files if n.endswith(".run")]
        if table is None or len(records) != 1:
            continue
        pairs = [line for line in files[records[0]].split(b"\n") if line.startswith(b"pair ")]
        rows = files[table].count(b"\r\n") - 1
        if pairs and rows > int(pairs[-1].split()[3]):
            return files
    raise RuntimeError("the recorded run has no state in the middle of a pair")


def key_of(files):
    """States that differ only in their log files continue alike."""
    digest = hashlib.sha256()
    for name in sorted(files):
        if not name.startswith("log-"):
            digest.update(name.encode() + b"\0" + hashlib.sha256(files[name]).digest())
    return digest.hexdigest()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--strace", required=True)
    parser.add_argument("--command", required=True)
    parser.add_argument("--portal", required=True)
    parser.add_argument("--states", type=int, default=400, help="distinct states checked at most")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--seed", type=int, default=28)
    parser.add_argument("--keep", help="folder to keep the failed states in, for a closer look")
    options = parser.parse_args()
    began = time.monotonic()
    rng = random.Random(options.seed)

    described = subprocess.run([sys.executable, options.portal, "--describe"], check=True,
                               capture_output=True, text=True).stdout
    region = next(r for r in json.loads(described)["regions"] if r["kind"] == "small")
    first_house = region["sample_houses"][0]["guid"]
    # Three pairs (a city each) of two-house pages: the first city's second page is lost for
    # the run (its twenty attempts fail), the first house's card too, so the run ends with exit
    # 3 and its repair asks for both again.
    job = ["--region", region["code"], "--all-streets", "--interval", "0", "--page-size", "2"]
    for city in region["cities"]:
        job += ["--city", city["code"]]
    work = tempfile.mkdtemp(prefix="crash-states-")
    scenario = os.path.join(work, "faults.json")
    with open(scenario, "w") as f:
        json.dump({"rules": [
            {"endpoint": "search", "requests": list(range(2, 22)), "fault": "status",
             "status": 500},
            {"endpoint": "card", "guid": first_house, "requests": list(range(1, 21)),
             "fault": "status", "status": 500}]}, f)
    portal = Portal(options.portal, scenario)
    failures = []
    try:
        command = Command(options.command, portal.origin)
        recorded = []
        # The run with its faults, recorded from an empty folder.
        folder, status, err, calls = record_run(command, options.strace, {}, job, work)
        record = read_folder(folder).get("data0.run", b"")
        if status != 3 or b"\nincomplete card " not in record or b"\nlost 0 0 2 " not in record:
            raise RuntimeError("the recorded run ended with %d, not 3 with an incomplete house "
                               "and a lost page: %s" % (status, err))
        recorded.append(("run of three pairs with a lost page and an incomplete house", {}, folder,
                         calls))
        after_run = read_folder(folder)
        # Its repair, which inserts the lost page's houses and the missing card.
        folder, status, err, calls = record_run(command, options.strace, after_run, ["--repair"],
                                                work)
        if status != 0:
            raise RuntimeError("the recorded repair ended with %d: %s" % (status, err))
        recorded.append((REPAIR_RUN, after_run, folder, calls))
        # A continuation taken up in the middle of a pair.
        middle = mid_pair_state(recorded[0][2], recorded[0][3])
        folder, status, err, calls = record_run(command, options.strace, middle, ["--resume"],
                                                work)
        if status not in (0, 3):
            raise RuntimeError("the recorded continuation ended with %d: %s" % (status, err))
        recorded.append(("continuation in the middle of a pair", middle, folder, calls))

        # The uninterrupted run: every fault of the portal is used up by now.
        plain = tempfile.mkdtemp(prefix="uninterrupted-", dir=work)
        status, out, err = command.run(plain, job)
        plain_files = read_folder(plain)
        if status != 0 or table_of(plain_files) is None:
            raise RuntimeError("the uninterrupted run ended with %d: %s" % (status, err))
        reference = plain_files[table_of(plain_files)]
        reference_cells = workbook_cells(os.path.join(plain, table_of(plain_files)[:-4] + ".xlsx"))

        states, seen = [], set()
        for name, initial, folder, calls in recorded:
            replayed = crash_states(folder, initial, calls, rng, writes_sampled=8)
            # The replay must end where the run left its folder, or its states mean nothing.
            kept = {n: c for n, c in replayed[-1][1].items() if not n.startswith("log-")}
            real = {n: c for n, c in read_folder(folder).items() if not n.startswith("log-")}
            if kept != real:
                raise RuntimeError("the replay of the %s does not end in its folder: %s" % (
                    name, sorted(n for n in set(kept) | set(real) if kept.get(n) != real.get(n))))
            for label, files in replayed:
                key = key_of(files)
                if key not in seen:
                    seen.add(key)
                    states.append(("%s, %s" % (name, label), files))
        found = len(states)
        if len(states) > options.states:
            states = rng.sample(states, options.states)
        with ThreadPoolExecutor(options.jobs) as pool:
            outcomes = pool.map(
                lambda state: (state[0], check_state(command, job, reference, reference_cells,
                                                     state[1])), states)
            failures = [(label, failure) for label, failure in outcomes if failure]
        for number, (label, failure) in enumerate(failures):
            print("FAILED %s: %s" % (label, failure))
            if options.keep:
                write_folder(os.path.join(options.keep, str(number)),
                             dict(next(files for name, files in states if name == label)))
        print("%d recorded runs, %d calls; %d distinct states, %d checked, %d failed, %.1f s"
              % (len(recorded), sum(len(r[3]) for r in recorded), found, len(states),
                 len(failures), time.monotonic() - began))
    finally:
        portal.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
