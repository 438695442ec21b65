#!/usr/bin/env bash
# What the table's flush before every search page costs a long run: a harvest of the fake portal's
# demo region (HOUSES houses, one search over the region, pages of 100, coordinates, passport and
# card of every house, interval 0, the workbook at the end) by two builds of house-export-cli in
# turn, repeatedly, each into a fresh folder: the program given first and a peer given second (the
# same source with the page flush taken out). Prints the wall seconds of every run, then, for the
# first program, the calls of fdatasync and the time spent waiting in them (strace -c -w).
#
#   bench/page-flush-cost.sh PROGRAM PEER [HOUSES [REPETITIONS]]      (defaults 2000 and 3)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=$1
peer=$2
houses=${3:-2000}
repetitions=${4:-3}
work=$(mktemp -d)
trap 'kill "$portal" 2>/dev/null || true; rm -rf "$work"' EXIT

python3 "$root/tools/portal-sim/portal_sim.py" --port 0 --demo-count "$houses" \
  --origin-file "$work/origin" >/dev/null &
portal=$!
for _ in $(seq 100); do [ -s "$work/origin" ] && break; sleep 0.1; done
export PORTAL_ORIGIN=$(cat "$work/origin")
region=$(python3 "$root/tools/portal-sim/portal_sim.py" --describe |
  python3 -c 'import json,sys; print(next(r["code"] for r in json.load(sys.stdin)["regions"] if r["kind"] == "demo"))')
job=(--region "$region" --all-streets --interval 0 --page-size 100 --allow-sleep)

run() { # program folder
  mkdir -p "$2"
  local start end
  start=$(date +%s.%N)
  "$1" "${job[@]}" --out "$2" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

for n in $(seq "$repetitions"); do
  echo "program $n: $(run "$program" "$work/p$n") s"
  echo "peer    $n: $(run "$peer" "$work/q$n") s"
done
strace -f -c -w -e trace=fdatasync,fsync -o "$work/flushes" \
  "$program" "${job[@]}" --out "$work/traced" >/dev/null
echo "flushes of the program (strace -c -w, wall seconds in the calls):"
cat "$work/flushes"
