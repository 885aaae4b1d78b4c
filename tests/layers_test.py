#!/usr/bin/env python3
"""Checks that includes run one way, down the layers of every layer map.

    layers_test.py --root REPO

A layer map is a table in a README.md of the tree whose head row begins
`| # | layer | folder | files |`. Each row is a layer:

    | 3 | events | `events/` | | ... |
    | 2 | language | `language/` | `commands` `set_lines` | ... |

- `#` orders the layers: a file may include files of its own layer and of
  layers with a lower number, nothing else of the tree.
- `folder` is relative to the README's folder (`.` for that folder itself).
  A row whose folder lies outside it is what the map's layers build on
  (`../platform/`, numbered 0): its files may be included, and another map
  places them.
- `files` names the layer's files in the folder, each in backquotes: a name
  with its ending names that file, a stem its header and its source. A row
  that names none holds every file below its folder.

Every source file below the README's folder is in exactly one layer of its
map (the repository's own README: below the folders its rows name), and
every file a row names exists. Files of one stem are one unit, and the units
of a map include each other in no cycle. Outside every map, only tests/,
fuzz/ and bench/ hold sources: they may include anything.

Before the real tree, the check runs on a small made-up tree with one fault
of each kind and must find each. Prints each problem as FILE[:LINE]: what is
wrong; ends with "N passed, M failed".
"""
import argparse
import os
import re
import sys
import tempfile

from report import Report

HEAD = re.compile(r'^\|\s*#\s*\|\s*layer\s*\|\s*folder\s*\|\s*files')
ROW = re.compile(r'^\|\s*(\d+)\s*\|([^|]*)\|([^|]*)\|([^|]*)\|')
TICKED = re.compile(r'`([^`]+)`')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc')
# Folders that no map covers, whose files may include anything.
FREE = ('tests', 'fuzz', 'bench')
SKIPPED = ('.git', 'build', 'node_modules')


class Layer:
    def __init__(self, number, name, folder, names, inside):
        self.number = number
        self.name = name.strip()
        self.folder = folder  # relative to the repository
        self.names = names    # the files named, relative to the folder; empty: all
        self.inside = inside  # in the map's own folder, rather than below it

    def __str__(self):
        return 'layer %d (%s)' % (self.number, self.name)


class Map:
    def __init__(self, readme, folder, layers):
        self.readme = readme  # relative to the repository
        self.folder = folder  # the README's folder, '' at the top
        self.layers = layers


def skipped(name):
    return name.startswith('.') or name.startswith(SKIPPED)


def walk(root, folder=''):
    """Every file below the folder, relative to root, sorted."""
    found = []
    for top, dirs, names in os.walk(os.path.join(root, folder)):
        dirs[:] = sorted(d for d in dirs if not skipped(d))
        found += [os.path.relpath(os.path.join(top, n), root) for n in names]
    return sorted(found)


def sources(root, folder=''):
    return [f for f in walk(root, folder) if f.endswith(SOURCE_ENDINGS)]


