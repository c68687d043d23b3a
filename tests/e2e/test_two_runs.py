#!/usr/bin/env python3
"""Two runs of the real update.exe on one installation under Wine, and a run
after a successful one: one run at a time per installation (the second waits
for the first, its window answering), and an executable that already holds the
payload is left as it is. Each scenario is a fresh prefix."""

import os
import time
import unittest

from harness import Scenario
from test_update_run import INSTALLED, STANDIN, STATUS, SUCCESS, TARGET, TEMPORARY, UPDATER, UPDATING, UpdateRun

APPLICATION = "TervalonApplication"  # the task-bar window, there from the start of the run


def identity(path):
    """What tells one file from its replacement on the host: inode, size and write time."""
    info = os.stat(path)
    return info.st_ino, info.st_size, info.st_mtime_ns


class TwoRuns(unittest.TestCase):
    def windows_pid_of_new_updater(self, scenario, known, timeout=20):
        """The Windows pid of the updater whose task-bar window appeared last."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pids = {w.number("pid") for w in scenario.list_windows() if w["class"] == APPLICATION} - known
            if pids:
                self.assertEqual(len(pids), 1, pids)
                return pids.pop()
            time.sleep(0.2)
        self.fail("the updater's task-bar window never came")

    def click_ok(self, scenario, updater, pid):
        # Clicked: a window shown while another program has the focus takes no key.
        scenario.driver("click", STATUS, "OK", "--pid", str(pid))
        self.assertEqual(updater.wait(20), 0)

    def test_two_updaters_on_one_installation_leave_the_new_release_in_place(self):
        # Tervalon is held for some seconds (exiting, on a terminal server the
        # session of another user); two updaters are started on the installation,
        # 2.5 s apart, both as Tervalon starts them. Before the lock the second
        # took the first's TmpUp for a stale one, and one of them deleted the
        # other's new executable.
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            run.copy_updater()
            holder = run.hold(TARGET, 5000)
            began = time.monotonic()
            first = scenario.start(UPDATER, TARGET, cwd=r"C:\windows", name="update")
            first_pid = self.windows_pid_of_new_updater(scenario, set())
            time.sleep(max(0.0, 2.5 - (time.monotonic() - began)))
            # The second names the installation in other letter case: still the same lock.
            second = scenario.start(UPDATER, TARGET.lower(), cwd=r"C:\windows", name="update")
            second_pid = self.windows_pid_of_new_updater(scenario, {first_pid})

            # The first waits for the holder; the second waits for the first, its
            # task-bar window answering (a window that does not answer gives no caption).
            if holder.running():
                answered = scenario.driver("dump", APPLICATION, "--pid", str(second_pid))[0]
                self.assertEqual(answered["caption"], "Actualizare Tervalon")
                self.assertFalse(any(w["class"] == STATUS and w.flag("visible") for w in scenario.list_windows()))
            # The first replaces the executable once the holder lets go.
            run.expect(run.status(pid=first_pid), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertFalse(holder.running(), "replaced while the executable was still held")
            replaced = identity(scenario.host_path(TARGET))
            # It keeps the lock through its hand-back: the second is still waiting.
            time.sleep(1)
            self.assertFalse(any(w["class"] == STATUS and w.flag("visible") and w.number("pid") == second_pid
                                 for w in scenario.list_windows()), "the second went on before the first ended")
            # OK on the first: it starts Tervalon and ends; the second then finds the update done.
            self.click_ok(scenario, first, first_pid)
            scenario.wait_window(STANDIN)
            run.expect(run.status(pid=second_pid), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertEqual(identity(scenario.host_path(TARGET)), replaced, "the second replaced it again")
            self.assertEqual(run.file(TARGET), run.payload)
            self.assertIsNone(run.file(TEMPORARY))
            # OK on the second: it starts Tervalon too, as after any success.
            self.click_ok(scenario, second, second_pid)
            self.assertEqual(run.file(TARGET), run.payload)
            self.assertEqual(identity(scenario.host_path(TARGET)), replaced)
            self.assertIsNone(run.file(TEMPORARY))
            # A script removes the updater once both have ended.
            deadline = time.monotonic() + 15
            while run.file(UPDATER) is not None and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertIsNone(run.file(UPDATER), "the updater stayed")

    def test_a_second_run_after_a_success_leaves_the_executable_untouched(self):
        # A user runs the updater; Tervalon has not yet started to write its new
        # version to the record, and its executable is held (running, say) when
        # the updater is started again, now as Tervalon starts it.
        with Scenario() as scenario:
            run = UpdateRun(self, scenario)
            run.install()
            updater = run.start()
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            run.press_ok(updater)
            self.assertEqual(run.file(TARGET), run.payload)
            before = identity(scenario.host_path(TARGET))
            time.sleep(1.1)  # a rewrite would show in the write time

            holder = run.hold(TARGET, 6000)
            second = scenario.start(UPDATER, TARGET, cwd=r"C:\windows", name="update")
            run.expect(run.status(), [INSTALLED, UPDATING, None, SUCCESS])
            self.assertTrue(holder.running(), "it waited for the held executable instead of comparing it")
            self.assertEqual(identity(scenario.host_path(TARGET)), before)
            self.assertIsNone(run.file(TEMPORARY))
            self.assertEqual(holder.wait(20), 0)
            # OK as after any success: the new Tervalon is started.
            run.press_ok(second)
            scenario.wait_window(STANDIN, "Tervalon 1.0098")
            self.assertEqual(identity(scenario.host_path(TARGET)), before)


if __name__ == "__main__":
    unittest.main()
