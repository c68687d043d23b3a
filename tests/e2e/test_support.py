#!/usr/bin/env python3
"""What the real update.exe leaves for support under Wine, and the ways back it
keeps: the support log in the user's temporary folder (a block per run, kept
under 256 KiB, never a reason to fail), a new Tervalon that cannot be started
at OK, and a command interpreter disabled by policy."""

import re
import time
import unittest

from harness import Scenario
from test_hand_back import ERROR_BOX, NEW_CAPTION, HandBack, script_for
from test_update_run import INSTALL_DIR, INSTALLED, STANDIN, STATUS, SUCCESS, TARGET, TEMPORARY, UPDATING, UpdateRun

LOG_NAME = "tervalon-update.log"
LIMIT = 256 * 1024
HEADING = re.compile(rb"^=== \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d, process \d+(, continued)? ===\r$", re.M)
APP_TITLE = "Actualizare Tervalon"


def temp_folder(scenario):
    """The host folder that GetTempPathW gives the prefix's user."""
    users = scenario.prefix / "drive_c" / "users"
    found = [d / "Temp" for d in users.iterdir() if d.name != "Public" and (d / "Temp").is_dir()]
    if len(found) != 1:
        raise AssertionError(f"no single user Temp folder in {users}: {found}")
    return found[0]


def support_log(scenario):
    path = temp_folder(scenario) / LOG_NAME
    return path.read_bytes() if path.is_file() else b""


def error_box_text(scenario):
    texts = [c["text"] for c in scenario.dump(ERROR_BOX, APP_TITLE).controls]
    return next((t for t in texts if t.startswith("Programul Tervalon")), "\n".join(texts))


