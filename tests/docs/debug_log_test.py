#!/usr/bin/env python3
"""tools/debug_log.py on a made-up device log and kbdsim trace: the same
calls with the device's own handles, pointers and tick counts, among lines
of other components, agree; a call the device did not make is shown.

    debug_log_test.py --tool tools/debug_log.py

Ends with "N passed, M failed".
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

KBDSIM = [
    'VACopy(0x3FFFBF34, 0xA3440000, 32, 0x00000204) = 1; window 0x3F3DE000',
    'CreateFileW("SPI1:", 0xC0000000, 3, NULL, 3, 0x80000000, NULL) = 0x40124670',
    'GetTickCount() = 0',
    'DeviceIoControl(0x40124670, 0xC8010004, [90], 1, 0x3F3DAC48, 16, 0x3F3DAC14, NULL) = 1',
    'GetTickCount() = 500',
]
DEVICE = [
    'OEMInit: board ready',
    'VACopy(0x0012FE10, 0xA3440000, 32, 0x00000204) = 1; window 0x12340000',
    'CreateFileW("SPI1:", 0xC0000000, 3, NULL, 3, 0x80000000, NULL) = 0x0A3B0002',
    'GetTickCount() = 91000',
    'SPI1: transfer done',
    'DeviceIoControl(0x0A3B0002, 0xC8010004, [90], 1, 0x0012FD00, 16, 0x0012FCF8, NULL) = 1',
    'GetTickCount() = 91500',
]


def run(tool, device, trace):
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, 'device.log')
        jsonl = os.path.join(folder, 'trace.jsonl')
        with open(log, 'w') as f:
            f.write(''.join(line + '\r\n' for line in device))
        with open(jsonl, 'w') as f:
            for t, text in enumerate(trace):
                f.write(json.dumps({'t': t, 'kind': 'debug', 'text': text}) + '\n')
                f.write(json.dumps({'t': t, 'kind': 'ack'}) + '\n')
        done = subprocess.run([sys.executable, tool, log, jsonl], stdout=subprocess.PIPE,
                              text=True)
        return done.returncode, done.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--tool', required=True)
    args = parser.parse_args()
    cases = [
        ('the same calls agree', DEVICE, 0, ['5 calls, the same on both']),
        ('a call missing is shown', DEVICE[:2] + DEVICE[3:], 1,
         ['+CreateFileW("SPI1:"', '+DeviceIoControl(CreateFileW#1.3,', ' VACopy(', ' GetTickCount() = +500']),
    ]
    passed = failed = 0
    for name, device, status, says in cases:
        code, out = run(args.tool, device, KBDSIM)
        missing = [s for s in says if s not in out]
        if code != status or missing:
            failed += 1
            print('FAIL %s: exit %d, lacks %r in:\n%s' % (name, code, missing, out))
        else:
            passed += 1
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
