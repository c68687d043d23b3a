#!/usr/bin/env python3
"""Draws the bench's ratios over its history (one JSON line per recorded run)
as a PNG with gnuplot: above, the figures with a goal (the swap over the copy,
the start-up over the window tree floor, with the goal line); below, the start-up
over the bare window, the lower limit. The minimum of the rounds is drawn as a
solid line, the median dashed, one run after another with its commit below.

    plot.py <history.jsonl> <out.png>
"""

import json
import subprocess
import sys
import tempfile
from pathlib import Path

# The ratios drawn, with their legend, in the panel they belong to.
WITH_GOAL = [("P1_swap_over_copy", "swap / copy"),
             ("P2_current_over_tree", "already current / window tree"),
             ("P2_replacing_over_tree_plus_copy", "replacing / (window tree + copy)")]
LOWER_LIMIT = [("P2_current_over_bare", "already current / bare window"),
               ("P2_replacing_over_bare_plus_copy", "replacing / (bare window + copy)")]
GOAL = 1.10
COLOURS = ["#1f5fa8", "#c0392b", "#2e8b57"]


def runs(text: str) -> list[dict]:
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def table(history: list[dict]) -> str:
    """One row per run: its place, its label (commit and day), then the minimum
    and the median of every ratio drawn; "NaN" where a run lacks one."""
    rows = []
    for place, run in enumerate(history, start=1):
        cells = [str(place), f'"{run["commit"]} {run["date"][:10]}"']
        for name, _ in WITH_GOAL + LOWER_LIMIT:
            result = run["results"].get(name, {})
            cells += [f"{result[kind]:.4f}" if kind in result else "NaN" for kind in ("min", "median")]
        rows.append(" ".join(cells))
    return "\n".join(rows) + "\n"


def panel(series: list[tuple[str, str]], first_column: int, title: str, goal: bool) -> str:
    plots = []
    for i, (_, legend) in enumerate(series):
        column = first_column + 2 * i
        colour = COLOURS[i % len(COLOURS)]
        plots.append(f"data using 1:{column}:xtic(2) with linespoints lw 2 pt 7 lc rgb '{colour}' "
                     f"title '{legend}, min'")
        plots.append(f"data using 1:{column + 1} with linespoints lw 1 dt 2 pt 6 lc rgb '{colour}' "
                     f"title 'median'")
    if goal:
        plots.append(f"{GOAL} with lines lw 1 lc rgb '#555555' dt 3 title 'goal {GOAL}'")
    return f"set title '{title}'\nplot " + ", \\\n     ".join(plots) + "\n"


def script(data: Path, out: Path, runs_count: int) -> str:
    lower_first = 3 + 2 * len(WITH_GOAL)
    return (f"set terminal pngcairo size 900,820 font 'sans,10'\n"
            f"set output '{out}'\n"
            f"data = '{data}'\n"
            f"set multiplot layout 2,1\n"
            f"set key outside below center horizontal maxcols 2\n"
            f"set xtics rotate by -20\n"
            f"set grid ytics\n"
            f"set xrange [0.5:{runs_count + 0.5}]\n"
            f"set ylabel 'ratio'\n"
            + panel(WITH_GOAL, 3, "Figures with a goal (at most 1.10)", True)
            + panel(LOWER_LIMIT, lower_first, "Start-up over the bare window: the lower limit", False)
            + "unset multiplot\n")


def main() -> None:
    if len(sys.argv) != 3:
        sys.exit("usage: plot.py <history.jsonl> <out.png>")
    history_file, out = Path(sys.argv[1]), Path(sys.argv[2]).resolve()
    history = runs(history_file.read_text()) if history_file.exists() else []
    if not history:
        sys.exit(f"plot: no run recorded in {history_file} (tools/bench.sh --record records one)")
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "history.dat"
        data.write_text(table(history))
        commands = Path(work) / "history.gp"
        commands.write_text(script(data, out, len(history)))
        subprocess.run(["gnuplot", str(commands)], check=True)
    print(f"plot: {len(history)} runs drawn in {out}")


if __name__ == "__main__":
    main()
