#!/usr/bin/env python3
"""The debug variant of a driver DLL, run by kbdsim: every system call the
DLL makes is one debug line of the trace, and without those lines the trace
is the release DLL's, byte for byte, JSON and readable in full.

    dll_debug_log_test.py --kbdsim CMD --dll FILE --debug-dll FILE --layout NAME
                          --calls call_log.cpp SCENARIO...

The scenarios run in order until every call that call_log.cpp logs has shown
up (GetLastError, which the driver never calls, excepted). Ends with
"N passed, M failed".
"""
import argparse
import json
import re
import shlex
import subprocess
import sys

NEVER_CALLED = {'GetLastError'}
READABLE_DEBUG_LINE = re.compile(rb'^ *\d+ ms  debug ')


def run(kbdsim, dll, layout, flags, path):
    done = subprocess.run(kbdsim + ['--driver', dll, '--layout', layout] + flags + [path],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    return done.returncode, done.stdout.splitlines(keepends=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kbdsim', required=True, type=shlex.split)
    parser.add_argument('--dll', required=True)
    parser.add_argument('--debug-dll', required=True)
    parser.add_argument('--layout', required=True)
    parser.add_argument('--calls', required=True, help='device/debug/call_log.cpp')
    parser.add_argument('scenarios', nargs='+')
    args = parser.parse_args()
    logged = set(re.findall(r'__wrap_([A-Za-z]+)\(', open(args.calls).read())) - NEVER_CALLED

    passed = failed = 0
    seen = set()
    for path in args.scenarios:
        release_json = run(args.kbdsim, args.dll, args.layout, ['--json'], path)
        debug_json = run(args.kbdsim, args.debug_dll, args.layout, ['--json'], path)
        release_text = run(args.kbdsim, args.dll, args.layout, ['--verbose'], path)
        debug_text = run(args.kbdsim, args.debug_dll, args.layout, ['--verbose'], path)
        debug_lines = [json.loads(l) for l in debug_json[1] if b'"kind": "debug"' in l]
        kept_json = [l for l in debug_json[1] if b'"kind": "debug"' not in l]
        kept_text = [l for l in debug_text[1] if not READABLE_DEBUG_LINE.match(l)]
        problems = []
        if (debug_json[0], kept_json) != release_json:
            problems.append('the JSON trace without its debug lines is not the release DLL\'s')
        if (debug_text[0], kept_text) != release_text:
            problems.append('the readable trace without its debug lines is not the release '
                            'DLL\'s')
        readable_count = len(debug_text[1]) - len(kept_text)
        if readable_count != len(debug_lines):
            problems.append('%d debug lines in the readable trace, %d in the JSON one' %
                            (readable_count, len(debug_lines)))
        if problems:
            failed += 1
            print('FAIL %s: %s' % (path, '; '.join(problems)))
        else:
            passed += 1
        seen |= {line['text'].split('(', 1)[0] for line in debug_lines}
        if logged <= seen:
            break
    if not logged <= seen:
        failed += 1
        print('FAIL no debug line of %s in any scenario' % ', '.join(sorted(logged - seen)))
    unknown = seen - logged - NEVER_CALLED
    if unknown:
        failed += 1
        print('FAIL debug lines of calls call_log.cpp does not log: %s' % ', '.join(sorted(unknown)))
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
