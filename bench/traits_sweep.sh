#!/usr/bin/env bash
# make bench's traits sweep: how the cost grows with the number of traits, on the medium
# set (run after bench/run_bench.sh, whose data, derived files and computing run it uses).
#
#   bash bench/traits_sweep.sh BUILD_DIR
#
# For each number of traits T (MBS_BENCH_SWEEP_TRAITS, default 1 3 12 30 69 150) it makes
# T traits from the set's three: trait t is trait t mod 3 scaled by 1 + 0.01 x (t div 3),
# for the DGVs of the computing run and for the effects of the stored runs, so that every
# T has the same genotypes, matrix and loci. Then, in MBS_BENCH_SWEEP_REPS rounds (2),
# every measurement once, interleaved: the program's stored runs from the fixed text
# layout, the .bed and the bgzipped VCF (both with --map), and its computing run without
# genotypes; beside them plink2 --pfile --score and --bfile --score with T score columns,
# the bare OpenBLAS DGEMM of the back-solving shape (the matrix times T DGV columns, in
# memory: the median of three products in one process) and cat of the matrix.
# Writes $SET/sweep/results.md and, for the standard set, the section between the
# traits markers of docs/PERFORMANCE.md and the plot docs/performance/traits.svg.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/run_bench.sh
source "$REPO/bench/run_bench.sh" "${1:?usage: traits_sweep.sh BUILD_DIR}"

SWEEP_TRAITS=${MBS_BENCH_SWEEP_TRAITS:-1 3 12 30 69 150}
SWEEP_REPS=${MBS_BENCH_SWEEP_REPS:-2}
SWEEP=$SET/sweep
RESULTS=$SWEEP/results.txt
REPORT=$SWEEP/results.md
LOG=$SWEEP/sweep.log
TIME_FILE=$SWEEP/time.txt
SWEEP_KINDS="fixed bed vcf compute"

# The computing run's three effects, scaled to T traits, as the program writes them.
scaled_effects() {
  awk -v traits="$1" '{
      line = sprintf("%10d", $1)
      for (t = 0; t < traits; ++t) line = line sprintf("%16.8f", $(2 + t % 3) * (1 + 0.01 * int(t / 3)))
      print line
    }' "$RUNS/compute/SNP-effects.txt"
}

# The DGV file with T trait columns after ID, reliability and birth year.
scaled_dgv() {
  awk -v traits="$1" '{
      line = $1 " " $2 " " $3
      for (t = 0; t < traits; ++t) line = line " " sprintf("%.8f", $(4 + t % 3) * (1 + 0.01 * int(t / 3)))
      print line
    }' "$SET/data/dgv.txt"
}

prepare_sweep() {
  rm -rf "$SWEEP"
  mkdir -p "$SWEEP"
  local traits kind dir file
  for traits in $SWEEP_TRAITS; do
    dir=$SWEEP/$traits
    mkdir -p "$dir"
    scaled_effects "$traits" > "$dir/SNP-effects.txt"
    scaled_dgv "$traits" > "$dir/dgv.txt"
    score_file "$dir/SNP-effects.txt" "$traits" > "$dir/score.txt"
    for kind in $SWEEP_KINDS; do
      mkdir -p "$dir/$kind"
      for file in ZPZZP-1.bin ZPZZP-1_first_10_lines.txt Animal_ID_in_ZPZZP-1.txt genotype_statistics.txt \
                  genotypes_fixed.txt; do
        ln -s "$SET/data/$file" "$dir/$kind/$file"
      done
      for file in bed.bed bed.bim bed.fam vcf.vcf.gz evaluation.bim; do
        ln -s "$DERIVED/peer/$file" "$dir/$kind/$file"
      done
      ln -s ../dgv.txt "$dir/$kind/dgv.txt"
    done
    printf 'dgv.txt\nno\n4\n%d\n%d\nVanRaden2\ncompute_SNP_effects\n' $((3 + traits)) "$THREADS" \
      > "$dir/compute/marker_backsolve.inp"
    for kind in fixed:genotypes_fixed.txt bed:bed.bed vcf:vcf.vcf.gz; do
      ln -s ../SNP-effects.txt "$dir/${kind%%:*}/SNP-effects.txt"
      printf 'dgv.txt\n%s\n4\n%d\n%d\nVanRaden2\nread_SNP_effects\n' "${kind#*:}" $((3 + traits)) "$THREADS" \
        > "$dir/${kind%%:*}/marker_backsolve.inp"
    done
  done
}

