#!/usr/bin/env python3
"""Checks that a DLL for the handheld's ARM core holds nothing but ARMv4
ARM-state code, the architecture level of the system's ARM builds, and
nothing that reaches for the Linux kernel's helper page.

The DLL's .text must be the bytes of the linked image's .text, whose
disassembly (objdump, with the image's mapping symbols telling code from
literal data) is then read instruction by instruction: every mnemonic must be
one of ARMv4's (bx, blx, clz, ldrd, strd, pld and the rest of later
architectures are named), and no literal word and no instruction may make an
address of the helper page at 0xffff0000..0xffff0fff, which libgcc's atomic
helpers call on Linux and which does not exist on the handheld.

    check_instructions.py --objdump arm-linux-gnueabi-objdump --elf kbdnordic.elf kbdnordic.dll
"""

import argparse
import os
import re
import subprocess
import sys

import pefile

CONDITIONS = ("", "eq", "ne", "cs", "hs", "cc", "lo", "mi", "pl", "vs", "vc", "hi", "ls", "ge",
              "lt", "gt", "le", "al")
# ARMv4's instructions in ARM state, as objdump names them (unified syntax).
DATA_PROCESSING = ("and", "eor", "sub", "rsb", "add", "adc", "sbc", "rsc", "orr", "mov", "bic",
                   "mvn", "lsl", "lsr", "asr", "ror", "rrx", "mul", "mla", "umull", "umlal",
                   "smull", "smlal")
COMPARISONS = ("tst", "teq", "cmp", "cmn")
OTHERS = ("b", "bl", "swp", "swpb", "svc", "swi", "mrs", "msr", "cdp", "ldc", "stc", "ldcl", "stcl",
          "mcr", "mrc", "push", "pop")
LOAD_STORE_SIZES = ("", "b", "h", "sb", "sh", "t", "bt")
BLOCK_MODES = ("", "ia", "ib", "da", "db", "fd", "fa", "ed", "ea")
# What later architectures added, for the message.
LATER = {"bx": "ARMv4T", "blx": "ARMv5T", "clz": "ARMv5T", "bkpt": "ARMv5T", "ldrd": "ARMv5TE",
         "strd": "ARMv5TE", "pld": "ARMv5TE", "mcrr": "ARMv5TE", "mrrc": "ARMv5TE",
         "ldrex": "ARMv6", "strex": "ARMv6", "dmb": "ARMv7", "dsb": "ARMv7", "isb": "ARMv7",
         "movw": "ARMv6T2", "movt": "ARMv6T2"}
HELPER_PAGE = (0xFFFF0000, 0xFFFF0FFF)
NOP = "e1a00000"  # mov r0, r0


def armv4_mnemonics():
    names = set()
    for c in CONDITIONS:
        for base in DATA_PROCESSING:
            names |= {base + c, base + "s" + c}
        for base in COMPARISONS + OTHERS:
            names.add(base + c)
        for base in ("ldr", "str"):
            for size in LOAD_STORE_SIZES:
                names |= {base + size + c, base + c + size}
        for base in ("ldm", "stm"):
            for mode in BLOCK_MODES:
                names |= {base + mode + c, base + c + mode}
    return names


def later_architecture(mnemonic):
    for name, architecture in LATER.items():
        if mnemonic == name or any(mnemonic == name + c for c in CONDITIONS) or \
                mnemonic.startswith(name) and mnemonic[len(name):] in CONDITIONS:
            return architecture
    if re.match(r"^(smla|smul|smlal|qadd|qsub|qdadd|qdsub)", mnemonic):
        return "ARMv5TE"
    return None


def text_of_dll(path):
    pe = pefile.PE(path)
    for s in pe.sections:
        if s.Name.rstrip(b"\0") == b".text":
            return s.get_data()[:s.Misc_VirtualSize]
    return None


def text_of_elf(objdump, path):
    out = subprocess.run([objdump, "-s", "-j", ".text", path], check=True, capture_output=True,
                         text=True).stdout
    data = bytearray()
    for line in out.splitlines():
        m = re.match(r"^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ?){1,4})", line)
        if m:
            data += bytes.fromhex(m.group(1).replace(" ", ""))
    return bytes(data)


def faults_of(disassembly, allowed):
    faults = []
    function = "?"
    for line in disassembly.splitlines():
        m = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if m:
            function = m.group(1)
            continue
        m = re.match(r"^\s*([0-9a-f]+):\s+([0-9a-f]{8})\s+(\S+)\s*(.*)$", line)
        if not m:
            continue
        address, word, mnemonic, operands = m.groups()
        where = f"at {address} in {function}"
        if mnemonic == ".word":
            value = int(word, 16)
            if HELPER_PAGE[0] <= value <= HELPER_PAGE[1]:
                faults.append(f"the word {value:#x} {where} is an address of the Linux kernel's "
                              f"helper page, which the handheld does not have")
            continue
        if mnemonic.startswith("<UNDEFINED>") or "UNDEFINED" in operands:
            faults.append(f"the word {word} {where} is no ARMv4 instruction")
            continue
        if re.match(r"mvn\w*$", mnemonic) and re.search(r"#61440\b|#0xf000\b", operands):
            faults.append(f"{mnemonic} {operands.split(';')[0].strip()} {where} makes an address "
                          f"of the Linux kernel's helper page, which the handheld does not have")
            continue
        if mnemonic == "nop":
            if word != NOP:
                faults.append(f"nop ({word}) {where} is the hint of a later architecture")
            continue
        if mnemonic not in allowed:
            architecture = later_architecture(mnemonic)
            since = f" (from {architecture} on)" if architecture else ""
            faults.append(f"{mnemonic} {where} is beyond ARMv4{since}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--elf", required=True, help="the image the DLL was converted from")
    parser.add_argument("dll")
    args = parser.parse_args()
    name = os.path.basename(args.dll)

    shipped = text_of_dll(args.dll)
    linked = text_of_elf(args.objdump, args.elf)
    if shipped is None or shipped != linked:
        print(f"error: {name}'s .text is not the .text of {os.path.basename(args.elf)}: the "
              f"disassembly would not be the DLL's", file=sys.stderr)
        return 1
    disassembly = subprocess.run([args.objdump, "-d", "-j", ".text", args.elf], check=True,
                                 capture_output=True, text=True).stdout
    faults = faults_of(disassembly, armv4_mnemonics())
    for fault in faults:
        print(f"error: {name}: {fault}", file=sys.stderr)
    if faults:
        return 1
    count = len(re.findall(r"^\s*[0-9a-f]+:\s+[0-9a-f]{8}\s", disassembly, re.M))
    print(f"{name}: {len(shipped)} bytes of code, {count} words, every instruction ARMv4, no "
          f"address of the Linux helper page")
    return 0


if __name__ == "__main__":
    sys.exit(main())
