#!/usr/bin/env python3
"""The figures of the device-arm build's DLLs: each DLL's file size and its
code and constant data (.text + .rdata) against the goal, and the deepest
stack of each export and of the interrupt thread.

    dll_figures.py --objdump arm-linux-gnueabi-objdump --bin build-device-arm/bin

The stack depths come from each DLL's linked image (NAME.elf beside it): a
function's frame is the most its code pushes and subtracts from sp, and its
depth that frame plus the deepest of the functions it calls or branches to,
an upper bound. Calls into the core library and QZlib count as 0 (their
stacks are the system's), and calls through a pointer are listed apart: the
windowing subsystem's callback is the caller's, and the interrupt thread is
the start routine's frame plus the thread body's depth.
"""

import argparse
import os
import re
import subprocess
import sys

import pefile

LAYOUTS = ("nordic", "brazil", "latam")
GOAL_BYTES = 16 * 1024
EXPORTS = ("KeybdDriverEntry", "KeybdDriverGetInfo", "KeybdDriverSetMode",
           "KeybdDriverInitializeEx", "KeybdDriverPowerHandler", "KeybdDriverInitStates",
           "KeybdDriverVKeyToUnicode")
THREAD_START = "RunThreadBody"
THREAD_BODY = "kbd::InterruptThread"


def sizes(dll):
    pe = pefile.PE(dll)
    by_name = {s.Name.rstrip(b"\0").decode(): s.Misc_VirtualSize for s in pe.sections}
    return os.path.getsize(dll), by_name.get(".text", 0) + by_name.get(".rdata", 0)


def registers(operands):
    m = re.search(r"\{([^}]*)\}", operands)
    count = 0
    for part in m.group(1).split(",") if m else []:
        part = part.strip()
        r = re.match(r"r(\d+)-r(\d+)$", part)
        count += int(r.group(2)) - int(r.group(1)) + 1 if r else 1
    return count


class Function:
    def __init__(self, name):
        self.name = name
        self.frame = 0
        self.callees = set()
        self.indirect = False


def functions_of(objdump, elf):
    out = subprocess.run([objdump, "-d", "-C", "-j", ".text", elf], check=True,
                         capture_output=True, text=True).stdout
    functions = {}
    current = None
    offset = 0
    previous = ""
    for line in out.splitlines():
        m = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if m:
            current = functions.setdefault(m.group(1), Function(m.group(1)))
            offset = 0
            continue
        m = re.match(r"^\s*[0-9a-f]+:\s+[0-9a-f]{8}\s+(\S+)\s*(.*)$", line)
        if not m or current is None:
            continue
        mnemonic, operands = m.groups()
        if mnemonic in ("push", "stmdb", "stmfd") and (mnemonic == "push" or
                                                       operands.startswith("sp!")):
            offset += 4 * registers(operands)
        elif mnemonic == "sub" and re.match(r"sp, sp, #(\d+)", operands):
            offset += int(re.match(r"sp, sp, #(\d+)", operands).group(1))
        current.frame = max(current.frame, offset)
        target = re.search(r"<([^+>]+)>", operands)
        if mnemonic in ("bl", "b") or re.match(r"b(l)?(eq|ne|cs|cc|mi|pl|hi|ls|ge|lt|gt|le)$",
                                                mnemonic):
            if target and target.group(1) != current.name:
                current.callees.add(target.group(1))
        if previous.startswith("mov\tlr, pc") and (mnemonic.startswith("ldr") and
                                                    operands.startswith("pc") or
                                                    mnemonic == "mov" and
                                                    operands.startswith("pc")):
            current.indirect = True
        previous = f"{mnemonic}\t{operands}"
    return functions


def depth(functions, name, seen=()):
    f = functions.get(name)
    if f is None or name in seen:
        return 0
    deepest = max((depth(functions, c, seen + (name,)) for c in f.callees), default=0)
    return f.frame + deepest


def find(functions, prefix):
    return next((n for n in functions if n.startswith(prefix) or
                 re.search(r"\b" + re.escape(prefix) + r"\(", n)), None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--bin", required=True)
    args = parser.parse_args()

    print(f"{'ARM DLL':<16}{'file bytes':>12}{'.text+.rdata':>14}{'goal':>10}  met?")
    for layout in LAYOUTS:
        dll = os.path.join(args.bin, f"kbd{layout}.dll")
        size, code = sizes(dll)
        print(f"{os.path.basename(dll):<16}{size:>12,}{code:>14,}{'< 16 KiB':>10}  "
              f"{'yes' if code < GOAL_BYTES else 'NO'}")

    print()
    print(f"{'deepest stack, bytes':<28}" + "".join(f"{'kbd' + l:>12}" for l in LAYOUTS))
    rows = {}
    indirect = set()
    for layout in LAYOUTS:
        functions = functions_of(args.objdump, os.path.join(args.bin, f"kbd{layout}.elf"))
        indirect |= {n for n, f in functions.items() if f.indirect}
        for export in EXPORTS:
            rows.setdefault(export, []).append(depth(functions, export))
        start, body = find(functions, THREAD_START), find(functions, THREAD_BODY)
        thread = (functions[start].frame if start else 0) + (depth(functions, body) if body else 0)
        rows.setdefault("the interrupt thread", []).append(thread)
    for name, values in rows.items():
        print(f"{name:<28}" + "".join(f"{v:>12,}" for v in values))
    print("(calls through a pointer, whose callee's stack comes on top: "
          f"{', '.join(sorted(indirect)) or 'none'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
