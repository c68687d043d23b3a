#!/usr/bin/env python3
"""The build's payload guard (tools/payload_guard.py), run as the build runs it:
each way a file can fail to be a 32-bit Windows GUI program is refused with the
file's name and the fault, and a payload whose own version information names
another version is let through with a warning naming both versions.

Fixtures are made from the stand-in Tervalon (no version information) and the
built update.exe (version information of the build) of TERVALON_BUILD_DIR."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
GUARD = SOURCE / "tools" / "payload_guard.py"
sys.path.insert(0, str(SOURCE / "tools"))
from pe_resources import PeFile  # noqa: E402

BUILD = Path(os.environ["TERVALON_BUILD_DIR"])
UPDATE_EXE = Path(os.environ.get("TERVALON_UPDATE_EXE") or BUILD / "dist" / "update.exe")
STANDIN = BUILD / "standin" / "tervalon_old.exe"


def patched(data: bytes, offset_from_pe: int, fmt: str, value: int) -> bytes:
    """The bytes with one field of the PE headers (offset from the PE signature) replaced."""
    copy = bytearray(data)
    struct.pack_into(fmt, copy, struct.unpack_from("<I", data, 0x3C)[0] + offset_from_pe, value)
    return bytes(copy)


def guard(payload: Path, release: str):
    stamp = payload.parent / "checked"
    stamp.unlink(missing_ok=True)
    done = subprocess.run([sys.executable, str(GUARD), str(payload), release, str(stamp)],
                          capture_output=True, text=True, timeout=30)
    return done.returncode, done.stdout + done.stderr, stamp.exists()


class PayloadGuardTest(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="tervalon-guard-")) / "Release Files"
        self.folder.mkdir()
        self.addCleanup(shutil.rmtree, self.folder.parent, ignore_errors=True)

    def write(self, name: str, data: bytes) -> Path:
        path = self.folder / name
        path.write_bytes(data)
        return path

    def test_what_is_not_a_32_bit_windows_gui_program_is_refused_by_name(self):
        program = STANDIN.read_bytes()
        self.assertIsNone(PeFile(program).version_info(), "the stand-in fixture has grown version information")
        cases = [  # name, bytes, what the guard must say
            ("text", b"Tervalon 1.0098\r\n", "no MZ header"),
            ("empty", b"", "no MZ header"),
            ("DOS program", b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40) + bytes(0x40), "an MZ header without a PE header"),
            ("x86-64", patched(program, 4, "<H", 0x8664), "built for machine 0x8664 (x86-64), not i386"),
            ("PE32+", patched(program, 24, "<H", 0x20B), "its optional header is not PE32"),
            ("console", patched(program, 24 + 68, "<H", 3), "subsystem 3 (console), not a Windows GUI program"),
            ("DLL", patched(program, 22, "<H", struct.unpack_from("<H", program, struct.unpack_from(
                "<I", program, 0x3C)[0] + 22)[0] | 0x2000), "a DLL, not a program"),
            ("cut short", program[:struct.unpack_from("<I", program, 0x3C)[0] + 30], "its PE header is cut short"),
        ]
        for name, data, fault in cases:
            with self.subTest(name):
                payload = self.write(f"{name}.exe", data)
                code, said, stamped = guard(payload, "1.0098")
                self.assertEqual(code, 1, said)
                self.assertIn(f"error: payload {payload} is not a 32-bit Windows GUI program: {fault}", said)
                self.assertFalse(stamped)
        code, said, stamped = guard(self.write("Tervalon.exe", program), "1.0098")
        self.assertEqual((code, said, stamped), (0, "", True))

    def test_another_version_in_the_payload_is_named_beside_the_release_version(self):
        payload = self.write("Tervalon.exe", UPDATE_EXE.read_bytes())
        own = PeFile(payload.read_bytes()).version_info()
        shown = own.strings["041804E2"]["FileVersion"]
        whole, _, decimals = shown.partition(".")
        self.assertEqual(own.file_version, (int(whole), int(decimals), 0, 0))
        code, said, stamped = guard(payload, shown)
        self.assertEqual((code, said, stamped), (0, "", True))

        other = f"{int(whole) + 1}.{decimals}"
        code, said, stamped = guard(payload, other)
        self.assertEqual(code, 0, said)
        self.assertTrue(stamped)
        self.assertEqual(said.strip(), f'warning: payload {payload}: its version information says '
                                       f'{whole}.{int(decimals)}.0.0 ("{shown}"), but this release is '
                                       f'{other} ({int(whole) + 1},{int(decimals)},0,0)')


if __name__ == "__main__":
    unittest.main()