# score_arguments, but plink2 takes one column as "3", not "3-3".
sweep_score_arguments() {
  if [ "$2" -eq 1 ]; then
    printf '%s\n' --score "$1" 1 2 header-read cols=scoresums --score-col-nums 3
  else
    score_arguments "$1" "$2"
  fi
}

sweep_round() {
  local traits dir score
  for traits in $SWEEP_TRAITS; do
    dir=$SWEEP/$traits
    (cd "$dir/fixed" && measure "t$traits.fixed" "$PROGRAM")
    (cd "$dir/bed" && measure "t$traits.bed" "$PROGRAM" --map evaluation.bim)
    (cd "$dir/vcf" && measure "t$traits.vcf" "$PROGRAM" --map evaluation.bim)
    (cd "$dir/compute" && measure "t$traits.compute" "$PROGRAM")
    mapfile -t score < <(sweep_score_arguments "$dir/score.txt" "$traits")
    measure "t$traits.plink2_pfile" "$PLINK2" --pfile "$DERIVED/peer/binary" "${score[@]}" --threads "$THREADS" \
      --out "$dir/plink2_pfile"
    measure "t$traits.plink2_bfile" "$PLINK2" --bfile "$DERIVED/peer/bed" "${score[@]}" --threads "$THREADS" \
      --out "$dir/plink2_bfile"
    # The products alone, the matrix already in memory: the median of three.
    wait_quiet > /dev/null
    "$BARE/dgemm_shapes" "$SNPS" "$ANIMALS" "$traits" "$THREADS" 3 2>> "$LOG" |
      awk -v key="t$traits.dgemm" '$1 == "dgemm_backsolve" { v[++n] = $2 }
        END {
          for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
          printf "%s %s\n", key, v[int((n + 1) / 2)]
        }' >> "$RESULTS"
  done
  measure cat.matrix cat "$SET/data/ZPZZP-1.bin"
}

