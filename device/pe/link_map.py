"""The link map (ld -Map FILE) as the converter uses it: which object each
input section came from, so that a refusal can name the object."""

import os
import re


class LinkMap:
    def __init__(self, path):
        # (start, end, input section, object) of every input section placed.
        self.pieces = []
        if not path or not os.path.exists(path):
            return
        text = open(path, encoding="utf-8", errors="replace").read()
        start = text.find("Linker script and memory map")
        pending = None
        for line in text[start:].splitlines():
            # " .text.foo  0x10001000  0x24 obj.o", or the name alone on one
            # line and the rest on the next when the name is long.
            m = re.match(r"^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m:
                self._add(m.group(1), m.group(2), m.group(3), m.group(4))
                pending = None
                continue
            m = re.match(r"^ (\.\S+)$", line)
            if m:
                pending = m.group(1)
                continue
            m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m and pending:
                self._add(pending, m.group(1), m.group(2), m.group(3))
            pending = None

    def _add(self, section, address, size, obj):
        start, length = int(address, 16), int(size, 16)
        self.pieces.append((start, start + length, section, obj.strip()))

    def object_at(self, address):
        for start, end, _, obj in self.pieces:
            if start <= address < end:
                return obj
        return None

    def objects_of(self, section_name):
        """The objects that put input sections into an output section whose
        input sections are named like it (.init_array, .init_array.*)."""
        found = []
        for _, _, section, obj in self.pieces:
            if (section == section_name or section.startswith(section_name + ".")) \
                    and obj not in found:
                found.append(obj)
        return found


def shown(objects):
    if not objects:
        return "an object the link map does not name"
    return ", ".join(os.path.basename(o) for o in objects)


def cross_references(path):
    """Symbol -> [defining file, referring files...] from the map's cross
    reference table (ld --cref)."""
    refs = {}
    if not path or not os.path.exists(path):
        return refs
    text = open(path, encoding="utf-8", errors="replace").read()
    start = text.find("Cross Reference Table")
    if start < 0:
        return refs
    symbol = None
    for line in text[start:].splitlines()[1:]:
        if not line.strip() or line.startswith("Symbol "):
            continue
        m = re.match(r"(\S+)\s+(\S.*)$", line)
        if m:
            symbol = m.group(1)
            refs[symbol] = [m.group(2).strip()]
        elif symbol:
            refs[symbol].append(line.strip())
    return refs
