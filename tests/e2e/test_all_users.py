#!/usr/bin/env python3
"""Installed for all users: the real update.exe run by an ordinary Unix account
(Wine as root ignores file permissions) in a prefix that account owns, with
Tervalon's folder owned by root. Wine raises no consent prompt and its shell
starts a program directly whatever the verb, so the consent is given from
outside: the elevated copy's process (the update.exe whose command line
carries the copy's marker) is stopped as soon as it appears, the account is
given the folder, and the copy goes on. Wine also gives every program an
elevated token, so Tervalon and the updater are started with the limited token
linked to it (limited_start.exe), as an ordinary user's programs run on Windows."""

import os
import pwd
import signal
import subprocess
import threading
import time
import unittest
from pathlib import Path

from harness import Scenario
from test_update_run import INSTALL_DIR, INSTALLED, STATUS, STANDIN, SUCCESS, TARGET, TEMPORARY, UPDATING, UpdateRun

ACCOUNT = "tervalon-e2e"
MARKER = b"|tervalon-elevated-copy|"
APPLICATION = "TervalonApplication"
NEW_CAPTION = "Tervalon 1.0098"
UPDATER = INSTALL_DIR + r"\update.exe"  # beside DATA, where only the elevated copy may write
SCRIPT = INSTALL_DIR + r"\suicide.bat"
STANDIN_LOG = r"C:\standin.log"
EXTRACTION_FAILED = "Eroare la extragere fisiere!"

_created_account = False


def setUpModule():
    global _created_account
    if os.geteuid() != 0:
        raise unittest.SkipTest("needs root: makes an ordinary account and hands it folders")
    try:
        pwd.getpwnam(ACCOUNT)
    except KeyError:
        subprocess.run(["useradd", "--no-create-home", "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin",
                        ACCOUNT], check=True)
        _created_account = True


def tearDownModule():
    if _created_account:
        subprocess.run(["userdel", ACCOUNT], check=False)


