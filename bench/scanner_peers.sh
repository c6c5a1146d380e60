#!/usr/bin/env bash
# Keyword scanner over the peers' 64 MiB corpus: the peers' grep-scan.sh runs
# bench_scan_corpus (one scanner, every match visited, matching lines counted)
# beside `rg -F -i -c` and `grep -F -i -c` for 1, 10, 100 and 1000 keys, mixed
# and absent sets; then the speed ratios harvox/rg and harvox/grep (C locale)
# and a check that every count agrees.
# Usage: bash bench/scanner_peers.sh BUILD_DIR   (PEERS=dir of grep-scan.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN="$(pwd)/${1:?usage: scanner_peers.sh BUILD_DIR}/bench/bench_scan_corpus"
[ -x "$BIN" ] || { echo "scanner_peers.sh: $BIN not built" >&2; exit 1; }
PEERS=${PEERS:-}
for d in ../shared/bench/peers ../../shared/bench/peers /work/shared/bench/peers; do
  [ -z "$PEERS" ] && [ -x "$d/grep-scan.sh" ] && PEERS=$(cd "$d" && pwd)
done
if [ -z "$PEERS" ] || [ ! -x "$PEERS/grep-scan.sh" ]; then
  echo "scanner_peers.sh: the peer benchmarks (grep-scan.sh) are not here; set PEERS; skipped"
  exit 0
fi
if ! command -v rg >/dev/null; then
  echo "scanner_peers.sh: ripgrep (rg) is not installed: the rg rows are skipped"
fi
# The corpus is kept between runs (it is the same bytes every time).
export SCRATCH=${SCAN_SCRATCH:-${TMPDIR:-/tmp}/harvox-scan-bench-$(id -u)}
EXTRA_SCAN_CMD="'$BIN' \"\$KEYS\" \"\$CORPUS\"" EXTRA_SCAN_LABEL=harvox \
  bash "$PEERS/grep-scan.sh" >"$SCRATCH.log" 2>&1 || { cat "$SCRATCH.log"; exit 1; }
head -2 "$SCRATCH.log"
/usr/bin/python3 - "$SCRATCH/grep-results.jsonl" "$(stat -c %s "$SCRATCH/corpus.txt")" <<'PY'
import json, sys
rows = {}
for line in open(sys.argv[1]):
    d = json.loads(line)
    tool, loc, st, k = d["label"].split("|")
    rows[(tool, loc, st, k)] = d
size = int(sys.argv[2])
def cell(tool, loc, st, k):
    d = rows.get((tool, loc, st, k))
    if not d or any(r == "timeout" for r in d["rcs"]):
        return None, None
    return d["median"], (d["stdout"].strip() or "0")
print(f"\nScanner (harvox) beside rg -F -i -c and grep -F -i -c (LC_ALL=C), {size} bytes; median of 3 whole-process runs")
print("%-7s %5s %12s %12s %12s %9s %9s %10s" % ("set", "keys", "harvox s", "rg s", "grep s", "vs rg", "vs grep", "counts"))
worst = None
for st in ("mixed", "absent"):
    for k in ("1", "10", "100", "1000"):
        h, hc = cell("harvox", "C", st, k)
        r, rc = cell("rg -F -i -c", "C", st, k)
        g, gc = cell("grep -F -i -c", "C", st, k)
        if h is None:
            continue
        vr = r / h if r else None
        vg = g / h if g else None
        same = all(c is None or c == hc for c in (rc, gc))
        if vr is not None:
            worst = vr if worst is None else min(worst, vr)
        print("%-7s %5s %12.3f %12s %12s %9s %9s %10s" % (st, k, h,
              "%.3f" % r if r else "-", "%.3f" % g if g else "-",
              "%.2f" % vr if vr else "-", "%.2f" % vg if vg else "-",
              (hc if same else "DIFFER " + str((hc, rc, gc)))))
if worst is not None:
    print("slowest cell against rg: %.2f times rg's speed (goal: at least 1.0 in every cell)" % worst)
else:
    print("no rg figures (rg not installed)")
PY