def read_map(root, readme):
    """The map of a README, or None when it has none."""
    folder = os.path.dirname(readme)
    layers = []
    in_table = False
    with open(os.path.join(root, readme), encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            if HEAD.match(line):
                in_table = True
                continue
            if not in_table:
                continue
            if not line.startswith('|'):
                break
            row = ROW.match(line)
            if not row:
                continue
            folders = TICKED.findall(row.group(3))
            if len(folders) != 1:
                raise ValueError('%s:%d: a layer names one `folder`' % (readme, number))
            path = os.path.normpath(os.path.join(folder, folders[0].rstrip('/')))
            path = '' if path == '.' else path
            inside = folder == '' or path == folder or path.startswith(folder + '/')
            layers.append(Layer(int(row.group(1)), row.group(2), path,
                                TICKED.findall(row.group(4)), inside))
    return Map(readme, folder, layers) if in_table else None


def find_maps(root):
    maps = []
    for path in walk(root):
        if os.path.basename(path) == 'README.md':
            found = read_map(root, path)
            if found is not None:
                maps.append(found)
    return maps


def stem(path):
    return os.path.splitext(path)[0]


def below(path, folder):
    return folder == '' or path.startswith(folder + '/')


def place(root, readme, layer):
    """The files of a layer, and the problems of its row."""
    if not os.path.isdir(os.path.join(root, layer.folder)):
        return [], ['%s: %s is in %s/, which is no folder' % (readme, layer, layer.folder)]
    present = sources(root, layer.folder)
    if not layer.names:
        return present, []
    files, problems = [], []
    for name in layer.names:
        path = os.path.normpath(os.path.join(layer.folder, name))
        matching = [f for f in present if f == path or stem(f) == path]
        if not matching:
            problems.append('%s: %s names %s, which is no file' % (readme, layer, path))
        files += matching
    return files, problems


def includes(root, path):
    """(line number, included path) of each quoted include of a file."""
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, os.path.normpath(match.group(1))


def check_map(root, layer_map):
    """Every way the tree breaks one map."""
    problems = []
    layer_of = {}  # every file the map places -> its layer
    for layer in layer_map.layers:
        files, row_problems = place(root, layer_map.readme, layer)
        problems += row_problems
        for f in files:
            if f in layer_of:
                problems.append('%s: %s is in %s and %s'
                                % (layer_map.readme, f, layer_of[f], layer))
            else:
                layer_of[f] = layer
    own = [layer for layer in layer_map.layers if layer.inside]
    if layer_map.folder == '':
        covered = sorted({f for layer in own for f in sources(root, layer.folder)})
    else:
        covered = sources(root, layer_map.folder)
    for f in covered:
        if f not in layer_of:
            problems.append('%s: in no layer of %s' % (f, layer_map.readme))

    units = {}  # unit -> the units it includes
    for f in covered:
        layer = layer_of.get(f)
        if layer is None:
            continue
        for number, target in includes(root, f):
            where = '%s:%d: includes %s' % (f, number, target)
            target_layer = layer_of.get(target)
            if target_layer is None:
                problems.append('%s, which no layer of %s holds' % (where, layer_map.readme))
            elif target_layer.number > layer.number:
                problems.append('%s of %s, above its own %s' % (where, target_layer, layer))
            elif target_layer.inside and stem(target) != stem(f):
                units.setdefault(stem(f), set()).add(stem(target))
    return problems + cycles(units)


def cycles(graph):
    """Each include cycle among units, once."""
    found, done, path = [], set(), []

    def visit(node):
        if node in path:
            found.append('include cycle: ' + ' -> '.join(path[path.index(node):] + [node]))
            return
        if node in done:
            return
        path.append(node)
        for target in sorted(graph.get(node, ())):
            visit(target)
        path.pop()
        done.add(node)

    for node in sorted(graph):
        visit(node)
    return found


def check_tree(root):
    """Every problem of every map, and the source files that no map covers."""
    maps = find_maps(root)
    problems = []
    covered = set()
    for layer_map in maps:
        problems += check_map(root, layer_map)
        if layer_map.folder == '':
            covered |= {f for layer in layer_map.layers if layer.inside
                        for f in sources(root, layer.folder)}
        else:
            covered |= set(sources(root, layer_map.folder))
    for f in sources(root):
        if f not in covered and f.split('/')[0] not in FREE:
            problems.append('%s: in no layer map (a README.md with a table of layers)' % f)
    return maps, problems


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w', encoding='utf-8') as f:
        f.write(text)


HEAD_ROW = '| # | layer | folder | files | what |\n|---|---|---|---|---|\n'


def self_test(report):
    """The check finds each kind of fault in a small tree made to hold them,
    and nothing else."""
    with tempfile.TemporaryDirectory() as root:
        write(root, 'README.md', HEAD_ROW +
              '| 1 | base | `base/` | | |\n| 2 | top | `top/` | | |\n')
        write(root, 'base/b.h', '#include "top/t.h"\n')
        write(root, 'top/t.h', '#include "base/b.h"\n#include <vector>\n')
        write(root, 'u/README.md', 'The layers:\n\n' + HEAD_ROW +
              '| 1 | low | `a/` | `x` `gone` `y.h` | |\n'
              '| 2 | high | `b/` | `y` | |\n'
              '| 2 | also high | `b/` | `y` | |\n'
              '| 3 | files | `.` | `p.h` `q.h` | |\n'
              '| 0 | what it builds on | `../base/` | | |\n'
              '| 0 | what is not there | `../gone/` | | |\n')
        write(root, 'u/a/x.h', '#include "u/b/y.h"\n')
        write(root, 'u/a/x.cpp', '#include "u/a/x.h"\n#include "base/b.h"\n')
        write(root, 'u/a/y.h', '')
        write(root, 'u/a/stray.h', '')
        write(root, 'u/b/y.h', '#include "u/a/x.h"\n#include "other/z.h"\n#include "top/t.h"\n')
        write(root, 'u/p.h', '#include "u/q.h"\n')
        write(root, 'u/q.h', '#include "u/p.h"\n')
        write(root, 'loose/l.h', '#include "u/a/x.h"\n')
        write(root, 'tests/t.cpp', '#include "u/b/y.h"\n')
        _, problems = check_tree(root)
        expected = [
            'base/b.h:1: includes top/t.h of layer 2 (top), above its own layer 1 (base)',
            'u/README.md: layer 1 (low) names u/a/gone, which is no file',
            'u/README.md: u/b/y.h is in layer 2 (high) and layer 2 (also high)',
            'u/a/stray.h: in no layer of u/README.md',
            'u/a/x.h:1: includes u/b/y.h of layer 2 (high), above its own layer 1 (low)',
            'u/b/y.h:2: includes other/z.h, which no layer of u/README.md holds',
            'u/b/y.h:3: includes top/t.h, which no layer of u/README.md holds',
            'u/README.md: layer 0 (what is not there) is in gone/, which is no folder',
            'include cycle: u/p -> u/q -> u/p',
            'loose/l.h: in no layer map (a README.md with a table of layers)',
        ]
        for want in expected:
            report.check(want in problems, 'the check misses a fault it must find: %s' % want)
        for found in problems:
            report.check(found in expected, 'the check finds a fault that is none: %s' % found)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--root', required=True, help='the repository')
    args = parser.parse_args()
    report = Report()
    self_test(report)
    maps, problems = check_tree(args.root)
    report.check(maps, 'no layer map in %s' % args.root)
    for layer_map in maps:
        report.check(any(layer.inside for layer in layer_map.layers),
                     '%s: a table of layers without a layer of its own' % layer_map.readme)
    for problem in problems:
        report.fail(problem)
    print('%d layer maps: %s' % (len(maps), ', '.join(m.readme for m in maps)))
    return report.end()


if __name__ == '__main__':
    sys.exit(main())
