#!/usr/bin/env bash
# make bench-scale: how time and memory grow with animals and loci, and one run larger
# than the machine's memory.
#
#   bash bench/scale_bench.sh BUILD_DIR
#
# 1. Sweeps (one point at a time; each point's data are made, measured and removed):
#    - animals (MBS_SCALE_ANIMALS, default 2500 5000 10000 20000 40000 80000) at
#      MBS_SCALE_FIXED_LOCI (50000) loci;
#    - loci (MBS_SCALE_LOCI, default 10000 25000 50000 100000 200000) at
#      MBS_SCALE_FIXED_ANIMALS (10000) animals.
#    At each point: the computing run (matrix only) on a random matrix from
#    build/tools/synthetic_matrix (the demo generator factorises animals x animals, which
#    does not fit beyond about 30,000 animals here; the run's cost does not depend on the
#    values), and the stored-effects run on a fixed-layout genotype file of that many
#    young animals from the demo generator; beside each, cat of its input. Wall, CPU and
#    peak RSS, page cache warm, MBS_SCALE_REPS (1) runs each.
# 2. Draws docs/performance/scale-animals.svg and scale-loci.svg (log-log; time and peak
#    RSS; one line per run kind, cat of the input dashed beside it) and fits
#    time ~ animals^a x loci^b for each run kind.
# 3. The run beyond memory: a random matrix of MBS_SCALE_BEYOND_LOCI (60000) loci and
#    MBS_SCALE_BEYOND_ANIMALS animals (default: 1.5 x the machine's memory), page cache
#    dropped before each of `cat` of the file and the computing run (root, or sudo),
#    MBS_SCALE_REPS rounds; throughput of both and the run's peak RSS, medians. The
#    file is kept for the next run only with MBS_SCALE_KEEP=1.
# 4. Writes the tables into docs/PERFORMANCE.md between the scale and beyond markers.
#
# Takes: the default sweep writes and reads about 200 GB (largest point 32 GB of matrix;
# about 40 GB free disk needed) and runs about 2 to 3 hours on a 2-core machine with a
# disk of 100 to 150 MB/s; the beyond-memory part about 15 minutes at 36 GB (writing
# the file at the disk's speed, then two cold reads a round). MBS_SCALE_PARTS (sweep beyond)
# picks the parts. It checks free disk before each file and stops if it would not fit.
set -euo pipefail

BUILD=$(cd "${1:?usage: scale_bench.sh BUILD_DIR}" && pwd)
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/bench_lib.sh
source "$REPO/bench/bench_lib.sh"
SCALE=${MBS_BENCH_DATA:-$REPO/bench-data}/scale
REPS=${MBS_SCALE_REPS:-1}
TRAITS=3
THREADS=$(nproc)
SWEEP_ANIMALS=${MBS_SCALE_ANIMALS:-2500 5000 10000 20000 40000 80000}
SWEEP_LOCI=${MBS_SCALE_LOCI:-10000 25000 50000 100000 200000}
FIXED_LOCI=${MBS_SCALE_FIXED_LOCI:-50000}
FIXED_ANIMALS=${MBS_SCALE_FIXED_ANIMALS:-10000}
PARTS=${MBS_SCALE_PARTS:-sweep beyond}
MEM_BYTES=$(awk '/MemTotal/ { printf "%.0f\n", $2 * 1024 }' /proc/meminfo)
BEYOND_LOCI=${MBS_SCALE_BEYOND_LOCI:-60000}
BEYOND_ANIMALS=${MBS_SCALE_BEYOND_ANIMALS:-$(awk -v m="$MEM_BYTES" -v l="$BEYOND_LOCI" 'BEGIN { printf "%d\n", int(1.5 * m / (8 * l) / 1000 + 1) * 1000 }')}

PROGRAM=$BUILD/marker_backsolve
GENERATOR=$BUILD/tools/make_demo_data
SYNTHETIC=$BUILD/tools/synthetic_matrix
RESULTS=$SCALE/results.txt
LOG=$SCALE/scale.log
TIME_FILE=$SCALE/time.txt
DOCS=$REPO/docs
PLOTS=$DOCS/performance

