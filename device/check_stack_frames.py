#!/usr/bin/env python3
"""Checks the stack frames of the DLLs' functions, as GCC's -fstack-usage
writes them (one .su file beside each object): no frame may be 4 KiB or
more, the size of the system's guard page, and none may grow at run time.
Prints the largest frame.

    check_stack_frames.py --limit 4096 FOLDER...
"""

import argparse
import os
import sys


def frames(folders):
    """(function, bytes, qualifiers) of every function of the .su files."""
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith(".su"):
                    continue
                for line in open(os.path.join(root, name), encoding="utf-8"):
                    fields = line.rstrip("\n").split("\t")
                    if len(fields) == 3:
                        yield fields[0], int(fields[1]), fields[2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--limit", type=int, default=4096)
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    faults = []
    largest = None
    count = 0
    for function, size, qualifiers in frames(args.folders):
        count += 1
        if largest is None or size > largest[1]:
            largest = (function, size)
        if size >= args.limit:
            faults.append(f"{function} has a frame of {size} bytes; every frame must be under "
                          f"{args.limit}")
        if qualifiers.startswith("dynamic") and qualifiers != "dynamic,bounded":
            faults.append(f"{function} has a frame that grows at run time ({qualifiers})")
    if count == 0:
        faults.append("no .su file found: the objects were not built with -fstack-usage")
    for fault in faults:
        print(f"error: {fault}", file=sys.stderr)
    if faults:
        return 1
    print(f"{count} functions, every frame under {args.limit} bytes; the largest: "
          f"{largest[0]}, {largest[1]} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
