"""Writes a PE32 image: the MS-DOS header, the PE signature, the COFF file
header, the optional header with its data directories, the section table and
the sections, with the image's checksum. Nothing in it depends on the time
or the build folder, so the same sections give the same bytes."""

import struct

MACHINE_ARM = 0x1C0
SECTION_ALIGNMENT = 0x1000
FILE_ALIGNMENT = 0x200
DOS_HEADER_SIZE = 0x40
OPTIONAL_HEADER_SIZE = 224
SECTION_HEADER_SIZE = 40

# File header characteristics: an executable image without line numbers or
# local symbols, for a 32-bit machine, and a DLL.
IMAGE_FILE_EXECUTABLE_IMAGE = 0x0002
IMAGE_FILE_LINE_NUMS_STRIPPED = 0x0004
IMAGE_FILE_LOCAL_SYMS_STRIPPED = 0x0008
IMAGE_FILE_32BIT_MACHINE = 0x0100
IMAGE_FILE_DLL = 0x2000
DLL_CHARACTERISTICS = (IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_LINE_NUMS_STRIPPED |
                       IMAGE_FILE_LOCAL_SYMS_STRIPPED | IMAGE_FILE_32BIT_MACHINE | IMAGE_FILE_DLL)

# Section characteristics.
CODE = 0x00000020
INITIALIZED_DATA = 0x00000040
DISCARDABLE = 0x02000000
EXECUTE = 0x20000000
READ = 0x40000000
WRITE = 0x80000000

# Data directory indexes.
EXPORT_DIRECTORY = 0
IMPORT_DIRECTORY = 1
BASE_RELOCATION_DIRECTORY = 5
IAT_DIRECTORY = 12


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


class PeSection:
    def __init__(self, name, rva, virtual_size, data, characteristics):
        self.name = name
        self.rva = rva
        self.virtual_size = virtual_size
        self.data = data
        self.characteristics = characteristics


def checksum(image):
    """The image checksum, computed with its own field at 0: the file's 16-bit
    words added with end-around carry, plus the file's length."""
    total = 0
    data = image + (b"\0" if len(image) % 2 else b"")
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def write_image(*, machine, image_base, sections, entry_rva, directories, subsystem,
                system_version, stack=(0x10000, 0x1000), heap=(0x100000, 0x1000)):
    """The image's bytes. sections: PeSection in address order; directories:
    {index: (rva, size)}; system_version: (major, minor) of the OS and of the
    subsystem."""
    header_size = align(DOS_HEADER_SIZE + 4 + 20 + OPTIONAL_HEADER_SIZE +
                        SECTION_HEADER_SIZE * len(sections), FILE_ALIGNMENT)
    file_offset = header_size
    table = bytearray()
    body = bytearray()
    size_of_code = size_of_data = 0
    base_of_code = base_of_data = 0
    for s in sections:
        raw_size = align(len(s.data), FILE_ALIGNMENT)
        pointer = file_offset if raw_size else 0
        name = s.name.encode().ljust(8, b"\0")
        table += struct.pack("<8sIIIIIIHHI", name, s.virtual_size, s.rva, raw_size, pointer, 0,
                             0, 0, 0, s.characteristics)
        body += s.data + bytes(raw_size - len(s.data))
        file_offset += raw_size
        if s.characteristics & CODE:
            size_of_code += raw_size
            base_of_code = base_of_code or s.rva
        elif s.characteristics & INITIALIZED_DATA:
            size_of_data += raw_size
            base_of_data = base_of_data or s.rva
    last = sections[-1]
    size_of_image = align(last.rva + last.virtual_size, SECTION_ALIGNMENT)

    dos = bytearray(DOS_HEADER_SIZE)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, DOS_HEADER_SIZE)
    file_header = struct.pack("<HHIIIHH", machine, len(sections), 0, 0, 0, OPTIONAL_HEADER_SIZE,
                              DLL_CHARACTERISTICS)
    major, minor = system_version
    optional = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", 0x10B, 1, 0, size_of_code,
                           size_of_data, 0, entry_rva, base_of_code, base_of_data, image_base,
                           SECTION_ALIGNMENT, FILE_ALIGNMENT, major, minor, 0, 0, major, minor,
                           0, size_of_image, header_size, 0, subsystem, 0, stack[0], stack[1],
                           heap[0], heap[1], 0, 16)
    for index in range(16):
        optional += struct.pack("<II", *directories.get(index, (0, 0)))
    headers = bytes(dos) + b"PE\0\0" + file_header + optional + bytes(table)
    image = bytearray(headers + bytes(header_size - len(headers)) + bytes(body))
    checksum_offset = DOS_HEADER_SIZE + 4 + 20 + 64
    struct.pack_into("<I", image, checksum_offset, checksum(bytes(image)))
    return bytes(image)
