"""Reads the headers and resources of a 32-bit PE file: enough to check what a
build carries and what a payload is."""
import struct

MACHINE_I386 = 0x14C
SUBSYSTEM_GUI = 2
RT_VERSION = 16
RT_MANIFEST = 24


class PeFile:
    def __init__(self, data: bytes):
        self.data = data
        if data[:2] != b'MZ':
            raise ValueError('no MZ header: not a Windows executable')
        if len(data) < 0x40:
            raise ValueError('too short for an MZ header')
        pe = struct.unpack_from('<I', data, 0x3C)[0]
        if data[pe:pe + 4] != b'PE\0\0':
            raise ValueError('an MZ header without a PE header: not a Windows program')
        self.machine, sections = struct.unpack_from('<HH', data, pe + 4)
        self.timestamp = struct.unpack_from('<I', data, pe + 8)[0]
        optional_size = struct.unpack_from('<H', data, pe + 20)[0]
        optional = pe + 24
        if struct.unpack_from('<H', data, optional)[0] != 0x10B:
            raise ValueError('not a 32-bit PE file (its optional header is not PE32)')
        self.subsystem = struct.unpack_from('<H', data, optional + 68)[0]
        self.resource_rva = struct.unpack_from('<I', data, optional + 96 + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            vsize, vaddr, rawsize, rawptr = struct.unpack_from('<4I', data, table + 40 * i + 8)
            self.sections.append((vaddr, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for vaddr, size, rawptr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rawptr + rva - vaddr
        raise ValueError(f'RVA {rva:#x} is in no section')

    def _entries(self, directory):
        base = self.offset(self.resource_rva)
        named, ids = struct.unpack_from('<12xHH', self.data, base + directory)
        for i in range(named + ids):
            name, target = struct.unpack_from('<II', self.data, base + directory + 16 + 8 * i)
            if name & 0x80000000:
                length = struct.unpack_from('<H', self.data, base + (name & 0x7FFFFFFF))[0]
                start = base + (name & 0x7FFFFFFF) + 2
                key = self.data[start:start + 2 * length].decode('utf-16-le')
            else:
                key = name
            yield key, target

    def resources(self):
        """(type, name, language) -> bytes, for every resource of the file."""
        if self.resource_rva == 0:
            return {}
        found = {}
        base = self.offset(self.resource_rva)
        for rtype, t in self._entries(0):
            for rname, n in self._entries(t & 0x7FFFFFFF):
                for lang, leaf in self._entries(n & 0x7FFFFFFF):
                    rva, size = struct.unpack_from('<II', self.data, base + leaf)
                    start = self.offset(rva)
                    found[(rtype, rname, lang)] = self.data[start:start + size]
        return found

    def version_info(self):
        """The first VERSIONINFO resource, read (see VersionInfo), or None."""
        blocks = [data for (rtype, _, _), data in self.resources().items() if rtype == RT_VERSION]
        return VersionInfo(blocks[0]) if blocks else None


def _align4(position):
    return (position + 3) & ~3


def _node(data, position):
    """One VERSIONINFO node: (key, value bytes, is text, children, end)."""
    length, value_length, is_text = struct.unpack_from('<HHH', data, position)
    end = position + length
    key_end = position + 6
    while data[key_end:key_end + 2] != b'\0\0':
        key_end += 2
    key = data[position + 6:key_end].decode('utf-16-le')
    value_start = _align4(key_end + 2)
    value_end = min(end, value_start + (2 * value_length if is_text else value_length))
    children, child = [], _align4(value_end)
    while child + 6 <= end:
        node = _node(data, child)
        if node[4] <= child:
            break
        children.append(node)
        child = _align4(node[4])
    return key, data[value_start:value_end], bool(is_text), children, end


class VersionInfo:
    """A VERSIONINFO resource: the binary versions, the string tables and the translations."""

    def __init__(self, data: bytes):
        key, value, _, children, _ = _node(data, 0)
        if key != 'VS_VERSION_INFO':
            raise ValueError(f'a version resource keyed {key!r}')
        signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from('<6I', value)
        if signature != 0xFEEF04BD:
            raise ValueError('a version resource without VS_FIXEDFILEINFO')
        quad = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)  # noqa: E731
        self.file_version = quad(file_ms, file_ls)
        self.product_version = quad(product_ms, product_ls)
        self.strings = {}        # table key, e.g. "041804E2" -> {name: text}
        self.translations = []   # (language, code page)
        for name, _, _, blocks, _ in children:
            if name == 'StringFileInfo':
                for table, _, _, values, _ in blocks:
                    self.strings[table] = {n: v.decode('utf-16-le').split('\0')[0] for n, v, _, _, _ in values}
            elif name == 'VarFileInfo':
                for n, v, _, _, _ in blocks:
                    if n == 'Translation':
                        self.translations += [struct.unpack_from('<HH', v, i) for i in range(0, len(v) - 3, 4)]
