"""The parts of a linked 32-bit little-endian ARM ELF file that the DLL
converter reads: its sections, its symbols and the relocations that
ld --emit-relocs keeps."""

import struct

SHT_SYMTAB = 2
SHT_NOBITS = 8
SHT_REL = 9
SHT_RELA = 4
SHF_WRITE = 0x1
SHF_ALLOC = 0x2
SHF_EXECINSTR = 0x4
SHF_TLS = 0x400
SHN_UNDEF = 0
SHN_ABS = 0xFFF1
STB_WEAK = 2
EM_ARM = 40
ET_EXEC = 2


class ElfError(Exception):
    pass


class Section:
    """One section: its name, type, flags, address, size and, unless it
    takes no room in the file (NOBITS), its bytes."""

    def __init__(self, index, name, kind, flags, address, size, data, link, info):
        self.index = index
        self.name = name
        self.kind = kind
        self.flags = flags
        self.address = address
        self.size = size
        self.data = data
        self.link = link
        self.info = info

    @property
    def allocated(self):
        return bool(self.flags & SHF_ALLOC)


class Symbol:
    def __init__(self, name, value, size, binding, kind, section):
        self.name = name
        self.value = value
        self.size = size
        self.binding = binding
        self.kind = kind
        self.section = section  # section index, or SHN_UNDEF / SHN_ABS


class Relocation:
    """One REL entry: the address it patches, its type, and its symbol."""

    def __init__(self, offset, kind, symbol):
        self.offset = offset
        self.kind = kind
        self.symbol = symbol


class ElfFile:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.bytes = f.read()
        self._read_header()
        self.sections = self._read_sections()
        self.symbols = self._read_symbols()

    def _read_header(self):
        b = self.bytes
        if b[:4] != b"\x7fELF" or b[4] != 1 or b[5] != 1:
            raise ElfError(f"{self.path} is not a 32-bit little-endian ELF file")
        (self.type, self.machine, _, self.entry, _, self.section_offset, self.flags, _, _, _,
         self.section_entry_size, self.section_count, self.names_index) = struct.unpack_from(
             "<HHIIIIIHHHHHH", b, 16)
        if self.machine != EM_ARM:
            raise ElfError(f"{self.path} is not an ARM file (machine {self.machine})")
        if self.type != ET_EXEC:
            raise ElfError(f"{self.path} is not a linked image (ELF type {self.type})")

    def _read_sections(self):
        raw = []
        for i in range(self.section_count):
            raw.append(struct.unpack_from("<IIIIIIIIII", self.bytes,
                                          self.section_offset + i * self.section_entry_size))
        names = raw[self.names_index]
        name_table = self.bytes[names[4]:names[4] + names[5]]
        sections = []
        for i, (name, kind, flags, address, offset, size, link, info, _, _) in enumerate(raw):
            data = b"" if kind == SHT_NOBITS else self.bytes[offset:offset + size]
            sections.append(Section(i, _string(name_table, name), kind, flags, address, size,
                                    data, link, info))
        return sections

    def _read_symbols(self):
        table = next((s for s in self.sections if s.kind == SHT_SYMTAB), None)
        if table is None:
            raise ElfError(f"{self.path} has no symbol table")
        strings = self.sections[table.link].data
        symbols = []
        for offset in range(0, len(table.data), 16):
            name, value, size, info, _, section = struct.unpack_from("<IIIBBH", table.data,
                                                                     offset)
            symbols.append(Symbol(_string(strings, name), value, size, info >> 4, info & 0xF,
                                  section))
        return symbols

    def section(self, name):
        return next((s for s in self.sections if s.name == name), None)

    def symbol(self, name):
        return next((s for s in self.symbols if s.name == name), None)

    def relocations(self):
        """(target section, Relocation) for every REL entry of an allocated
        section. RELA does not occur on ARM; it is refused by the caller."""
        for rel in self.sections:
            if rel.kind != SHT_REL:
                continue
            target = self.sections[rel.info]
            for offset in range(0, len(rel.data), 8):
                where, info = struct.unpack_from("<II", rel.data, offset)
                yield target, Relocation(where, info & 0xFF, self.symbols[info >> 8])

    def read_word(self, address):
        for s in self.sections:
            if s.allocated and s.kind != SHT_NOBITS and s.address <= address < s.address + s.size:
                return struct.unpack_from("<I", s.data, address - s.address)[0]
        raise ElfError(f"{self.path}: no initialised section holds {address:#x}")


def _string(table, offset):
    end = table.index(b"\0", offset)
    return table[offset:end].decode("utf-8", "replace")
