#!/usr/bin/env python3
"""Draws the chart of each layout with `kbdsim chart` and checks that it is
well-formed SVG that carries the legends of a few tricky keys: dead keys,
AltGr characters, AltGr-lock characters, the numeric overlay and the keys
named by their role.

    charts_test.py --kbdsim CMD [--docs DIR]

With --docs it also checks that DIR/chart-<layout>.svg, the pictures the
README shows, are the charts the libraries draw now (tools/charts.sh
redraws them).
Ends with the line "N passed, M failed".
"""
import argparse
import os
import shlex
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

SVG = '{http://www.w3.org/2000/svg}'

# (layout, key number, legend class, text): the key's group must hold a text
# element with exactly these classes and this text.
LEGENDS = [
    ('nordic', 28, 'base dead', '´'),      # acute accent, dead
    ('nordic', 28, 'shift dead', '`'),     # grave accent, dead
    ('nordic', 59, 'base dead', '¨'),
    ('nordic', 18, 'altgr', '@'),
    ('nordic', 35, 'altgr', '€'),
    ('nordic', 58, 'shift letter', 'Ö'),   # a letter shows its capital only
    ('nordic', 58, 'altgr', 'ø'),
    ('nordic', 60, 'lock dead', '~'),      # only under the AltGr lock, and dead there
    ('nordic', 65, 'lock', '<'),
    ('nordic', 49, 'shift letter', 'A'),
    ('nordic', 55, 'overlay', '1'),
    ('nordic', 26, 'overlay', '/'),
    ('nordic', 72, 'overlay', ','),
    ('nordic', 120, 'role', 'AltGr lock'),
    ('nordic', 83, 'role', 'Shift'),
    ('nordic', 2, 'role', 'chord 1'),
    ('nordic', 127, 'role', 'utility'),
    ('nordic', 116, 'role', 'Space'),
    ('brazil', 58, 'shift letter', 'Ç'),
    ('brazil', 22, 'shift dead', '¨'),
    ('brazil', 43, 'base dead', '´'),
    ('brazil', 75, 'base dead', '~'),
    ('brazil', 17, 'altgr', '¹'),
    ('brazil', 72, 'altgr', '«'),
    ('brazil', 58, 'overlay', '-'),
    ('brazil', 74, 'overlay', '+'),
    ('latam', 58, 'shift letter', 'Ñ'),
    ('latam', 28, 'base', '¿'),
    ('latam', 43, 'shift dead', '¨'),
    ('latam', 60, 'altgr dead', '`'),
    ('latam', 59, 'altgr', '~'),           # the plain tilde is no dead key here
    ('latam', 20, 'lock dead', '~'),       # the dead tilde, under the AltGr lock
    ('latam', 67, 'altgr', 'ç'),
    ('latam', 73, 'overlay', '.'),
]

# Legends that must not be there: the AltGr-lock character is shown only
# where it differs from the AltGr one.
ABSENT = [
    ('nordic', 18, 'lock'),
    ('nordic', 49, 'altgr'),
    ('nordic', 33, 'overlay'),
]


def legends(svg):
    """{key number: [(class, text)]} from the chart's key groups."""
    root = ElementTree.fromstring(svg)
    keys = {}
    for group in root.iter(SVG + 'g'):
        ident = group.get('id', '')
        if not ident.startswith('key-'):
            continue
        keys[int(ident[4:])] = [(t.get('class'), t.text or '') for t in group.iter(SVG + 'text')]
    return keys


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kbdsim', required=True, type=shlex.split,
                        help='the simulator command, with its emulator if it needs one')
    parser.add_argument('--docs', metavar='DIR')
    args = parser.parse_args()

    charts = {}
    passed = failed = 0
    for layout in ('nordic', 'brazil', 'latam'):
        run = subprocess.run(args.kbdsim + ['chart', '--layout', layout], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=120)
        try:
            if run.returncode != 0:
                raise ValueError('exit %d: %s' % (run.returncode, run.stderr.decode()))
            charts[layout] = legends(run.stdout.decode('utf-8'))
            passed += 1
        except (ValueError, ElementTree.ParseError) as error:
            print('FAIL %s: no chart: %s' % (layout, error))
            failed += 1
            continue
        if args.docs:
            path = os.path.join(args.docs, 'chart-%s.svg' % layout)
            try:
                with open(path, 'rb') as f:
                    current = f.read() == run.stdout
            except OSError:
                current = False
            if current:
                passed += 1
            else:
                failed += 1
                print('FAIL %s: %s is not the chart the library draws now; tools/charts.sh '
                      'redraws it' % (layout, path))

    for layout, number, cls, text in LEGENDS:
        if layout not in charts:
            continue
        found = charts[layout].get(number, [])
        if (cls, text) in found:
            passed += 1
        else:
            failed += 1
            print('FAIL %s key %d: no %s legend %r; it has %s' % (layout, number, cls, text, found))
    for layout, number, cls in ABSENT:
        if layout not in charts:
            continue
        found = [t for c, t in charts[layout].get(number, []) if c.split()[0] == cls]
        if not found:
            passed += 1
        else:
            failed += 1
            print('FAIL %s key %d: an unexpected %s legend %s' % (layout, number, cls, found))
    print('%d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
