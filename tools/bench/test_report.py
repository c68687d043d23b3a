#!/usr/bin/env python3
"""The bench's report and history, given small synthetic runs: the ratios over
the right floors, each goal judged on its own statistic, the bare window only
as the lower limit, an earlier build against the same floors, one history line
per recorded run, and the plot's table of that history. No time is measured."""

import json
import os
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import plot  # noqa: E402

MIB = 1024 * 1024

# Three rounds; minimum and median of each figure are easy to see.
SAMPLES = {
    "copy_floor_ms": [10, 12, 14],
    "swap_ms": [10.5, 14, 20],             # min 1.05 (goal met), median 14/12 = 1.167
    "tree_start_ms": [100, 110, 120],
    "current_start_ms": [105, 125, 130],   # min 1.05, median 125/110 = 1.136 (goal not met)
    "replacing_start_ms": [115, 130, 131],  # over tree + copy: min 115/110, median 130/122 (met)
    "bare_start_ms": [50, 55, 60],          # lower limits: current 2.1 / 2.27
    "bare_private_bytes": [4 * MIB, 4 * MIB, 4 * MIB],
    "tree_private_bytes": [6 * MIB, 6 * MIB, 6 * MIB],
    "current_private_bytes": [6 * MIB, 6 * MIB, 6 * MIB],
    "replacing_private_bytes": [6 * MIB, 7 * MIB, 8 * MIB],  # over bare: min 2, median 3 MiB (not met)
    "before_swap_ms": [20, 24, 28],         # an earlier build: 2.0 / 2.0 over the same copy floor
    "before_current_start_ms": [200, 220, 240],
    "before_replacing_start_ms": [220, 244, 250],
    "before_current_private_bytes": [5 * MIB] * 3,
    "before_replacing_private_bytes": [5 * MIB] * 3,
}
PAYLOAD_BYTES = 1000
UPDATER_BYTES = PAYLOAD_BYTES + 150 * 1024    # 150 KiB without the payload: met
BEFORE_BYTES = PAYLOAD_BYTES + 250 * 1024     # 250 KiB: not met

