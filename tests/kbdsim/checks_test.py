#!/usr/bin/env python3
"""Scenarios that check themselves, and scenario files checked without
running: expect lines that pass and fail (exit status, file and line, what
was expected and what came, the rest of the scenario run), a type line whose
text does not come out, the reported cases run as written, expect trace
blocks that hold and fail, `kbdsim check` on files with several bad lines,
on the layout of each file's name, and `kbdsim check --update`.

    checks_test.py --kbdsim CMD

Ends with the line "N passed, M failed".
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile


def run(kbdsim, args, scripts=(), suffix='.kbd'):
    paths = []
    for script in scripts:
        handle, path = tempfile.mkstemp(suffix=suffix)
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
     [':2: expect typed: "¡Ole!" was expected, but "¡Olé!" was typed', '1 check of'], [':4:']),
    ('nordic', CAPS + 'expect capslock on\nexpect overlay on\nexpect altgrlock off\n'
     'expect capslock off\n', 1,
     [':6: expect overlay on: the driver never reported the numeric overlay',
      ':8: expect capslock off: Caps Lock is on, as the driver last reported it',
      '2 checks of'],
     [':5:', ':7:']),
    # With "QZU1:" absent the driver reports nothing: a mode never reported
    # is said so, and the windowing subsystem's Caps Lock is there to ask.
    ('nordic', 'set utility absent\n' + CAPS + 'expect capslock on\nexpect keystate capslock on\n'
     'tap a\nexpect typed A\nexpect keystate capslock off\n', 1,
     [':6: expect capslock on: the driver never reported Caps Lock',
      "the windowing subsystem's key state has it on",
      ":10: expect keystate capslock off: Caps Lock is on in the windowing subsystem's key state",
      '2 checks of'],
     [':7:', ':9:']),
    ('brazil', OVERLAY + 'expect overlay on\ntap j\nexpect typed 1\n', 0, [], ['expect']),
    # A failure does not stop the run: the line after it runs.
    ('nordic', 'expect typed x\ntype y\nexpect typed y\n', 1,
     [':1: expect typed: "x" was expected, but ""'], [':3:']),
    # The escapes of the typed text's display are those that type and
    # expect typed read.
    ('nordic', 'type "a\\tb\\x01\\u{E9}"\nexpect typed "a\\tb\\x01é"\ntype "\\e"\nexpect typed x\n', 1,
     [':4: expect typed: "x" was expected, but "\\e" was typed'], [':2:']),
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

# check follows the keys held, and knows a | line's place; a key number
# 0..9 is a warning, not a bad line.
HELD = ('press lshift\n'
        'type a\n'
        'release lshift\n'
        'type a\n'
        'tap 1 a\n'
        '| a trace line\n'
        'expect trace\n'
        '| a trace line\n')
HELD_SAYS = [':2: cannot type on nordic with key 83 (lshift) held', ':5: warning: ',
             '1 is esc (key 1), not the digit 1, which is digit1 (key 17)',
             ':6: a | line stands in an expect trace block', '2 bad lines, 1 warning']

# A scenario with blocks in both forms; --update writes them from a run.
BLOCKS = ('tap ´ e\n'
          'expect trace\n'
          '\n'
          'set controller busy stuck\n'
          'power on\n'
          'expect trace full stall frame\n'
          '| no such line\n'
          'expect typed é\n')
BLOCKS_WRITTEN = [
    'expect trace\n|       0 ms  KeybdDriverInitializeEx → 1\n'
    '|       0 ms  key 28 VK_OEM_4       press    dead ´\n',
    '|       0 ms  key 35 e              press    "é"\n|       0 ms  key 35 e              release\n\n',
    'expect trace full stall frame\n'
    '|       0 ms  stall     the driver gave up: 100002 reads of the port with no byte through, then '
    'the frame ends\n|       0 ms  frame     direct exchange: sent nothing, received nothing\n'
    'expect typed é\n',
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kbdsim', required=True, type=shlex.split,
                        help='the simulator command, with its emulator if it needs one')
    kbdsim = parser.parse_args().kbdsim
    passed = failed = 0

    def report(name, why):
        nonlocal passed, failed
        if why is None:
            passed += 1
        else:
            failed += 1
            print('FAIL %s: %s' % (name, why))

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

    # Whatever was planned, a type line whose text does not come out is a
    # failed check, saying both and the state the keys were planned in, and
    # the run goes on: with "QZU1:" absent the driver's report of the overlay
    # never comes, and the plan is made as if it were off.
    got, out, err, _ = run(kbdsim, ['--layout', 'brazil'],
                           ['set utility absent\n' + OVERLAY + 'type jul\ntap a\n'])
    report('typed text checked',
           None if got == 1 and ':4: type: "jul" was asked, but "143" was typed' in err
           and 'planned with the letter switch off, Caps Lock off, the numeric overlay off' in err
           and out.rstrip().endswith('typed: "143a"') else 'exit %d: %r' % (got, err))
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

    got, out, err, _ = run(kbdsim, ['check', '--layout', 'nordic'], [HELD])
    missing = [s for s in HELD_SAYS if s not in out]
    report('check follows held keys and blocks, and warns of key numbers 0..9',
           None if got == 2 and not missing else 'exit %d, lacks %s in %r' % (got, missing, out))
    got, out, err, _ = run(kbdsim, ['check'], ['tap 1\n'])
    report('a warning alone is no bad line',
           None if got == 0 and '1 file, no bad line, 1 warning' in out else 'exit %d: %r' % (got, out))

    # Each file on the layout of its name, NAME.LAYOUT.kbd, without --layout.
    for suffix, status in (('.latam.kbd', 0), ('.brazil.kbd', 2), ('.kbd', 2)):
        got, out, err, _ = run(kbdsim, ['check'], ['tap ñ\ntype ¿ñ?\n'], suffix)
        report('check on the layout of a %s file' % suffix,
               None if got == status else 'exit %d: %r' % (got, out))

    # --update fills and rewrites the blocks, and leaves the rest; the file
    # then runs clean, and its blocks hold a changed trace to account.
    handle, path = tempfile.mkstemp(suffix='.kbd')
    with os.fdopen(handle, 'w', encoding='utf-8') as f:
        f.write(BLOCKS)
    try:
        p = subprocess.run(kbdsim + [path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        err = p.stderr.decode('utf-8')
        report('a block that does not hold fails its check, naming both lines',
               None if p.returncode == 1 and ':7: expect trace: line 1 of the block' in err
               and 'expected: no such line' in err and 'traced:   0 ms  stall' in err
               and ':2: expect trace: the block ends here, but the trace holds 5 lines more'
               in err else 'exit %d: %r' % (p.returncode, err))
        p = subprocess.run(kbdsim + ['check', '--update', path], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        with open(path, encoding='utf-8') as f:
            written = f.read()
        missing = [w for w in BLOCKS_WRITTEN if w not in written]
        report('check --update writes the blocks',
               None if p.returncode == 0 and not missing and '2 written anew' in p.stdout.decode()
               else 'exit %d, lacks %r in %r' % (p.returncode, missing, written))
        p = subprocess.run(kbdsim + ['--json', path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        report('the updated file runs clean',
               None if p.returncode == 0 and not p.stderr else 'exit %d: %r' % (p.returncode, p.stderr))
        with open(path, 'w', encoding='utf-8') as f:
            f.write(written.replace('tap ´ e', 'tap ´ e\ntap x').replace('expect typed é', 'tapp'))
        p = subprocess.run(kbdsim + ['check', '--update', path], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        with open(path, encoding='utf-8') as f:
            kept = f.read()
        report('a file with a bad line is left as it was',
               None if p.returncode == 2 and 'left as it was' in p.stderr.decode()
               and 'key 66 x' not in kept else 'exit %d: %r' % (p.returncode, p.stderr))
    finally:
        os.unlink(path)

    # A block is compared with at most 100000 lines of the trace since the
    # one before: more is told, and the memory stays bounded.
    got, out, err, _ = run(kbdsim, ['--json'], ['press a\nwait 6000000\nrelease a\nexpect trace\n'])
    report('a block after too long a trace says so',
           None if got == 1 and ':4: expect trace: the trace since the block before holds 119994 '
           'lines, more than the 100000' in err else 'exit %d: %r' % (got, err))

    print('%d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
