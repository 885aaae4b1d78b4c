#!/usr/bin/env python3
"""Draws the chart of each layout with `kbdsim chart` and checks that it is
well-formed SVG that carries the legends of a few tricky keys: dead keys,
AltGr characters, AltGr-lock characters, the numeric overlay and the keys
named by their role.

    charts_test.py --kbdsim CMD [--docs DIR]

With --docs it also checks that DIR/chart-<layout>.svg, the pictures the
README shows, are the charts the libraries draw now (tools/charts.sh
redraws them), and renders each to PNG at the README's width with
rsvg-convert. Every text must be readable there: large enough, and at least
4.5:1 against what is behind it.
Ends with the line "N passed, M failed".
"""
import argparse
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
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
    ('latam', 20, 'lock dead', '˜'),       # the dead small tilde U+02DC, under the AltGr lock
    ('latam', 73, 'overlay', '.'),
    # The Nordic library with its letter switch on: the Danish and Norwegian
    # letters on the ö and ä keys, the Swedish ones under the AltGr lock.
    ('nordic-dk', 58, 'shift letter', 'Ø'),
    ('nordic-dk', 75, 'shift letter', 'Æ'),
    ('nordic-dk', 58, 'lock', 'Ö'),         # a letter pair of the lock's layer, its capital
    ('nordic-dk', 75, 'lock', 'Ä'),
    ('nordic-dk', 58, 'altgr', 'Ú'),        # AltGr raised by the switch: ú, with Shift Ú
    ('nordic', 58, 'altgr', 'Ø'),           # AltGr ø, and with Shift Ø
    ('latam', 67, 'altgr', 'Ç'),
    ('nordic', 116, 'lock small', 'nothing under the AltGr lock'),
    ('nordic-dk', 28, 'base dead', '´'),
]

# Legends that must not be there: the AltGr-lock character is shown only
# where it differs from the AltGr one; the Ctrl layers' control characters
# are not drawn.
ABSENT = [
    ('nordic', 18, 'lock'),
    ('nordic', 58, 'lock'),
    ('nordic', 49, 'altgr'),
    ('nordic', 33, 'overlay'),
]


# The width the README shows the charts at, and what a text needs there.
README_WIDTH = 880
SMALLEST_TEXT = 9.0   # pixels, once scaled to README_WIDTH
LEAST_CONTRAST = 4.5

# (text class, the fill behind it): every pairing the chart draws.
PAIRINGS = [
    ('title', '#ffffff'), ('subtitle', '#ffffff'), ('note', '#ffffff'), ('deadnote', '#ffffff'),
    ('number', 'cap'), ('number', 'deadkey'), ('number', 'role'),
    ('base', 'cap'), ('shift', 'cap'), ('letter', 'cap'), ('altgr', 'cap'), ('lock', 'cap'),
    ('dead', 'cap'), ('dead', 'deadkey'), ('altgr', 'deadkey'), ('lock', 'deadkey'),
    ('lock', 'role'),
    ('base', 'deadkey'), ('shift', 'deadkey'), ('overlay', 'pad'), ('role', 'role'),
]

# (layout, note that must be there): dead keys that releasing Alt uses up.
NOTES = [('latam', 'Key 75: releasing Alt uses up the dead ^ of Ctrl+Alt+75')]


def luminance(colour):
    colour = colour.lstrip('#')
    if len(colour) == 3:
        colour = ''.join(c * 2 for c in colour)
    channels = [int(colour[i:i + 2], 16) / 255 for i in (0, 2, 4)]
    linear = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]


