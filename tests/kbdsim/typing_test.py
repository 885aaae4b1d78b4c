#!/usr/bin/env python3
"""Types by character on each layout, as a person would with `type`, and
checks the text that comes out: a table of words people write, Backspace,
Alt+number for what no key gives, and the refusal of what cannot be typed at
all. Also `kbdsim howto` and `kbdsim keys`, and the hint for a character
given as a key name. (That every character the layout gives is typed as
itself is every_character_test.cpp's.)

    typing_test.py --kbdsim CMD

Ends with the line "N passed, M failed".
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
import tempfile

LAYOUTS = ('nordic', 'brazil', 'latam')

# (layout, text): what `type` gets right on that layout. The escapes are
# those of `type "..."`.
TYPED = [
    (layout, text) for layout in LAYOUTS for text in (
        'Hello, world!', '¿Qué año?', 'Smörgåsbord', 'ação', 'naïve café', '€ 100',
        'Ñandú', 'crème brûlée', 'ß', '1 + 1 = 2', '@home #1',
    )
] + [
    ('nordic', 'Åsa på ön'),
    ('nordic', '~ ` ´ ^ ¨'),
    ('brazil', 'Não, obrigado'),
    ('latam', '¡Olé!'),
]

# (text as written after type, what is typed): Backspace takes the character
# before it away, as on a screen.
EDITED = [
    (r'"ab\bc"', 'ac'),
    (r'"\b\bx"', 'x'),
    (r'"abc\b\b\b"', ''),
]

# Characters that no key gives and that Alt+number entry cannot reach.
UNTYPEABLE = ['\U0001F600']

# (layout, text): typed in chords of the keys, none by Alt+number entry.
CHORDS = [('nordic', 'ØÆ'), ('latam', 'Ç'), ('nordic', '\x01\x1a'), ('brazil', '\x1e'),
          ('nordic-dk', 'úÚÖö')]

# (layout, character, words its howto line must hold)
HOWTO = [
    ('nordic', 'ö', ['ö: Ö (key 58)']),
    ('nordic', 'é', ['é: dead ´ (key 28), then E (key 35)']),
    ('nordic', '€', ['€: Ctrl+Alt + E (key 35), or the AltGr lock then E (key 35)']),
    ('nordic', 'ã', ['ã: dead ~ with the AltGr lock then \' (key 60), then A (key 49)']),
    ('nordic', '!', ['!: Shift + digit1 (key 17)']),
    ('nordic', '¿', ['Alt + 191 on the digit keys']),
    ('latam', 'ñ', ['ñ: Ñ (key 58)']),
    ('brazil', 'ç', ['ç: Ç (key 58)']),
    ('nordic-dk', 'ø', ['ø: Ø (key 58)']),
    ('nordic', '\U0001F600', ['cannot be typed']),
    # Every layer: AltGr with Shift, the AltGr lock with Shift, Ctrl.
    ('nordic', 'Ø', ['Ø: Ctrl+Alt+Shift + Ö (key 58), or the AltGr lock then right Shift + Ö (key 58)']),
    ('nordic', 'Æ', ['Æ: Ctrl+Alt+Shift + Ä (key 75)']),
    ('latam', 'Ç', ['Ç: Ctrl+Alt+Shift + C (key 67), or the AltGr lock then right Shift + C (key 67)']),
    ('nordic', '\x01', ['"\\x01": Ctrl + A (key 49), or Ctrl+Shift + A (key 49)']),
    ('brazil', '\x1e', ['"\\x1E": Ctrl+Shift + digit6 (key 22)']),
    ('nordic-dk', 'ú', ['ú: Ctrl+Alt + Ø (key 58)']),
    # The dead tilde of latam is U+02DC, as its layout has it; nordic's is ~.
    ('latam', 'ñ', ['dead ˜ with the AltGr lock then digit4 (key 20), then N (key 70)']),
    ('nordic', 'õ', ["dead ~ with the AltGr lock then ' (key 60), then O (key 41)"]),
    ('nordic-dk', 'Ö', ['Ö: the AltGr lock then right Shift + Ø (key 58)']),
    # After the dead ~ of the AltGr lock's layer on key 60 is tried, the next
    # key is tried alone, not under the accent.
    ('nordic', 'z', ['z: Z (key 65)']),
    ('nordic', '<', ['<: the AltGr lock then Z (key 65)']),
]


def run(kbdsim, args, script=None):
    path = None
    if script is not None:
        handle, path = tempfile.mkstemp(suffix='.kbd')
        with os.fdopen(handle, 'w', encoding='utf-8') as f:
            f.write(script)
        args = args + [path]
    try:
        p = subprocess.run(kbdsim + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=120)
    finally:
        if path:
            os.unlink(path)
    return p.returncode, p.stdout.decode('utf-8'), p.stderr.decode('utf-8')


def typed_text(trace):
    """The typed text as the windowing model counts it, Backspace included."""
    text = ''
    for line in trace.splitlines():
        event = json.loads(line)
        if event['kind'] == 'char' and event['char'] is not None and \
                event['shift'] is not None and not event['shift'] & 0x10000:
            text = text[:-1] if event['char'] == 8 else text + chr(event['char'])
    return text


def quoted(text):
    out = ''
    for c in text:
        out += {'"': r'\"', '\\': r'\\', '\t': r'\t', '\n': r'\n', '\r': r'\r',
                '\x1b': r'\e'}.get(c, c if ord(c) >= 0x20 else '\\x%02X' % ord(c))
    return '"' + out + '"'


def check_type(kbdsim, layout, written, expected):
    status, out, err = run(kbdsim, ['--json', '--layout', layout], 'type %s\n' % written)
    if status != 0:
        return 'exit %d: %s' % (status, err.strip())
    typed = typed_text(out)
    if typed != expected:
        return 'typed %r, expected %r' % (typed, expected)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kbdsim', required=True, type=shlex.split,
                        help='the simulator command, with its emulator if it needs one')
    args = parser.parse_args()
    kbdsim = args.kbdsim
    passed = failed = 0

    def report(name, why):
        nonlocal passed, failed
        if why is None:
            passed += 1
        else:
            failed += 1
            print('FAIL %s: %s' % (name, why))

    for layout in LAYOUTS:
        for written, expected in EDITED:
            report('%s type %s' % (layout, written), check_type(kbdsim, layout, written, expected))
        for c in UNTYPEABLE:
            status, out, err = run(kbdsim, ['--layout', layout], 'tap a\ntype x%sy\n' % c)
            why = None
            if status != 2 or ':2:' not in err or 'cannot be typed on %s' % layout not in err:
                why = 'exit %d, %r' % (status, err)
            elif not out.rstrip().endswith('typed: "a"'):
                why = 'the typed text so far is not shown: %r' % out[-200:]
            report('%s untypeable U+%04X' % (layout, ord(c)), why)
    for layout, text in TYPED:
        report('%s type %r' % (layout, text), check_type(kbdsim, layout, quoted(text), text))

    for layout, char, says in HOWTO:
        status, out, err = run(kbdsim, ['howto', char, '--layout', layout])
        missing = [s for s in says if s not in out]
        # A character that nothing types ends howto with exit status 2.
        want = 2 if 'cannot be typed' in ' '.join(says) else 0
        report('%s howto %r' % (layout, char),
               None if status == want and not missing
               else 'exit %d, lacks %s in %r' % (status, missing, out))
    # A word is taken apart into its characters, and howto says so.
    status, out, err = run(kbdsim, ['howto', 'abc', 'é', '\U0001F600'])
    report('howto names the words it splits',
           None if status == 2 and "howto: 'abc' is 3 characters" in err
           and 'cannot be typed on nordic' in err and 'c: C (key 67)' in out
           else 'exit %d: %r %r' % (status, out, err))

    for layout, text in CHORDS:
        status, out, err = run(kbdsim, ['--json', '--layout', layout], 'type %s\n' % quoted(text))
        entries = [json.loads(line) for line in out.splitlines()]
        by_number = [e for e in entries if e['kind'] == 'char' and e['shift'] is not None
                     and e['shift'] & 0x2000]
        why = None
        if status != 0:
            why = 'exit %d: %s' % (status, err.strip())
        elif typed_text(out) != text or by_number:
            why = 'typed %r, %d events of Alt+number entry' % (typed_text(out), len(by_number))
        report('%s type %r in chords' % (layout, text), why)
    # NUL is Alt with 0, 0.
    report('type "\\x00"', check_type(kbdsim, 'nordic', r'"a\x00b"', 'a\x00b'))

    status, out, err = run(kbdsim, ['keys', '--layout', 'nordic'])
    lines = {line.split()[1]: line for line in out.splitlines() if line.startswith('key ')}
    want = {'58': ['base ö', 'Shift Ö', 'AltGr ø'], '28': ['base dead ´', 'Shift dead `'],
            '83': ['lshift', 'VK_LSHIFT'], '120': ['altgrlock', 'AltGr lock'],
            '55': ['pad 1']}
    for key, says in want.items():
        line = lines.get(key, '')
        missing = [s for s in says if s not in line]
        report('keys: key %s' % key, None if not missing else 'lacks %s in %r' % (missing, line))

    for layout, word, says in [('nordic', '€', "on nordic € is Ctrl+Alt + E (key 35) (type €)"),
                               ('latam', '!', "on latam ! is Shift + digit1 (key 17) (type !)")]:
        status, out, err = run(kbdsim, ['--layout', layout], 'tap %s\n' % word)
        report('hint for %s on %s' % (word, layout),
               None if status == 2 and says in err else 'exit %d: %r' % (status, err))

    print('%d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