write_sweep_report() {
  awk -v traits_list="$SWEEP_TRAITS" -v animals="$ANIMALS" -v machine="$MACHINE" -v plink2="$PLINK2_VERSION" -v reps="$SWEEP_REPS" \
      -v date="$(date -u '+%Y-%m-%d %H:%M UTC')" -v svg="$SWEEP/traits.svg" '
    { values[$1] = values[$1] " " $2 }
    function median(key,   n, a, i, j, t) {
      n = split(values[key], a, " ")
      if (n == 0) return -1
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    # Least-squares slope of a run against the traits: its cost per added trait.
    function slope(kind,   i, x, y, sx, sy, sxx, sxy, n) {
      for (i = 1; i <= count; ++i) {
        x = list[i]; y = median("t" x "." kind)
        sx += x; sy += y; sxx += x * x; sxy += x * y; ++n
      }
      return (n * sxy - sx * sy) / (n * sxx - sx * sx)
    }
    END {
      count = split(traits_list, list, " ")
      split("fixed bed vcf compute plink2_pfile plink2_bfile dgemm", kinds, " ")
      split("ours: fixed layout|ours: .bed|ours: bgzipped VCF|ours: computing run, no genotypes|plink2 --pfile --score|plink2 --bfile --score|bare DGEMM, back-solving shape", names, "|")
      cat = median("cat.matrix")
      printf "Measured %s on %s. Medium set (10000 animals x 50000 SNPs), T traits made from its three; medians of %d interleaved rounds; the program with 2 threads and --memory 16M; %s with 2 threads; the DGEMM in memory (OpenBLAS, 2 threads).\n\n", date, machine, reps, plink2
      printf "| traits | fixed (s) | .bed (s) | VCF (s) | computing (s) | plink2 --pfile (s) | plink2 --bfile (s) | DGEMM (s) | cat (s) | .bed / plink2 --bfile | fixed / plink2 --pfile | computing / cat |\n"
      printf "|---|---|---|---|---|---|---|---|---|---|---|---|\n"
      for (i = 1; i <= count; ++i) {
        t = list[i]
        printf "| %d", t
        for (k = 1; k <= 7; ++k) printf " | %.3f", median("t" t "." kinds[k])
        printf " | %.3f | %.2f | %.2f | %.2f |\n", cat, median("t" t ".bed") / median("t" t ".plink2_bfile"),
          median("t" t ".fixed") / median("t" t ".plink2_pfile"), median("t" t ".compute") / cat
      }
      printf "\nCost per added trait (least-squares slope of the medians over the traits, ms per trait):"
      for (k = 1; k <= 7; ++k) printf " %s %.1f;", names[k], 1000 * slope(kinds[k])
      printf "\n\nTargets at 69 traits: .bed <= 0.15 x plink2 --bfile; fixed <= 0.2 x plink2 --pfile; computing <= 2.5 x cat.\n"
      # Peak memory against its bound, 128 MiB + 8 bytes per animal and trait.
      printf "\nPeak RSS of the runs of the program (MiB, medians), and the bound 128 MiB + 8 B x %d animals x traits:\n\n", animals
      printf "| traits | fixed | .bed | VCF | computing | bound |\n|---|---|---|---|---|---|\n"
      for (i = 1; i <= count; ++i) {
        t = list[i]
        printf "| %d", t
        for (k = 1; k <= 4; ++k) printf " | %.1f", median("t" t "." kinds[k] "_rss_kb") / 1024
        printf " | %.1f |\n", 128 + 8 * animals * t / 1048576
      }
      # The plot: seconds against traits, one line a run.
      split("#1f77b4 #2ca02c #9467bd #d62728 #ff7f0e #8c564b #7f7f7f", colours, " ")
      top = 0
      for (i = 1; i <= count; ++i) for (k = 1; k <= 7; ++k) if (median("t" list[i] "." kinds[k]) > top) top = median("t" list[i] "." kinds[k])
      if (cat > top) top = cat
      left = 60; right = 460; low = 300; high = 20; most = list[count]
      printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"760\" height=\"340\" font-family=\"sans-serif\" font-size=\"12\">\n" > svg
      printf "<rect width=\"760\" height=\"340\" fill=\"white\"/>\n" > svg
      printf "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/><line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, low, right, low, left, low, left, high > svg
      for (g = 0; g <= 4; ++g) {
        y = low - g * (low - high) / 4
        printf "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%.2f s</text>\n", left - 4, y + 4, top * g / 4 > svg
      }
      # A tick label where it leaves room for the one before it.
      labelled = -100
      for (i = 1; i <= count; ++i) {
        x = left + list[i] * (right - left) / most
        if (x - labelled < 18) continue
        printf "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%d</text>\n", x, low + 16, list[i] > svg
        labelled = x
      }
      printf "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">traits</text>\n", (left + right) / 2, low + 34 > svg
      for (k = 1; k <= 7; ++k) {
        points = ""
        for (i = 1; i <= count; ++i) {
          x = left + list[i] * (right - left) / most
          y = low - median("t" list[i] "." kinds[k]) * (low - high) / top
          points = points sprintf(" %.1f,%.1f", x, y)
        }
        printf "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\" points=\"%s\"/>\n", colours[k], points > svg
        printf "<line x1=\"480\" y1=\"%d\" x2=\"500\" y2=\"%d\" stroke=\"%s\" stroke-width=\"2\"/><text x=\"506\" y=\"%d\">%s</text>\n", 20 + 18 * k, 20 + 18 * k, colours[k], 24 + 18 * k, names[k] > svg
      }
      y = low - cat * (low - high) / top
      printf "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"black\" stroke-dasharray=\"4 3\"/><text x=\"506\" y=\"%d\">cat ZPZZP-1.bin (dashed)</text>\n", left, y, right, y, 24 + 18 * 8 > svg
      printf "</svg>\n" > svg
    }' "$RESULTS" > "$REPORT"
}

sweep_main() {
  local start
  start=$(now)
  [ -f "$RUNS/compute/SNP-effects.txt" ] || die "no computing run in $RUNS: run bench/run_bench.sh first"
  build_bare_programs
  PLINK2=$(choose_plink2)
  PLINK2_VERSION=$("$PLINK2" --version | head -1)
  MACHINE=$(machine_line)
  prepare_sweep
  : > "$RESULTS"
  : > "$LOG"
  local round
  for round in $(seq 1 "$SWEEP_REPS"); do
    say "traits sweep: round $round of $SWEEP_REPS ($(cut -d' ' -f1-3 /proc/loadavg))"
    sweep_round
  done
  write_sweep_report
  printf '\nWhole sweep: %.0f s.\n' "$(since "$start")" >> "$REPORT"
  if [ "$STANDARD_SET" = 1 ]; then
    replace_section "$REPO/docs/PERFORMANCE.md" traits "$REPORT"
    cp "$SWEEP/traits.svg" "$REPO/docs/performance/traits.svg"
  fi
  cat "$REPORT"
}

# Sourced (for trying one part), it defines the functions and runs nothing.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then sweep_main; fi
