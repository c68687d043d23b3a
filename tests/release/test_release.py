#!/usr/bin/env python3
"""tools/release.sh end to end: two releases of one commit, from two source
folders into two build folders, one of them signed with a throw-away
certificate made here. The unsigned bytes must agree, the signature must verify
against that certificate, the signed file must carry its payload and update an
installation under Wine, and every refused release must leave no update.exe.

Environment (set by ctest): TERVALON_BUILD_DIR, the win32 build tree whose
padded stand-in Tervalon (payload/Tervalon.exe) is the payload, and the
variables of tests/e2e/harness.py."""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
from dataclasses import replace
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tools"))
sys.path.insert(0, str(SOURCE / "tests" / "e2e"))
sys.path.insert(0, str(SOURCE / "tests" / "win32"))
from check_payload import payload_of  # noqa: E402
from harness import Build, Scenario  # noqa: E402
from pe_resources import RT_MANIFEST, PeFile  # noqa: E402
from test_update_run import INSTALLED, SUCCESS, TARGET, UpdateRun  # noqa: E402

VERSION = "1.0105"
COMPANY = "Firma Ştefan S.R.L."
COPYRIGHT = "© 2026 Firma Ştefan"
PASSWORD = "parola de test"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}


def release(*args, source=SOURCE, cwd=None):
    """Runs tools/release.sh; (exit code, what it wrote, seconds taken)."""
    began = time.monotonic()
    done = subprocess.run([str(source / "tools" / "release.sh"), *map(str, args)], capture_output=True, text=True,
                          env=dict(os.environ, TERVALON_COPYRIGHT=COPYRIGHT), stdin=subprocess.DEVNULL, timeout=600,
                          cwd=cwd)
    return done.returncode, done.stdout + done.stderr, time.monotonic() - began


def run_quietly(*command, cwd=None):
    return subprocess.run(list(map(str, command)), capture_output=True, text=True, cwd=cwd, timeout=120)


