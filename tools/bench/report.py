#!/usr/bin/env python3
"""Turns the bench runner's samples into the figures: minimum and median of each,
the ratios against the floors and the goals, the code and data the updater adds
(its sections but the resources, before file alignment) beside its file size
without the payload; prints them, writes them as JSON and, when asked, appends
them as one line to the bench's history."""

import argparse
import json
import statistics
import struct
from dataclasses import dataclass
from datetime import datetime, timezone
from pathlib import Path

MIB = 1024 * 1024
# Each goal: the limit and the statistic it is judged on. The start-up is
# judged against the window tree floor (the status window's own windows, made
# by the system alone); the bare window stays as the lower limit, with no goal.
GOALS = {"P1_swap_over_copy": (1.10, "min"),
         "P2_current_over_tree": (1.10, "median"),
         "P2_replacing_over_tree_plus_copy": (1.10, "median"),
         "P3_private_over_bare_mib": (2.0, "median"),
         "P4_code_and_data_kib": (160.0, "value")}
# The section that holds the payload, the icon, the pictures and the version
# information: everything else is the code and data the updater adds.
RESOURCES = ".rsrc"
LOWER_LIMITS = ("P2_current_over_bare", "P2_replacing_over_bare_plus_copy")


def read_samples(path: Path) -> dict[str, list[float]]:
    samples: dict[str, list[float]] = {}
    for line in path.read_text().splitlines():
        if line.strip():
            figure, value = line.split()
            samples.setdefault(figure, []).append(float(value))
    return samples


def summary(values: list[float]) -> dict:
    return {"min": min(values), "median": statistics.median(values), "n": len(values)}


@dataclass(frozen=True)
class Section:
    name: str
    virtual_size: int  # as loaded, before any alignment
    raw_size: int      # in the file, padded to the file alignment


@dataclass(frozen=True)
class Layout:
    file_bytes: int
    file_alignment: int
    sections: list[Section]

    @property
    def code_and_data(self) -> int:
        """Every section but the resources, unpadded: what the updater's own code and data take."""
        return sum(s.virtual_size for s in self.sections if s.name != RESOURCES)


def layout(exe: Path) -> Layout:
    """The section table of a 32-bit PE file, read from its headers."""
    data = exe.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{exe} is not a PE file")
    count, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    file_alignment, = struct.unpack_from("<I", data, optional + 36)
    table = optional + optional_size
    sections = []
    for i in range(count):
        raw_name, virtual_size, _, raw_size = struct.unpack_from("<8sIII", data, table + 40 * i)
        sections.append(Section(raw_name.rstrip(b"\0").decode("ascii", "replace"), virtual_size, raw_size))
    return Layout(len(data), file_alignment, sections)


def results_of(figures: dict, prefix: str, updater: Layout) -> dict:
    """The four figures of one build, whose own samples carry `prefix`; the floors are shared."""
    def ratio(numerator: str, *denominators: str) -> dict:
        return {kind: figures[prefix + numerator][kind] / sum(figures[d][kind] for d in denominators)
                for kind in ("min", "median")}

    def over(name: str, floor: str) -> dict:
        return {kind: (figures[prefix + name][kind] - figures[floor][kind]) / MIB for kind in ("min", "median")}

    results = {
        "P1_swap_over_copy": ratio("swap_ms", "copy_floor_ms"),
        "P2_current_over_tree": ratio("current_start_ms", "tree_start_ms"),
        "P2_replacing_over_tree_plus_copy": ratio("replacing_start_ms", "tree_start_ms", "copy_floor_ms"),
        "P2_current_over_bare": ratio("current_start_ms", "bare_start_ms"),
        "P2_replacing_over_bare_plus_copy": ratio("replacing_start_ms", "bare_start_ms", "copy_floor_ms"),
        "P3_private_over_bare_mib": over("replacing_private_bytes", "bare_private_bytes"),
        "P4_code_and_data_kib": {"value": updater.code_and_data / 1024},
    }
    for name, result in results.items():
        if name in LOWER_LIMITS:
            result["lower_limit"] = True
            continue
        limit, judged_on = GOALS[name]
        result["goal"] = limit
        result["judged_on"] = judged_on
        result["met"] = result[judged_on] <= limit
    return results


