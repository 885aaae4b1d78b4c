#!/usr/bin/env python3
"""Prints the benchmarks' one table from their JSON results and the built
driver libraries: metric, driver, reference, ratio, goal, met?

    report.py --results DIR --build BUILD_DIR --source SOURCE_DIR [--arm-builds ARM_DIR]

DIR holds typing.json, realtime.json and simulation.json as the benchmark
binaries write them with --benchmark_out, and fuzz.json with both fuzzers'
inputs per second when they were timed. ARM_DIR holds one build of the
driver libraries for 32-bit ARM per code set and optimisation, named as
ARM_VARIANTS says (tools/bench.sh makes them).
"""

import argparse
import json
import pathlib
import subprocess
import sys

LAYOUTS = ("nordic", "brazil", "latam")
SECTIONS = (".text", ".rodata", ".data", ".bss")
# The ARM builds: folder name, and how the table names it.
ARM_VARIANTS = (("arm-Os", "ARM -Os"), ("arm-O2", "ARM -O2"),
                ("thumb-Os", "Thumb -Os"), ("thumb-O2", "Thumb -O2"))
# What the handheld can spare for each deliverable's Thumb code and constant
# data.
THUMB_GOAL_BYTES = 12 * 1024


def load(path):
    """Each benchmark's counters by name: the median over repetitions when
    there were several, else the one run."""
    try:
        data = json.loads(path.read_text())
    except (OSError, ValueError):
        return {}
    runs, medians = {}, {}
    for bench in data.get("benchmarks", []):
        name = bench.get("run_name", bench["name"]).split("/")[0]
        if bench.get("error_occurred"):
            runs[name] = None
        elif bench.get("run_type") != "aggregate":
            runs.setdefault(name, bench)
        elif bench.get("aggregate_name") == "median":
            medians[name] = bench
    runs.update(medians)
    return runs


def counter(runs, bench, name):
    run = runs.get(bench)
    return None if run is None else run.get(name)


def section_sizes(library, size_tool="size"):
    out = subprocess.run([size_tool, "-A", str(library)], capture_output=True, text=True)
    sizes = {}
    for line in out.stdout.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[0] in SECTIONS:
            sizes[fields[0]] = int(fields[1])
    return sizes


def imports_clean(library, source):
    script = source / "tests" / "size" / "check_imports.cmake"
    out = subprocess.run(["cmake", "-DNM=nm", f"-DLIBRARY={library}", "-P", str(script)],
                         capture_output=True, text=True)
    return out.returncode == 0


def number(value, digits=1):
    if value is None:
        return "n/a"
    if digits == 0:
        return f"{value:,.0f}"
    return f"{value:.{digits}f}"


def verdict(ok):
    return "n/a" if ok is None else ("yes" if ok else "NO")


def scaling_rows(path):
    """kbdsim on random scripts of two sizes: time should grow as the
    script does, memory not at all."""
    try:
        benchmarks = json.loads(path.read_text()).get("benchmarks", [])
    except (OSError, ValueError):
        benchmarks = []
    runs = {}
    for run in benchmarks:
        if run["name"].startswith("BM_KbdsimRandomScript/") and run.get("megabytes"):
            runs[int(run["megabytes"])] = run
    if len(runs) < 2:
        return [("kbdsim random script: time and peak memory", "n/a", "", "", "", "")]
    small, large = min(runs), max(runs)
    time_ratio = runs[large]["seconds"] / runs[small]["seconds"]
    memory_ratio = runs[large]["peak_mb"] / runs[small]["peak_mb"]
    size_ratio = large / small
    return [
        (f"kbdsim random script of {large} MB, seconds (vs {small} MB)",
         number(runs[large]["seconds"], 2), number(runs[small]["seconds"], 2),
         f"{number(time_ratio, 1)}x", f"<= {1.5 * size_ratio:.0f}x (linear)",
         verdict(time_ratio <= 1.5 * size_ratio)),
        (f"kbdsim random script of {large} MB, peak MB (vs {small} MB)",
         number(runs[large]["peak_mb"]), number(runs[small]["peak_mb"]),
         f"{number(memory_ratio, 2)}x", "<= 1.5x (flat)", verdict(memory_ratio <= 1.5)),
    ]


