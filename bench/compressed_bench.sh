#!/usr/bin/env bash
# Compressed inputs against the command-line decompressors, side by side in one run:
#
#   bash bench/compressed_bench.sh BUILD_DIR [DATA_DIR]
#
# Makes (once) a fixed-layout genotype file of 10,000 animals x 50,000 SNPs (500 MB) with
# the demo generator, compresses it with gzip -6, bgzip and zstd -3, then, REPS rounds
# (MBS_BENCH_REPS, default 5), times `igzip -dc`, `bgzip -@2 -dc` and `zstd -dc` to
# /dev/null and runs bench_compressed_read once; prints the medians.
set -euo pipefail
BUILD=$(cd "${1:?usage: compressed_bench.sh BUILD_DIR [DATA_DIR]}" && pwd)
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DATA=${2:-$REPO/bench-data/compressed}
REPS=${MBS_BENCH_REPS:-5}
bash "$REPO/scripts/install-deps.sh" isal tabix zstd gzip

mkdir -p "$DATA"
text=$DATA/young_fixed.txt
if [ ! -f "$text" ]; then
  "$BUILD/tools/make_demo_data" --dir "$DATA" --animals 100 --young 10000 --snps 50000 --traits 3 --threads 1 >/dev/null
  rm -f "$DATA"/ZPZZP-1.bin "$DATA"/genotypes*.txt "$DATA"/young.txt
fi
[ -f "$text.gz" ] || gzip -6 -c "$text" > "$text.gz"
[ -f "$text.bgz" ] || bgzip -@2 -c "$text" > "$text.bgz"
[ -f "$text.zst" ] || zstd -q -3 -c "$text" > "$text.zst"
ls -l "$text"* | awk '{ printf "%-60s %6.0f MB\n", $NF, $5 / 1e6 }'
cat "$text"* > /dev/null  # warm page cache

results=$(mktemp)
trap 'rm -f "$results"' EXIT
seconds() { local start=$EPOCHREALTIME; "$@" > /dev/null; awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", b - a }'; }
for round in $(seq 1 "$REPS"); do
  echo "igzip_dc $(seconds igzip -dc "$text.gz")" >> "$results"
  echo "bgzip_2_dc $(seconds bgzip -@2 -dc "$text.bgz")" >> "$results"
  echo "zstd_dc $(seconds zstd -q -dc "$text.zst")" >> "$results"
  MBS_COMPRESSED_BENCH_DIR=$DATA "$BUILD/bench/bench_compressed_read" --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_/ { gsub(/"/, "", $1); printf "%s %.3f\n", $1, $3 / 1000 }' >> "$results"
done
echo "medians of $REPS rounds (s), load average $(cut -d' ' -f1-3 /proc/loadavg):"
awk '{ v[$1] = v[$1] " " $2 } END {
  for (k in v) { n = split(v[k], x, " "); for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (x[j] < x[i]) { t = x[i]; x[i] = x[j]; x[j] = t }
    printf "  %-22s %.3f\n", k, n % 2 ? x[(n + 1) / 2] : (x[n / 2] + x[n / 2 + 1]) / 2 } }' "$results" | sort
