"""Module-definition files (.def): the DLL a file names and the functions it
lists, each with its name and, where it gives one, its ordinal."""

import re


class DefEntry:
    """One line of EXPORTS: the function's plain name (without the x86
    argument size @N), its ordinal or None, and whether it is known by
    ordinal alone (NONAME)."""

    def __init__(self, name, ordinal, noname):
        self.name = name
        self.ordinal = ordinal
        self.noname = noname

    @property
    def by_ordinal(self):
        return self.ordinal is not None


class DefFile:
    def __init__(self, path):
        self.path = path
        self.library = None
        self.entries = []
        in_exports = False
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            line = line.split(";", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "LIBRARY":
                self.library = words[1] if len(words) > 1 else None
                in_exports = False
            elif words[0] == "EXPORTS":
                in_exports = True
                words = words[1:]
                if words:
                    self._add(words, number)
            elif in_exports:
                self._add(words, number)
            else:
                raise ValueError(f"{path}:{number}: {line!r} is not understood")

    def _add(self, words, number):
        name = re.sub(r"@\d+$", "", words[0])
        ordinal = None
        noname = False
        for word in words[1:]:
            if re.fullmatch(r"@\d+", word):
                ordinal = int(word[1:])
            elif word == "NONAME":
                noname = True
            else:
                raise ValueError(f"{self.path}:{number}: {word!r} is not understood")
        self.entries.append(DefEntry(name, ordinal, noname))

    def names(self):
        return [e.name for e in self.entries]


def read_defs(paths):
    """The .def files at paths, in order, those that name the same DLL made
    one: a DLL's functions may be listed over several files, as a build's
    additions to the system's list are (device/debug/)."""
    merged = []
    for path in paths:
        d = DefFile(path)
        same = next((m for m in merged if m.library.lower() == d.library.lower()), None)
        if same is None:
            merged.append(d)
            continue
        for e in d.entries:
            if e.name in same.names():
                raise ValueError(f"{path}: {e.name} is listed in {same.path} already")
            same.entries.append(e)
    return merged
