#!/usr/bin/env python3
"""Summarises a build timed by scripts/buildtime: the CPU time of every compile and link step
(from the launcher's log), per top-level folder and per library or program, the costliest
translation units and links, and the slowest steps by wall time from Ninja's own log.

Usage: buildtime_report.py BUILD_DIR LAUNCHER_LOG [WALL_SECONDS]
"""
import collections
import os
import sys


def folder_of(step_dir):
    """The top-level folder a step belongs to: the first part of its CMakeFiles path."""
    if step_dir == "-":
        return "(other)"
    head = step_dir.split("/CMakeFiles/")[0] if "/CMakeFiles/" in step_dir else ""
    if not head or head.startswith("CMakeFiles"):
        return "(top: JUCE and helpers)"
    return head.split("/")[0]


def target_of(step_dir):
    if step_dir == "-":
        return "(other)"
    return os.path.basename(step_dir)[: -len(".dir")]


def minutes(seconds):
    return "%7.1f min" % (seconds / 60.0)


def main():
    build_dir, log_path = sys.argv[1], sys.argv[2]
    wall = float(sys.argv[3]) if len(sys.argv) > 3 else None
    steps = []
    with open(log_path) as log:
        for line in log:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 7:
                continue
            kind, step_dir, output, start, end, user, system = parts
            # A compile is placed by its object; a link by its first object (the launcher's field).
            if "/CMakeFiles/" in output or output.startswith("CMakeFiles/"):
                step_dir = output.split(".dir/")[0] + ".dir"
            step_dir = step_dir.replace(os.path.abspath(build_dir) + "/", "")
            steps.append((kind, step_dir, output, float(end) - float(start), float(user) + float(system)))
    total = sum(s[4] for s in steps)
    compile_cpu = sum(s[4] for s in steps if s[0] == "compile")
    link_cpu = sum(s[4] for s in steps if s[0] == "link")
    print("steps: %d compiles, %d links" % (sum(1 for s in steps if s[0] == "compile"), sum(1 for s in steps if s[0] == "link")))
    if wall is not None:
        print("wall time of the build: %s" % minutes(wall))
    print("CPU time (user + system): %s  (compiles %s, links %s)" % (minutes(total), minutes(compile_cpu).strip(), minutes(link_cpu).strip()))

    by_folder = collections.defaultdict(float)
    by_target = collections.defaultdict(lambda: [0.0, 0.0])
    for kind, step_dir, _, _, cpu in steps:
        by_folder[folder_of(step_dir)] += cpu
        by_target[target_of(step_dir)][0 if kind == "compile" else 1] += cpu
    print("\nCPU time per top-level folder:")
    for name, cpu in sorted(by_folder.items(), key=lambda kv: -kv[1]):
        print("  %s  %5.1f %%  %s" % (minutes(cpu), 100.0 * cpu / total if total else 0, name))
    print("\nCPU time per library or program (compile + link), the 40 costliest:")
    for name, (c, l) in sorted(by_target.items(), key=lambda kv: -(kv[1][0] + kv[1][1]))[:40]:
        print("  %s  (compile %6.0f s, link %5.0f s)  %s" % (minutes(c + l), c, l, name))
    print("\nThe 25 costliest translation units (CPU seconds):")
    for kind, _, output, _, cpu in sorted((s for s in steps if s[0] == "compile"), key=lambda s: -s[4])[:25]:
        print("  %7.1f  %s" % (cpu, output))
    print("\nThe 25 costliest links (CPU seconds):")
    for kind, _, output, _, cpu in sorted((s for s in steps if s[0] == "link"), key=lambda s: -s[4])[:25]:
        print("  %7.1f  %s" % (cpu, output))

    ninja_log = os.path.join(build_dir, ".ninja_log")
    if os.path.exists(ninja_log):
        rows = []
        with open(ninja_log) as log:
            for line in log:
                if line.startswith("#"):
                    continue
                parts = line.split("\t")
                if len(parts) >= 4:
                    rows.append((int(parts[1]) - int(parts[0]), parts[3]))
        print("\nThe 10 longest steps by wall time (.ninja_log, seconds):")
        for ms, output in sorted(rows, reverse=True)[:10]:
            print("  %7.1f  %s" % (ms / 1000.0, output))


if __name__ == "__main__":
    main()