FAKE_OBJDUMP = """#!/usr/bin/env python3
import sys
if sys.argv[1] == "-p":
    print("FileAlignment\\t\\t00001000")
else:
    print("Idx Name Size VMA LMA File off Algn")
    print("  0 .text 00001000 00401000 00401000 00000400 2**4")
"""


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="bench-report-"))
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", str(self.work)], check=True))
        objdump = self.work / "objdump"
        objdump.write_text(FAKE_OBJDUMP)
        objdump.chmod(objdump.stat().st_mode | stat.S_IXUSR)
        self.objdump = objdump
        lines = [f"{name} {value:.3f}" for name, values in SAMPLES.items() for value in values]
        (self.work / "samples.txt").write_text("\n".join(lines) + "\n")
        for name, size in (("update.exe", UPDATER_BYTES), ("payload.bin", PAYLOAD_BYTES),
                           ("update_before.exe", BEFORE_BYTES)):
            (self.work / name).write_bytes(b"\0" * size)
        self.history = self.work / "history.jsonl"

    def report(self, *extra: str) -> tuple[dict, str]:
        json_file = self.work / "bench.json"
        done = subprocess.run(
            [sys.executable, str(HERE / "report.py"), "--samples", str(self.work / "samples.txt"),
             "--updater", str(self.work / "update.exe"), "--payload", str(self.work / "payload.bin"),
             "--objdump", str(self.objdump), "--rounds", "3", "--commit", "abc1234", "--json", str(json_file),
             *extra],
            capture_output=True, text=True, check=True, env=os.environ | {"PYTHONDONTWRITEBYTECODE": "1"})
        return json.loads(json_file.read_text()), done.stdout

    def test_ratios_over_their_floors_and_each_goal_on_its_statistic(self):
        report, printed = self.report()
        results = report["results"]
        expected = {  # name: (min, median, met); None: a lower limit with no goal
            "P1_swap_over_copy": (1.05, 14 / 12, True),
            "P2_current_over_tree": (1.05, 125 / 110, False),
            "P2_replacing_over_tree_plus_copy": (115 / 110, 130 / 122, True),
            "P2_current_over_bare": (105 / 50, 125 / 55, None),
            "P2_replacing_over_bare_plus_copy": (115 / 60, 130 / 67, None),
            "P3_private_over_bare_mib": (2.0, 3.0, False),
        }
        for name, (low, middle, met) in expected.items():
            with self.subTest(name):
                self.assertAlmostEqual(results[name]["min"], low, places=6)
                self.assertAlmostEqual(results[name]["median"], middle, places=6)
                if met is None:
                    self.assertTrue(results[name]["lower_limit"])
                    self.assertNotIn("met", results[name])
                else:
                    self.assertIs(results[name]["met"], met)
        self.assertEqual(results["P4_size_without_payload_kib"]["value"], 150.0)
        self.assertTrue(results["P4_size_without_payload_kib"]["met"])
        self.assertEqual(results["P1_swap_over_copy"]["judged_on"], "min")
        self.assertEqual(results["P2_current_over_tree"]["goal"], 1.10)
        self.assertEqual(results["P2_replacing_over_tree_plus_copy"]["goal"], 1.10)

        marks = {line.split()[0]: line for line in printed.splitlines() if line.strip().startswith("P")}
        self.assertTrue(marks["P1_swap_over_copy"].endswith("goal min <= 1.1: met"))
        self.assertTrue(marks["P2_current_over_tree"].endswith("goal median <= 1.1: NOT met"))
        self.assertTrue(marks["P2_replacing_over_tree_plus_copy"].endswith("goal median <= 1.1: met"))
        self.assertTrue(marks["P2_current_over_bare"].endswith("lower limit, no goal"))
        self.assertTrue(marks["P3_private_over_bare_mib"].endswith("NOT met"))
        self.assertFalse(self.history.exists(), "nothing is recorded unless asked")

    def test_an_earlier_build_is_measured_against_the_same_floors(self):
        report, printed = self.report("--before-updater", str(self.work / "update_before.exe"),
                                      "--before-commit", "0ld0000")
        before = report["before"]["results"]
        self.assertEqual(report["before"]["commit"], "0ld0000")
        self.assertAlmostEqual(before["P1_swap_over_copy"]["min"], 2.0)
        self.assertAlmostEqual(before["P2_current_over_tree"]["min"], 2.0)
        self.assertAlmostEqual(before["P2_current_over_tree"]["median"], 2.0)
        self.assertAlmostEqual(before["P2_replacing_over_tree_plus_copy"]["median"], 2.0)
        self.assertAlmostEqual(before["P2_current_over_bare"]["min"], 4.0)
        self.assertEqual(before["P4_size_without_payload_kib"]["value"], 250.0)
        self.assertFalse(before["P4_size_without_payload_kib"]["met"])
        self.assertIn("before 0ld0000", printed)

    def test_each_recorded_run_is_one_more_line_of_history(self):
        self.report("--history", str(self.history))
        self.report("--history", str(self.history), "--before-updater", str(self.work / "update_before.exe"),
                    "--before-commit", "0ld0000")
        lines = self.history.read_text().splitlines()
        self.assertEqual(len(lines), 2)
        first, second = (json.loads(line) for line in lines)
        self.assertEqual(first["commit"], "abc1234")
        self.assertEqual(first["rounds"], 3)
        self.assertRegex(first["date"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00$")
        self.assertEqual(first["results"]["P2_current_over_tree"], {"min": 1.05, "median": round(125 / 110, 4)})
        self.assertEqual(first["figures"]["tree_start_ms"], {"min": 100.0, "median": 110.0})
        self.assertEqual(first["figures"]["bare_start_ms"], {"min": 50.0, "median": 55.0})
        self.assertEqual(first["results"]["P4_size_without_payload_kib"], {"value": 150.0})
        self.assertNotIn("before", first)
        self.assertEqual(second["before"]["results"]["P1_swap_over_copy"], {"min": 2.0, "median": 2.0})

        # The plot's table: one row per run in order, its label, then minimum
        # and median of every ratio drawn, the goals' first.
        rows = plot.table(plot.runs(self.history.read_text())).splitlines()
        self.assertEqual(len(rows), 2)
        cells = rows[0].split()
        self.assertEqual(cells[0], "1")
        self.assertEqual(cells[1], '"abc1234')
        self.assertEqual(cells[3:5], ["1.0500", f"{round(14 / 12, 4):.4f}"])   # swap over copy
        self.assertEqual(cells[5:7], ["1.0500", f"{round(125 / 110, 4):.4f}"])  # already current over tree
        self.assertEqual(cells[9:11], ["2.1000", f"{round(125 / 55, 4):.4f}"])  # over the bare window
        self.assertEqual(rows[1].split()[0], "2")

    def test_a_run_without_a_ratio_is_drawn_with_a_gap(self):
        run = {"commit": "abc", "date": "2024-01-02T03:04:05+00:00",
               "results": {"P1_swap_over_copy": {"min": 1.0, "median": 1.1}}}
        cells = plot.table([run]).split()
        self.assertEqual(cells[3:5], ["1.0000", "1.1000"])
        self.assertEqual(cells[5:], ["NaN"] * 8)


if __name__ == "__main__":
    unittest.main()
