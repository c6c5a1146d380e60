#!/usr/bin/env bash
# Keyword scanner beside `rg -F -i -c` on two 64 MiB corpora that
# bench_make_corpus makes (bench/lib/text_corpus.h): English-like prose and
# news articles. bench_scan_corpus loads the keys into one scanner, visits
# every match as the word filter does and counts the matching lines. For
# each corpus, 1, 10, 100 and 1000 keys, mixed (half present) and absent:
# each round runs both as whole processes three times, taking turns at going
# first, and sums their seconds; the speed ratio harvox/rg is judged on its
# median (at least 1.1) and the counts must agree. A cell that cannot run
# (no rg, no program, no corpus) or whose counts differ is a failed row of
# bench/run.sh's table with its reason; the script exits non-zero only when
# it could not run at all.
# Usage: bash bench/scanner_peers.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/rounds.bash
BUILD="$(pwd)/${1:?usage: scanner_peers.sh BUILD_DIR}"
SCAN="$BUILD/bench/bench_scan_corpus"
MAKE="$BUILD/bench/bench_make_corpus"
GOAL=1.1
MIB=${SCAN_MIB:-64}
CORPORA="prose articles"
SETS="mixed absent"
COUNTS="1 10 100 1000"

# Every cell fails with REASON.
fail_all() {
  echo "scanner_peers.sh: $1" >&2
  for c in $CORPORA; do
    for s in $SETS; do
      for k in $COUNTS; do
        [ -n "${BENCH_TABLE:-}" ] &&
          printf 'scanner, %s, %s set, %s keys: harvox / rg speed\t-\tat least %.2f\tNO (%s)\n' \
            "$c" "$s" "$k" "$GOAL" "$1" >>"$BENCH_TABLE"
      done
    done
  done
  exit 1
}

command -v rg >/dev/null || fail_all "ripgrep (rg) is not installed"
[ -x "$SCAN" ] || fail_all "$SCAN is not built"
[ -x "$MAKE" ] || fail_all "$MAKE is not built"

# The corpora are kept between runs, made again when the generator is newer.
SCRATCH=${SCAN_SCRATCH:-${TMPDIR:-/tmp}/harvox-scan-bench-$(id -u)}
mkdir -p "$SCRATCH/keys"
for c in $CORPORA; do
  f="$SCRATCH/$c-$MIB.txt"
  if [ ! -s "$f" ] || [ "$MAKE" -nt "$f" ]; then
    "$MAKE" "$c" "$MIB" "$f.part" && mv "$f.part" "$f" || fail_all "cannot make the $c corpus"
  fi
  for s in $SETS; do
    for k in $COUNTS; do
      "$MAKE" keys "$c" "$s" "$k" "$SCRATCH/keys/$c-$s-$k.txt" || fail_all "cannot make keys"
    done
  done
  cat "$f" >/dev/null
done

/usr/bin/python3 - "$SCAN" "$SCRATCH" "$MIB" "$ROUNDS" "$GOAL" bench/lib/judge.py \
  "$CORPORA" "$SETS" "$COUNTS" <<'PY'
import os, resource, subprocess, sys, time
scan, scratch, mib, rounds, goal, judge = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), float(sys.argv[5]), sys.argv[6]
corpora, sets, counts = sys.argv[7].split(), sys.argv[8].split(), sys.argv[9].split()
env = dict(os.environ, LC_ALL="C")
REPEATS = 3

def run(cmd):
    """Wall and CPU seconds of one run, and what it printed; None when it failed."""
    u0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=300)
    wall = time.perf_counter() - t0
    u1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (u1.ru_utime - u0.ru_utime) + (u1.ru_stime - u0.ru_stime)
    # rg exits with 1 when nothing matches, and then prints nothing.
    if p.returncode > (1 if cmd[0] == "rg" else 0):
        return None, "%s exited with %d: %s" % (cmd[0], p.returncode, p.stderr.decode(errors="replace").strip()[:200])
    return (wall, cpu, p.stdout.decode().strip() or "0"), None

def fail(figure, reason):
    print("%s: NOT met (%s)" % (figure, reason))
    table = os.environ.get("BENCH_TABLE")
    if table:
        with open(table, "a") as f:
            f.write("%s\t-\tat least %.2f\tNO (%s)\n" % (figure, goal, reason))

print("Scanner (harvox) beside rg -F -i -c (LC_ALL=C), %s MiB corpora; whole-process runs, %d rounds of %d runs a side (seconds summed), turns at going first" % (mib, rounds, REPEATS))
print("%-8s %-6s %5s %9s %9s %9s %9s %7s %10s" % ("corpus", "set", "keys", "harvox s", "cpu s", "rg s", "cpu s", "vs rg", "lines"))
for c in corpora:
    text = "%s/%s-%s.txt" % (scratch, c, mib)
    for st in sets:
        for k in counts:
            figure = "scanner, %s, %s set, %s keys: harvox / rg speed" % (c, st, k)
            kf = "%s/keys/%s-%s-%s.txt" % (scratch, c, st, k)
            cmds = {"harvox": [scan, kf, text], "rg": ["rg", "-F", "-i", "-c", "-f", kf, text]}
            ratios, reason = [], None
            for r in range(rounds + 1):  # round 0 warms up
                # A round is three runs of each side, taking turns: a run
                # of some milliseconds alone is at the mercy of other work.
                order = ("harvox", "rg") if r % 2 else ("rg", "harvox")
                got = {"harvox": (0.0, 0.0, None), "rg": (0.0, 0.0, None)}
                for rep in range(REPEATS):
                    for side in (order if rep % 2 == 0 else order[::-1]):
                        one, reason = run(cmds[side])
                        if reason:
                            break
                        w, u, n = got[side]
                        if n is not None and n != one[2]:
                            reason = "%s counted %s, then %s" % (side, n, one[2])
                            break
                        got[side] = (w + one[0], u + one[1], one[2])
                    if reason:
                        break
                if reason:
                    break
                (h, hc, hn), (g, gc, gn) = got["harvox"], got["rg"]
                if hn != gn:
                    reason = "counts differ: harvox %s, rg %s" % (hn, gn)
                    break
                if r == 0:
                    continue
                ratios.append(g / h)
                print("%-8s %-6s %5s %9.3f %9.3f %9.3f %9.3f %7.2f %10s" % (c, st, k, h, hc, g, gc, g / h, hn))
            sys.stdout.flush()
            if reason:
                fail(figure, reason)
                continue
            p = subprocess.run([sys.executable, judge, figure, "least", "%g" % goal] + ["%.4f" % x for x in ratios],
                               stdout=subprocess.PIPE, check=True)
            sys.stdout.write(p.stdout.decode())
PY