def type_line_rows(path):
    """One type line of 2 million characters beside the same text in lines
    of 100: within 1.5 times their time."""
    try:
        benchmarks = json.loads(path.read_text()).get("benchmarks", [])
    except (OSError, ValueError):
        benchmarks = []
    runs = {int(run["per_line"]): run for run in benchmarks
            if run["name"].startswith("BM_KbdsimTypeLine/") and run.get("per_line")}
    if len(runs) < 2:
        return [("kbdsim one type line of 2M characters", "n/a", "", "", "", "")]
    long_line, short = runs[max(runs)], runs[min(runs)]
    ratio = long_line["seconds"] / short["seconds"]
    return [
        ("kbdsim one type line of 2M characters, seconds (vs in 100-character lines)",
         number(long_line["seconds"], 2), number(short["seconds"], 2), f"{number(ratio, 2)}x",
         "<= 1.5x", verdict(ratio <= 1.5)),
        ("kbdsim one type line of 2M characters, peak MB (vs in 100-character lines)",
         number(long_line["peak_mb"]), number(short["peak_mb"]), "", "", ""),
    ]


def fuzz_rows(path):
    """The handheld fuzzer's inputs per second beside the exports fuzzer's,
    when tools/bench.sh timed them."""
    try:
        rates = json.loads(path.read_text())
    except (OSError, ValueError):
        return []
    handheld, exports = rates.get("handheld"), rates.get("exports")
    ratio = exports / handheld if handheld and exports else None
    return [("handheld fuzzer inputs per second (vs exports fuzzer)", number(handheld, 0),
             number(exports, 0), f"{number(ratio, 2)}x slower", "<= 2x slower",
             verdict(None if ratio is None else ratio <= 2))]


def rows(results, build, source):
    typing = load(results / "typing.json")
    realtime = load(results / "realtime.json")
    simulation = load(results / "simulation.json")
    table = []

    driver = counter(typing, "BM_TypingDriver", "ns_per_char")
    xkb = counter(typing, "BM_TypingXkb", "ns_per_char")
    ratio = xkb / driver if driver and xkb else None
    table.append(("typing, ns per character (vs xkbcommon, se)", number(driver), number(xkb),
                  f"{number(ratio, 2)}x faster", ">= 4x faster",
                  verdict(None if ratio is None else ratio >= 4)))

    for label, key in (("median", "median_us"), ("p99", "p99_us")):
        latency = counter(realtime, "BM_InterruptToCallback", key)
        bare = counter(realtime, "BM_InterruptToCallback", "bare_" + key)
        ratio = latency / bare if latency and bare else None
        table.append((f"latency interrupt to callback, {label} us (vs bare round trip)",
                      number(latency), number(bare), f"{number(ratio, 2)}x", "<= 1.5x",
                      verdict(None if ratio is None else ratio <= 1.5)))

    wakeups = counter(realtime, "BM_IdleWakeups", "wakeups")
    table.append(("interrupt-thread wake-ups in 5 s idle", number(wakeups, 0), "", "", "0",
                  verdict(None if wakeups is None else wakeups == 0)))
    error = counter(realtime, "BM_RepeatPeriod", "median_error_ms")
    table.append(("auto-repeat period error, median ms", number(error, 3), "", "", "< 1 ms",
                  verdict(None if error is None else error < 1)))

    rate = counter(simulation, "BM_KbdsimScenario", "key_events_per_s")
    table.append(("kbdsim key events per second (simulated time)", number(rate, 0), "", "",
                  ">= 560,000", verdict(None if rate is None else rate >= 560000)))
    table.extend(scaling_rows(results / "simulation.json"))
    table.extend(type_line_rows(results / "simulation.json"))
    table.extend(fuzz_rows(results / "fuzz.json"))

    for layout in LAYOUTS:
        library = build / "lib" / f"libkbd{layout}.so"
        if not library.exists():
            table.append((f"libkbd{layout}.so", "not built", "", "", "", ""))
            continue
        sizes = section_sizes(library)
        code = sizes.get(".text", 0)
        data = " / ".join(str(sizes.get(s, 0)) for s in SECTIONS[1:])
        table.append((f"libkbd{layout}.so code bytes (.text)", str(code), "", "", "", ""))
        table.append((f"libkbd{layout}.so data bytes (.rodata / .data / .bss)", data, "", "",
                      "", ""))
        clean = imports_clean(library, source)
        table.append((f"libkbd{layout}.so imports allocation, exceptions or RTTI",
                      "no" if clean else "YES", "", "", "no", verdict(clean)))
    return table


