#!/usr/bin/env python3
"""The build's payload guard. Usage: payload_guard.py PAYLOAD RELEASE_VERSION [STAMP]

Fails (exit 1), naming the file and what is wrong, unless PAYLOAD is a 32-bit
Windows GUI program: MZ and PE headers, machine i386, PE32, GUI subsystem, not a
DLL. Warns when the payload's own version information names a version other
than RELEASE_VERSION (the text the updater shows, e.g. 1.0098): neither its
binary file version is integer part, decimals, 0, 0 (1,98,0,0) nor its
FileVersion or ProductVersion text is the release version. Writes STAMP when the
payload passes."""
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pe_resources import MACHINE_I386, SUBSYSTEM_GUI, PeFile  # noqa: E402

MACHINES = {0x8664: 'x86-64', 0xAA64: 'ARM64', 0x1C0: 'ARM', 0x1C4: 'ARM Thumb-2', 0x200: 'Itanium'}
SUBSYSTEMS = {1: 'native', 3: 'console', 9: 'Windows CE', 10: 'EFI application'}
IMAGE_FILE_DLL = 0x2000


def problem(data: bytes):
    """What keeps the bytes from being a 32-bit Windows GUI program, or None."""
    if data[:2] != b'MZ':
        return 'no MZ header: not a Windows executable'
    if len(data) < 0x40:
        return 'too short for an MZ header'
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    if data[pe:pe + 4] != b'PE\0\0':
        return 'an MZ header without a PE header: not a Windows program'
    if len(data) < pe + 24 + 70:
        return 'its PE header is cut short'
    machine, characteristics = struct.unpack_from('<H16xH', data, pe + 4)
    if machine != MACHINE_I386:
        return f'built for machine {machine:#06x} ({MACHINES.get(machine, "unknown")}), not i386 (0x014c)'
    if struct.unpack_from('<H', data, pe + 24)[0] != 0x10B:
        return 'its optional header is not PE32'
    if characteristics & IMAGE_FILE_DLL:
        return 'a DLL, not a program'
    subsystem = struct.unpack_from('<H', data, pe + 24 + 68)[0]
    if subsystem != SUBSYSTEM_GUI:
        return f'subsystem {subsystem} ({SUBSYSTEMS.get(subsystem, "unknown")}), not a Windows GUI program (2)'
    return None


def version_disagreement(data: bytes, release: str):
    """A warning when the payload's own version information names another version, or None."""
    try:
        info = PeFile(data).version_info()
    except (ValueError, struct.error, UnicodeDecodeError):
        return 'its version information cannot be read'
    if info is None:
        return None
    whole, _, decimals = release.partition('.')
    expected = (int(whole), int(decimals), 0, 0)
    texts = [table.get(name, '').strip() for table in info.strings.values()
             for name in ('FileVersion', 'ProductVersion')]
    if info.file_version == expected or release in texts:
        return None
    shown = '.'.join(map(str, info.file_version))
    text = next((t for t in texts if t), '')
    return (f'its version information says {shown}' + (f' ("{text}")' if text else '') +
            f', but this release is {release} ({",".join(map(str, expected))})')


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    payload, release = Path(sys.argv[1]), sys.argv[2]
    if not payload.is_file():
        sys.exit(f'error: payload {payload}: no such file')
    data = payload.read_bytes()
    wrong = problem(data)
    if wrong:
        sys.exit(f'error: payload {payload} is not a 32-bit Windows GUI program: {wrong}')
    warning = version_disagreement(data, release)
    if warning:
        print(f'warning: payload {payload}: {warning}', file=sys.stderr)
    if len(sys.argv) == 4:
        stamp = Path(sys.argv[3])
        stamp.parent.mkdir(parents=True, exist_ok=True)
        stamp.write_text(f'{payload}\n{release}\n')


if __name__ == '__main__':
    main()
