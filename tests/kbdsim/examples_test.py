#!/usr/bin/env python3
"""Runs every scenario in examples/ on every layout, as a reader would, and
checks the facts each one is there to show.

    examples_test.py --kbdsim CMD [--examples DIR]

An example starts with a one-line comment that says what it shows and ends
with the text it types: 'Types "TEXT".' It must type that text on every
layout, or, named NAME.LAYOUT.kbd, on that layout (a feature of that layout
alone). Every example must have its facts here, and every fact its example.
Ends with the line "N passed, M failed".
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
from report import Report  # noqa: E402  (the tests' tally, one folder up)

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.normpath(os.path.join(HERE, '..', '..', 'examples'))

LAYOUTS = ('nordic', 'brazil', 'latam')
SHARED_PAGE = 0xA8014000
POWER_SEQUENCE = 0xA4400400


def mode(mode_id, on):
    return {'kind': 'mode', 'id': mode_id, 'on': on}


def key(vk, flags=0x80, **more):
    return dict({'kind': 'key', 'vk': vk, 'flags': flags}, **more)


# What each example shows besides its text: trace lines that must occur in
# this order on each layout it runs on (each given field equal; other lines
# may come between).
FACTS = {
    'dead_keys.kbd': {},
    'caps_lock.kbd': {
        'lines': [mode(0x64, True), key(0x02000014), mode(0x64, False)],
    },
    'altgr_lock.kbd': {
        'lines': [mode(0x69, True), mode(0x69, False), mode(0x69, True), mode(0x69, False)],
    },
    'numeric_overlay.kbd': {
        'lines': [mode(0x6B, True), key(0x03000090), key(0x61), key(0x6A),
                  mode(0x6B, False), key(0x03000090, 0), key(0x4A)],
    },
    'alt_number.kbd': {},
    'hot_keys.kbd': {
        'lines': [
            {'kind': 'message', 'hwnd': 0x1234, 'msg': 0x201},
            key(0x0100005B), key(0x020000C1),
            {'kind': 'escape', 'code': 0xC0230004, 'in': 1, 'value': -4},
            {'kind': 'escape', 'code': 0xC0230004, 'in': 1, 'value': -8},
            {'kind': 'escape', 'code': 0xC0230004, 'in': 1, 'value': -4},
            {'kind': 'escape', 'code': 0xC0230008, 'in': 11, 'value': -4},
            {'kind': 'escape', 'code': 0xC0230008, 'in': 11, 'value': 0},
            {'kind': 'register', 'addr': SHARED_PAGE + 0x600, 'value': 0},
            key(0x01000083), key(0xDF),
            {'kind': 'message', 'name': 'QZUTIL', 'msg': 0x400},
        ],
    },
    'auto_repeat.kbd': {
        'lines': [key(0x41, t=0), key(0x41, t=500), key(0x41, t=550), key(0x41, t=600),
                  key(0x42, t=600), key(0x42, t=850), key(0x42, t=950), key(0x42, t=1050)],
    },
    'power_cycle.kbd': {
        'lines': [
            {'kind': 'register', 'addr': POWER_SEQUENCE, 'value': 0x2000},
            {'kind': 'register', 'addr': POWER_SEQUENCE, 'value': 0x200F},
            {'kind': 'register', 'addr': POWER_SEQUENCE, 'value': 0x2010},
            {'kind': 'frame', 'received': [0x00, 0x02, 0x31, 0xB1]},
            {'kind': 'register', 'addr': POWER_SEQUENCE, 'value': 0x201F},
            key(0x41), key(0x41, 0),
        ],
    },
    'letter_switch.nordic.kbd': {},
}


def typed_text(trace):
    """The characters the windowing model's requests typed, as kbdsim counts them:
    a backspace takes the character before it away."""
    text = ''
    for line in trace:
        if line['kind'] == 'char' and line['char'] is not None and line['shift'] is not None \
                and not line['shift'] & 0x10000:
            text = text[:-1] if line['char'] == 8 else text + chr(line['char'])
    return text


def layouts_of(name):
    """NAME.LAYOUT.kbd is for that layout; NAME.kbd for every layout."""
    parts = name.split('.')
    return (parts[1],) if len(parts) == 3 and parts[1] in LAYOUTS else LAYOUTS


def same(expected, actual):
    if isinstance(expected, int) and not isinstance(expected, bool) and isinstance(actual, int):
        return (expected - actual) % (1 << 32) == 0
    return expected == actual


def missing_line(expected_lines, trace):
    """The first expected line not found, in order, in the trace; None when all are."""
    position = 0
    for expected in expected_lines:
        while position < len(trace) and not all(
                k in trace[position] and same(v, trace[position][k]) for k, v in expected.items()):
            position += 1
        if position == len(trace):
            return expected
        position += 1
    return None


def check(kbdsim, path, layout, facts):
    with open(path, encoding='utf-8') as f:
        first = f.readline()
    claim = re.search(r'Types "(.*)"\.$', first.strip())
    if not first.startswith('# ') or len(first.strip()) < 10 or not claim:
        return 'does not start with a one-line comment saying what it shows and types'
    run = subprocess.run(kbdsim + ['--json', '--layout', layout, path],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if run.returncode != 0:
        return 'kbdsim exited with %d: %s' % (run.returncode, run.stderr.decode(errors='replace'))
    trace = [json.loads(line) for line in run.stdout.decode().splitlines() if line.strip()]
    typed = typed_text(trace)
    if typed != claim.group(1):
        return 'typed %r, its first line says %r' % (typed, claim.group(1))
    missing = missing_line(facts.get('lines', []), trace)
    if missing is not None:
        return 'no trace line %s (in that order)' % json.dumps(missing)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kbdsim', required=True, type=shlex.split,
                        help='the simulator command, with its emulator if it needs one')
    parser.add_argument('--examples', default=EXAMPLES)
    args = parser.parse_args()

    files = sorted(f for f in os.listdir(args.examples) if f.endswith('.kbd'))
    report = Report()
    for name in sorted(set(files) | set(FACTS)):
        for layout in layouts_of(name):
            if name not in FACTS:
                why = 'an example without facts in %s' % os.path.basename(__file__)
            elif name not in files:
                why = 'facts for an example that is not there'
            else:
                why = check(args.kbdsim, os.path.join(args.examples, name), layout, FACTS[name])
            report.check(why is None, '%s on %s: %s' % (name, layout, why))
    return report.end()


if __name__ == '__main__':
    sys.exit(main())
