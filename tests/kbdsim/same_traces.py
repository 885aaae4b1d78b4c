#!/usr/bin/env python3
"""Runs every scenario with two kbdsim builds and checks that their traces are
the same byte for byte, JSON and readable, with the same exit status: a build
for another processor must not change what the driver does.

    same_traces.py --kbdsim CMD --reference CMD DIR...

Each DIR is searched for *.kbd files; one in a folder named for a layout runs
with that layout, any other with kbdsim's default. Ends with the line
"N passed, M failed".
"""
import argparse
import os
import shlex
import subprocess
import sys

LAYOUTS = ('nordic', 'nordic-dk', 'brazil', 'latam')


def scenarios(dirs):
    for top in dirs:
        for folder, _, files in sorted(os.walk(top)):
            for name in sorted(files):
                if name.endswith('.kbd'):
                    yield os.path.join(folder, name)


def arguments(path, json):
    """kbdsim's arguments for a scenario, the file last."""
    layout = os.path.basename(os.path.dirname(path))
    return (['--layout', layout] if layout in LAYOUTS else []) + (['--json'] if json else []) + [path]


def run(kbdsim, path, json):
    done = subprocess.run(kbdsim + arguments(path, json), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)
    return done.returncode, done.stdout


def first_difference(ours, theirs):
    for no, (a, b) in enumerate(zip(ours.splitlines(), theirs.splitlines()), 1):
        if a != b:
            return 'line %d: %r, the reference %r' % (no, a[:200], b[:200])
    return '%d lines, the reference %d' % (len(ours.splitlines()), len(theirs.splitlines()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kbdsim', required=True, type=shlex.split,
                        help='the simulator command, with its emulator if it needs one')
    parser.add_argument('--reference', required=True, type=shlex.split,
                        help='the simulator command to compare with')
    parser.add_argument('dirs', nargs='+', metavar='DIR')
    args = parser.parse_args()
    if not os.path.exists(args.reference[0]):
        print('no reference kbdsim at %s: build it first' % args.reference[0])
        return 1

    passed = failed = 0
    for path in scenarios(args.dirs):
        for json in (True, False):
            ours, theirs = run(args.kbdsim, path, json), run(args.reference, path, json)
            if ours == theirs:
                passed += 1
                continue
            failed += 1
            what = 'JSON' if json else 'readable'
            if ours[0] != theirs[0]:
                why = 'exit %d, the reference %d' % (ours[0], theirs[0])
            else:
                why = first_difference(ours[1], theirs[1])
            print('FAIL %s (%s): %s' % (path, what, why))
    print('%d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == '__main__':
    sys.exit(main())
