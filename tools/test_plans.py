#!/usr/bin/env python3
"""Writes the test plans for the handheld, docs/test-plan-<layout>.md, with
`kbdsim plan` from the scenarios of examples/: each layout's plan holds every
example that runs on it (NAME.kbd on all three, NAME.LAYOUT.kbd on LAYOUT
alone). With --check it writes nothing and says whether the files are what
kbdsim writes now, for the tests.

    test_plans.py [--kbdsim CMD] [--check]

CMD defaults to build/bin/kbdsim; it may carry an emulator in front
("qemu-arm build-arm/bin/kbdsim").
"""
import argparse
import difflib
import os
import shlex
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
LAYOUTS = ('nordic', 'brazil', 'latam')
TITLES = {'nordic': 'the Nordic layout (kbdnordic.dll)',
          'brazil': 'the Brazilian Portuguese layout (kbdbrazil.dll)',
          'latam': 'the Latin American Spanish layout (kbdlatam.dll)'}


def examples_for(layout):
    """The example files that run on the layout, by name, relative to the root."""
    names = sorted(os.listdir(os.path.join(ROOT, 'examples')))
    chosen = []
    for name in names:
        if not name.endswith('.kbd'):
            continue
        parts = name[:-len('.kbd')].split('.')
        if len(parts) == 1 or parts[-1] == layout:
            chosen.append('examples/' + name)
    return chosen


def plan_text(kbdsim, layout):
    """The plan file of a layout: a heading and what kbdsim plan writes."""
    scripts = examples_for(layout)
    command = shlex.split(kbdsim) + ['plan', '--layout', layout] + scripts
    run = subprocess.run(command, cwd=ROOT, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit('%s: exit %d\n%s' % (' '.join(command), run.returncode, run.stderr))
    heading = ('# Test plan on the handheld: %s\n\n'
               'Written by `python3 tools/test_plans.py` with `kbdsim plan --layout %s` from the\n'
               'examples; do not edit it by hand. Start each scenario on a handheld just reset,\n'
               'with the text editor in front. Each row is a step: do what it says, then check\n'
               'the screen and what else the handheld must do.\n\n' % (TITLES[layout], layout))
    return heading + run.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--kbdsim', default=os.path.join(ROOT, 'build', 'bin', 'kbdsim'))
    parser.add_argument('--check', action='store_true')
    args = parser.parse_args()
    failed = 0
    for layout in LAYOUTS:
        path = os.path.join(ROOT, 'docs', 'test-plan-%s.md' % layout)
        text = plan_text(args.kbdsim, layout)
        if not args.check:
            with open(path, 'w', encoding='utf-8') as out:
                out.write(text)
            print(os.path.relpath(path, ROOT))
            continue
        old = open(path, encoding='utf-8').read() if os.path.exists(path) else ''
        if old == text:
            print('ok   %s' % os.path.relpath(path, ROOT))
            continue
        failed += 1
        print('FAIL %s is not what kbdsim plan writes now (python3 tools/test_plans.py '
              'writes it anew):' % os.path.relpath(path, ROOT))
        sys.stdout.writelines(list(difflib.unified_diff(
            old.splitlines(True), text.splitlines(True), 'in docs/', 'from kbdsim'))[:40])
    if args.check:
        print('%d passed, %d failed' % (len(LAYOUTS) - failed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
