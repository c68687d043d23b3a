#!/usr/bin/env python3
"""Names that no ANSI code page holds: the real update.exe in folders named
with the Romanian letters with a comma below (in neither 1250 nor 852), and
with Greek and CJK letters, started by Tervalon and by a user, with a UTF-16
installation record. Run under the current locale and under the Romanian one
(TERVALON_E2E_LANG=ro_RO.UTF-8)."""

import unittest

from harness import Scenario
from test_hand_back import NEW_CAPTION, HandBack, script_for
from test_update_run import RECORD, STANDIN, STATUS, SUCCESS, UPDATING

STANDIN_LOG = r"C:\standin.log"
INSTALLED = "Aveti instalata versiunea 1.0097"


def utf16_record(folder, version="1.0097"):
    """The installation record in UTF-16 with its byte-order mark."""
    return f"[92]\r\nCALE={folder}\r\nVER={version}\r\n".encode("utf-16")


class Names(HandBack):
    def __init__(self, test, scenario):
        super().__init__(test, scenario)
        # Every start of the stand-in Tervalon is logged in UTF-8 with its real path.
        scenario.env["TERVALON_STANDIN_LOG"] = STANDIN_LOG

    def install(self, version="1.0097", folder=None, exe=True, record=None):
        super().install(version=version, folder=folder, exe=exe, record=b"")
        self.scenario.write_file(RECORD, utf16_record(folder, version))

    def started_standins(self):
        """(own path, command line) of every start of the stand-in, in order."""
        log = self.file(STANDIN_LOG) or b""
        return [tuple(line.split("\t")[2:4]) for line in log.decode("utf-8").splitlines() if line]


class NamesTest(unittest.TestCase):
    def hand_back(self, install_dir, updater=None):
        with Scenario() as scenario:
            run = Names(self, scenario)
            updater = run.road(install_dir=install_dir, updater=updater)
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            run.ok_hands_back(updater)
            target = install_dir + "\\Tervalon.exe"
            self.assertEqual(run.file(target), run.payload)
            self.assertIsNone(run.file(install_dir + "\\TmpUp"))
            # The new Tervalon was started under its real name.
            started = run.started_standins()
            self.assertEqual(started[-1][0], target)
            self.assertEqual(started[-1][1], f'"{target}"')

    def test_per_user_installation_under_a_name_with_comma_below(self):
        # Tervalon installed for one user whose name holds Ș, started by Tervalon itself.
        self.hand_back("C:\\users\\\u0218tirbu\\AppData\\Local\\Tervalon")

    def test_updater_in_a_folder_named_with_t_comma_removes_itself(self):
        self.hand_back(r"C:\Tervalon", updater="C:\\Temp\\\u021aar\u0103\\update.exe")

    def test_updater_in_a_folder_of_neither_code_page_removes_itself(self):
        self.hand_back(r"C:\Tervalon", updater="C:\\Temp\\\u66f4\u65b0 \u0395\u03bb\u03bb\u03ac\u03b4\u03b1\\update.exe")

    def test_utf16_record_names_the_installation_in_the_standalone_mode(self):
        install_dir = "C:\\Aplica\u021bii\\Tervalon"
        with Scenario() as scenario:
            run = Names(self, scenario)
            run.install(folder=install_dir)
            run.start(updater=r"C:\Temp\update.exe")
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertEqual(run.file(install_dir + "\\Tervalon.exe"), run.payload)
            self.assertIsNone(run.file(install_dir + "\\TmpUp"))
            # Standalone: OK just ends; nothing is started or removed.
            scenario.press_key(STATUS, "RETURN")
            scenario.wait_gone(STATUS)
            self.assertEqual(run.started_standins(), [])
            self.assertIsNotNone(run.file(r"C:\Temp\update.exe"))
            self.assertIsNone(run.file(script_for(r"C:\Temp\update.exe")))


if __name__ == "__main__":
    unittest.main()
