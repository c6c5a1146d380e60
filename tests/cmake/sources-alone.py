#!/usr/bin/env python3
"""Each source of a batched build compiles alone: syntax only, no code.

A build in batches compiles a target's sources in one translation unit per
batch, so a source that misses an include an earlier file of its batch has
still builds. Here each source of a batch but its first (which sees no other)
is compiled on its own with the batch's command from BUILD's
compile_commands.json, with -fsyntax-only in place of the object: the
includes, macros and templates are read and checked, no code is made.

Sources of one target that open with the same system header (the first
line of code an #include <...>, as most tests open with GoogleTest's) read
it from one precompiled header of that include alone: what they see is what
their own first line gives them.

  sources-alone.py BUILD    exit 1 and the compiler's words for each source
                            that does not compile alone

JOBS sets how many compile at once (else every core this process may use).
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

UNITY = re.compile(r"/CMakeFiles/(?P<target>[^/]+)\.dir/Unity/unity_\d+_cxx\.cxx$")
BATCHED = re.compile(r'^#include "(?P<source>[^"]+)"$', re.M)
# comments and blank lines, then the first line of code: an include of <...>
OPENING = re.compile(r"\A(?:\s|//[^\n]*\n|/\*.*?\*/)*#[ \t]*include[ \t]*(<[^>\n]+>)[ \t]*(?://[^\n]*)?\n",
                     re.S)


def batches(build):
    """Each batch: (target, directory, command, unity file, its sources)."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    found = []
    for entry in entries:
        m = UNITY.search(entry["file"])
        if not m:
            continue
        unity = entry["file"]
        path = unity if os.path.isabs(unity) else os.path.join(entry["directory"], unity)
        with open(path, encoding="utf-8") as f:
            sources = BATCHED.findall(f.read())
        args = entry.get("arguments") or shlex.split(entry["command"])
        found.append((m.group("target"), entry["directory"], args, unity, sources))
    return found


def alone(args, unity_file, tail):
    """The command of a batch turned into one of its own, ending in tail."""
    out = []
    skip = False
    for i, arg in enumerate(args):
        if skip:
            skip = False
            continue
        if i == 0 and os.path.basename(arg) == "ccache":
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD") or arg == unity_file:
            continue
        out.append(arg)
    return out + tail


def opening(source):
    """The system header a source opens with, or None."""
    try:
        with open(source, encoding="utf-8", errors="replace") as f:
            m = OPENING.match(f.read(1 << 16))
    except OSError:
        return None
    return m.group(1) if m else None


def run(job):
    name, directory, args = job
    done = subprocess.run(args, cwd=directory, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace")
    return name, done.returncode, done.stdout


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(argv[1])
    work = os.path.join(build, "sources-alone")
    os.makedirs(work, exist_ok=True)
    workers = max(1, int(os.environ.get("JOBS") or len(os.sched_getaffinity(0))))

    # (target, directory, command, unity file, source, opening header)
    checked = []
    for target, directory, args, unity, sources in batches(build):
        for source in sources[1:]:
            checked.append((target, directory, args, unity, source, opening(source)))
    if not checked:
        print("sources-alone: no batch of two sources in %s" % build, file=sys.stderr)
        return 2

    # one precompiled header per command and opening header shared by two
    # sources, when their target has none of its own (targets of the same
    # flags share it)
    def pch_key(directory, args, unity, header):
        return (directory, tuple(alone(args, unity, [])), header)

    groups = {}
    for target, directory, args, unity, source, header in checked:
        if header and "-include" not in args:
            groups.setdefault(pch_key(directory, args, unity, header), []).append(
                (target, directory, args, unity))
    headers = {}
    pch_jobs = []
    for n, (key, users) in enumerate(sorted(groups.items())):
        if len(users) < 2:
            continue
        target, directory, args, unity = users[0]
        header = key[2]
        base = os.path.join(work, "%s-%d.hxx" % (target, n))
        text = "#include %s\n" % header
        old = None
        if os.path.exists(base):
            with open(base, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(base, "w", encoding="utf-8") as f:
                f.write(text)
        # made beside, then put in place whole: a run beside this one reads
        # the old one or the new
        made = "%s.gch.%d" % (base, os.getpid())
        pch_jobs.append((base, directory, alone(args, unity, ["-x", "c++-header", base, "-o", made])))
        headers[key] = base
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for base, status, _ in pool.map(run, pch_jobs):
            made = "%s.gch.%d" % (base, os.getpid())
            if status == 0:
                os.replace(made, base + ".gch")
            else:  # then the sources read the header itself
                if os.path.exists(made):
                    os.unlink(made)
                headers = {k: v for k, v in headers.items() if v != base}

    jobs = []
    for target, directory, args, unity, source, header in checked:
        pch = headers.get(pch_key(directory, args, unity, header))
        tail = (["-include", pch] if pch else []) + ["-fsyntax-only", source]
        jobs.append((source, directory, alone(args, unity, tail)))
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for source, status, text in pool.map(run, jobs):
            if status != 0:
                failed += 1
                print("%s: does not compile alone\n%s" % (source, text))
    if failed:
        print("sources-alone: %d of %d sources compile only in their batch" % (failed, len(jobs)),
              file=sys.stderr)
        return 1
    print("sources-alone: each of %d sources compiles alone" % len(jobs))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