def code_and_constants(sizes):
    return sizes.get(".text", 0) + sizes.get(".rodata", 0)


# The ARM cross tools of the libraries' build (tools/bench.sh).
ARM_NM = "arm-linux-gnueabi-nm"
ARM_SIZE = "arm-linux-gnueabi-size"
ARM_GCC = "arm-linux-gnueabi-gcc"


def libgcc_names():
    """Every function the ARM compiler's static run-time library defines."""
    archive = subprocess.run([ARM_GCC, "-print-libgcc-file-name"], capture_output=True,
                             text=True).stdout.strip()
    out = subprocess.run([ARM_NM, "--defined-only", archive], capture_output=True, text=True)
    return {fields[2] for fields in map(str.split, out.stdout.splitlines())
            if len(fields) == 3 and fields[1] in "tT"}


def libgcc_bytes(library, names):
    """The code of a library that came from libgcc rather than the driver's
    sources. A call of one atomic helper links libgcc's whole ARM-Linux
    atomics object, some fifty functions. On the handheld the system's core
    library supplies the helpers (device/runtime_helpers.txt), so the
    driver's DLL holds none of them."""
    out = subprocess.run([ARM_NM, "-S", "--defined-only", str(library)], capture_output=True,
                         text=True)
    return sum(int(fields[1], 16) for fields in map(str.split, out.stdout.splitlines())
               if len(fields) == 4 and fields[2] in "tT" and fields[3] in names)


def arm_rows(build, arm_builds):
    """Each library's code and constant data for ARM, without what libgcc
    put there, beside the x86-64 build's, with the goal on the Thumb builds;
    then libgcc's share, which is the same in every build."""
    table = []
    names = libgcc_names()
    helpers = None
    for layout in LAYOUTS:
        name = f"libkbd{layout}.so"
        host = build / "lib" / name
        reference = code_and_constants(section_sizes(host)) if host.exists() else None
        for folder, label in ARM_VARIANTS:
            metric = f"{name} {label}, code + constant data bytes without libgcc (vs x86-64)"
            library = arm_builds / folder / "lib" / name
            thumb = folder.startswith("thumb")
            goal = f"< {THUMB_GOAL_BYTES // 1024} KiB" if thumb else ""
            if not library.exists():
                table.append((metric, "not built", number(reference, 0), "", goal,
                              verdict(None) if thumb else ""))
                continue
            linked = libgcc_bytes(library, names)
            helpers = linked if helpers is None else max(helpers, linked)
            size = code_and_constants(section_sizes(library, ARM_SIZE)) - linked
            ratio = f"{number(size / reference, 2)}x" if reference else ""
            table.append((metric, number(size, 0), number(reference, 0), ratio, goal,
                          verdict(size < THUMB_GOAL_BYTES) if thumb else ""))
    table.append(("ARM builds, libgcc's atomic helpers in each library, bytes (on the handheld: "
                  "the core library's)", number(helpers, 0), "", "", "", ""))
    return table


def print_table(table):
    header = ("metric", "driver", "reference", "ratio", "goal", "met?")
    widths = [max(len(row[i]) for row in [header, *table]) for i in range(len(header))]

    def line(row):
        return "| " + " | ".join(cell.ljust(width) for cell, width in zip(row, widths)) + " |"

    print(line(header))
    print("|" + "|".join("-" * (width + 2) for width in widths) + "|")
    for row in table:
        print(line(row))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--results", type=pathlib.Path, required=True)
    parser.add_argument("--build", type=pathlib.Path, required=True)
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--arm-builds", type=pathlib.Path)
    args = parser.parse_args()
    table = rows(args.results, args.build, args.source)
    if args.arm_builds:
        table += arm_rows(args.build, args.arm_builds)
    print_table(table)
    return 1 if any(row[5] == "n/a" for row in table) else 0


if __name__ == "__main__":
    sys.exit(main())
