#!/usr/bin/env bash
# Measures the updater against its floors under Wine and prints the figures:
#   P1 the swap (payload written and flushed, old executable deleted, new one
#      renamed, through the updater's own code) against CopyFileA plus
#      FlushFileBuffers of the same bytes;
#   P2 the start to the status window shown and painted, against the window
#      tree floor, a program that makes the status window's windows with the
#      system's functions alone (already current; and replacing, against that
#      floor plus the copy); and against a bare window program with the same
#      manifest, the lower limit;
#   P3 the updater's peak private memory while replacing, over the bare program's;
#   P4 the code and data the updater adds: every section but the resources,
#      before file alignment (the file size without the payload beside it).
# Everything runs in one throw-away Wine prefix on its own Xvfb, interleaved,
# every figure from a fresh process; printed as minimum and median, and written
# to build/bench/bench.json so that commits can be compared.
#   tools/bench.sh [rounds] [--before COMMIT] [--record [--plot]]   (default 15 rounds)
#   tools/bench.sh --plot
# With --before, COMMIT (one that has this bench) is built in a temporary
# worktree and its updater and swap are measured in the same rounds, so that
# before and after meet the same load and are printed side by side.
# --record appends the run as one line to tools/bench/history.jsonl; --plot
# draws the ratios over that history into docs/bench-history.png (installing
# gnuplot first if needed), after the run when recording, else without one.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=15
before=""
record=""
plot=""
usage="usage: tools/bench.sh [rounds] [--before COMMIT] [--record [--plot]] | tools/bench.sh --plot"
while [ $# -gt 0 ]; do
  case $1 in
    --before) [ $# -ge 2 ] || { echo "bench: --before needs a commit" >&2; exit 2; }; before=$2; shift 2 ;;
    --record) record=1; shift ;;
    --plot) plot=1; shift ;;
    *[!0-9]*|"") echo "$usage" >&2; exit 2 ;;
    *) rounds=$1; shift ;;
  esac
done
root=$PWD
out=$root/build/bench
bin=$root/build/win32
history=tools/bench/history.jsonl
picture=docs/bench-history.png

draw_history() {
  command -v gnuplot >/dev/null || tools/setup-deps.sh --plotting
  python3 tools/bench/plot.py "$history" "$picture"
}
if [ -n "$plot" ] && [ -z "$record" ]; then
  [ -z "$before" ] || { echo "$usage" >&2; exit 2; }
  draw_history
  exit 0
fi

tools/setup-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j2 --target update tervalon_old bench_copy_floor bench_bare_window bench_window_tree bench_swap bench_runner \
  >"$root/build/bench-build.log" 2>&1 || { tail -30 "$root/build/bench-build.log"; exit 1; }
mkdir -p "$out"

before_src=$out/before-src
remove_before_src() {
  if [ -d "$before_src" ]; then git worktree remove --force "$before_src" >/dev/null 2>&1 || rm -rf "$before_src"; fi
  git worktree prune >/dev/null 2>&1 || true
}
if [ -n "$before" ]; then
  before_commit=$(git rev-parse --short "$before^{commit}") || { echo "bench: no commit $before" >&2; exit 2; }
  echo "bench: building $before_commit for the before figures" >&2
  remove_before_src
  git worktree add --detach "$before_src" "$before_commit" >/dev/null 2>&1
  if ! (cd "$before_src" && cmake --preset win32 >/dev/null &&
        cmake --build --preset win32 -j2 --target update bench_swap) >"$out/before-build.log" 2>&1; then
    tail -30 "$out/before-build.log" >&2
    remove_before_src
    echo "bench: $before_commit did not build its updater and swap bench (see $out/before-build.log)" >&2
    exit 1
  fi
fi

# What is measured: the commit, marked when the working tree differs from it.
if git rev-parse --git-dir >/dev/null 2>&1; then
  commit=$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . ':!README.md' ":!$history" ":!$picture" ||
                                        echo +changes)
else
  commit="(not a git checkout)"
fi
prefix=$(mktemp -d "$out/prefix.XXXXXX")
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$prefix"
  remove_before_src
}
trap cleanup EXIT

# Our own X display: Xvfb picks a free number and writes it once it accepts clients.
display_file=$out/display
: >"$display_file"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "bench: Xvfb did not start (see $out/xvfb.log)" >&2; exit 1; }
export DISPLAY=:$(tr -d '\n' <"$display_file")

echo "bench: preparing the prefix" >&2
wineboot --init >"$out/wineboot.log" 2>&1 </dev/null
wineserver -w

bench=$prefix/drive_c/bench
mkdir -p "$bench/bin" "$bench/inst/DATA" "$bench/swap"
cp "$bin"/bench/bench_{copy_floor,bare_window,window_tree,swap,runner}.exe "$bench/bin/"
cp "$bin/dist/update.exe" "$bench/inst/"
cp "$bin/payload/Tervalon.exe" "$bench/payload.bin"
cp "$bin/standin/tervalon_old.exe" "$bench/old.exe"
runner_options=()
report_options=()
if [ -n "$before" ]; then
  mkdir -p "$bench/bin/before"
  cp "$before_src/build/win32/bench/bench_swap.exe" "$bench/bin/before/"
  cp "$before_src/build/win32/dist/update.exe" "$bench/inst/update_before.exe"
  runner_options=(--before)
  report_options=(--before-updater "$bench/inst/update_before.exe" --before-commit "$before_commit")
fi

echo "bench: $rounds rounds" >&2
# Output through files, never a pipe: Wine's background processes inherit the handles.
if ! wine 'C:\bench\bin\bench_runner.exe' "$rounds" 'C:\bench\samples.txt' "${runner_options[@]}" >"$out/runner.log" 2>&1 </dev/null; then
  cat "$out/runner.log" >&2
  exit 1
fi
cp "$bench/samples.txt" "$out/samples.txt"
cp "$bench/window_tree.txt" "$out/window_tree.txt"

python3 tools/bench/report.py --samples "$out/samples.txt" --updater "$bench/inst/update.exe" \
  --payload "$bench/payload.bin" --rounds "$rounds" --commit "$commit" \
  --json "$out/bench.json" "${report_options[@]}" ${record:+--history "$history"}
[ -z "$plot" ] || draw_history
