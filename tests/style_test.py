#!/usr/bin/env python3
"""Keeps the style: the sources as clang-format lays them out, and what
clang-tidy finds in them, with the repository's .clang-format and .clang-tidy.

    style_test.py format --root REPO --clang-format PATH
    style_test.py tidy --root REPO --clang-tidy PATH --build BUILD [--jobs N]

`format` checks every C++ file of the tree (as tests/layers_test.py finds
them) with clang-format --dry-run --Werror. `tidy` runs clang-tidy on each
source file of the driver, host/ and kbdsim/ that the build's
compile_commands.json compiles (their headers through the configuration's
header filter), N at a time (default: the processors this process may run
on), and fails on any warning. Ends with "N passed, M failed".
"""
import argparse
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

from layers_test import sources
from report import Report

# What clang-tidy reads: the project's own code. The tests, fuzzers and
# benchmarks are its clients, and ten times the time.
TIDIED = ('core', 'link', 'events', 'chars', 'layouts', 'host', 'kbdsim')


def check_format(report, root, clang_format):
    files = sources(root)
    run = subprocess.run([clang_format, '--dry-run', '--Werror'] + files, cwd=root,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    bad = {line.split(':')[0] for line in run.stdout.splitlines()
           if ': error: ' in line or ': warning: ' in line}
    report.check(files, 'no C++ files in %s' % root)
    report.check(run.returncode == 0 or bad, 'clang-format failed: %s' % run.stdout[-2000:])
    for f in files:
        report.check(f not in bad, '%s is not as clang-format lays it out (clang-format -i %s)'
                     % (f, f))


def tidied_files(root, build):
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        entries = json.load(f)
    root = os.path.realpath(root)
    files = set()
    for entry in entries:
        path = os.path.realpath(os.path.join(entry['directory'], entry['file']))
        inside = os.path.relpath(path, root)
        if inside.split(os.sep)[0] in TIDIED:
            files.add(inside)
    return sorted(files)


def check_tidy(report, root, clang_tidy, build, jobs):
    files = tidied_files(root, build)
    report.check(files, 'no sources of %s in %s/compile_commands.json' % (', '.join(TIDIED), build))

    def tidy(path):
        run = subprocess.run([clang_tidy, '-p', build, '--quiet', '--warnings-as-errors=*', path],
                             cwd=root, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True)
        return path, run.returncode, run.stdout

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, status, out in pool.map(tidy, files):
            findings = [line for line in out.splitlines() if ': warning: ' in line
                        or ': error: ' in line]
            report.check(status == 0, '%s: clang-tidy finds:\n  %s' % (
                path, '\n  '.join(findings) if findings else out[-2000:]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('what', choices=('format', 'tidy'))
    parser.add_argument('--root', required=True, help='the repository')
    parser.add_argument('--clang-format', help='the clang-format program')
    parser.add_argument('--clang-tidy', help='the clang-tidy program')
    parser.add_argument('--build', help='the build folder with compile_commands.json')
    parser.add_argument('--jobs', type=int, default=len(os.sched_getaffinity(0)))
    args = parser.parse_args()
    report = Report()
    program = args.clang_format if args.what == 'format' else args.clang_tidy
    if not program or not os.path.exists(program):
        report.fail('no %s program (tools/deps.sh installs it): %s'
                    % ('clang-' + args.what, program))
    elif args.what == 'format':
        check_format(report, args.root, program)
    else:
        check_tidy(report, args.root, program, args.build, args.jobs)
    return report.end()


if __name__ == '__main__':
    sys.exit(main())