# Stops unless BYTES (plus 2 GB of room) fit on the file system of DIR.
need_disk() {
  local bytes=$1 dir=$2 free
  free=$(df -B1 --output=avail "$dir" | tail -1)
  [ "$free" -gt $((bytes + (2 << 30))) ] ||
    die "$((bytes >> 30)) GiB needed in $dir, $((free >> 30)) GiB free: stopping before the disk fills"
}

# One sweep point: KIND (animals or loci), the counts; records <kind>.<point>.* keys.
sweep_point() {
  local sweep=$1 animals=$2 loci=$3 point dir
  point=$sweep.${animals}x$loci
  dir=$SCALE/point
  rm -rf "$dir"
  need_disk $((animals * loci * 9 + (1 << 30))) "$SCALE"
  say "point ${animals} animals x ${loci} loci"
  # The computing run on a random matrix.
  "$SYNTHETIC" "$dir/compute" "$animals" "$loci" "$TRAITS" >> "$LOG"
  # The stored run: young animals' fixed-layout genotypes and effects from a small matrix
  # of the same loci (its computing run writes SNP-effects.txt).
  "$GENERATOR" --dir "$dir/stored" --animals 100 --young "$animals" --snps "$loci" --traits "$TRAITS" --seed 1 \
    --threads 1 >> "$LOG"
  printf 'dgv.txt\nno\n4\n%d\n%d\nVanRaden2\ncompute_SNP_effects\n' $((3 + TRAITS)) "$THREADS" > "$dir/stored/marker_backsolve.inp"
  (cd "$dir/stored" && "$PROGRAM" >> "$LOG")
  printf 'dgv.txt\nyoung_fixed.txt\n4\n%d\n%d\nVanRaden2\nread_SNP_effects\n' $((3 + TRAITS)) "$THREADS" \
    > "$dir/stored/marker_backsolve.inp"
  cat "$dir/compute/ZPZZP-1.bin" "$dir/stored/young_fixed.txt" > /dev/null
  local rep
  for rep in $(seq 1 "$REPS"); do
    (cd "$dir/compute" && MEASURE_STDOUT=$dir/compute/stdout.txt measure "$point.compute" "$PROGRAM")
    measure "$point.compute_cat" cat "$dir/compute/ZPZZP-1.bin"
    (cd "$dir/stored" && MEASURE_STDOUT=$dir/stored/stdout.txt measure "$point.stored" "$PROGRAM")
    measure "$point.stored_cat" cat "$dir/stored/young_fixed.txt"
  done
  record "$point.matrix_bytes" "$(stat -c %s "$dir/compute/ZPZZP-1.bin")"
  record "$point.genotype_bytes" "$(stat -c %s "$dir/stored/young_fixed.txt")"
  rm -rf "$dir"
}

run_sweep() {
  local n
  for n in $SWEEP_ANIMALS; do sweep_point animals "$n" "$FIXED_LOCI"; done
  for n in $SWEEP_LOCI; do sweep_point loci "$FIXED_ANIMALS" "$n"; done
}

beyond_cat() {
  say "beyond memory, round $2: cat, cold cache"
  drop_caches
  measure beyond.cat cat "$1/ZPZZP-1.bin"
}

beyond_run() {
  say "beyond memory, round $2: the computing run, cold cache"
  drop_caches
  (cd "$1" && MEASURE_STDOUT=$1/stdout.txt measure beyond.compute "$PROGRAM")
  record_phases beyond.compute "$1/stdout.txt"
}

run_beyond() {
  local dir=$SCALE/beyond-${BEYOND_ANIMALS}x$BEYOND_LOCI bytes=$((BEYOND_ANIMALS * BEYOND_LOCI * 8))
  if [ ! -f "$dir/generated-with" ]; then
    rm -rf "$dir" "$dir.partial"
    need_disk "$bytes" "$SCALE"
    say "beyond memory: writing $((bytes / 1000000000)) GB of matrix ($BEYOND_ANIMALS animals x $BEYOND_LOCI loci)"
    local start
    start=$(now)
    "$SYNTHETIC" "$dir.partial" "$BEYOND_ANIMALS" "$BEYOND_LOCI" "$TRAITS" >> "$LOG"
    since "$start" > "$dir.partial/generation-seconds"
    echo "$BEYOND_ANIMALS $BEYOND_LOCI $TRAITS" > "$dir.partial/generated-with"
    mv "$dir.partial" "$dir"
  fi
  record beyond.animals "$BEYOND_ANIMALS"
  record beyond.loci "$BEYOND_LOCI"
  record beyond.bytes "$(stat -c %s "$dir/ZPZZP-1.bin")"
  record beyond.memory_bytes "$MEM_BYTES"
  record beyond.generation "$(cat "$dir/generation-seconds")"
  # REPS rounds, the page cache dropped before each read; which goes first alternates, so
  # that neither always follows the other's traffic on a shared disk.
  local round
  for round in $(seq "$REPS"); do
    if [ $((round % 2)) = 1 ]; then beyond_cat "$dir" "$round"; beyond_run "$dir" "$round"
    else beyond_run "$dir" "$round"; beyond_cat "$dir" "$round"; fi
  done
  if [ "${MBS_SCALE_KEEP:-0}" = 1 ]; then
    say "beyond memory: $dir kept (MBS_SCALE_KEEP=1)"
  else
    rm -rf "$dir"
  fi
}

