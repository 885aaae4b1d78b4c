#!/usr/bin/env python3
"""Run kbdsim scenario files and check their expected trace lines.

    run_scenarios.py --kbdsim "CMD" [--cases DIR] [--only PATTERN] [--timeout S] [-v]
    run_scenarios.py --check [--cases DIR] [--only PATTERN]

For every case <layout>/<name>.kbd below DIR (default: this directory) it runs
    CMD --json --layout <layout> <file>
and compares the JSON Lines trace with the case's expectations:

    #> {json}           one expected trace line; only the fields given are compared
    #= kinds a,b        the kinds compared (default: the kinds of the #> lines)
    #? text             description

Among the actual lines of the compared kinds, the sequence must equal the #>
lines: same count, same order, each given field equal.  Integers are compared
as 32-bit words (a value and its two's-complement reading are equal, so -1
matches 4294967295); booleans, strings, null and arrays exactly.

Prints one line per failing case with the first mismatch, then the line
"N passed, M failed".  Exit status 0 only when every selected case passed.
--check validates the case files (JSON expectations, kinds, a description)
without running anything; the scenario lines themselves are kbdsim's to judge.
"""
import argparse
import fnmatch
import json
import os
import re
import shlex
import subprocess
import sys

from report import Report

HERE = os.path.dirname(os.path.abspath(__file__))
LAYOUTS = ('nordic', 'brazil', 'latam')
KINDS = {'key', 'char', 'call', 'thread', 'ack', 'pulse', 'spi', 'frame', 'register', 'mode',
         'escape', 'message'}


# ------------------------------------------------------------------ case files
class Case:
    def __init__(self, layout, path):
        self.layout = layout
        self.path = path
        self.name = '%s/%s' % (layout, os.path.splitext(os.path.basename(path))[0])
        self.desc = ''
        self.kinds = None
        self.expects = []      # (file line number, dict)
        self.errors = []

    def parse(self):
        with open(self.path, encoding='utf-8') as f:
            lines = f.read().splitlines()
        for no, raw in enumerate(lines, 1):
            s = raw.strip()
            if s.startswith('#>'):
                try:
                    obj = json.loads(s[2:].strip())
                except ValueError as e:
                    self.errors.append('line %d: bad JSON: %s' % (no, e))
                    continue
                if not isinstance(obj, dict) or not isinstance(obj.get('kind'), str):
                    self.errors.append('line %d: expectation is not an object with a "kind"' % no)
                    continue
                self.expects.append((no, obj))
            elif s.startswith('#='):
                m = re.match(r'#=\s*kinds\s+(\S.*)$', s)
                if not m:
                    self.errors.append('line %d: "#=" must read "#= kinds a,b"' % no)
                    continue
                if self.kinds is not None:
                    self.errors.append('line %d: second "#=" line' % no)
                self.kinds = [k.strip() for k in m.group(1).split(',') if k.strip()]
            elif s.startswith('#?'):
                self.desc = s[2:].strip()
        if self.kinds is None:
            self.kinds = []
            for _, e in self.expects:
                if e['kind'] not in self.kinds:
                    self.kinds.append(e['kind'])
        for no, e in self.expects:
            if e['kind'] not in self.kinds:
                self.errors.append('line %d: kind "%s" is not among the compared kinds %s'
                                   % (no, e['kind'], ','.join(self.kinds)))
        if not self.kinds:
            self.errors.append('no expectations and no "#= kinds" line')
        return self


def find_cases(only, root=HERE):
    cases = []
    for layout in LAYOUTS:
        d = os.path.join(root, layout)
        if not os.path.isdir(d):
            continue
        for fn in sorted(os.listdir(d)):
            if not fn.endswith('.kbd'):
                continue
            c = Case(layout, os.path.join(d, fn))
            if only and not any(matches(o, c.name) for o in only.split(',')):
                continue
            cases.append(c.parse())
    return cases


def matches(pattern, name):
    if any(ch in pattern for ch in '*?['):
        return fnmatch.fnmatch(name, pattern) or fnmatch.fnmatch(name + '.kbd', pattern) \
            or fnmatch.fnmatch(name.split('/', 1)[1], pattern)
    return pattern in name


# ------------------------------------------------------------------ comparison
def same(exp, act):
    if exp is None or isinstance(exp, (bool, str)):
        return type(act) is type(exp) and act == exp
    if isinstance(exp, (int, float)):
        if isinstance(act, bool) or not isinstance(act, (int, float)):
            return False
        if exp == act:
            return True
        if float(exp).is_integer() and float(act).is_integer():
            return (int(exp) - int(act)) % (1 << 32) == 0
        return False
    if isinstance(exp, list):
        return isinstance(act, list) and len(exp) == len(act) and all(same(a, b) for a, b in zip(exp, act))
    if isinstance(exp, dict):
        return isinstance(act, dict) and all(k in act and same(v, act[k]) for k, v in exp.items())
    return exp == act


def line_matches(exp, act):
    return all(k in act and same(v, act[k]) for k, v in exp.items())


