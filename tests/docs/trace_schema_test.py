#!/usr/bin/python3
"""Checks every JSON trace the suite produces against docs/trace.schema.json,
and the schema and docs/trace-format.md against each other.

    trace_schema_test.py --kbdsim "CMD" --schema FILE --doc FILE
                         [--cases DIR]... [--examples DIR] [--run "ARGS"]...
                         [--kind-elsewhere KIND]...

Runs CMD --json --layout <layout> FILE for every <layout>/*.kbd below each
--cases folder, CMD --json FILE for every example, and CMD --json ARGS for
each --run (a debug DLL's, whose lines only such a run prints), then:
  - every line is valid under the schema, and t never goes back in a trace;
  - every kind of the schema turns up somewhere, but those this build cannot
    print (--kind-elsewhere: the debug lines, where no driver DLL runs);
  - the schema notices a real line of each kind that gains a field, loses one
    or has one retyped;
  - the page names, for every kind, exactly the fields the schema has, says
    "never" in its null column exactly for the fields that cannot be null, and
    shows an example line that one of these runs printed, byte for byte.
Validation is jsonschema's, the one Debian packages (python3-jsonschema), so
the check does not rest on a validator of our own. Ends with the line
"N passed, M failed".
"""
import argparse
import copy
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
from report import Report  # noqa: E402  (the tests' tally, one folder up)

try:
    import jsonschema
except ImportError:
    sys.exit('%s: needs the jsonschema module of %s: bash tools/deps.sh installs python3-jsonschema'
             % (os.path.basename(__file__), sys.executable))

LAYOUTS = ('nordic', 'brazil', 'latam')
COMMON_FIELDS = ('t', 'kind')


# ------------------------------------------------------------------ the runs
def runs_of(args):
    """(name, argv tail) of every scenario to run."""
    runs = []
    for folder in args.cases:
        for layout in LAYOUTS:
            d = os.path.join(folder, layout)
            if os.path.isdir(d):
                runs += [('%s/%s' % (layout, f), ['--layout', layout, os.path.join(d, f)])
                         for f in sorted(os.listdir(d)) if f.endswith('.kbd')]
    if args.examples:
        runs += [('examples/' + f, [os.path.join(args.examples, f)])
                 for f in sorted(os.listdir(args.examples)) if f.endswith('.kbd')]
    runs += [(' '.join(words), words) for words in args.run]
    return runs


def run(kbdsim, tail):
    p = subprocess.run(kbdsim + ['--json'] + tail, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=120)
    return p.returncode, p.stdout.decode('utf-8'), p.stderr.decode('utf-8', 'replace')


def check_traces(report, validator, kbdsim, runs):
    """Validates every line; returns {kind: [line objects]} and the set of printed lines."""
    seen, printed = {}, set()
    with ThreadPoolExecutor(max_workers=2) as pool:
        outcomes = list(pool.map(lambda r: run(kbdsim, r[1]), runs))
    for (name, _), (status, out, err) in zip(runs, outcomes):
        if not report.check(status == 0, '%s: kbdsim exited with %d: %s' % (name, status, err.strip())):
            continue
        last_t, bad = 0, []
        for number, text in enumerate(out.splitlines(), 1):
            try:
                line = json.loads(text)
            except ValueError as e:
                bad.append('line %d is not JSON (%s): %s' % (number, e, text))
                continue
            error = jsonschema.exceptions.best_match(validator.iter_errors(line))
            if error is not None:
                bad.append('line %d: %s at %s: %s' % (number, error.message,
                                                     '/'.join(map(str, error.absolute_path)) or
                                                     'the line', text))
                continue
            if line['t'] < last_t:
                bad.append('line %d goes back in time from %d: %s' % (number, last_t, text))
            last_t = line['t']
            printed.add(text)
            seen.setdefault(line['kind'], []).append(line)
        report.check(not bad, '%s: %s' % (name, '; '.join(bad[:3])))
    return seen, printed


# ------------------------------------------------------------------ the schema's strictness
def kinds_of(schema):
    return schema['properties']['kind']['enum']


def fields_of(schema, kind):
    return [f for f in schema['$defs'][kind]['properties'] if f not in COMMON_FIELDS]


def other_type(value):
    """A value of another JSON type than `value`."""
    if isinstance(value, bool):
        return 1
    if isinstance(value, (int, float)) or value is None:
        return '1'
    if isinstance(value, str):
        return 1
    if isinstance(value, list):
        return [str(v) for v in value] if value else 'nothing'
    return None


