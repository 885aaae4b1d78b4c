#!/usr/bin/env python3
"""Runs scenarios on a driver DLL of the device builds, loaded by kbdsim with
the emulated core library, and on the Linux library of its layout, and checks
that the two traces are the same byte for byte, JSON and readable in full,
with the same exit status: the shipped bytes do what the Linux build does.

    dll_traces.py --kbdsim CMD --reference CMD --dll FILE --layout NAME SCENARIO...
    dll_traces.py ... --command "keys --json" [--command ...]

CMD runs kbdsim (with its emulator, for the ARM one); the DLL is loaded with
--driver FILE --layout NAME, the reference with --layout NAME. Each --command
is a kbdsim command line of its own (a subcommand, or a scenario with other
options), whose output and status must be the same too. Ends with the line
"N passed, M failed".
"""
import argparse
import os
import shlex
import subprocess
import sys

# What each run asks for: the JSON trace, and the readable one in full.
FORMS = (('JSON', ['--json']), ('readable', ['--verbose']))


def run(kbdsim, args, rest):
    done = subprocess.run(kbdsim + args + rest, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)
    return done.returncode, done.stdout, done.stderr


def first_difference(ours, theirs):
    for no, (a, b) in enumerate(zip(ours.splitlines(), theirs.splitlines()), 1):
        if a != b:
            return 'line %d: %r, the Linux library %r' % (no, a[:200], b[:200])
    return '%d lines, the Linux library %d' % (len(ours.splitlines()), len(theirs.splitlines()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kbdsim', required=True, type=shlex.split,
                        help='the simulator that loads the DLL, with its emulator')
    parser.add_argument('--reference', required=True, type=shlex.split,
                        help='the simulator that runs the Linux library')
    parser.add_argument('--dll', required=True, help='the driver DLL')
    parser.add_argument('--layout', required=True, help="the DLL's layout")
    parser.add_argument('--command', action='append', default=[], type=shlex.split,
                        help='a command line of kbdsim to run both ways')
    parser.add_argument('scenarios', nargs='*', metavar='SCENARIO')
    args = parser.parse_args()
    for what, path in (('reference kbdsim', args.reference[0]), ('driver DLL', args.dll)):
        if not os.path.exists(path):
            print('no %s at %s: build it first' % (what, path))
            return 1

    runs = [(path, form, flags, [path]) for path in args.scenarios for form, flags in FORMS]
    runs += [(' '.join(words), 'command', words, []) for words in args.command]
    passed = failed = 0
    for path, form, flags, rest in runs:
        ours = run(args.kbdsim, flags + ['--driver', args.dll, '--layout', args.layout], rest)
        theirs = run(args.reference, flags + ['--layout', args.layout], rest)
        if ours == theirs:
            passed += 1
            continue
        failed += 1
        if ours[0] != theirs[0]:
            why = 'exit %d, the Linux library %d' % (ours[0], theirs[0])
        elif ours[1] != theirs[1]:
            why = first_difference(ours[1], theirs[1])
        else:
            why = 'standard error: %r, the Linux library %r' % (ours[2][-300:], theirs[2][-300:])
        print('FAIL %s (%s) on %s: %s' % (path, form, os.path.basename(args.dll), why))
        if ours[2] and ours[0] != theirs[0]:
            print('  ' + ours[2].decode(errors='replace').strip()[-600:])
    print('%d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == '__main__':
    sys.exit(main())
