#!/usr/bin/env python3
"""The time a scenario takes on the shipped bytes: the ARM kbdsim under
qemu-arm running each scenario of the three sets on the ARM DLL of its
layout (--driver), beside the same kbdsim running it on the ARM Linux
library of that layout (--layout), each the best of a few runs of the JSON
trace. Prints the mean per scenario, the whole suite and the slowest
scenario against the goal: within twice the Linux library's time.

    dll_scenario_times.py --kbdsim CMD --dlls DIR --source DIR [--runs N]
"""
import argparse
import glob
import os
import shlex
import subprocess
import sys
import time

LAYOUTS = ('nordic', 'brazil', 'latam')
GOAL = 2.0


def scenarios(source, layout):
    found = sorted(glob.glob(os.path.join(source, 'tests', 'scenarios', layout, '*.kbd')))
    for path in sorted(glob.glob(os.path.join(source, 'examples', '*.kbd'))):
        parts = os.path.basename(path).split('.')
        if len(parts) == 2 or parts[-2] == layout:
            found.append(path)
    shared = os.path.join(source, '..', 'shared', 'scenarios', layout)
    return found + sorted(glob.glob(os.path.join(shared, '*.kbd')))


def best_time(command, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kbdsim', required=True, type=shlex.split)
    parser.add_argument('--dlls', required=True)
    parser.add_argument('--source', required=True)
    parser.add_argument('--runs', type=int, default=3)
    args = parser.parse_args()

    rows = []
    for layout in LAYOUTS:
        dll = os.path.join(args.dlls, 'kbd%s.dll' % layout)
        for path in scenarios(args.source, layout):
            library = best_time(args.kbdsim + ['--layout', layout, '--json', path], args.runs)
            shipped = best_time(args.kbdsim + ['--driver', dll, '--layout', layout, '--json', path],
                                args.runs)
            rows.append((layout, os.path.relpath(path, args.source), library, shipped))
    if not rows:
        print('no scenarios found')
        return 1

    count = len(rows)
    library_total = sum(r[2] for r in rows)
    shipped_total = sum(r[3] for r in rows)
    worst = max(rows, key=lambda r: r[3] / r[2])
    ratio = shipped_total / library_total
    print('%-52s %12s %12s %7s %6s %5s' % ('the scenarios on the ARM DLLs (qemu-arm)', 'DLL',
                                         'Linux lib', 'ratio', 'goal', 'met'))
    print('%-52s %10.1f ms %10.1f ms %6.2fx %5.0fx %5s' % (
        'per scenario, mean of %d' % count, 1000 * shipped_total / count,
        1000 * library_total / count, ratio, GOAL, 'yes' if ratio <= GOAL else 'no'))
    print('%-52s %10.2f s  %10.2f s  %6.2fx' % ('the whole suite', shipped_total, library_total,
                                             ratio))
    worst_ratio = worst[3] / worst[2]
    print('%-52s %10.1f ms %10.1f ms %6.2fx %5.0fx %5s' % (
        'slowest: %s (%s)' % (worst[1], worst[0]), 1000 * worst[3], 1000 * worst[2], worst_ratio,
        GOAL, 'yes' if worst_ratio <= GOAL else 'no'))
    over = [r for r in rows if r[3] / r[2] > GOAL]
    print('%-52s %12d' % ('scenarios over the goal', len(over)))
    for layout, path, library, shipped in sorted(over, key=lambda r: -r[3] / r[2]):
        print('  %-50s %10.1f ms %10.1f ms %6.2fx' % ('%s (%s)' % (path, layout), 1000 * shipped,
                                                      1000 * library, shipped / library))
    return 0


if __name__ == '__main__':
    sys.exit(main())