def result_text(result: dict) -> str:
    if "value" in result:
        return f"{result['value']:9.1f}          "
    return f"{result['min']:9.3f} {result['median']:9.3f}"


def verdict_text(result: dict) -> str:
    if result.get("lower_limit"):
        return "lower limit, no goal"
    judged_on = "" if result["judged_on"] == "value" else result["judged_on"] + " "
    return f"goal {judged_on}<= {result['goal']}: {'met' if result['met'] else 'NOT met'}"


def history_line(report: dict, date: datetime) -> str:
    """One run of the bench as one line of JSON: the commit, the date, every
    ratio and every raw figure, each as minimum and median."""
    def kept(entry: dict) -> dict:
        return {k: round(v, 4) for k, v in entry.items() if k in ("min", "median", "value")}

    line = {"commit": report["commit"], "date": date.astimezone(timezone.utc).isoformat(timespec="seconds"),
            "rounds": report["rounds"],
            "results": {name: kept(result) for name, result in report["results"].items()},
            "figures": {name: kept(figure) for name, figure in report["figures"].items()}}
    if "before" in report:
        line["before"] = {"commit": report["before"]["commit"],
                          "results": {name: kept(r) for name, r in report["before"]["results"].items()}}
    return json.dumps(line, separators=(",", ":"))


def main() -> None:
    parser = argparse.ArgumentParser()
    for option in ("--samples", "--updater", "--payload", "--json"):
        parser.add_argument(option, type=Path, required=True)
    parser.add_argument("--rounds", type=int, required=True)
    parser.add_argument("--commit", default="")
    parser.add_argument("--before-updater", type=Path, help="an earlier build's update.exe, measured in the same run")
    parser.add_argument("--before-commit", default="")
    parser.add_argument("--history", type=Path, help="append this run as one line to this file")
    args = parser.parse_args()

    figures = {name: summary(values) | {"samples": values} for name, values in read_samples(args.samples).items()}
    payload = args.payload.stat().st_size
    updater = layout(args.updater)
    results = results_of(figures, "", updater)
    before_layout = layout(args.before_updater) if args.before_updater else None
    before = results_of(figures, "before_", before_layout) if before_layout else None

    def described(build: Layout) -> dict:
        return {"bytes": build.file_bytes, "payload_bytes": payload,
                "without_payload_kib": (build.file_bytes - payload) / 1024,
                "code_and_data_bytes": build.code_and_data,
                "file_alignment": build.file_alignment,
                "sections": {s.name: {"virtual": s.virtual_size, "raw": s.raw_size} for s in build.sections}}

    report = {
        "commit": args.commit,
        "rounds": args.rounds,
        "results": results,
        "figures": figures,
        "updater": described(updater),
    }
    if before:
        report["before"] = {"commit": args.before_commit, "results": before, "updater": described(before_layout)}
    args.json.write_text(json.dumps(report, indent=2) + "\n")

    print(f"commit {args.commit}, {args.rounds} rounds, interleaved;      min    median")
    for name, figure in sorted(figures.items()):
        scale, unit = (MIB, "MiB") if name.endswith("_bytes") else (1, "ms")
        print(f"  {name:34} {figure['min'] / scale:9.2f} {figure['median'] / scale:9.2f} {unit}")
    if before:
        print(f"  {'':34} {'before ' + args.before_commit:>19}   {'after ' + args.commit:>19}")
    for name, result in results.items():
        earlier = f"{result_text(before[name])}   " if before else ""
        print(f"  {name:34} {earlier}{result_text(result)} {verdict_text(result)}")
    for label, build in (("before", before_layout), ("size", updater)):
        if build:
            print(f"  {label}: file without the payload {(build.file_bytes - payload) / 1024:.1f} KiB "
                  f"(file alignment {build.file_alignment}); sections as loaded: " +
                  ", ".join(f"{s.name} {s.virtual_size}" for s in build.sections))
    print(f"written to {args.json}")
    if args.history:
        with args.history.open("a") as history:
            history.write(history_line(report, datetime.now(timezone.utc)) + "\n")
        print(f"recorded in {args.history}")


if __name__ == "__main__":
    main()
