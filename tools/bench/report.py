#!/usr/bin/env python3
"""Turns the bench runner's samples into the figures: minimum and median of each,
the ratios against the floors and the goals, the updater's size without its
payload with its sections; prints them, writes them as JSON and, when asked,
appends them as one line to the bench's history."""

import argparse
import json
import statistics
import subprocess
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
         "P4_size_without_payload_kib": (200.0, "value")}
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


def objdump(tool: str, option: str, exe: Path) -> str:
    return subprocess.run([tool, option, str(exe)], capture_output=True, text=True, check=True).stdout


def sections(tool: str, exe: Path) -> dict[str, int]:
    """Raw size of each section."""
    found = {}
    for line in objdump(tool, "-h", exe).splitlines():
        parts = line.split()
        if len(parts) >= 7 and parts[0].isdigit():
            found[parts[1]] = int(parts[2], 16)
    return found


def file_alignment(tool: str, exe: Path) -> int:
    for line in objdump(tool, "-p", exe).splitlines():
        if line.startswith("FileAlignment"):
            return int(line.split()[1], 16)
    return 0


def results_of(figures: dict, prefix: str, size: int, payload: int) -> dict:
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
        "P4_size_without_payload_kib": {"value": (size - payload) / 1024},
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
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--rounds", type=int, required=True)
    parser.add_argument("--commit", default="")
    parser.add_argument("--before-updater", type=Path, help="an earlier build's update.exe, measured in the same run")
    parser.add_argument("--before-commit", default="")
    parser.add_argument("--history", type=Path, help="append this run as one line to this file")
    args = parser.parse_args()

    figures = {name: summary(values) | {"samples": values} for name, values in read_samples(args.samples).items()}
    size = args.updater.stat().st_size
    payload = args.payload.stat().st_size
    results = results_of(figures, "", size, payload)
    before = (results_of(figures, "before_", args.before_updater.stat().st_size, payload)
              if args.before_updater else None)

    report = {
        "commit": args.commit,
        "rounds": args.rounds,
        "results": results,
        "figures": figures,
        "updater": {"bytes": size, "payload_bytes": payload,
                    "file_alignment": file_alignment(args.objdump, args.updater),
                    "sections": sections(args.objdump, args.updater)},
    }
    if before:
        report["before"] = {"commit": args.before_commit, "results": before,
                            "updater": {"bytes": args.before_updater.stat().st_size}}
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
    print(f"  file alignment {report['updater']['file_alignment']}; sections: " +
          ", ".join(f"{k} {v}" for k, v in report["updater"]["sections"].items()))
    print(f"written to {args.json}")
    if args.history:
        with args.history.open("a") as history:
            history.write(history_line(report, datetime.now(timezone.utc)) + "\n")
        print(f"recorded in {args.history}")


if __name__ == "__main__":
    main()
