#!/usr/bin/env python3
"""A debug DLL's log from the device beside kbdsim's trace of the same
scenario: the system calls in order, each with its arguments and result,
differences shown as a diff.

    python3 tools/debug_log.py DEVICE_LOG KBDSIM_TRACE

DEVICE_LOG is what the handheld's debug port printed while the scenario ran
on it with a DLL of build-device-arm/bin/debug/; KBDSIM_TRACE is kbdsim's
JSON trace of the same scenario on the same DLL:

    cmake/qemu-arm.sh build-arm/bin/kbdsim --driver build-device-arm/bin/debug/kbdnordic.dll \\
        --layout nordic --json examples/caps_lock.kbd > trace.jsonl

Lines of the device's log that are no call of the DLL's (other components
write there too) are left out: a call's line is its name, then its
arguments in parentheses. A hexadecimal word found in both logs (a control
code, a kernel address, an escape) stays as it is; handles and pointers
differ from one system to the other, so each of those is named after the
call it first appears in and its place there, "CreateFileW#1.3" for the
third word of the first CreateFileW line: a handle that comes back is the
same name in both, and a line missing on one side renames nothing after it. Tick counts count from
each log's first. Exit status 0 when the two agree, 1 when they differ.
"""
import argparse
import difflib
import json
import re
import sys

CALL = re.compile(r'^\s*([A-Za-z]+)\(.*\)( = .*)?$')
HEX_WORD = re.compile(r'0x[0-9A-F]{8}')
TICKS = re.compile(r'^GetTickCount\(\) = (\d+)$')


def calls_of(lines, calls):
    """The lines that are calls of these names, stripped."""
    return [line.strip() for line in lines
            if CALL.match(line.strip()) and CALL.match(line.strip()).group(1) in calls]


def normalised(lines, common):
    """The calls with each hexadecimal word not in `common` named after the
    call it first appears in, and tick counts from the first."""
    names = {}
    seen_calls = {}
    first_tick = None
    out = []
    for line in lines:
        call = CALL.match(line).group(1)
        seen_calls[call] = seen_calls.get(call, 0) + 1
        ticks = TICKS.match(line)
        if ticks:
            value = int(ticks.group(1))
            first_tick = value if first_tick is None else first_tick
            line = 'GetTickCount() = +%d' % ((value - first_tick) & 0xFFFFFFFF)

        position = iter(range(1, 100))

        def name(match):
            word = match.group(0)
            place = next(position)
            if word in common:
                return word
            return names.setdefault(word, '%s#%d.%d' % (call, seen_calls[call], place))
        out.append(HEX_WORD.sub(name, line))
    return out


def trace_lines(path):
    lines = []
    for text in open(path, encoding='utf-8'):
        text = text.strip()
        if text:
            record = json.loads(text)
            if record.get('kind') == 'debug':
                lines.append(record['text'])
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('device_log')
    parser.add_argument('kbdsim_trace')
    args = parser.parse_args()
    simulated = trace_lines(args.kbdsim_trace)
    calls = {CALL.match(line).group(1) for line in simulated if CALL.match(line)}
    device_calls = calls_of(open(args.device_log, encoding='utf-8', errors='replace'), calls)
    kbdsim_calls = calls_of(simulated, calls)
    words = [set(HEX_WORD.findall('\n'.join(log))) for log in (device_calls, kbdsim_calls)]
    common = words[0] & words[1]
    device = normalised(device_calls, common)
    kbdsim = normalised(kbdsim_calls, common)
    diff = list(difflib.unified_diff(device, kbdsim, 'the device', 'kbdsim', lineterm=''))
    if not diff:
        print('%d calls, the same on both' % len(kbdsim))
        return 0
    print('\n'.join(diff))
    return 1


if __name__ == '__main__':
    sys.exit(main())
