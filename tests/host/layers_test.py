#!/usr/bin/env python3
"""Checks that includes in host/ run one way, down its layers.

    layers_test.py --host DIR

The layer table is the one in DIR/README.md: its rows from the top layer down,
each naming its files in backquotes. A file may include files of its own
layer or of a layer below it, and platform/; no file of host/ is left out of
the table, none is named twice, and the includes inside one layer make no
cycle. Before the real tree, the check runs on a small made-up tree with one
fault of each kind and must find each. Ends with "N passed, M failed".
"""
import argparse
import pathlib
import re
import sys
import tempfile

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.MULTILINE)
ROW = re.compile(r"^\|\s*([^|]+?)\s*\|([^|]*)\|")
FILE = re.compile(r"`([\w/]+\.(?:h|cpp))`")
SOURCE_SUFFIXES = {".h", ".cpp"}
OTHER_ALLOWED = ("platform/",)


def read_layers(readme):
    """The layers from the README's table, lowest first: [(name, {file})]."""
    layers = []
    for line in readme.read_text(encoding="utf-8").splitlines():
        row = ROW.match(line)
        if not row:
            continue
        files = FILE.findall(row.group(2))
        if files:
            layers.append((row.group(1), files))
    layers.reverse()
    return layers


def sources(root):
    return sorted(
        str(path.relative_to(root))
        for path in root.rglob("*")
        if path.suffix in SOURCE_SUFFIXES and path.is_file()
    )


def problems(root):
    """Every way the tree at root breaks its own layer table."""
    layers = read_layers(root / "README.md")
    found = []
    level = {}
    for rank, (name, files) in enumerate(layers):
        for name_of_file in files:
            if name_of_file in level:
                found.append(f"{name_of_file}: in two layers of the table")
            level[name_of_file] = rank
    present = sources(root)
    for missing in sorted(set(level) - set(present)):
        found.append(f"{missing}: in the table but not in {root.name}/")
    graph = {}
    for name_of_file in present:
        if name_of_file not in level:
            found.append(f"{name_of_file}: in no layer of the table")
            continue
        text = (root / name_of_file).read_text(encoding="utf-8")
        graph[name_of_file] = []
        for include in INCLUDE.finditer(text):
            target = include.group(1)
            line = text.count("\n", 0, include.start()) + 1
            where = f"{name_of_file}:{line}: includes {target}"
            if target.startswith(OTHER_ALLOWED):
                continue
            if not target.startswith(root.name + "/"):
                found.append(f"{where}, outside {root.name}/ and platform/")
                continue
            inside = target[len(root.name) + 1:]
            if inside not in level:
                found.append(f"{where}, which is in no layer")
            elif level[inside] > level[name_of_file]:
                found.append(
                    f"{where}: up from {layers[level[name_of_file]][0]} "
                    f"to {layers[level[inside]][0]}")
            elif level[inside] == level[name_of_file] and inside != name_of_file:
                graph[name_of_file].append(inside)
    found += cycles(graph)
    return found


def cycles(graph):
    """Include cycles among files of one layer."""
    found, done, path = [], set(), []

    def visit(node):
        if node in path:
            found.append("include cycle: " + " -> ".join(path[path.index(node):] + [node]))
            return
        if node in done:
            return
        path.append(node)
        for target in graph.get(node, []):
            visit(target)
        path.pop()
        done.add(node)

    for node in sorted(graph):
        visit(node)
    return found


def made_up_tree(folder):
    """A tree of two layers with one fault of each kind, and what must be found."""
    root = pathlib.Path(folder) / "host"
    (root / "sub").mkdir(parents=True)
    (root / "README.md").write_text(
        "| layer | files |\n|---|---|\n"
        "| top | `top.cpp` `a.h` `b.h` |\n"
        "| low | `low.h` `sub/low.cpp` `gone.h` `a.h` |\n")
    files = {
        "top.cpp": '#include "host/low.h"\n#include "platform/platform.h"\n',
        "a.h": '#include "host/b.h"\n',
        "b.h": '#include "host/a.h"\n',
        "low.h": "\n",
        "sub/low.cpp": '#include "host/low.h"\n\n#include "host/top.cpp"\n#include "kbdsim/x.h"\n',
        "stray.h": "\n",
    }
    for name, text in files.items():
        (root / name).write_text(text)
    expected = [
        "a.h: in two layers",
        "gone.h: in the table but not",
        "stray.h: in no layer",
        "sub/low.cpp:3: includes host/top.cpp: up from low to top",
        "sub/low.cpp:4: includes kbdsim/x.h, outside host/",
        "include cycle: a.h -> b.h -> a.h",
    ]
    return root, expected


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True, type=pathlib.Path)
    args = parser.parse_args()
    passed = failed = 0

    with tempfile.TemporaryDirectory() as folder:
        root, expected = made_up_tree(folder)
        seen = problems(root)
        for want in expected:
            if any(want in problem for problem in seen):
                passed += 1
            else:
                failed += 1
                print(f"FAIL the check misses a fault it must find: {want}\n  found: {seen}")
        if len(seen) != len(expected):
            failed += 1
            print(f"FAIL the check finds {len(seen)} faults in the made-up tree, not "
                  f"{len(expected)}: {seen}")

    real = problems(args.host.resolve())
    if read_layers(args.host / "README.md") and not real:
        passed += 1
    else:
        failed += 1
        print("FAIL " + (
            "\n  ".join(real) if real else f"no layer table in {args.host}/README.md"))
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
