#!/usr/bin/env python3
"""Keeps the bring-up kit's run-time helper table and the list the arm build
checks against the same: each row of the table in docs/bring-up.md is one line
of device/runtime_helpers.txt, symbol, where the ARM DLLs get it and
description, in the same order. Also
checks that the README links the kit.

    bring_up_test.py --helpers device/runtime_helpers.txt --doc docs/bring-up.md \\
        --readme README.md

Ends with the line "N passed, M failed".
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
from report import Report  # noqa: E402  (the tests' tally, one folder up)

HELPER_SECTION = '### Run-time helpers'


def listed_helpers(path):
    """(symbol, where from, description) of each line of the list that is not
    a comment."""
    helpers = []
    for line in open(path, encoding='utf-8'):
        line = line.strip()
        if line and not line.startswith('#'):
            symbol, source, description = line.split(None, 2)
            helpers.append((symbol, source, description.strip()))
    return helpers


def documented_helpers(text):
    """(symbol, where from, description) of each row of the first table
    after the helper section's heading."""
    start = text.find(HELPER_SECTION)
    if start < 0:
        return None
    rows = []
    for line in text[start:].splitlines()[1:]:
        m = re.match(r'^\| `([^`]+)` \| `?([^|`]+?)`? \| (.*?) \|$', line)
        if m:
            rows.append((m.group(1), m.group(2), m.group(3)))
        elif rows and not line.startswith('|'):
            break
        elif line.startswith('#'):
            break
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--helpers', required=True)
    parser.add_argument('--doc', required=True)
    parser.add_argument('--readme', required=True)
    args = parser.parse_args()
    report = Report()

    listed = listed_helpers(args.helpers)
    documented = documented_helpers(open(args.doc, encoding='utf-8').read())
    if report.check(documented is not None, f'{args.doc} has a "{HELPER_SECTION}" section'):
        for helper in listed:
            report.check(helper in documented,
                         f'{args.doc} lists {helper[0]} as from {helper[1]}, "{helper[2]}"')
        for helper in documented:
            report.check(helper in listed,
                         f'{helper[0]} (from {helper[1]}, "{helper[2]}") of {args.doc} is in '
                         f'{args.helpers}')
        report.check([h[0] for h in documented] == [h[0] for h in listed],
                     f'{args.doc} lists the helpers in the order of {args.helpers}')

    readme = open(args.readme, encoding='utf-8').read()
    report.check('(docs/bring-up.md)' in readme, f'{args.readme} links docs/bring-up.md')
    return report.end()


if __name__ == '__main__':
    sys.exit(main())
