#!/usr/bin/env python3
"""The update run of the real update.exe under Wine: every outcome on the status
lines and on disk, the question to close a running Tervalon, and the wait for a
Tervalon that is still exiting. Each scenario is a fresh prefix."""

import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import Scenario

STATUS = "TervalonStatusWindow"
DIALOG = "TervalonMessageDialog"
STANDIN = "TervalonStandIn"
LINES = (101, 102, 103, 104)  # Linia1..Linia4
INSTALL_DIR = r"C:\Tervalon"
TARGET = INSTALL_DIR + r"\Tervalon.exe"
TEMPORARY = INSTALL_DIR + r"\TmpUp"
UPDATER = INSTALL_DIR + r"\update.exe"  # beside Tervalon, whose folder holds DATA
RECORD = r"C:\windows\Korvex.dII"

INSTALLED = "Aveti instalata versiunea 1.0097"
UPDATING = "Actualizam programul la versiunea 1.0098"
SUCCESS = "Actualizare incheiata cu succes!"


class SmallVolume:
    """A tmpfs of the given size in MiB, mounted for the test and unmounted after it."""

    def __init__(self, mebibytes):
        self.size = mebibytes

    def __enter__(self):
        self.path = Path(tempfile.mkdtemp(prefix="tervalon-volume-"))
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={self.size}m", "tmpfs", str(self.path)],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if mounted.returncode != 0:
            self.path.rmdir()
            raise unittest.SkipTest("a small volume cannot be mounted here (needs root); "
                                    "the native tests cover the partial file")
        return self.path

    def __exit__(self, *_):
        subprocess.run(["umount", str(self.path)], check=False)
        self.path.rmdir()


def is_red(pixel):
    r, g, b = pixel
    return r >= 180 and g <= 80 and b <= 80


class UpdateRun:
    """Helpers for one scenario: an installation, the updater, and what it shows."""

    def __init__(self, test, scenario):
        self.test, self.scenario = test, scenario
        self.payload = (scenario.build.directory / "payload" / "Tervalon.exe").read_bytes()
        self.old = scenario.build.standin("tervalon_old").read_bytes()

    def install(self, version="1.0097", folder=INSTALL_DIR, exe=True, record=None):
        self.scenario.host_path(folder.rstrip("\\")).mkdir(parents=True, exist_ok=True)
        (self.scenario.host_path(folder.rstrip("\\")) / "DATA").mkdir(exist_ok=True)
        if exe:
            self.scenario.write_file(folder + r"\Tervalon.exe", self.old)
        self.scenario.write_file(RECORD, record if record is not None else f"[92]\r\nCALE={folder}\r\nVER={version}\r\n")

    def copy_updater(self, updater=UPDATER):
        self.scenario.copy_in(self.scenario.build.update_exe, updater)
        return updater

    def start(self, *args, updater=UPDATER, cwd=r"C:\windows"):
        # The current folder is on C:, so that a write to "the root of the current drive" shows there.
        return self.scenario.start(self.copy_updater(updater), *args, cwd=cwd, name="update")

    def status(self, timeout_ms=30000, pid=None):
        """The four lines of the status window (of the updater with that Windows pid, if given)."""
        self.scenario.wait_window(STATUS, "Actualizare", timeout_ms=timeout_ms, pid=pid)
        dump = self.scenario.dump(STATUS, pid=pid)
        shot = self.scenario.screenshot()
        lines = []
        for control_id in LINES:
            control = dump.control(control_id)
            visible = control.flag("visible")
            red = False
            if visible:
                pixels = shot.pixels(*dump.client_to_desktop(*control.box("rect")))
                red = any(is_red(p) for row in pixels for p in row)
            lines.append((control["text"], red) if visible else None)
        return lines

    def expect(self, lines, expected):
        """expected: per line None (hidden), a text (black), or (text, "red")."""
        for number, (got, want) in enumerate(zip(lines, expected), 1):
            with self.test.subTest(line=number):
                if want is None:
                    self.test.assertIsNone(got)
                else:
                    text, colour = (want, "black") if isinstance(want, str) else want
                    self.test.assertIsNotNone(got, f"line {number} is hidden")
                    self.test.assertEqual(got[0], text)
                    self.test.assertEqual(got[1], colour == "red", f"line {number} colour")

    def file(self, windows_path):
        path = self.scenario.host_path(windows_path)
        return path.read_bytes() if path.is_file() else None

    def hold(self, windows_path, milliseconds):
        """Another program holds the file open (readable, not deletable) for a while."""
        holder = self.scenario.start(self.scenario.build.directory / "tests" / "file_holder.exe", windows_path,
                                     str(milliseconds), name="holder")
        deadline = time.monotonic() + 20
        while "held" not in holder.stdout() and time.monotonic() < deadline:
            time.sleep(0.1)
        self.test.assertIn("held", holder.stdout(), holder.stderr())
        return holder

    def press_ok(self, updater, pid=None):
        self.scenario.press_key(STATUS, "RETURN", pid=pid)
        self.test.assertEqual(updater.wait(20), 0)