# ---------------------------------------------------------------- report
# The sweep's medians as "sweep x kind wall cpu rss_mib" lines.
sweep_table() {
  awk '{ v[$1] = v[$1] " " $2 }
    function median(key,   n, a, i, j, t) {
      n = split(v[key], a, " "); if (n == 0) return -1
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] + 0 : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
      for (key in v) {
        if (key !~ /^(animals|loci)\.[0-9]+x[0-9]+\.(compute|stored|compute_cat|stored_cat)$/) continue
        split(key, p, "."); split(p[2], d, "x")
        printf "%s %s %s %s %.6f %.6f %.1f\n", p[1], d[1], d[2], p[3], median(key), median(key "_cpu"), median(key "_rss_kb") / 1024
      }
    }' "$RESULTS" | sort -k1,1 -k4,4 -k2,2n -k3,3n
}

# An SVG of two log-log panels (wall time, peak RSS) of one sweep.
draw_plot() {
  local sweep=$1 out=$2 label
  label=$([ "$sweep" = animals ] && echo "animals (at $FIXED_LOCI loci)" || echo "loci (at $FIXED_ANIMALS animals)")
  sweep_table | awk -v sweep="$sweep" -v label="$label" '
    $1 != sweep { next }
    { x = sweep == "animals" ? $2 : $3; n[$4]++; xs[$4, n[$4]] = x; ts[$4, n[$4]] = $5; rs[$4, n[$4]] = $7
      if (!(xmin) || x < xmin) xmin = x; if (x > xmax) xmax = x }
    function lg(v) { return log(v) / log(10) }
    function axis_range(which,   k, i, lo, hi, v) {
      lo = 1e300; hi = -1e300
      for (k in n) for (i = 1; i <= n[k]; ++i) { v = which == "t" ? ts[k, i] : rs[k, i]; if (which == "r" && k ~ /_cat/) continue
        if (v > 0) { if (lg(v) < lo) lo = lg(v); if (lg(v) > hi) hi = lg(v) } }
      if (lo > hi) { lo = 0; hi = 1 }  # nothing measured: an empty decade, not an endless axis
      lo = int(lo - (lo < 0)); hi = int(hi) + 1; if (hi <= lo) hi = lo + 1
      ylo[which] = lo; yhi[which] = hi
    }
    function px(x, left) { return left + 60 + (lg(x) - lg(xmin)) / (lg(xmax) - lg(xmin) + 1e-9) * 300 }
    function py(v, which) { return 330 - (lg(v) - ylo[which]) / (yhi[which] - ylo[which]) * 280 }
    function panel(which, left, title,   k, i, d, e, path, colour, dash, v, tick) {
      printf "<text x=\"%d\" y=\"30\" font-size=\"14\">%s</text>\n", left + 60, title
      printf "<rect x=\"%d\" y=\"50\" width=\"300\" height=\"280\" fill=\"none\" stroke=\"#444\"/>\n", left + 60
      for (e = ylo[which]; e <= yhi[which]; ++e) {
        v = 330 - (e - ylo[which]) / (yhi[which] - ylo[which]) * 280
        printf "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", left + 60, v, left + 360, v
        printf "<text x=\"%d\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\">%s</text>\n", left + 55, v + 4, 10 ^ e
      }
      for (i = 1; i <= n["compute"]; ++i) {
        tick = px(xs["compute", i], left)
        printf "<text x=\"%.1f\" y=\"348\" font-size=\"11\" text-anchor=\"middle\">%s</text>\n", tick, xs["compute", i]
      }
      printf "<text x=\"%d\" y=\"370\" font-size=\"12\" text-anchor=\"middle\">%s</text>\n", left + 210, label
      for (k in n) {
        if (which == "r" && k ~ /_cat/) continue
        colour = k ~ /^compute/ ? "#1f5fbf" : "#c0392b"; dash = k ~ /_cat/ ? " stroke-dasharray=\"6 4\"" : ""
        path = ""
        for (i = 1; i <= n[k]; ++i) {
          v = which == "t" ? ts[k, i] : rs[k, i]
          if (v <= 0) continue
          path = path sprintf("%s%.1f,%.1f", path == "" ? "M" : " L", px(xs[k, i], left), py(v, which))
          printf "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"%s\"/>\n", px(xs[k, i], left), py(v, which), colour
        }
        printf "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"%s/>\n", path, colour, dash
      }
    }
    END {
      if (!n["compute"]) exit 1
      axis_range("t"); axis_range("r")
      print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"820\" height=\"440\" font-family=\"DejaVu Sans, sans-serif\">"
      print "<rect width=\"820\" height=\"440\" fill=\"white\"/>"
      panel("t", 0, "wall time (s), log-log")
      panel("r", 400, "peak RSS (MiB), log-log")
      split("compute|computing run (matrix only)|stored|stored-effects run (fixed layout)|compute_cat|cat of the matrix|stored_cat|cat of the genotype file", L, "|")
      split("20 250 490 640", at, " ")
      for (i = 0; i < 4; ++i) {
        colour = L[2 * i + 1] ~ /^compute/ ? "#1f5fbf" : "#c0392b"; dash = L[2 * i + 1] ~ /_cat/ ? " stroke-dasharray=\"6 4\"" : ""
        printf "<line x1=\"%d\" y1=\"405\" x2=\"%d\" y2=\"405\" stroke=\"%s\" stroke-width=\"2\"%s/>\n", at[i + 1], at[i + 1] + 30, colour, dash
        printf "<text x=\"%d\" y=\"409\" font-size=\"11\">%s</text>\n", at[i + 1] + 35, L[2 * i + 2]
      }
      print "</svg>"
    }' > "$out.new" && mv "$out.new" "$out" || { rm -f "$out.new"; say "no $sweep points: $out not drawn"; }
}

