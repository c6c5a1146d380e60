#!/usr/bin/env bash
# Keyword scanner over the peers' 64 MiB corpus (made by their artgen.py):
# bench_scan_corpus (one scanner, every match visited, matching lines
# counted) beside `rg -F -i -c` for 1, 10, 100 and 1000 keys, mixed and
# absent sets. Each round runs both, whole processes, one after the other;
# per cell the speed ratio harvox/rg is judged on its median, and the counts
# must agree.
# Usage: bash bench/scanner_peers.sh BUILD_DIR   (PEERS=dir of artgen.py)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/rounds.bash
BIN="$(pwd)/${1:?usage: scanner_peers.sh BUILD_DIR}/bench/bench_scan_corpus"
[ -x "$BIN" ] || { echo "scanner_peers.sh: $BIN not built" >&2; exit 1; }
PEERS=${PEERS:-}
for d in ../shared/bench/peers ../../shared/bench/peers /work/shared/bench/peers; do
  [ -z "$PEERS" ] && [ -f "$d/artgen.py" ] && PEERS=$(cd "$d" && pwd)
done
if [ -z "$PEERS" ] || [ ! -f "$PEERS/artgen.py" ]; then
  echo "scanner_peers.sh: the peer benchmarks (artgen.py) are not here; set PEERS; skipped"
  exit 0
fi
if ! command -v rg >/dev/null; then
  echo "scanner_peers.sh: ripgrep (rg) is not installed; skipped"
  exit 0
fi
# The corpus is kept between runs (it is the same bytes every time).
SCRATCH=${SCAN_SCRATCH:-${TMPDIR:-/tmp}/harvox-scan-bench-$(id -u)}
CORPUS="$SCRATCH/corpus.txt"
mkdir -p "$SCRATCH/keys"
if [ ! -f "$CORPUS" ] || [ "$(stat -c %s "$CORPUS")" != $((64 * 1024 * 1024)) ]; then
  /usr/bin/python3 "$PEERS/artgen.py" corpus 64 "$CORPUS" >/dev/null
fi
for k in 1 10 100 1000; do
  /usr/bin/python3 "$PEERS/artgen.py" keys "$k" "$SCRATCH/keys/mixed-$k.txt" >/dev/null
  /usr/bin/python3 "$PEERS/artgen.py" keys "$k" "$SCRATCH/keys/absent-$k.txt" --absent-only >/dev/null
done
cat "$CORPUS" >/dev/null
/usr/bin/python3 - "$BIN" "$CORPUS" "$SCRATCH/keys" "$ROUNDS" "$(dirname "$0")/lib/judge.py" <<'PY'
import os, subprocess, sys, time
bin_, corpus, keys, rounds, judge = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
env = dict(os.environ, LC_ALL="C")
def run(cmd):
    t0 = time.perf_counter()
    p = subprocess.run(cmd, stdout=subprocess.PIPE, env=env, timeout=120)
    return time.perf_counter() - t0, (p.stdout.decode().strip() or "0")
size = os.path.getsize(corpus)
print("Scanner (harvox) beside rg -F -i -c (LC_ALL=C), %d bytes; whole-process runs, %d rounds" % (size, rounds))
print("%-7s %5s %12s %12s %9s %10s" % ("set", "keys", "harvox s", "rg s", "vs rg", "counts"))
for st in ("mixed", "absent"):
    for k in ("1", "10", "100", "1000"):
        kf = "%s/%s-%s.txt" % (keys, st, k)
        harvox_cmd, rg_cmd = [bin_, kf, corpus], ["rg", "-F", "-i", "-c", "-f", kf, corpus]
        run(harvox_cmd); run(rg_cmd)  # warm-up
        ratios = []
        for r in range(rounds):
            h, hc = run(harvox_cmd)
            g, gc = run(rg_cmd)
            ratios.append(g / h)
            print("%-7s %5s %12.3f %12.3f %9.2f %10s" % (st, k, h, g, g / h, hc if hc == gc else "DIFFER %s %s" % (hc, gc)))
        sys.stdout.flush()
        subprocess.run([sys.executable, judge, "scanner, %s set, %s keys: harvox / rg speed" % (st, k), "least", "1"] + ["%.4f" % x for x in ratios], check=True)
PY
