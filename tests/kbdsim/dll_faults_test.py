#!/usr/bin/env python3
"""kbdsim --driver on driver DLLs broken in one way each, made here from a
good one: what is not a DLL for this core, or lacks an export, or imports
what the emulated core library does not provide, is the contract's load
failure (a message naming the file and what is wrong, exit 1); a register
access that no register answers is refused, naming the address (exit 3); an
access where nothing is mapped ends the process as a fault does, after a
message naming the DLL's instruction.

    dll_faults_test.py --kbdsim CMD --dll FILE

Ends with "N passed, M failed".
"""
import argparse
import os
import shlex
import struct
import subprocess
import sys
import tempfile


def pe_offset(data):
    return struct.unpack_from('<I', data, 0x3C)[0]


def with_machine(data, machine):
    out = bytearray(data)
    struct.pack_into('<H', out, pe_offset(data) + 4, machine)
    return bytes(out)


def without_dll_flag(data):
    out = bytearray(data)
    at = pe_offset(data) + 4 + 18
    struct.pack_into('<H', out, at, struct.unpack_from('<H', data, at)[0] & ~0x2000)
    return bytes(out)


def renamed(data, name, new):
    assert len(name) == len(new)
    at = data.find(name + b'\0')
    assert at > 0, name
    return data[:at] + new + data[at + len(name):]


def word_replaced(data, word, new):
    old = struct.pack('<I', word)
    assert data.count(old) > 0, hex(word)
    return data.replace(old, struct.pack('<I', new))


# name, how the DLL is broken, the scenario, the exit status (negative: the
# signal that ends it), what standard error must say, whether it names the file.
CASES = [
    ('cut short', lambda d: d[:0x400], 'getinfo 0\n', 1,
     ['cannot load the driver DLL'], True),
    ('for another processor', lambda d: with_machine(d, 0x14C), 'getinfo 0\n', 1,
     ['a DLL for 32-bit x86 (machine 0x14c); this process runs ARM code'], True),
    ('an executable', without_dll_flag, 'getinfo 0\n', 1,
     ['not a DLL (an executable image)'], True),
    ('an export missing',
     lambda d: renamed(d, b'KeybdDriverPowerHandler', b'KeybdDriverPowerHandlex'),
     'getinfo 0\n', 1, ['lacks the export KeybdDriverPowerHandler'], True),
    ('an import not provided', lambda d: renamed(d, b'GetTickCount', b'GetTickCounx'),
     'getinfo 0\n', 1, ['imports GetTickCounx from coredll.dll, which is not provided here'],
     True),
    # The SSP status register's address moved to a word of its page where
    # the handheld has none: the power-on read's first poll is refused.
    ('a register that is not there', lambda d: word_replaced(d, 0xA3070074, 0xA3070070),
     'start\npower on\n', 3,
     ['a 32-bit read of kernel address 0xA3070070, where the handheld has no register',
      'the instruction at kbdfault.dll+0x'], False),
    # The SSP data register's address moved off every register page.
    ('an access where nothing is', lambda d: word_replaced(d, 0xA307006C, 0xA317006C),
     'start\npower on\n', -11, ['of the driver DLL faulted at address 0xA317006C'], False),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kbdsim', required=True, type=shlex.split)
    parser.add_argument('--dll', required=True)
    args = parser.parse_args()
    if not os.path.exists(args.dll):
        print('no driver DLL at %s: build it first' % args.dll)
        return 1
    with open(args.dll, 'rb') as f:
        good = f.read()

    passed = failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, breaking, script, status, says, names_file in CASES:
            path = os.path.join(folder, 'kbdfault.dll')
            with open(path, 'wb') as f:
                f.write(breaking(good))
            done = subprocess.run(args.kbdsim + ['--driver', path, '--json', '-'],
                                  input=script.encode(), stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=120)
            err = done.stderr.decode(errors='replace')
            wanted = says + ([path] if names_file else [])
            problems = []
            if done.returncode != status:
                problems.append('exit %d, not %d' % (done.returncode, status))
            problems += ['standard error lacks %r' % s for s in wanted if s not in err]
            if status == 1 and done.stdout:
                problems.append('a trace on standard output')
            if problems:
                failed += 1
                print('FAIL %s: %s\n  standard error: %s' % (name, '; '.join(problems), err))
            else:
                passed += 1
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