class UpdateRunTest(unittest.TestCase):
    def test_not_installed(self):
        for record in ("", "[92]\r\nCALE=C:\\Tervalon\r\nVER=1.0000\r\n"):
            with self.subTest(record=record), Scenario() as scenario:
                run = UpdateRun(self, scenario)
                if record:
                    run.install(record=record)
                updater = run.start()
                run.expect(run.status(), [None, ("Programul Tervalon nu este instalat!", "red"), None, None])
                if record:
                    self.assertEqual(run.file(TARGET), run.old)
                run.press_ok(updater)

    def test_a_record_without_an_installation_folder_writes_nothing(self):
        # VER says installed, but CALE is missing, empty or a lone "\\": the
        # drive's root must not receive the payload, and success is not claimed.
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            for cale in (None, "", "\\", " \t"):
                with self.subTest(cale=cale):
                    record = "[92]\r\n" + (f"CALE={cale}\r\n" if cale is not None else "") + "VER=1.0097\r\n"
                    scenario.write_file(RECORD, record)
                    updater = run.start()
                    run.expect(run.status(), [None, ("Programul Tervalon nu este instalat!", "red"), None, None])
                    run.press_ok(updater)
                    for left in (r"C:\Tervalon.exe", r"C:\TmpUp", r"Z:\Tervalon.exe", r"Z:\TmpUp"):
                        self.assertIsNone(run.file(left), left)

    def test_a_switch_in_a_downloads_folder_writes_nothing(self):
        # Tervalon is installed, but the updater is run from a Downloads folder
        # with a switch, as administrators try on every updater.
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            downloads = r"C:\users\Public\Downloads"
            updater = run.start("/S", updater=downloads + r"\update.exe", cwd=downloads)
            run.expect(run.status(), [None, ("Programul Tervalon nu este instalat!", "red"), None, None])
            self.assertEqual(sorted(p.name for p in scenario.host_path(downloads).iterdir()), ["update.exe"])
            run.press_ok(updater)
            for name in ("Tervalon.exe", "TmpUp"):
                self.assertIsNone(run.file(downloads + "\\" + name))
            self.assertEqual(run.file(TARGET), run.old)

    def test_a_file_dropped_on_the_updater_changes_nothing_in_its_folder(self):
        # The updater lies in the installation, beside DATA; a document from
        # another folder is dropped on it. That folder may hold a "Data" folder
        # of its own: a common name, and Windows names ignore letter case.
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            scenario.write_file(r"C:\Docs\scrisoare.txt", "Draga Ana,")
            # Each OK starts the removal of its own updater: the second is another file.
            for holds_data, updater_path in ((False, UPDATER), (True, INSTALL_DIR + r"\update2.exe")):
                with self.subTest(holds_data=holds_data):
                    if holds_data:
                        scenario.host_path(r"C:\Docs").joinpath("Data").mkdir()
                    updater = run.start(r"C:\Docs\scrisoare.txt", updater=updater_path)
                    run.expect(run.status(), [None, ("Programul Tervalon nu este instalat!", "red"), None, None])
                    run.press_ok(updater)
                    docs = scenario.host_path(r"C:\Docs")
                    self.assertEqual(sorted(p.name for p in docs.iterdir()),
                                     ["Data", "scrisoare.txt"] if holds_data else ["scrisoare.txt"])
                    if holds_data:
                        self.assertEqual(list(docs.joinpath("Data").iterdir()), [])
                    self.assertEqual(run.file(TARGET), run.old)
                    self.assertIsNone(run.file(TEMPORARY))

    def test_argument_given_relative_drive_relative_or_with_slashes(self):
        # Started from the installation folder with DATA beside the updater:
        # each form names C:\Tervalon\Tervalon.exe once made a full path.
        for argument in ("Tervalon.exe", "C:Tervalon.exe", "C:/Tervalon/Tervalon.exe"):
            with self.subTest(argument=argument), Scenario() as scenario:
                run = UpdateRun(self, scenario)
                run.install()
                kit = r"C:\Kit\update.exe"
                scenario.host_path(r"C:\Kit").mkdir()
                (scenario.host_path(r"C:\Kit") / "DATA").mkdir()
                updater = run.start(argument, updater=kit, cwd=INSTALL_DIR)
                run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
                self.assertEqual(run.file(TARGET), run.payload)
                for left in (r"C:\Tervalon.exe", r"C:\TmpUp", r"C:\Kit\Tervalon.exe", r"C:\Kit\TmpUp"):
                    self.assertIsNone(run.file(left), left)

    def test_a_disk_that_fills_up_keeps_the_old_executable_and_no_partial_file(self):
        # An 8 MiB volume, as drive T:, with room for the old Tervalon but not the new one.
        with SmallVolume(8) as volume, Scenario() as scenario:
            (scenario.prefix / "dosdevices" / "t:").symlink_to(volume)
            run = UpdateRun(self, scenario)
            run.install(folder=r"T:\Tervalon")
            updater = run.start(updater=r"C:\Kit\update.exe")
            run.expect(run.status(), [INSTALLED, UPDATING, ("Eroare la extragere fisiere!", "red"), None])
            self.assertEqual(run.file(r"T:\Tervalon\Tervalon.exe"), run.old)
            self.assertIsNone(run.file(r"T:\Tervalon\TmpUp"), "the partial file stays and keeps the disk full")
            run.press_ok(updater)

    def test_already_current(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install(version="1.0098")
            updater = run.start()
            run.expect(run.status(), ["Aveti instalata versiunea 1.0098", ("Aveti deja ultima versiune!", "red"),
                                      None, None])
            self.assertEqual(run.file(TARGET), run.old)
            self.assertIsNone(run.file(TEMPORARY))
            run.press_ok(updater)

    def test_replaced_byte_for_byte_when_started_by_a_user(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            scenario.write_file(TEMPORARY, b"left over from an earlier run")
            record_before = run.file(RECORD)
            updater = run.start()
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertEqual(len(run.file(TARGET)), 11450880)
            self.assertEqual(run.file(TARGET), run.payload)
            self.assertIsNone(run.file(TEMPORARY))
            self.assertEqual(run.file(RECORD), record_before, "the updater wrote the record")
            run.press_ok(updater)
            # Started by a user, OK writes no script and starts nothing.
            time.sleep(1)
            self.assertIsNone(run.file(INSTALL_DIR + r"\suicide.bat"))
            self.assertIsNotNone(run.file(UPDATER))
            self.assertNotIn(STANDIN, [w["class"] for w in scenario.list_windows()])

    def test_read_only_executable_is_replaced_without_asking(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            scenario.start("attrib", "+r", TARGET).wait(30)
            updater = run.start()
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertEqual(run.file(TARGET), run.payload)
            run.press_ok(updater)

    def test_temporary_name_busy(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install(folder=INSTALL_DIR + "\\")
            scenario.write_file(TEMPORARY, b"read-only leftover")
            scenario.start("attrib", "+r", TEMPORARY).wait(30)
            updater = run.start()
            run.expect(run.status(), [INSTALLED, UPDATING, ("Nu pot scrie in C:\\Tervalon!", "red"), None])
            self.assertEqual(run.file(TEMPORARY), b"read-only leftover")
            self.assertEqual(run.file(TARGET), run.old)
            run.press_ok(updater)

    def test_extraction_failed_on_a_folder_named_like_the_temporary_file(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            scenario.host_path(TEMPORARY).mkdir()
            updater = run.start()
            run.expect(run.status(), [INSTALLED, UPDATING, ("Eroare la extragere fisiere!", "red"), None])
            self.assertTrue(scenario.host_path(TEMPORARY).is_dir())
            self.assertEqual(run.file(TARGET), run.old)
            run.press_ok(updater)

    def test_failed_rename_is_reported_and_keeps_the_new_release(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install(exe=False)
            scenario.host_path(TARGET).mkdir(parents=True)  # a folder in the executable's place
            updater = run.start()
            run.expect(run.status(), [INSTALLED, UPDATING, ("Eroare la inlocuirea executabilului!", "red"), None])
            self.assertEqual(run.file(TEMPORARY), run.payload)
            run.press_ok(updater)

    def test_running_tervalon_is_asked_to_close(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            tervalon = scenario.start(TARGET, name="tervalon")
            scenario.wait_window(STANDIN)
            updater = run.start()

            scenario.wait_window(DIALOG, "Atentie !")
            dump = scenario.dump(DIALOG)
            texts = {c["text"] for c in dump.controls if c.flag("visible")}
            self.assertIn("Actualizare Tervalon", texts)
            self.assertIn(" Inchideti mai intai programul Tervalon!", texts)
            self.assertEqual({c["text"] for c in dump.controls if c["class"] == "Button" and c.flag("visible")},
                             {"&OK", "&Renunt"})
            visible = [w["class"] for w in scenario.list_windows() if w.flag("visible")]
            self.assertNotIn(STATUS, visible, "the status window is already shown")

            # OK while Tervalon still runs: asked again.
            scenario.click(DIALOG, "&OK")
            time.sleep(1.5)
            self.assertTrue(scenario.dump(DIALOG).window.flag("visible"))

            # OK after closing it: replaced.
            scenario.close(STANDIN)
            self.assertEqual(tervalon.wait(15), 0)
            scenario.click(DIALOG, "&OK")
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertEqual(run.file(TARGET), run.payload)
            run.press_ok(updater)

    def test_cancelling_the_question_keeps_the_old_executable(self):
        for how in ("ESCAPE", "&Renunt", "close box"):
            with self.subTest(how=how), Scenario() as scenario:
                run = UpdateRun(self, scenario)
                run.install()
                scenario.start(TARGET, name="tervalon")
                scenario.wait_window(STANDIN)
                updater = run.start()
                scenario.wait_window(DIALOG, "Atentie !")
                if how == "ESCAPE":
                    scenario.press_key(DIALOG, "ESCAPE")
                elif how == "close box":
                    scenario.close(DIALOG, syscommand=True)
                else:
                    scenario.click(DIALOG, how)
                run.expect(run.status(), [INSTALLED, UPDATING, ("Nu pot modifica vechiul executabil!", "red"), None])
                self.assertEqual(run.file(TARGET), run.old)
                self.assertIsNone(run.file(TEMPORARY))
                run.press_ok(updater)

    def test_started_by_tervalon_waits_for_it_to_exit(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            scenario.copy_in(scenario.build.update_exe, UPDATER)
            began = time.monotonic()
            tervalon = scenario.start(TARGET, "/update", UPDATER, "/linger", "3000", name="tervalon")
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertGreaterEqual(time.monotonic() - began, 2.5, "replaced while Tervalon still held it")
            self.assertEqual(tervalon.wait(10), 0)
            self.assertEqual(run.file(TARGET), run.payload)
            self.assertNotIn(DIALOG, [w["class"] for w in scenario.list_windows() if w.flag("visible")])

    def test_a_scanner_holding_the_new_file_for_a_moment_does_not_stop_the_update(self):
        # A virus scanner reads TmpUp as soon as the updater has written it, letting
        # nobody rename it, while the exiting Tervalon still holds its executable;
        # it lets go 1.5 s after that executable is gone, well inside the run's wait.
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            scenario.copy_in(scenario.build.update_exe, UPDATER)
            scanner = scenario.start(scenario.build.directory / "tests" / "scanner.exe", TEMPORARY, "1500", TARGET,
                                     name="scanner")
            tervalon = scenario.start(TARGET, "/update", UPDATER, "/linger", "5000", name="tervalon")
            run.expect(run.status(timeout_ms=60000), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertEqual(run.file(TARGET), run.payload)
            self.assertIsNone(run.file(TEMPORARY))
            self.assertEqual(scanner.wait(30), 0, scanner.stderr())
            said = scanner.stdout().splitlines()
            self.assertEqual(said, ["held, other still there", "other gone", "releasing"],
                             "the scanner did not hold TmpUp from before the old executable went until after")
            self.assertEqual(tervalon.wait(10), 0)
            self.assertNotIn(DIALOG, [w["class"] for w in scenario.list_windows() if w.flag("visible")])

    def test_started_with_the_executable_held_by_another_program(self):
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            holder = run.hold(TARGET, 4000)
            run.start(TARGET)
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertFalse(holder.running(), "replaced while the executable was still held")
            self.assertEqual(run.file(TARGET), run.payload)


if __name__ == "__main__":
    unittest.main()
