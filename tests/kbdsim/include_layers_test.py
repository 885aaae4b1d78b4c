#!/usr/bin/env python3
"""Checks that a folder's includes run one way, down its layers.

    include_layers_test.py --root REPO --unit kbdsim [--lower host platform ...]
    include_layers_test.py --self-test

The layers are the table of UNIT/README.md, lowest first: each row is
`| N | name | `folder/` | `stem` `stem` ... |`, where the folder is relative to
the unit (`.` for its top) and each stem names a header and its source file
there. A file may include files of its own layer and of lower ones only;
every source file must be in exactly one row, and every stem of a row must
exist. The folders given with --lower (the units below this one) must not
include anything of it.

Prints each problem as FILE:LINE: what is wrong, then "N problems"; exits 1
when there are any.
"""
import argparse
import os
import re
import sys
import tempfile

SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc')
ROW = re.compile(r'^\|\s*(\d+)\s*\|([^|]*)\|([^|]*)\|([^|]*)\|')
TICKED = re.compile(r'`([^`]+)`')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class Layer:
    def __init__(self, number, name, folder, stems):
        self.number = number
        self.name = name.strip()
        self.folder = folder
        self.stems = stems

    def __str__(self):
        return 'layer %d (%s)' % (self.number, self.name)


def read_layers(readme):
    """The layers of the README's table, by their order number."""
    layers = []
    with open(readme, encoding='utf-8') as f:
        for line in f:
            row = ROW.match(line)
            if not row:
                continue
            folders = TICKED.findall(row.group(3))
            if len(folders) != 1:
                raise ValueError('%s: a layer row needs one `folder`: %s' % (readme, line.strip()))
            folder = os.path.normpath(folders[0].rstrip('/'))
            layers.append(Layer(int(row.group(1)), row.group(2), folder,
                                TICKED.findall(row.group(4))))
    if not layers:
        raise ValueError('%s has no table of layers' % readme)
    return layers


def source_files(folder):
    """The source files below the folder, as paths relative to it."""
    found = []
    for top, _, names in os.walk(folder):
        for name in names:
            if name.endswith(SOURCE_ENDINGS):
                found.append(os.path.relpath(os.path.join(top, name), folder))
    return sorted(found)


def includes(path):
    """(line number, included path) of each quoted include of a file."""
    with open(path, encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def check(root, unit, lower=()):
    """Every problem, as 'FILE:LINE: what is wrong'."""
    unit_dir = os.path.join(root, unit)
    layers = read_layers(os.path.join(unit_dir, 'README.md'))
    problems = []
    layer_of = {}  # file, relative to the unit -> its layer
    for layer in layers:
        for stem in layer.stems:
            stem_path = os.path.normpath(os.path.join(layer.folder, stem))
            matching = [f for f in source_files(unit_dir)
                        if os.path.splitext(f)[0] == stem_path]
            if not matching:
                problems.append('%s/README.md: %s lists %s, which has no file'
                                % (unit, layer, stem_path))
            for f in matching:
                if f in layer_of:
                    problems.append('%s/README.md: %s is in %s and %s'
                                    % (unit, f, layer_of[f], layer))
                layer_of[f] = layer
    for f in source_files(unit_dir):
        if f not in layer_of:
            problems.append('%s/%s: in no layer of %s/README.md' % (unit, f, unit))

    prefix = unit + '/'
    for f, layer in sorted(layer_of.items(), key=lambda item: item[0]):
        for number, included in includes(os.path.join(unit_dir, f)):
            if not included.startswith(prefix):
                continue
            target = os.path.normpath(included[len(prefix):])
            target_layer = layer_of.get(target)
            if target_layer is None:
                problems.append('%s/%s:%d: includes %s, which is in no layer'
                                % (unit, f, number, included))
            elif target_layer.number > layer.number:
                problems.append('%s/%s:%d: includes %s of %s, above its own %s'
                                % (unit, f, number, included, target_layer, layer))
    for folder in lower:
        for f in source_files(os.path.join(root, folder)):
            path = os.path.join(root, folder, f)
            for number, included in includes(path):
                if included.startswith(prefix):
                    problems.append('%s/%s:%d: includes %s, of %s above it'
                                    % (folder, f, number, included, unit))
    return problems


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def self_test():
    """The check finds each kind of fault in a small tree made to hold them."""
    with tempfile.TemporaryDirectory() as root:
        write(os.path.join(root, 'u', 'README.md'),
              '| # | layer | folder | files |\n|---|---|---|---|\n'
              '| 1 | low | `a/` | `x` `gone` |\n| 2 | high | `b/` | `y` |\n')
        write(os.path.join(root, 'u', 'a', 'x.h'), '#include "u/b/y.h"\n')
        write(os.path.join(root, 'u', 'a', 'x.cpp'), '#include "u/a/x.h"\n#include <vector>\n')
        write(os.path.join(root, 'u', 'a', 'stray.h'), '')
        write(os.path.join(root, 'u', 'b', 'y.h'), '#include "u/a/x.h"\n#include "other/z.h"\n')
        write(os.path.join(root, 'base', 'l.h'), '#include "u/a/x.h"\n')
        problems = check(root, 'u', ['base'])
        expected = [
            'u/README.md: layer 1 (low) lists a/gone, which has no file',
            'u/a/stray.h: in no layer of u/README.md',
            'u/a/x.h:1: includes u/b/y.h of layer 2 (high), above its own layer 1 (low)',
            'base/l.h:1: includes u/a/x.h, of u above it',
        ]
        if problems != expected:
            print('the check found:\n  %s\nnot:\n  %s'
                  % ('\n  '.join(problems), '\n  '.join(expected)))
            return 1
    print('self-test passed')
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--root', help='the repository')
    parser.add_argument('--unit', help='the folder whose layers are checked')
    parser.add_argument('--lower', nargs='*', default=[],
                        help='folders below the unit, which must not include it')
    parser.add_argument('--self-test', action='store_true',
                        help='check the check on a tree made with faults')
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.root or not args.unit:
        parser.error('--root and --unit are needed')
    problems = check(args.root, args.unit, args.lower)
    for problem in problems:
        print(problem)
    print('%d problems' % len(problems))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
