#!/usr/bin/env python3
"""Installs the build into a temporary prefix, moves the installed tree
elsewhere, and uses it there as a reader who has nothing else would.

    install_test.py --build DIR --cmake CMAKE --kbdsim "CMD" [--emulator "CMD"]
                    --bindir D --libdir D --docdir D --mandir D

Checks that the tree holds the three libraries, kbdsim, the trace format and
its schema, the charts, the bring-up kit and each layout's test plan on the
handheld, the examples and kbdsim(1); that nothing installed
looks for libraries outside the tree (every run path starts at $ORIGIN); that
the moved kbdsim runs every installed example and loads each layout's
installed library, printing the same JSON traces as the build's kbdsim; and
that the manual page says everything `kbdsim --help` says. Ends with the line
"N passed, M failed".
"""
import argparse
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

from report import Report

LAYOUTS = ('nordic', 'brazil', 'latam')


def run(argv, **kwargs):
    p = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120, **kwargs)
    return p.returncode, p.stdout.decode('utf-8', 'replace'), p.stderr.decode('utf-8', 'replace')


def run_paths(path):
    """The RPATH and RUNPATH entries of an ELF file, as readelf shows them."""
    status, out, _ = run(['readelf', '-d', path])
    if status != 0:
        return None
    entries = []
    for m in re.finditer(r'\((?:RPATH|RUNPATH)\)\s+Library (?:rpath|runpath): \[(.*)\]', out):
        entries += m.group(1).split(':')
    return entries


def words_of_man_page(text):
    """The words a reader sees in a roff page: requests and fonts dropped."""
    lines = [l for l in text.splitlines() if not l.startswith(('.', "'"))]
    lines += [l.split(' ', 1)[1] for l in text.splitlines()
              if l.startswith(('.B ', '.SS ', '.SH ')) and ' ' in l]
    words = ' '.join(lines)
    words = re.sub(r'\\f[BIRP]', '', words)
    words = words.replace('\\-', '-').replace('\\&', '').replace('\\e', '\\')
    return {word.rstrip(':') for word in words.split()}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--build', required=True)
    ap.add_argument('--cmake', required=True)
    ap.add_argument('--kbdsim', required=True, help="the build's kbdsim, with any emulator before it")
    ap.add_argument('--emulator', default='', help='what runs a program of the build, if anything')
    for d in ('bindir', 'libdir', 'docdir', 'mandir'):
        ap.add_argument('--' + d, required=True)
    args = ap.parse_args()
    report = Report()
    emulator = shlex.split(args.emulator)

    scratch = tempfile.mkdtemp(prefix='kbd-install-')
    try:
        prefix = os.path.join(scratch, 'installed')
        status, out, err = run([args.cmake, '--install', args.build, '--prefix', prefix])
        if not report.check(status == 0, 'cmake --install failed (%d): %s' % (status, err or out)):
            return report.end()
        # Whatever the tree needs must move with it.
        moved = os.path.join(scratch, 'moved')
        os.rename(prefix, moved)
        bindir, libdir, docdir, mandir = (os.path.join(moved, d) for d in
                                          (args.bindir, args.libdir, args.docdir, args.mandir))

        kbdsim = os.path.join(bindir, 'kbdsim')
        wanted = [kbdsim, os.path.join(docdir, 'trace-format.md'),
                  os.path.join(docdir, 'trace.schema.json'), os.path.join(mandir, 'man1', 'kbdsim.1')]
        wanted += [os.path.join(libdir, 'libkbd%s.so' % layout) for layout in LAYOUTS]
        wanted += [os.path.join(docdir, 'chart-%s.svg' % layout) for layout in LAYOUTS]
        wanted += [os.path.join(docdir, 'bring-up.md')]
        wanted += [os.path.join(docdir, 'test-plan-%s.md' % layout) for layout in LAYOUTS]
        for path in wanted:
            report.check(os.path.isfile(path), 'not installed: %s' % os.path.relpath(path, moved))
        examples = sorted(glob.glob(os.path.join(docdir, 'examples', '*.kbd')))
        report.check(examples, 'no examples installed in %s' % os.path.join(args.docdir, 'examples'))

        for path in [kbdsim] + sorted(glob.glob(os.path.join(libdir, '*.so'))):
            paths = run_paths(path)
            if report.check(paths is not None, 'readelf cannot read %s' % path):
                outside = [p for p in paths if not p.startswith('$ORIGIN')]
                report.check(not outside, '%s looks for libraries outside the tree: %s'
                             % (os.path.relpath(path, moved), ':'.join(outside)))

        # Every example as a reader runs it, and each other layout's library once.
        runs = [('nordic', example) for example in examples]
        runs += [(layout, examples[0]) for layout in LAYOUTS[1:] if examples]
        for layout, example in runs:
            name = '%s with %s' % (os.path.basename(example), layout)
            argv = ['--json', '--layout', layout, example]
            status, installed, err = run(emulator + [kbdsim] + argv)
            if not report.check(status == 0, 'the installed kbdsim on %s exited with %d: %s'
                                % (name, status, err.strip())):
                continue
            _, built, _ = run(shlex.split(args.kbdsim) + argv)
            report.check(installed == built and installed,
                         'the installed kbdsim traces %s otherwise than the build' % name)

        status, helped, err = run(emulator + [kbdsim, '--help'])
        report.check(status == 0, 'the installed kbdsim --help exited with %d: %s' % (status, err))
        report.check('trace-format.md' in helped and args.docdir in helped,
                     'kbdsim --help does not point at the trace format in %s' % args.docdir)
        man_page = os.path.join(mandir, 'man1', 'kbdsim.1')
        if os.path.isfile(man_page):
            with open(man_page, encoding='utf-8') as f:
                said = words_of_man_page(f.read())
            commands_help = ''
            for command in ('chart', 'howto', 'keys', 'plan'):
                commands_help += run(emulator + [kbdsim, command, '--help'])[1]
            # Titles lose their colons, "Usage:" becomes SYNOPSIS, and the
            # lists of examples and files are sections, named in capitals.
            shown = {word.rstrip(':') for word in helped.split() + commands_help.split()}
            missing = sorted(w for w in shown - said - {'Usage'} if w.upper() not in said)
            report.check(not missing, 'kbdsim(1) lacks what --help says: %s' % ' '.join(missing[:20]))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return report.end()


if __name__ == '__main__':
    sys.exit(main())