class AccountScenario(Scenario):
    """A scenario whose Wine runs as the ordinary account, in a prefix it owns."""

    def __enter__(self):
        super().__enter__()
        try:
            account = pwd.getpwnam(ACCOUNT)
            self.uid, self.gid = account.pw_uid, account.pw_gid
            self.scratch.chmod(0o755)
            home = self.scratch / "home"
            home.mkdir()
            # Debian's Wine notes root's server folder in the prefix; the account makes its own.
            (self.prefix / "wineserver").unlink(missing_ok=True)
            subprocess.run(["chown", "-R", f"{self.uid}:{self.gid}", str(self.prefix), str(home)], check=True)
            self.env.update(HOME=str(home), USER=ACCOUNT, LOGNAME=ACCOUNT, TERVALON_STANDIN_LOG=STANDIN_LOG)
            self.run_as = ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups", "--"]
            # The account's Wine server up before any program: two programs started at
            # once in a prefix without one would both make its server folder, and one fails.
            self.start_server()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def start_server(self):
        with open(self.log, "ab") as out:
            subprocess.run([*self.run_as, "wineserver", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=out, stderr=out, timeout=60, check=True)

    def add_network_drive(self, letter, host_folder):
        """Drive `letter` is `host_folder`, and Wine reports it as a network drive."""
        (self.prefix / "dosdevices" / f"{letter.lower()}:").symlink_to(host_folder)
        self.set_registry_value(r"HKLM\Software\Wine\Drives", f"{letter.lower()}:", "network")
        # The drives are read when the server's devices start: a fresh server reads the new one.
        with open(self.log, "ab") as out:
            subprocess.run([*self.run_as, "wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=out, stderr=out, timeout=60, check=False)
            subprocess.run([*self.run_as, "wineserver", "-w"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=out, stderr=out, timeout=60, check=False)
        self.start_server()

    def give_account(self, windows_path):
        subprocess.run(["chown", "-R", f"{self.uid}:{self.gid}", str(self.host_path(windows_path))], check=True)

    def start_limited(self, program, *args, name):
        """Starts a program with the limited token, as an ordinary user's program runs."""
        limited = Path(os.environ.get("TERVALON_LIMITED_START_EXE") or
                       self.build.directory / "tests" / "limited_start.exe")
        starter = self.start(limited, program, *args, name=name)
        self_test_rc = starter.wait(60)
        if self_test_rc != 0:
            raise AssertionError(f"limited_start failed ({self_test_rc}): {starter.stderr()}")


class CopyWatcher:
    """Watches for the elevated copy's processes: each is stopped (SIGSTOP) as soon
    as it shows, `consent` runs, and it goes on (SIGCONT). Counts every copy."""

    def __init__(self, uid, consent):
        self.uid, self.consent = uid, consent
        self.copies: list[int] = []
        self.consented_while_stopped: list[bool] = []
        self._others: set[int] = set()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._stop.set()
        self._thread.join(10)

    @staticmethod
    def _state(pid):
        with open(f"/proc/{pid}/stat", "rb") as stat:
            return stat.read().rsplit(b")", 1)[1].split()[0]

    def _watch(self):
        while not self._stop.is_set():
            for entry in os.scandir("/proc"):
                if not entry.name.isdigit():
                    continue
                pid = int(entry.name)
                if pid in self._others or pid in self.copies:
                    continue
                try:
                    if entry.stat().st_uid != self.uid:
                        self._others.add(pid)  # another account's: never ours
                        continue
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        command = f.read()
                except OSError:
                    continue
                # The account's processes are looked at again: Wine puts the Windows
                # command line in place of the loader's a moment after the start.
                if MARKER in command and b"update.exe" in command.lower():
                    if self._descends_from_a_copy(pid):
                        # Wine starts a program by fork and exec: until the exec, the
                        # copy's own child (its self-removal script) shows its command line.
                        self._others.add(pid)
                        continue
                    self._catch(pid)
            time.sleep(0.003)

    @staticmethod
    def _parent(pid):
        with open(f"/proc/{pid}/status") as status:
            return next(int(line.split()[1]) for line in status if line.startswith("PPid:"))

    def _descends_from_a_copy(self, pid):
        try:
            while pid > 1:
                pid = self._parent(pid)
                if pid in self.copies:
                    return True
        except (OSError, StopIteration):
            pass
        return False

    def _catch(self, pid):
        try:
            os.kill(pid, signal.SIGSTOP)
        except ProcessLookupError:
            return
        self.copies.append(pid)
        deadline = time.monotonic() + 5
        stopped = False
        while time.monotonic() < deadline:
            try:
                if self._state(pid) == b"T":
                    stopped = True
                    break
            except OSError:
                break
            time.sleep(0.002)
        try:
            self.consent()
        finally:
            self.consented_while_stopped.append(stopped)
            os.kill(pid, signal.SIGCONT)
        # A copy waits for its user for seconds: a process that changes its command
        # line at once was a child on its way to another program, not a copy.
        time.sleep(0.3)
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if MARKER not in f.read():
                    self.copies.remove(pid)
                    self.consented_while_stopped.pop()
                    self._others.add(pid)
        except OSError:
            pass


class FileWhileAlive:
    """Watches, while process `pid` lives, whether the host file `path` ever exists."""

    def __init__(self, pid, path):
        self.pid, self.path = pid, path
        self.seen = False
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._thread.join(60)

    def _alive(self):
        try:
            return CopyWatcher._state(self.pid) != b"Z"
        except OSError:
            return False

    def _watch(self):
        while self._alive():
            if self.path.exists():
                self.seen = True
            time.sleep(0.002)


class AllUsers(UpdateRun):
    def application_windows(self):
        return [w for w in self.scenario.list_windows() if w["class"] == APPLICATION]

    def standin_starts(self):
        path = self.scenario.host_path(STANDIN_LOG)
        lines = path.read_text(encoding="utf-8").splitlines() if path.exists() else []
        return [line.split("\t") for line in lines if line]

    def wait_removed(self, *paths, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and any(self.scenario.host_path(p).exists() for p in paths):
            time.sleep(0.2)
        self.test.assertEqual([p for p in paths if self.scenario.host_path(p).exists()], [])


class AllUsersTest(unittest.TestCase):
    def test_started_by_tervalon_one_copy_updates_and_tervalon_comes_back_from_the_first(self):
        with AccountScenario() as scenario:
            run = AllUsers(self, scenario)
            run.install()  # C:\Tervalon and its DATA, owned by root
            run.copy_updater(UPDATER)
            with CopyWatcher(scenario.uid, lambda: scenario.give_account(INSTALL_DIR)) as watcher:
                scenario.start_limited(TARGET, "/update", UPDATER, name="tervalon")
                lines = run.status()
                run.expect(lines, [INSTALLED, UPDATING, None, SUCCESS])
                self.assertEqual(len(watcher.copies), 1)
                self.assertEqual(watcher.consented_while_stopped, [True])

                # The elevated copy shows the window; the first copy waits without one.
                windows = run.application_windows()
                status_pid = next(w.number("pid") for w in scenario.list_windows() if w["class"] == STATUS)
                self.assertEqual(sorted(w.flag("visible") for w in windows), [False, True], windows)
                first_pid = next(w.number("pid") for w in windows if not w.flag("visible"))
                copy_pid = next(w.number("pid") for w in windows if w.flag("visible"))
                self.assertEqual(status_pid, copy_pid)

                scenario.press_key(STATUS, "RETURN")
                scenario.wait_window(STANDIN, NEW_CAPTION)
                run.wait_removed(UPDATER, SCRIPT)
                self.assertEqual(len(watcher.copies), 1)
            self.assertEqual(run.file(TARGET), run.payload)
            # The new Tervalon was started by the first copy, at the user's own level.
            new_starts = [s for s in run.standin_starts() if s[2].lower() == TARGET.lower() and "/update" not in s[3]]
            self.assertEqual(len(new_starts), 1, run.standin_starts())
            self.assertEqual(int(new_starts[0][1]), first_pid)
            self.assertNotEqual(int(new_starts[0][1]), copy_pid)

    def test_an_updater_in_the_users_own_folder_gets_no_script_run_by_the_copy(self):
        with AccountScenario() as scenario:
            run = AllUsers(self, scenario)
            run.install()  # C:\Tervalon, owned by root
            # The user's own copy of the updater, with a DATA folder beside it.
            own = rf"C:\users\{ACCOUNT}\Tervalon"
            updater, script = own + r"\update.exe", own + r"\suicide.bat"
            (scenario.host_path(r"C:\users") / ACCOUNT / "Tervalon" / "DATA").mkdir(parents=True)
            run.copy_updater(updater)
            scenario.give_account(rf"C:\users\{ACCOUNT}")
            with CopyWatcher(scenario.uid, lambda: scenario.give_account(INSTALL_DIR)) as watcher:
                scenario.start_limited(TARGET, "/update", updater, name="tervalon")
                run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
                self.assertEqual(len(watcher.copies), 1)
                first_pid = next(w.number("pid") for w in run.application_windows() if not w.flag("visible"))
                with FileWhileAlive(watcher.copies[0], scenario.host_path(own) / "suicide.bat") as copy_alive:
                    scenario.press_key(STATUS, "RETURN")
                # No script in the user's folder while the elevated copy lived...
                self.assertFalse(copy_alive.seen)
                # ...and yet the first copy removed the updater afterwards, and started Tervalon.
                scenario.wait_window(STANDIN, NEW_CAPTION)
                run.wait_removed(updater, script)
                self.assertEqual(len(watcher.copies), 1)
            self.assertEqual(run.file(TARGET), run.payload)
            new_starts = [s for s in run.standin_starts() if s[2].lower() == TARGET.lower() and "/update" not in s[3]]
            self.assertEqual(len(new_starts), 1, run.standin_starts())
            self.assertEqual(int(new_starts[0][1]), first_pid)

    def test_a_network_drive_asks_for_no_consent(self):
        with AccountScenario() as scenario:
            run = AllUsers(self, scenario)
            share = scenario.scratch / "share"
            share.mkdir()
            share.chmod(0o755)
            scenario.add_network_drive("N", share)
            installation = r"N:\Tervalon"
            run.install(folder=installation)  # owned by root: the account may not write there
            updater = rf"C:\users\{ACCOUNT}\Downloads\update.exe"
            run.copy_updater(updater)
            scenario.give_account(rf"C:\users\{ACCOUNT}")
            with CopyWatcher(scenario.uid, lambda: scenario.give_account(installation)) as watcher:
                scenario.start_limited(updater, name="update")
                run.expect(run.status(), [INSTALLED, UPDATING, (EXTRACTION_FAILED, "red"), None])
                time.sleep(1)
                self.assertEqual(watcher.copies, [])
                scenario.press_key(STATUS, "RETURN")
                scenario.wait_gone(APPLICATION)
            self.assertEqual(watcher.copies, [])
            self.assertEqual(run.file(installation + r"\Tervalon.exe"), run.old)
            self.assertIsNone(run.file(installation + r"\TmpUp"))

    def test_a_copy_still_refused_says_so_and_never_asks_again(self):
        with AccountScenario() as scenario:
            run = AllUsers(self, scenario)
            # Tervalon run without rights keeps its record in the account's VirtualStore only.
            run.install(record="")
            scenario.host_path(r"C:\windows\Korvex.dII").unlink()
            scenario.write_file(rf"C:\users\{ACCOUNT}\AppData\Local\VirtualStore\windows\Korvex.dII",
                                f"[92]\r\nCALE={INSTALL_DIR}\r\nVER=1.0097\r\n")
            scenario.give_account(rf"C:\users\{ACCOUNT}")
            updater = rf"C:\users\{ACCOUNT}\Downloads\update.exe"
            run.copy_updater(updater)
            scenario.give_account(updater)
            with CopyWatcher(scenario.uid, lambda: None) as watcher:  # let go without the folder
                scenario.start_limited(updater, name="update")
                lines = run.status()
                run.expect(lines, [INSTALLED, UPDATING, (EXTRACTION_FAILED, "red"), None])
                time.sleep(2)
                self.assertEqual(len(watcher.copies), 1)
                scenario.press_key(STATUS, "RETURN")
                scenario.wait_gone(APPLICATION)
                self.assertEqual(len(watcher.copies), 1)
            self.assertIsNone(run.file(TEMPORARY))
            self.assertEqual(run.file(TARGET), run.old)

    def test_a_writable_folder_starts_no_copy(self):
        with AccountScenario() as scenario:
            run = AllUsers(self, scenario)
            run.install()
            run.copy_updater(UPDATER)
            scenario.give_account(INSTALL_DIR)
            with CopyWatcher(scenario.uid, lambda: None) as watcher:
                scenario.start_limited(UPDATER, name="update")
                run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
                self.assertEqual(len(run.application_windows()), 1)
            self.assertEqual(watcher.copies, [])
            self.assertEqual(run.file(TARGET), run.payload)

    def test_already_elevated_asks_nothing(self):
        with AccountScenario() as scenario:
            run = AllUsers(self, scenario)
            run.install()
            with CopyWatcher(scenario.uid, lambda: None) as watcher:
                # Started as Wine starts every program: with an elevated token.
                scenario.start(run.copy_updater(UPDATER), name="update")
                run.expect(run.status(), [INSTALLED, UPDATING, (EXTRACTION_FAILED, "red"), None])
                time.sleep(1)
            self.assertEqual(watcher.copies, [])
            self.assertEqual(run.file(TARGET), run.old)


if __name__ == "__main__":
    unittest.main()