class SupportLogTest(unittest.TestCase):
    def test_a_run_that_fails_on_a_folder_named_tmpup_says_where_and_why(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            scenario.host_path(TEMPORARY).mkdir()
            updater = run.start()
            run.expect(run.status(), [INSTALLED, UPDATING, ("Eroare la extragere fisiere!", "red"), None])
            # Written before the window is shown: there already while it waits for OK.
            log = support_log(scenario).decode("utf-8")
            self.assertEqual(len(HEADING.findall(log.encode())), 1, log)
            self.assertIn("mode: standalone", log)
            self.assertIn(f'installation: "{INSTALL_DIR}" on a fixed drive', log)
            self.assertIn(f'CALE="{INSTALL_DIR}", VER="1.0097"', log)
            # Creating a file where a folder is: access denied, Windows' error 5.
            self.assertRegex(log, r'failed: CreateFileW "C:\\Tervalon\\TmpUp": error 5\b')
            self.assertIn('line 3: "Eroare la extragere fisiere!"', log)
            self.assertIn("line 3: red", log)
            run.press_ok(updater)

    def test_each_run_adds_its_block_and_a_long_log_is_brought_under_the_limit(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install(version="1.0098")
            # Two mebibytes of old blocks, as a log of another program's making would not have.
            old_block = b"=== 2020-01-01 00:00:00 +00:00, process 1 ===\r\n" + b"x" * 1000 + b"\r\n"
            (temp_folder(scenario) / LOG_NAME).write_bytes(old_block * (2 * 1024 * 1024 // len(old_block) + 1))
            updater = run.start()
            run.status()
            run.press_ok(updater)
            log = support_log(scenario)
            self.assertLessEqual(len(log), LIMIT)
            self.assertTrue(log.startswith(b"=== 2020-01-01"), "not cut at a block's heading")
            self.assertIn(b'line 2: "Aveti deja ultima versiune!"', log)
            self.assertIn(b"hand-back: OK: the program ends", log)
            # A second run, which updates, adds its own block after the first.
            run.install()
            updater = run.start()
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            run.press_ok(updater)
            after = support_log(scenario)
            self.assertLessEqual(len(after), LIMIT)
            # After the first run's lines: its OK, then the second run and its OK, each under a heading.
            since = after.split(b'line 2: "Aveti deja ultima versiune!"')[-1]
            self.assertEqual(len(HEADING.findall(since)), 3, since.decode("utf-8", "replace"))
            self.assertTrue(
                after.endswith(b"hand-back: OK: the program ends, nothing is started, the updater stays\r\n"))
            self.assertIn(b'line 4: "Actualizare incheiata cu succes!"', after[-3000:])

    def test_a_log_that_cannot_be_written_changes_nothing(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            (temp_folder(scenario) / LOG_NAME).mkdir()  # a folder in the log's place
            updater = run.start()
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertEqual(run.file(TARGET), run.payload)
            run.press_ok(updater)
            self.assertEqual(list((temp_folder(scenario) / LOG_NAME).iterdir()), [])

    def test_a_log_that_is_a_second_name_of_another_file_is_left_alone(self):
        # Elevated, the updater writes into the user's own temporary folder: a
        # hard link planted there must not make it write into another file.
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            victim = scenario.write_file(r"C:\windows\system.ini.keep", b"not the log's to change")
            (temp_folder(scenario) / LOG_NAME).hardlink_to(victim)
            updater = run.start()
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            run.press_ok(updater)
            self.assertEqual(victim.read_bytes(), b"not the log's to change")


class WayBackTest(unittest.TestCase):
    def test_a_tervalon_taken_away_before_ok_keeps_the_updater_and_a_second_run_puts_it_back(self):
        with Scenario() as scenario:
            run = HandBack(self, scenario)
            updater = run.road()
            self.assertEqual(run.status()[3], (SUCCESS, False))
            # A virus scanner quarantines the new executable while the window waits for OK.
            scenario.host_path(TARGET).unlink()
            scenario.press_key(STATUS, "RETURN")
            scenario.wait_window(ERROR_BOX, APP_TITLE)
            message = error_box_text(scenario)
            self.assertTrue(message.startswith("Programul Tervalon nu a putut fi pornit: "), message)
            self.assertTrue(message.endswith(" Rulati din nou actualizarea pentru a-l repune."), message)
            self.assertEqual(run.standin_captions(), [])
            scenario.press_key(ERROR_BOX, "RETURN", caption=APP_TITLE)
            scenario.wait_gone(STATUS)
            time.sleep(2)
            # The updater stays, with no script that would remove it.
            self.assertEqual(run.file(updater), run.file_of_build_updater())
            self.assertIsNone(run.file(script_for(updater)))
            log = support_log(scenario).decode("utf-8")
            self.assertRegex(log, r'failed: CreateProcessW "C:\\Tervalon\\Tervalon.exe": error 2\b')
            self.assertIn("hand-back: script removed again", log)
            # The user runs the updater again: the record still names 1.0097, Tervalon is put back.
            scenario.start(updater, name="update")
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertEqual(run.file(TARGET), run.payload)

    def test_an_interpreter_disabled_by_policy_keeps_the_updater_and_starts_tervalon(self):
        with Scenario() as scenario:
            scenario.set_registry_value(r"HKCU\Software\Policies\Microsoft\Windows\System", "DisableCMD", "1",
                                        "REG_DWORD")
            run = HandBack(self, scenario)
            updater = run.road()
            self.assertEqual(run.status()[3], (SUCCESS, False))
            scenario.press_key(STATUS, "RETURN")
            scenario.wait_window(STANDIN, NEW_CAPTION)
            scenario.wait_gone(STATUS)
            time.sleep(2)
            self.assertIsNone(run.file(script_for(updater)))
            self.assertEqual(run.file(updater), run.file_of_build_updater())
            self.assertIn("the command interpreter is disabled by policy (DisableCMD 1)",
                          support_log(scenario).decode())

    def test_only_the_value_1_blocks_the_script(self):
        with Scenario() as scenario:
            # 2 disables the interactive prompt only: scripts still run.
            scenario.set_registry_value(r"HKCU\Software\Policies\Microsoft\Windows\System", "DisableCMD", "2",
                                        "REG_DWORD")
            run = HandBack(self, scenario)
            updater = run.road()
            run.status()
            run.ok_hands_back(updater)


if __name__ == "__main__":
    unittest.main()
