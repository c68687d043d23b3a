#!/usr/bin/env python3
"""The bench's report and history, given small synthetic runs: the ratios over
the right floors, each goal judged on its own statistic, the bare window only
as the lower limit, an earlier build against the same floors, one history line
per recorded run, and the plot's table of that history. No time is measured."""

import json
import os
import struct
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
KIB = 1024
# The code and data each build adds: every section but the resources, as loaded.
# The file sizes say nothing of it: 4 KiB alignment pads every section.
SECTIONS = [(".text", 100 * KIB, 100 * KIB), (".data", 512, 4 * KIB), (".rdata", 40 * KIB, 40 * KIB),
            (".bss", 8 * KIB, 0), (".rsrc", 900 * KIB, 900 * KIB)]             # 148.5 KiB: met
BEFORE_SECTIONS = [(".text", 150 * KIB, 152 * KIB), (".rdata", 20 * KIB + 100, 24 * KIB),
                   (".rsrc", 10, 4 * KIB)]                                       # 170.1 KiB: not met
UPDATER_BYTES = PAYLOAD_BYTES + 180 * KIB    # the file without the payload: 180 KiB
BEFORE_BYTES = PAYLOAD_BYTES + 250 * KIB


def pe_file(sections, size: int) -> bytes:
    """A 32-bit PE file with the section table `sections` (name, virtual size, raw size), `size` bytes long."""
    optional = bytearray(0xE0)
    struct.pack_into("<H", optional, 0, 0x10B)
    struct.pack_into("<II", optional, 32, 4096, 4096)  # section and file alignment
    table = b"".join(struct.pack("<8sIIII16x", name.encode(), virtual, 0x1000 * (i + 1), raw, 0)
                     for i, (name, virtual, raw) in enumerate(sections))
    header = (b"MZ" + b"\0" * 0x3A + struct.pack("<I", 0x40) + b"PE\0\0" +
              struct.pack("<HHIIIHH", 0x14C, len(sections), 0, 0, 0, len(optional), 0x102) + bytes(optional) + table)
    return header + b"\0" * (size - len(header))


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="bench-report-"))
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", str(self.work)], check=True))
        lines = [f"{name} {value:.3f}" for name, values in SAMPLES.items() for value in values]
        (self.work / "samples.txt").write_text("\n".join(lines) + "\n")
        (self.work / "update.exe").write_bytes(pe_file(SECTIONS, UPDATER_BYTES))
        (self.work / "update_before.exe").write_bytes(pe_file(BEFORE_SECTIONS, BEFORE_BYTES))
        (self.work / "payload.bin").write_bytes(b"\0" * PAYLOAD_BYTES)
        self.history = self.work / "history.jsonl"

    def report(self, *extra: str) -> tuple[dict, str]:
        json_file = self.work / "bench.json"
        done = subprocess.run(
            [sys.executable, str(HERE / "report.py"), "--samples", str(self.work / "samples.txt"),
             "--updater", str(self.work / "update.exe"), "--payload", str(self.work / "payload.bin"),
             "--rounds", "3", "--commit", "abc1234", "--json", str(json_file),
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
        self.assertEqual(results["P4_code_and_data_kib"]["value"], 148.5)
        self.assertEqual(results["P4_code_and_data_kib"]["goal"], 160.0)
        self.assertTrue(results["P4_code_and_data_kib"]["met"])
        self.assertNotIn("P4_size_without_payload_kib", results)
        # The file size without the payload is shown beside it.
        self.assertEqual(report["updater"]["without_payload_kib"], 180.0)
        self.assertEqual(report["updater"]["sections"][".bss"], {"virtual": 8 * KIB, "raw": 0})
        self.assertIn("size: file without the payload 180.0 KiB (file alignment 4096)", printed)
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
        self.assertAlmostEqual(before["P4_code_and_data_kib"]["value"], 170 + 100 / KIB)
        self.assertFalse(before["P4_code_and_data_kib"]["met"])
        self.assertEqual(report["before"]["updater"]["without_payload_kib"], 250.0)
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
        self.assertEqual(first["results"]["P4_code_and_data_kib"], {"value": 148.5})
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
