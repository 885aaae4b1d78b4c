#!/usr/bin/env python3
"""Checks what the driver's object files need from outside themselves.

Every symbol that the objects use and none of them defines must be a
platform function (of the namespace platform, or a C function that a header
of platform/ declares) or one of the run-time helpers listed in
device/runtime_helpers.txt. Any other names the objects that call it.

    check_runtime_helpers.py --nm arm-linux-gnueabi-nm \\
        --helpers device/runtime_helpers.txt --platform platform OBJECT...

With --runtime OBJECT... (the ARM DLLs' own helpers) and --core-def
coredll.def, it also checks where each helper comes from: those the list
gives to the DLL must be defined by the runtime objects, and the others
must be functions of the core library's .def file.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys

# The C++ names of the platform interface: everything of namespace platform.
PLATFORM_PREFIX = "_ZN8platform"
# Made by the linker, not called: the global offset table that the
# position-independent code of a Linux shared library addresses its data
# through. The device's DLLs have none.
LINKER_SYMBOLS = {"_GLOBAL_OFFSET_TABLE_"}


def helpers_of(path):
    """(symbol, where it comes from) of each line of the helper list that is
    not a comment."""
    helpers = []
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line and not line.startswith("#"):
            words = line.split()
            helpers.append((words[0], words[1]))
    return helpers


def helper_names(path):
    return [name for name, _ in helpers_of(path)]


def def_names(path):
    """The plain names of a .def file's functions."""
    names = set()
    exports = False
    for line in open(path, encoding="utf-8"):
        line = line.split(";", 1)[0].strip()
        if line.startswith("EXPORTS"):
            exports = True
        elif exports and line:
            names.add(re.sub(r"@\d+$", "", line.split()[0]))
    return names


def platform_c_functions(folder):
    """The text of every extern "C" block of the platform headers, where the
    C functions of the platform (those of the support library) are
    declared."""
    blocks = []
    for header in sorted(glob.glob(os.path.join(folder, "*.h"))):
        text = open(header, encoding="utf-8").read()
        blocks += re.findall(r'extern "C"\s*\{(.*?)\n\}', text, re.S)
    return "\n".join(blocks)


def symbols(nm, path):
    """The symbols one object defines and the ones it uses without
    defining."""
    out = subprocess.run([nm, path], check=True, capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        m = re.match(r"^\s*(?:[0-9a-fA-F]+\s+)?([A-Za-z])\s+(\S+)$", line)
        if not m:
            continue
        (undefined if m.group(1) == "U" else defined).add(m.group(2))
    return defined, undefined


def demangled(names):
    tool = shutil.which("c++filt")
    if not tool or not names:
        return {name: name for name in names}
    out = subprocess.run([tool], input="\n".join(names), check=True, capture_output=True,
                         text=True).stdout.splitlines()
    return dict(zip(names, out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nm", required=True)
    parser.add_argument("--helpers", required=True, help="device/runtime_helpers.txt")
    parser.add_argument("--platform", required=True, help="the platform/ folder")
    parser.add_argument("--runtime", nargs="*", default=[], metavar="OBJECT",
                        help="the objects of the ARM DLLs' own helpers")
    parser.add_argument("--core-def", help="device/coredll.def")
    parser.add_argument("objects", nargs="+")
    args = parser.parse_args()

    helpers = helper_names(args.helpers)
    c_functions = platform_c_functions(args.platform)
    defined, callers = set(), {}
    for path in args.objects:
        object_defined, object_undefined = symbols(args.nm, path)
        defined |= object_defined
        for name in object_undefined:
            callers.setdefault(name, []).append(os.path.basename(path))
    needed = sorted(set(callers) - defined - LINKER_SYMBOLS)

    def is_platform(name):
        if name.startswith(PLATFORM_PREFIX):
            return True
        return not name.startswith("_Z") and re.search(rf"\b{re.escape(name)}\s*\(",
                                                       c_functions) is not None

    names = demangled(needed)
    platform = [name for name in needed if is_platform(name)]
    used_helpers = [name for name in needed if name in helpers]
    strays = [name for name in needed if name not in platform and name not in used_helpers]
    for name in strays:
        shown = names[name] if names[name] == name else f"{names[name]} ({name})"
        print(f"error: the driver's objects need {shown}, which is neither a platform "
              f"function nor a run-time helper of {os.path.basename(args.helpers)}; "
              f"used by {', '.join(sorted(callers[name]))}", file=sys.stderr)
    if args.core_def:
        runtime_defined = set()
        for path in args.runtime:
            runtime_defined |= symbols(args.nm, path)[0]
        core = def_names(args.core_def)
        for name, source in helpers_of(args.helpers):
            if source == "DLL" and name not in runtime_defined:
                strays.append(name)
                print(f"error: {name} is one of the DLL's own helpers in "
                      f"{os.path.basename(args.helpers)}, but no runtime object defines it",
                      file=sys.stderr)
            elif source != "DLL" and name not in core:
                strays.append(name)
                print(f"error: {name} comes from {source} in {os.path.basename(args.helpers)}, "
                      f"but {os.path.basename(args.core_def)} does not list it", file=sys.stderr)
    if strays:
        return 1
    print(f"the driver's {len(args.objects)} objects need {len(platform)} platform functions "
          f"and the run-time helpers {', '.join(used_helpers) or '(none)'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