# Least-squares slope of log(time) on log(count) in each sweep, per run kind.
fit_exponents() {
  sweep_table | awk '
    { x = $1 == "animals" ? $2 : $3; k = $1 "." $4; n[k]++; sx[k] += log(x); sy[k] += log($5)
      sxx[k] += log(x) ^ 2; sxy[k] += log(x) * log($5) }
    END { for (k in n) if (n[k] >= 2) printf "%s %.2f\n", k, (n[k] * sxy[k] - sx[k] * sy[k]) / (n[k] * sxx[k] - sx[k] ^ 2) }'
}

write_scale_report() {
  local report=$SCALE/scale.md exponents
  exponents=$(fit_exponents)
  {
    printf 'Measured %s on %s; %s.\n\n' "$WHEN" "$MACHINE" "$SWEEP_NOTE"
    echo "| sweep | animals | loci | run | wall (s) | CPU (s) | peak RSS (MiB) |"
    echo "|---|---|---|---|---|---|---|"
    sweep_table | awk '{ printf "| %s | %s | %s | %s | %.3f | %.3f | %.0f |\n", $1, $2, $3, $4, $5, $6, $7 }'
    echo
    echo "Fitted exponents (least squares on log time; time ~ animals^a x loci^b):"
    echo
    echo "| run | a (animals) | b (loci) |"
    echo "|---|---|---|"
    local kind
    for kind in compute stored compute_cat stored_cat; do
      printf '| %s | %s | %s |\n' "$kind" \
        "$(awk -v k="animals.$kind" '$1 == k { print $2 }' <<< "$exponents")" \
        "$(awk -v k="loci.$kind" '$1 == k { print $2 }' <<< "$exponents")"
    done
    echo
    echo "![time and memory against animals](performance/scale-animals.svg)"
    echo
    echo "![time and memory against loci](performance/scale-loci.svg)"
  } > "$report"
  replace_section "$DOCS/PERFORMANCE.md" scale "$report"
}