def contrast(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def style_rules(svg):
    """{selector: {property: value}} from the chart's style sheet."""
    sheet = re.search(r'<style>(.*?)</style>', svg, re.S).group(1)
    rules = {}
    for selectors, body in re.findall(r'([^{}]+)\{([^}]*)\}', sheet):
        properties = dict(p.split(':', 1) for p in body.split(';') if ':' in p)
        for selector in selectors.split(','):
            rules.setdefault(selector.strip(), {}).update(properties)
    return rules


def readability_problems(svg):
    rules = style_rules(svg)
    width = int(re.search(r'<svg[^>]* width="(\d+)"', svg).group(1))
    scale = README_WIDTH / width
    text_fill = rules['text']['fill']
    problems = []
    for selector, properties in rules.items():
        size = properties.get('font-size')
        if size and float(size.rstrip('px')) * scale < SMALLEST_TEXT:
            problems.append('%s is %.1f px at %d wide' % (selector, float(size.rstrip('px')) * scale,
                                                          README_WIDTH))
    def fill_of(cls, text):
        for selector in (('text.' if text else 'rect.') + cls, '.' + cls):
            if 'fill' in rules.get(selector, {}):
                return rules[selector]['fill']
        return text_fill if text else None
    for cls, behind in PAIRINGS:
        back = behind if behind.startswith('#') else fill_of(behind, False) or fill_of('cap', False)
        front = fill_of(cls, True)
        ratio = contrast(front, back)
        if ratio < LEAST_CONTRAST:
            problems.append('%s (%s) on %s (%s): %.2f:1' % (cls, front, behind, back, ratio))
    return problems


def png_size(path):
    with open(path, 'rb') as f:
        header = f.read(24)
    if header[:8] != b'\x89PNG\r\n\x1a\n':
        return None
    return struct.unpack('>II', header[16:24])


def render_problem(svg_path):
    """Renders the chart as the README shows it; None when that works."""
    if shutil.which('rsvg-convert') is None:
        return 'rsvg-convert is not installed (Debian: librsvg2-bin, which tools/deps.sh installs)'
    with tempfile.TemporaryDirectory() as directory:
        png = os.path.join(directory, 'chart.png')
        run = subprocess.run(['rsvg-convert', '-w', str(README_WIDTH), '-o', png, svg_path],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        if run.returncode != 0:
            return 'rsvg-convert failed: %s' % run.stderr.decode(errors='replace')
        size = png_size(png)
        if size is None or size[0] != README_WIDTH:
            return 'rendered as %s, not %d pixels wide' % (size, README_WIDTH)
    return None


# Widths of glyphs in ems, near enough to tell a legend from its neighbour:
# the narrow ones, the wide ones, capitals, the rest.
NARROW = set("il.,;:'|!`´¨¹²³ºª\"")
SLIM = set('IJfjrt()[]{}/\\-1')
WIDE = set('MWmw@%&ÆæŒœ€½¼¾')
# What reaches below the baseline, and capitals with a mark above them.
DESCENDING = set('gjpqyçµ,;()[]{}|/\\Q§_$')
MARKED = set('ÀÁÂÃÄÅÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝŸ')


def text_width(text, size):
    em = 0.0
    for c in text:
        em += (0.32 if c in NARROW else 0.42 if c in SLIM else 0.9 if c in WIDE
               else 0.7 if c.isupper() else 0.6)
    return em * size


def font_size(rules, classes):
    size = float(rules['text'].get('font-size', '16px').rstrip('px')) \
        if 'font-size' in rules.get('text', {}) else 16.0
    for cls in classes:
        for selector in ('.' + cls, 'text.' + cls):
            if 'font-size' in rules.get(selector, {}):
                size = float(rules[selector]['font-size'].rstrip('px'))
    return size


def text_box(rules, element):
    """(left, top, right, bottom) of a text element, from its anchor."""
    classes = (element.get('class') or '').split()
    size = font_size(rules, classes)
    width = text_width(element.text or '', size)
    x, y = float(element.get('x')), float(element.get('y'))
    anchor = element.get('text-anchor', 'start')
    left = x - width if anchor == 'end' else x - width / 2 if anchor == 'middle' else x
    text = element.text or ''
    ascent = 0.93 if any(c in MARKED for c in text) else 0.76
    descent = 0.24 if any(c in DESCENDING for c in text) else 0.02
    return (left, y - ascent * size, left + width, y + descent * size)


def rect_box(element):
    x, y = float(element.get('x', 0)), float(element.get('y', 0))
    return (x, y, x + float(element.get('width')), y + float(element.get('height')))


def overlap(a, b, slack=0.5):
    return a[0] < b[2] - slack and b[0] < a[2] - slack and a[1] < b[3] - slack and \
        b[1] < a[3] - slack


def overlap_problems(svg):
    """Texts that overlap another text or a numeric-overlay badge, or stand
    out of their key's cap: each key's group, and the explanation."""
    rules = style_rules(svg)
    root = ElementTree.fromstring(svg)
    problems = []
    for group in root.iter(SVG + 'g'):
        name = group.get('id', '')
        texts = [(t, text_box(rules, t)) for t in group.iter(SVG + 'text')]
        rects = list(group.iter(SVG + 'rect'))
        cap = rect_box(rects[0]) if rects and name.startswith('key-') else None
        pads = [rect_box(r) for r in rects if 'pad' in (r.get('class') or '').split()]
        for i, (a, box_a) in enumerate(texts):
            for b, box_b in texts[i + 1:]:
                if overlap(box_a, box_b):
                    problems.append('%s: %r overlaps %r' % (name, a.text, b.text))
            if 'overlay' not in (a.get('class') or '').split():
                for pad in pads:
                    if overlap(box_a, pad):
                        problems.append('%s: %r overlaps the numeric-overlay badge' % (name, a.text))
            if cap and not (cap[0] - 1 <= box_a[0] and box_a[2] <= cap[2] + 1 and
                            cap[1] - 1 <= box_a[1] and box_a[3] <= cap[3] + 1):
                problems.append('%s: %r stands out of its cap' % (name, a.text))
    return problems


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
    for layout in ('nordic', 'nordic-dk', 'brazil', 'latam'):
        run = subprocess.run(args.kbdsim + ['chart', '--layout', layout], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=120)
        try:
            if run.returncode != 0:
                raise ValueError('exit %d: %s' % (run.returncode, run.stderr.decode()))
            svg = run.stdout.decode('utf-8')
            charts[layout] = legends(svg)
            passed += 1
        except (ValueError, ElementTree.ParseError) as error:
            print('FAIL %s: no chart: %s' % (layout, error))
            failed += 1
            continue
        problems = readability_problems(svg)
        for problem in problems:
            print('FAIL %s: not readable at %d pixels: %s' % (layout, README_WIDTH, problem))
        failed += 1 if problems else 0
        passed += 0 if problems else 1
        problems = overlap_problems(svg)
        for problem in problems:
            print('FAIL %s: %s' % (layout, problem))
        failed += 1 if problems else 0
        passed += 0 if problems else 1
        for where, note in NOTES:
            if where == layout:
                if note in svg:
                    passed += 1
                else:
                    failed += 1
                    print('FAIL %s: no note %r' % (layout, note))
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
            problem = render_problem(path) if current else None
            if problem is None:
                passed += 1
            else:
                failed += 1
                print('FAIL %s: %s: %s' % (layout, path, problem))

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
