#!/usr/bin/env python3
"""Runs every scenario on the playground's WebAssembly modules under Node and
with the native kbdsim, and checks that their traces are the same byte for
byte, JSON and readable, with the same exit status: the modules are the same
driver and simulator, compiled for the browser.

    same_traces_wasm.py --node NODE --modules DIR --reference KBDSIM DIR...

The scenarios, and the arguments each runs with, are same_traces.py's: the
native comparison of another build and this one find and run them alike.
The WebAssembly side runs in one Node process (kbdsim_wasm.js --serve),
which compiles each module once. Ends with the line "N passed, M failed".
"""
import argparse
import base64
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'kbdsim'))
import same_traces  # noqa: E402


class Modules:
    """kbdsim_wasm.js --serve, asked one run at a time."""

    def __init__(self, node, modules):
        self.process = subprocess.Popen(
            [node, os.path.join(HERE, 'kbdsim_wasm.js'), '--modules', modules, '--serve'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def run(self, path, json_trace):
        self.process.stdin.write(json.dumps(same_traces.arguments(path, json_trace)) + '\n')
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError('kbdsim_wasm.js ended')
        answer = json.loads(line)
        return answer['status'], base64.b64decode(answer['stdout'])

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--node', default='node', help='the Node.js command')
    parser.add_argument('--modules', required=True, help="the build's playground folder")
    parser.add_argument('--reference', required=True, help='the native kbdsim')
    parser.add_argument('dirs', nargs='+', metavar='DIR')
    args = parser.parse_args()
    if not os.path.exists(args.reference):
        print('no reference kbdsim at %s: build the default preset first' % args.reference)
        return 1

    modules = Modules(args.node, args.modules)
    passed = failed = 0
    for path in same_traces.scenarios(args.dirs):
        for json_trace in (True, False):
            ours = modules.run(path, json_trace)
            theirs = same_traces.run([args.reference], path, json_trace)
            if ours == theirs:
                passed += 1
                continue
            failed += 1
            what = 'JSON' if json_trace else 'readable'
            if ours[0] != theirs[0]:
                why = 'exit %d, the native %d' % (ours[0], theirs[0])
            else:
                why = same_traces.first_difference(ours[1], theirs[1])
            print('FAIL %s (%s): %s' % (path, what, why))
    modules.close()
    print('%d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == '__main__':
    sys.exit(main())
