#!/usr/bin/env python3
"""Builds every page the gallery ships (resources/gallery/*.xml) with the gallery's own reader
(tools/GalleryDescriptionCheck.cpp: the program's builder, families and host services, with the
build's resources) and its log of the attributes read open (--warnings), and fails naming each page
the builder refused, whose build logged an error or a warning, or that has an attribute no reader
of its element looks up, with the reader's words.

A reader that has not ended within its bound (QC_PAGE_READ_BOUND seconds, 300 unless set: a page
builds in a tenth of a second) fails its page with where each of its threads waits (gdb's stacks
where gdb is installed, the kernel's view of each thread otherwise), read before it is ended, so
that a rare hang says where it was; so does a reader that ended while something it started still
holds its output open.

Usage: check_gallery_pages.py READER RESOURCES PAGES   (the reader program, the resources' folder
the programs use, the folder of the pages)
"""
import os
import shutil
import signal
import subprocess
import sys


def thread_states(pid):
    """What each thread of the process waits in, as the kernel sees it."""
    lines = []
    try:
        tasks = sorted(os.listdir(f"/proc/{pid}/task"), key=int)
    except OSError:
        return lines
    for task in tasks:
        base = f"/proc/{pid}/task/{task}"
        try:
            with open(f"{base}/stat", encoding="utf-8", errors="replace") as stat:
                text = stat.read()
            name = text[text.index("(") + 1:text.rindex(")")]
            state = text[text.rindex(")") + 2:].split()[0]
            with open(f"{base}/wchan", encoding="utf-8", errors="replace") as wchan:
                waits_in = wchan.read().strip() or "-"
            with open(f"{base}/syscall", encoding="utf-8", errors="replace") as syscall:
                call = syscall.read().split()[0]
        except (OSError, ValueError, IndexError):
            continue
        lines.append(f"thread {task} ({name}): state {state}, in {waits_in}, system call {call}")
    return lines


def where_it_waits(pid):
    """Each thread's stack (gdb) or state (the kernel), read while the process still runs."""
    lines = []
    gdb = shutil.which("gdb")
    if gdb:
        try:
            run = subprocess.run([gdb, "-nx", "-batch", "-p", str(pid), "-ex", "thread apply all bt"],
                                 capture_output=True, text=True, timeout=120)
            lines = [line for line in run.stdout.splitlines() if line.startswith(("Thread ", "#"))]
        except (OSError, subprocess.TimeoutExpired):
            lines = []
    return lines or thread_states(pid)


def read_page(command, bound):
    """The reader's exit status and words; a reader past its bound fails with where it waited."""
    # In a session of its own, so that what it started goes with it.
    reader = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              start_new_session=True, env={**os.environ, "DISPLAY": ":9999"})
    try:
        out, err = reader.communicate(timeout=bound)
        return reader.returncode, err + out
    except subprocess.TimeoutExpired:
        if reader.poll() is None:
            said = [f"the reader did not end within {bound:g} s; where its threads waited:"]
            said += where_it_waits(reader.pid) or ["(its threads could not be read)"]
        else:
            said = [f"the reader ended (status {reader.returncode}), but something it started still held "
                    f"its output open {bound:g} s later"]
        try:
            os.killpg(reader.pid, signal.SIGKILL)
        except OSError:
            pass
        reader.kill()
        reader.communicate()
        return -1, "\n".join(said) + "\n"


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    reader, resources, pages = (os.path.abspath(word) for word in sys.argv[1:])
    bound = float(os.environ.get("QC_PAGE_READ_BOUND", "300"))
    names = sorted(name for name in os.listdir(pages) if name.endswith(".xml"))
    if not names:
        print(f"{pages} holds no page", file=sys.stderr)
        return 1
    failed = 0
    for name in names:
        # Without a window, on a display no server has (as the test programs without one run).
        status, words = read_page([reader, "--warnings", "--resources", resources, os.path.join(pages, name)], bound)
        if status != 0:
            failed += 1
            print(f"{name}: the reader exited with {status}:\n{words}", file=sys.stderr)
    print(f"{len(names) - failed} of {len(names)} pages built without an error, a warning or an attribute unread")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
