#!/usr/bin/env python3
"""Runs every scenario in examples/ as a reader would (kbdsim FILE, the Nordic
layout by default) and checks the facts each one is there to show.

    examples_test.py --kbdsim CMD [--examples DIR]

Every example must have its facts here, and every fact its example. An example
must start with a one-line comment that says what it shows. Ends with the line
"N passed, M failed".
"""
import argparse
import json
import os
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.normpath(os.path.join(HERE, '..', '..', 'examples'))

SHARED_PAGE = 0xA8014000
POWER_SEQUENCE = 0xA4400400


def mode(mode_id, on):
    return {'kind': 'mode', 'id': mode_id, 'on': on}


def key(vk, flags=0x80, **more):
    return dict({'kind': 'key', 'vk': vk, 'flags': flags}, **more)


# What each example shows: the text it types, and trace lines that must occur
# in this order (each given field equal; other lines may come between).
FACTS = {
    'dead_keys.kbd': {'typed': 'éèö´'},
    'caps_lock.kbd': {
        'typed': 'aABaa',
        'lines': [mode(0x64, True), key(0x02000014), mode(0x64, False)],
    },
    'altgr_lock.kbd': {
        'typed': '@€e@2',
        'lines': [mode(0x69, True), mode(0x69, False), mode(0x69, True), mode(0x69, False)],
    },
    'numeric_overlay.kbd': {
        'typed': '12347*j',
        'lines': [mode(0x6B, True), key(0x03000090), key(0x61), key(0x6A),
                  mode(0x6B, False), key(0x03000090, 0), key(0x4A)],
    },
    'alt_number.kbd': {'typed': 'Aé€'},
    'hot_keys.kbd': {
        'typed': '',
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
        'typed': 'aaaabbbb',
        'lines': [key(0x41, t=0), key(0x41, t=500), key(0x41, t=550), key(0x41, t=600),
                  key(0x42, t=600), key(0x42, t=850), key(0x42, t=950), key(0x42, t=1050)],
    },
    'power_cycle.kbd': {
        'typed': 'aa',
        'lines': [
            {'kind': 'register', 'addr': POWER_SEQUENCE, 'value': 0x2000},
            {'kind': 'register', 'addr': POWER_SEQUENCE, 'value': 0x200F},
            {'kind': 'register', 'addr': POWER_SEQUENCE, 'value': 0x2010},
            {'kind': 'frame', 'received': [0x00, 0x02, 0x31, 0xB1]},
            {'kind': 'register', 'addr': POWER_SEQUENCE, 'value': 0x201F},
            key(0x41), key(0x41, 0),
        ],
    },
    'letter_switch.kbd': {'typed': 'öäøæö'},
}


def typed_text(trace):
    """The characters the windowing model's requests typed, as kbdsim counts them."""
    text = ''
    for line in trace:
        if line['kind'] == 'char' and line['char'] is not None and line['shift'] is not None \
                and not line['shift'] & 0x10000:
            text += chr(line['char'])
    return text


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


def check(kbdsim, path, facts):
    with open(path, encoding='utf-8') as f:
        first = f.readline()
    if not first.startswith('# ') or len(first.strip()) < 10:
        return 'does not start with a one-line comment saying what it shows'
    run = subprocess.run(kbdsim + ['--json', path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         timeout=60)
    if run.returncode != 0:
        return 'kbdsim exited with %d: %s' % (run.returncode, run.stderr.decode(errors='replace'))
    trace = [json.loads(line) for line in run.stdout.decode().splitlines() if line.strip()]
    typed = typed_text(trace)
    if typed != facts['typed']:
        return 'typed %r, expected %r' % (typed, facts['typed'])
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
    passed = failed = 0
    for name in sorted(set(files) | set(FACTS)):
        if name not in FACTS:
            why = 'an example without facts in %s' % os.path.basename(__file__)
        elif name not in files:
            why = 'facts for an example that is not there'
        else:
            why = check(args.kbdsim, os.path.join(args.examples, name), FACTS[name])
        if why is None:
            passed += 1
        else:
            failed += 1
            print('FAIL %s: %s' % (name, why))
    print('%d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
