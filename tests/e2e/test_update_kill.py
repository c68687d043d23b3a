#!/usr/bin/env python3
"""The real update.exe under Wine, killed at about fifteen moments of its run in
each mode (by its process id, from a seeded schedule): the installation folder
always keeps a whole Tervalon (the old release, the new one, or no Tervalon.exe
while TmpUp holds the whole new release), and a second run in the same mode puts
the new release in place and leaves no TmpUp.

TERVALON_KILL_SEED repeats a schedule (the seed is printed on every run)."""

import collections
import os
import random
import signal
import sys
import time
import unittest

from harness import Scenario
from test_update_run import STATUS, TARGET, TEMPORARY, UpdateRun

MOMENTS_PER_MODE = 15
SEED = int(os.environ.get("TERVALON_KILL_SEED", "20261212"))
MODES = {"by a user": (), "by Tervalon": (TARGET,)}


class KilledRun:
    """One installation, the updater started and killed in it again and again."""

    def __init__(self, test, scenario):
        self.test, self.scenario = test, scenario
        self.run = UpdateRun(test, scenario)
        self.run.install()
        self.target = scenario.host_path(TARGET)
        self.temporary = self.target.parent / "TmpUp"

    def reset(self):
        self.temporary.unlink(missing_ok=True)
        self.target.write_bytes(self.run.old)

    def state(self):
        """old, new, or absent+whole TmpUp; anything else is described as it is."""
        exe = self.run.file(TARGET)
        temporary = self.run.file(TEMPORARY)
        partial = "" if temporary is None else (" + whole TmpUp" if temporary == self.run.payload
                                                else f" + TmpUp of {len(temporary)} bytes")
        if exe == self.run.old:
            return "old" + partial
        if exe == self.run.payload:
            return "new" + partial
        if exe is None:
            return "absent" + partial
        return f"Tervalon.exe of {len(exe)} bytes" + partial

    def start(self, mode):
        return self.run.start(*MODES[mode])

    def kill(self, program):
        # The Unix process of `wine update.exe` is the Windows process itself.
        os.kill(program.pid, signal.SIGKILL)
        program.wait(30)

    def swap_done(self):
        try:
            return self.target.stat().st_size == len(self.run.payload) and not self.temporary.exists()
        except FileNotFoundError:
            return False

    def timeline(self, mode):
        """When, after its start, the undisturbed run writes TmpUp and finishes the swap."""
        self.reset()
        began = time.monotonic()
        program = self.start(mode)
        temporary_seen = None
        while not self.swap_done():
            now = time.monotonic() - began
            if temporary_seen is None and self.temporary.exists():
                temporary_seen = now
            self.test.assertLess(now, 60, "the undisturbed run never finished the swap")
            time.sleep(0.005)
        done = time.monotonic() - began
        self.kill(program)
        return (temporary_seen if temporary_seen is not None else done), done

    def mended(self, mode):
        """A second run in the same mode: the new release in place, no TmpUp."""
        program = self.start(mode)
        # The status window comes on screen only once the run is over.
        self.scenario.wait_window(STATUS, "Actualizare", timeout_ms=60000)
        state = self.state()
        if program.running():
            self.kill(program)
        return state


class UpdaterKilledAtAnyMoment(unittest.TestCase):
    def test_every_kill_leaves_a_whole_tervalon_and_a_second_run_mends_it(self):
        rng = random.Random(SEED)
        print(f"kill schedule seed {SEED}", file=sys.stderr)
        with Scenario() as scenario:
            killed = KilledRun(self, scenario)
            for mode in MODES:
                killed.timeline(mode)  # the first start in a prefix is slower
                write_starts, swap_ends = killed.timeline(mode)
                swap = swap_ends - write_starts
                # Moments by the clock over the whole run, and moments after TmpUp
                # appears, over the swap itself (about 10 ms of the run).
                moments = [("start", rng.uniform(0, swap_ends * 1.1)) for _ in range(MOMENTS_PER_MODE - 7)]
                moments += [("TmpUp", rng.uniform(0, swap * 1.2)) for _ in range(7)]
                ends = collections.Counter()
                for after, moment in moments:
                    with self.subTest(mode=mode, after=after, moment=round(moment, 4)):
                        killed.reset()
                        program = killed.start(mode)
                        if after == "TmpUp":
                            deadline = time.monotonic() + 60
                            while not killed.temporary.exists() and time.monotonic() < deadline:
                                pass
                        time.sleep(moment)
                        killed.kill(program)
                        state = killed.state()
                        ends[state] += 1
                        whole = state in ("old", "new", "absent + whole TmpUp") or state.startswith("old + ")
                        self.assertTrue(whole, f"killed {moment:.4f} s after {after}: {state}")
                        self.assertEqual(killed.mended(mode), "new", "the second run")
                print(f"{mode}: TmpUp from {write_starts:.3f} s, swap done at {swap_ends:.3f} s; "
                      f"{len(moments)} kills, end states: {dict(ends)}", file=sys.stderr)
    def test_a_whole_release_left_in_tmpup_is_renamed_not_written_again(self):
        # What a kill between the delete and the rename leaves: the next run puts
        # that very file in place (its old time stamp shows it), in either mode.
        with Scenario() as scenario:
            killed = KilledRun(self, scenario)
            for mode in MODES:
                with self.subTest(mode=mode):
                    killed.reset()
                    killed.target.unlink()
                    killed.temporary.write_bytes(killed.run.payload)
                    long_ago = 1_000_000_000  # 2001
                    os.utime(killed.temporary, (long_ago, long_ago))
                    self.assertEqual(killed.mended(mode), "new")
                    self.assertEqual(int(killed.target.stat().st_mtime), long_ago, "TmpUp was written again")


if __name__ == "__main__":
    unittest.main()
