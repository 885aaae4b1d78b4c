#!/usr/bin/env python3
"""Scenarios that check themselves, and scenario files checked without
running: expect lines that pass and fail (exit status, file and line, what
was expected and what came, the rest of the scenario run), a type line whose
text does not come out, the reported cases run as written, and
`kbdsim check` on files with several bad lines.

    checks_test.py --kbdsim CMD

Ends with the line "N passed, M failed".
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
from report import Report  # noqa: E402  (the tests' tally, one folder up)


def run(kbdsim, args, scripts=()):
    paths = []
    for script in scripts:
        handle, path = tempfile.mkstemp(suffix='.kbd')
        with os.fdopen(handle, 'w', encoding='utf-8') as f:
            f.write(script)
        paths.append(path)
    try:
        p = subprocess.run(kbdsim + args + paths, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=120)
    finally:
        for path in paths:
            os.unlink(path)
    return p.returncode, p.stdout.decode('utf-8'), p.stderr.decode('utf-8'), paths


CAPS = 'press lshift\npress rshift\nrelease rshift\nrelease lshift\n'
OVERLAY = 'press altgrlock lctrl\nrelease lctrl altgrlock\n'

# (layout, scenario, exit status, what stderr holds, what it must not hold):
# expect lines, each failure told with its line, the run going on.
EXPECTATIONS = [
    ('nordic', 'type Hej\nexpect typed Hej\ntype "a b"\nexpect typed "a b"\n', 0, [], ['expect']),
    # Since the previous expect typed, as a screen empty then: a backspace
    # takes away what came after it only.
    ('nordic', 'type ab\nexpect typed ab\ntype "\\bc"\nexpect typed c\n', 0, [], ['expect']),
    ('nordic', 'type ab\nexpect typed ab\ntype "\\b\\bcd\\be"\nexpect typed ce\n', 0, [],
     ['expect']),
    ('latam', 'type ¡Olé!\nexpect typed "¡Ole!"\ntap a\nexpect typed a\n', 1,
     [':2: expected typed "¡Ole!", but "¡Olé!" was typed', '1 expect line of'], [':4:']),
    ('nordic', CAPS + 'expect capslock on\nexpect overlay on\nexpect altgrlock off\n'
     'expect capslock off\n', 1,
     [':6: expected the numeric overlay on, but the driver last reported it off',
      ':8: expected Caps Lock off, but the driver last reported it on', '2 expect lines of'],
     [':5:', ':7:']),
    ('brazil', OVERLAY + 'expect overlay on\ntap j\nexpect typed 1\n', 0, [], ['expect']),
    # A failure does not stop the run: the line after it runs.
    ('nordic', 'expect typed x\ntype y\nexpect typed y\n', 1, [':1: expected typed "x", but ""'],
     [':3:']),
]

# The reported cases, run as written: the text comes out, checked by kbdsim
# itself after each type line.
REPORTED = [
    ('nordic', 'set letterswitch 1\ntype Rødgrød med fløde og æbler på Ærø\n'
     'expect typed Rødgrød med fløde og æbler på Ærø\n'),
    ('nordic', CAPS + 'type Hello Åsa, é!\nexpect typed Hello Åsa, é!\nexpect capslock on\n'),
    ('nordic', OVERLAY + 'type jul 2024\nexpect typed jul 2024\nexpect overlay on\n'),
    ('brazil', CAPS + 'type Hello Åsa, é!\nexpect typed Hello Åsa, é!\n'),
    ('latam', OVERLAY + CAPS + 'type jul 2024\nexpect typed jul 2024\n'),
]

# Bad lines found by check, each with its line number and what is wrong;
# none of the file runs.
CHECKED = (
    'tap a\n'
    'tapp a\n'
    'wait soon\n'
    '# a comment\n'
    'type x\U0001F600\n'
    'expect capslock maybe\n'
    'tap €\n'
    'expect typed "no end\n'
)
CHECK_SAYS = [':2: unknown command', ':3: ', ':5: ', 'cannot be typed on nordic', ':6: ',
              ':7: ', 'on nordic € is Ctrl+Alt + E (key 35)', ':8: ', '6 bad lines']


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kbdsim', required=True, type=shlex.split,
                        help='the simulator command, with its emulator if it needs one')
    kbdsim = parser.parse_args().kbdsim
    tally = Report()

    def report(name, why):
        tally.check(why is None, '%s: %s' % (name, why))

    # The JSON trace keeps only the text since the last expect typed line,
    # the readable one all of it: both check alike.
    for layout, script, status, says, lacks in EXPECTATIONS:
        for mode in ('--json', '--brief'):
            got, out, err, _ = run(kbdsim, [mode, '--layout', layout], [script])
            missing = [s for s in says if s not in err]
            extra = [s for s in lacks if s in err]
            why = None
            if got != status or missing or extra:
                why = 'exit %d, lacks %s, has %s in %r' % (got, missing, extra, err)
            report('expect %s %s %r' % (layout, mode, script), why)

    for layout, script in REPORTED:
        for mode in ('--json', '--brief'):
            got, out, err, _ = run(kbdsim, [mode, '--layout', layout], [script])
            report('reported %s %s %r' % (layout, mode, script),
                   None if got == 0 and err == '' else 'exit %d: %r' % (got, err))

    # A type line whose text does not come out stops the run: with the AltGr
    # lock held, a key gives its lock layer's character, not the planned one.
    got, out, err, _ = run(kbdsim, ['--layout', 'nordic'], ['press altgrlock\ntype z\ntap a\n'])
    report('held lock refused',
           None if got == 2 and ':2: cannot type on nordic with' in err and 'held' in err
           else 'exit %d: %r' % (got, err))

    # Whatever was planned, a type line whose text does not come out stops
    # the run, saying both: with "QZU1:" absent the driver's report of the
    # overlay never comes, and the plan is made as if it were off.
    got, out, err, _ = run(kbdsim, ['--layout', 'brazil'],
                           ['set utility absent\n' + OVERLAY + 'type jul\ntap a\n'])
    report('typed text checked',
           None if got == 2 and ':4: typed "143" where "jul" was asked' in err
           and out.rstrip().endswith('typed: "143"') else 'exit %d: %r' % (got, err))
    # The windowing model's Caps Lock is what the characters follow, where
    # the driver's own report says otherwise (Shift under a tapped AltGr
    # lock, then both Shift keys).
    got, out, err, _ = run(kbdsim, ['--layout', 'latam'],
                           ['tap altgrlock\n' + CAPS + 'type ¡Olé!\nexpect typed ¡Olé!\n'])
    report('Caps Lock as the characters follow it',
           None if got == 0 and err == '' else 'exit %d: %r' % (got, err))

    got, out, err, paths = run(kbdsim, ['check', '--layout', 'nordic'], [CHECKED, 'tap a\n'])
    missing = [s for s in CHECK_SAYS if s not in out]
    why = None
    if got != 2 or missing or ':1:' in out or ':4:' in out or paths[1] in out:
        why = 'exit %d, lacks %s in %r' % (got, missing, out)
    report('check reports every bad line', why)
    got, out, err, _ = run(kbdsim, ['check'], ['tap a\ntype Åsa\nexpect typed Åsa\n'])
    report('check of a good file', None if got == 0 and '1 file, no bad line' in out
           else 'exit %d: %r %r' % (got, out, err))

    return tally.end()


if __name__ == '__main__':
    sys.exit(main())