def short(obj, limit=260):
    s = json.dumps(obj, separators=(',', ':'), ensure_ascii=True)
    return s if len(s) <= limit else s[:limit - 3] + '...'


def differing(exp, act):
    bad = [k for k, v in exp.items() if not (k in act and same(v, act[k]))]
    return ','.join(bad)


def compare(case, actual):
    """Returns None when the trace matches, else a one-line description."""
    kinds = set(case.kinds)
    acts = [a for a in actual if a.get('kind') in kinds]
    exps = case.expects
    for i in range(max(len(exps), len(acts))):
        prev = ('; after actual #%d %s' % (i, short(acts[i - 1], 160))) if i > 0 and i - 1 < len(acts) else ''
        if i >= len(acts):
            no, e = exps[i]
            return ('line #%d of %d (%s): expected %s (case line %d), got end of trace after %d lines%s'
                    % (i + 1, len(exps), ','.join(case.kinds), short(e), no, len(acts), prev))
        if i >= len(exps):
            return ('line #%d: unexpected extra %s (only %d expected of kinds %s)%s'
                    % (i + 1, short(acts[i]), len(exps), ','.join(case.kinds), prev))
        no, e = exps[i]
        if not line_matches(e, acts[i]):
            return ('line #%d of %d (%s): expected %s (case line %d), got %s [differs: %s]%s'
                    % (i + 1, len(exps), ','.join(case.kinds), short(e), no, short(acts[i]),
                       differing(e, acts[i]), prev))
    return None


def full_diff(case, actual):
    kinds = set(case.kinds)
    acts = [a for a in actual if a.get('kind') in kinds]
    out = []
    for i in range(max(len(case.expects), len(acts))):
        e = case.expects[i][1] if i < len(case.expects) else None
        a = acts[i] if i < len(acts) else None
        mark = '  ' if (e is not None and a is not None and line_matches(e, a)) else '!!'
        out.append('    %s #%-3d exp %s' % (mark, i + 1, short(e, 200) if e is not None else '-'))
        out.append('           act %s' % (short(a, 200) if a is not None else '-'))
    return '\n'.join(out)


# ------------------------------------------------------------------ running
def run_case(case, cmd, timeout):
    argv = cmd + ['--json', '--layout', case.layout, case.path]
    try:
        p = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        return 'timed out after %gs' % timeout, None
    except OSError as e:
        return 'cannot run %s: %s' % (argv[0], e), None
    out = p.stdout.decode('utf-8', 'replace')
    if p.returncode != 0:
        err = p.stderr.decode('utf-8', 'replace').strip().replace('\n', ' | ')
        return 'kbdsim exited with %d: %s' % (p.returncode, err[:600] or '(no standard error)'), None
    actual = []
    for n, line in enumerate(out.splitlines(), 1):
        if not line.strip():
            continue
        try:
            obj = json.loads(line)
        except ValueError:
            return 'trace line %d is not JSON: %s' % (n, line[:200]), None
        if not isinstance(obj, dict):
            return 'trace line %d is not an object: %s' % (n, line[:200]), None
        actual.append(obj)
    return compare(case, actual), actual


# ------------------------------------------------------------------ --check
def check(cases):
    report = Report()
    for c in cases:
        errs = list(c.errors)
        for no, e in c.expects:
            if e['kind'] not in KINDS:
                errs.append('line %d: unknown kind %s' % (no, e['kind']))
        for k in c.kinds:
            if k not in KINDS:
                errs.append('unknown kind %s in "#= kinds"' % k)
        if not c.desc:
            errs.append('no "#?" description')
        report.check(not errs, '%s: %s' % (c.name, '; '.join(errs)))
    return report.end()


# ------------------------------------------------------------------ main
def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--kbdsim', help='the simulator command, e.g. "build/kbdsim" or "python3 sim.py"')
    ap.add_argument('--cases', metavar='DIR', default=HERE,
                    help='the folder that holds the <layout>/*.kbd cases (default: this script\'s own)')
    ap.add_argument('--only', metavar='PATTERN',
                    help='run only cases whose "layout/name" contains PATTERN, or matches it as a glob; several patterns separated by commas')
    ap.add_argument('--timeout', type=float, default=30.0, help='seconds per case (default 30)')
    ap.add_argument('-v', '--verbose', action='store_true',
                    help='after each failing case, show the compared lines side by side')
    ap.add_argument('--check', action='store_true', help='validate the case files only')
    args = ap.parse_args()

    cases = find_cases(args.only, args.cases)
    if args.check:
        return check(cases)
    if not args.kbdsim:
        ap.error('--kbdsim is required (or use --check)')
    cmd = shlex.split(args.kbdsim)
    report = Report()
    for c in cases:
        if c.errors:
            report.fail('%s: bad case file: %s' % (c.name, '; '.join(c.errors)))
            continue
        why, actual = run_case(c, cmd, args.timeout)
        passed = report.check(why is None, '%s: %s' % (c.name, why))
        if not passed and args.verbose and actual is not None:
            print(full_diff(c, actual), flush=True)
    return report.end(at_least_one=True)


if __name__ == '__main__':
    sys.exit(main())