def make_certificate(folder: Path, name: str):
    """A self-signed code-signing certificate: (certificate PEM, PKCS#12 file, password file)."""
    key, certificate, bundle, password = (folder / f"{name}{suffix}" for suffix in (".key", ".pem", ".p12", ".pw"))
    made = run_quietly("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                       certificate, "-days", "2", "-subj", f"/CN={name}", "-addext", "extendedKeyUsage=codeSigning")
    assert made.returncode == 0, made.stderr
    password.write_text(PASSWORD + "\n")
    made = run_quietly("openssl", "pkcs12", "-export", "-inkey", key, "-in", certificate, "-out", bundle,
                       "-passout", f"file:{password}")
    assert made.returncode == 0, made.stderr
    return certificate, bundle, password


class ReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.build = Build.from_environment()
        cls.payload = cls.build.directory / "payload" / "Tervalon.exe"
        cls.scratch = Path(tempfile.mkdtemp(prefix="tervalon-release-test-"))
        cls.addClassCleanup(shutil.rmtree, cls.scratch, ignore_errors=True)
        cls.certificate, cls.bundle, cls.password = make_certificate(cls.scratch, "Tervalon test signing")

        # The second source folder: a copy at another path, of another length.
        cls.other_source = cls.scratch / "another checkout" / "tervalon"
        shutil.copytree(SOURCE, cls.other_source, symlinks=True,
                        ignore=lambda folder, names: {"build", ".git"} & set(names) if folder == str(SOURCE) else set())

        cls.unsigned, cls.signed = cls.scratch / "unsigned", cls.scratch / "signed"
        common = ["--payload", cls.payload, "--version", VERSION, "--company", COMPANY]
        cls.unsigned_run = release(*common, "--out", cls.unsigned)
        # Signing files and output folder given relative to the current folder, as a person types them.
        cls.signed_run = release(*common, "--sign-pkcs12", cls.bundle.name, "--sign-password-file", cls.password.name,
                                 "--out", cls.signed.name, source=cls.other_source, cwd=cls.scratch)
        for code, said, seconds in (cls.unsigned_run, cls.signed_run):
            print(f"release took {seconds:.1f} s: {said.strip().splitlines()[-1] if said.strip() else ''}",
                  file=sys.stderr)

    def released(self, run, folder):
        code, said, _ = run
        self.assertEqual(code, 0, said)
        exe = folder / "update.exe"
        checked = run_quietly("sha256sum", "-c", "update.exe.sha256", cwd=folder)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertEqual((folder / "update.exe.sha256").read_text(),
                         f"{hashlib.sha256(exe.read_bytes()).hexdigest()}  update.exe\n")
        return exe

    def test_two_folders_give_the_same_bytes_and_signing_only_adds_the_signature(self):
        unsigned = self.released(self.unsigned_run, self.unsigned)
        signed = self.released(self.signed_run, self.signed)
        stripped = self.scratch / "stripped.exe"
        removed = run_quietly("osslsigncode", "remove-signature", "-in", signed, "-out", stripped)
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertNotEqual(signed.read_bytes(), unsigned.read_bytes())
        self.assertEqual(stripped.read_bytes(), unsigned.read_bytes(),
                         "the build from the other folder differs from the first once its signature is removed")
        data = unsigned.read_bytes()
        self.assertEqual(PeFile(data).timestamp, 0, "the link time is stamped into the PE header")
        for folder in (str(SOURCE), str(self.other_source), "tervalon-release."):  # sources, build folders
            for encoding in ("utf-8", "utf-16-le"):
                self.assertNotIn(folder.encode(encoding), data, f"{folder} is written into the executable")

    def test_version_information_and_manifest(self):
        pe = PeFile(self.released(self.unsigned_run, self.unsigned).read_bytes())
        info = pe.version_info()
        self.assertEqual(info.file_version, (1, 105, 0, 0))
        self.assertEqual(info.product_version, (1, 105, 0, 0))
        self.assertEqual(info.translations, [(0x0418, 1250)])
        self.assertEqual(info.strings, {"041804E2": {
            "CompanyName": COMPANY, "FileDescription": "Actualizare Tervalon", "FileVersion": VERSION,
            "InternalName": "update.exe", "LegalCopyright": COPYRIGHT, "OriginalFilename": "update.exe",
            "ProductName": "Tervalon", "ProductVersion": VERSION}})

        manifests = [data for (rtype, name, _), data in pe.resources().items() if rtype == RT_MANIFEST]
        self.assertEqual(len(manifests), 1)
        root = ElementTree.fromstring(manifests[0])
        ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
              "c": "urn:schemas-microsoft-com:compatibility.v1"}
        levels = root.findall("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
        self.assertEqual([(e.get("level"), e.get("uiAccess")) for e in levels], [("asInvoker", "false")])
        self.assertEqual({e.get("Id") for e in root.findall("c:compatibility/c:application/c:supportedOS", ns)},
                         SUPPORTED_OS)
        controls = root.findall("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)
        self.assertEqual([(e.get("name"), e.get("version")) for e in controls],
                         [("Microsoft.Windows.Common-Controls", "6.0.0.0")])

    def test_signature_verifies_against_the_signing_certificate_only(self):
        signed = self.released(self.signed_run, self.signed)
        verified = run_quietly("osslsigncode", "verify", "-in", signed, "-CAfile", self.certificate)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        self.assertRegex(verified.stdout, r"(?i)digest algorithm\s*:\s*sha256")
        stranger, _, _ = make_certificate(self.scratch, "Someone else")
        refused = run_quietly("osslsigncode", "verify", "-in", signed, "-CAfile", stranger)
        self.assertNotEqual(refused.returncode, 0, "a certificate that did not sign it verifies it")

    def test_signed_release_carries_its_payload_and_updates_an_installation(self):
        signed = self.released(self.signed_run, self.signed)
        payload = self.payload.read_bytes()
        self.assertEqual(payload_of(signed), payload)
        with Scenario(build=replace(self.build, update_exe=signed)) as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            updater = run.start()
            run.expect(run.status(), [INSTALLED, f"Actualizam programul la versiunea {VERSION}", None, SUCCESS])
            self.assertEqual(run.file(TARGET), payload)
            run.press_ok(updater)

    def test_refused_releases_say_why_and_leave_no_update_exe(self):
        folder = self.scratch / "refused"
        text_payload = self.scratch / "notes.txt"
        text_payload.write_text("not a program\n")
        wrong_password = self.scratch / "wrong.pw"
        wrong_password.write_text("not the password\n")
        sign = ["--sign-pkcs12", self.bundle]
        cases = [
            ("missing payload", ["--payload", self.scratch / "nowhere.exe", "--version", VERSION],
             "nowhere.exe: no such file"),
            ("payload not a program", ["--payload", text_payload, "--version", VERSION],
             f"payload {text_payload} is not a 32-bit Windows GUI program: no MZ header"),
            ("unreadable version", ["--payload", self.payload, "--version", "1.00.98"],
             "must read as a version above 1.0000"),
            ("version not above 1.0000", ["--payload", self.payload, "--version", "1.0000"],
             "must read as a version above 1.0000"),
            ("wrong password", ["--payload", self.payload, "--version", VERSION, *sign,
                                "--sign-password-file", wrong_password], "(wrong password?)"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                folder.mkdir(exist_ok=True)
                (folder / "update.exe").write_bytes(b"an earlier release")
                (folder / "update.exe.sha256").write_text("0  update.exe\n")
                code, said, _ = release(*args, "--out", folder)
                self.assertNotEqual(code, 0, said)
                self.assertIn(message, said)
                self.assertEqual(sorted(p.name for p in folder.iterdir()), [], said)


if __name__ == "__main__":
    unittest.main()