def mutations(line):
    """(what, changed line) for every field gained, lost or retyped."""
    yield 'an unknown field', dict(line, unknown=0)
    for field in line:
        lost = copy.deepcopy(line)
        del lost[field]
        yield 'without %s' % field, lost
        yield '%s retyped' % field, dict(line, **{field: other_type(line[field])})
        if isinstance(line[field], list) and line[field]:
            yield '%s with an item retyped' % field, dict(line, **{field: [str(line[field][0])]})


def check_strictness(report, validator, schema, seen, elsewhere):
    for kind in kinds_of(schema):
        lines = seen.get(kind, [])
        if kind in elsewhere and not lines:
            continue
        if not report.check(lines, 'no trace of the suite has a %s line' % kind):
            continue
        # The line with the most fields: a call with words, a char with everything written.
        line = max(lines, key=lambda l: (len(l), sum(v is not None for v in l.values())))
        missed = [what for what, changed in mutations(line) if validator.is_valid(changed)]
        report.check(not missed, 'the schema takes a %s line %s' % (kind, ', '.join(missed)))


# ------------------------------------------------------------------ the page
def page_sections(text):
    """{kind: (field rows {field: null cell}, example line)} from the page's ### sections."""
    sections = {}
    for block in re.split(r'^### ', text, flags=re.M)[1:]:
        heading = re.match(r'`(\w+)`', block)
        if not heading:
            continue
        rows = {m.group(1): m.group(2).strip()
                for m in re.finditer(r'^\| `(\w+)` \|[^|]*\|([^|]*)\|', block, flags=re.M)}
        example = re.search(r'^    (\{.*\})$', block, flags=re.M)
        sections[heading.group(1)] = (rows, example.group(1) if example else None)
    return sections


def nullable(validator, lines, field):
    """Whether some real line of the kind stays valid with `field` null."""
    return any(validator.is_valid(dict(line, **{field: None})) for line in lines[:200]
               if field in line)


def check_page(report, validator, schema, seen, printed, page, elsewhere):
    sections = page_sections(page)
    kinds = kinds_of(schema)
    report.check(sorted(sections) == sorted(kinds), 'the page describes the kinds %s, the schema has %s'
                 % (sorted(sections), sorted(kinds)))
    for kind in kinds:
        if kind not in sections:
            continue
        rows, example = sections[kind]
        fields = fields_of(schema, kind)
        report.check(list(rows) == fields, 'the page gives %s the fields %s, the schema %s'
                     % (kind, list(rows), fields))
        for field, cell in rows.items():
            if field in fields:
                report.check((not cell.startswith('never')) == nullable(validator, seen.get(kind, []), field),
                             'the page says %s.%s is null "%s"; the schema %s' % (
                                 kind, field, cell,
                                 'allows null' if cell.startswith('never') else 'never allows it'))
        if not report.check(example is not None, 'the page has no example %s line' % kind):
            continue
        report.check(example in printed or (kind in elsewhere and kind not in seen), 'the example %s line is not one the runs printed: %s'
                     % (kind, example))
        report.check(json.loads(example).get('kind') == kind,
                     'the example under %s is another kind: %s' % (kind, example))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--kbdsim', required=True, help='the kbdsim command, with any emulator before it')
    ap.add_argument('--schema', required=True)
    ap.add_argument('--doc', required=True)
    ap.add_argument('--cases', action='append', default=[], help='a folder of <layout>/*.kbd')
    ap.add_argument('--examples')
    ap.add_argument('--run', action='append', default=[], type=shlex.split,
                    help='the arguments of another run')
    ap.add_argument('--kind-elsewhere', action='append', default=[],
                    help='a kind that only another build prints')
    args = ap.parse_args()

    with open(args.schema, encoding='utf-8') as f:
        schema = json.load(f)
    with open(args.doc, encoding='utf-8') as f:
        page = f.read()
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    report = Report()
    runs = runs_of(args)
    report.check(runs, 'no scenarios to run')
    seen, printed = check_traces(report, validator, shlex.split(args.kbdsim), runs)
    elsewhere = set(args.kind_elsewhere)
    check_strictness(report, validator, schema, seen, elsewhere)
    check_page(report, validator, schema, seen, printed, page, elsewhere)
    return report.end()


if __name__ == '__main__':
    sys.exit(main())