write_beyond_report() {
  local report=$SCALE/beyond.md
  awk -v reps="$REPS" '{ all[$1] = all[$1] " " $2 }
    function median(key,   n, x, i, j, t) {
      n = split(all[key], x, " ")
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (x[j] + 0 < x[i] + 0) { t = x[i]; x[i] = x[j]; x[j] = t }
      return n % 2 ? x[(n + 1) / 2] + 0 : (x[n / 2] + x[n / 2 + 1]) / 2
    }
    function seconds(key,   n, x, i, out) {
      n = split(all[key], x, " ")
      for (i = 1; i <= n; ++i) out = out sprintf(" %.1f", x[i])
      return out
    }
    END {
      for (key in all) v[key] = median(key)
      b = v["beyond.bytes"]; cat = v["beyond.cat"]; run = v["beyond.compute"]
      printf "Matrix of %d animals x %d loci: %.1f GB, %.2f x the machine'"'"'s memory (%.1f GB); written in %.0f s.\n", \
        v["beyond.animals"], v["beyond.loci"], b / 1e9, b / v["beyond.memory_bytes"], v["beyond.memory_bytes"] / 1e9, v["beyond.generation"]
      print ""
      printf "Medians of %d rounds, the page cache dropped before each read; rounds (s): cat%s, the run%s.\n\n", reps, seconds("beyond.cat"), seconds("beyond.compute")
      print "| page cache dropped before each | wall (s) | CPU (s) | throughput (MB/s) | peak RSS (MiB) | load | busy |"
      print "|---|---|---|---|---|---|---|"
      printf "| cat ZPZZP-1.bin > /dev/null | %.1f | %.1f | %.0f | %.0f | %s | %s |\n", cat, v["beyond.cat_cpu"], b / cat / 1e6, \
        v["beyond.cat_rss_kb"] / 1024, v["beyond.cat_load"], v["beyond.cat_busy"]
      printf "| computing run (matrix only) | %.1f | %.1f | %.0f | %.0f | %s | %s |\n", run, v["beyond.compute_cpu"], b / run / 1e6, \
        v["beyond.compute_rss_kb"] / 1024, v["beyond.compute_load"], v["beyond.compute_busy"]
      mp = v["beyond.compute.Done_reading_in_ZPZZP_1_bin"] + v["beyond.compute.Done_computing_SNP_effects"]
      printf "\nThroughput of the run / cat: %.2f (whole run), %.2f (matrix phases, %.1f s); target >= 1.0: %s. Peak RSS %.0f MiB; target <= 128 MiB: %s.\n", \
        cat / run, cat / mp, mp, (cat / run >= 1.0 ? "met" : "missed"), v["beyond.compute_rss_kb"] / 1024, \
        (v["beyond.compute_rss_kb"] / 1024 <= 128 ? "met" : "missed")
    }' "$RESULTS" > "$report"
  replace_section "$DOCS/PERFORMANCE.md" beyond "$report"
}

main() {
  install_missing time
  for tool in "$PROGRAM" "$GENERATOR" "$SYNTHETIC"; do [ -x "$tool" ] || die "$tool not built (make build)"; done
  mkdir -p "$SCALE" "$PLOTS"
  MACHINE=$(machine_line)
  WHEN=$(date -u '+%Y-%m-%d %H:%M UTC')
  SWEEP_NOTE="animals $SWEEP_ANIMALS at $FIXED_LOCI loci; loci $SWEEP_LOCI at $FIXED_ANIMALS animals; $REPS run(s) per point"
  : > "$LOG"
  local start
  start=$(now)
  if [[ " $PARTS " == *" sweep "* ]]; then
    : > "$RESULTS"
    run_sweep
    draw_plot animals "$PLOTS/scale-animals.svg"
    draw_plot loci "$PLOTS/scale-loci.svg"
    write_scale_report
    cp "$RESULTS" "$SCALE/sweep-results.txt"
  fi
  if [[ " $PARTS " == *" beyond "* ]]; then
    : > "$RESULTS"
    run_beyond
    write_beyond_report
    cp "$RESULTS" "$SCALE/beyond-results.txt"
  fi
  say "bench-scale: $(since "$start") s"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then main; fi
