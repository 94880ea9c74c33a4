#!/usr/bin/env bash
# make bench: the program's typical runs on a medium data set beside their lower bounds
# and beside the peers, side by side in one run.
#
#   bash bench/run_bench.sh BUILD_DIR
#
# 1. Generates (once; cached in bench-data/) 10,000 animals x 50,000 SNPs, 3 traits, and
#    derives (once) the compressed genotype files and the peers' filesets.
# 2. Runs REPS rounds (medians reported, and the compressed runs' minimums beside them);
#    in each, every measurement once, interleaved:
#    - the program: the computing run (matrix only, no genotypes) and the stored-effects
#      runs on the fixed layout, the separated layout and the fixed layout compressed with
#      gzip -6, BGZF and zstd -3, and on the same genotypes as a plink .bed and as a
#      bgzipped VCF (plink2's, with --map naming the counted alleles); wall, CPU and peak
#      RSS, and each phase from its lines;
#    - the bounds: cat and bare loops over the matrix (read() into a reused buffer, mmap,
#      pread() on two threads); wc -l of each genotype layout; igzip -dc, bgzip -@2 -dc
#      and zstd -dc of the compressed files (programs in bench/bare/). Beside them, for
#      the record and not as bounds (one thread, nothing overlapped, the program is
#      faster): the matrix read loop with the back-solving product, and two bare parsing
#      loops of each genotype layout, the faster with per-animal products;
#    - the peers on the same genotypes: plink2 --pfile --score (3 score columns) and
#      plink 1.9 --bfile --score (one column per run: three runs), both with THREADS
#      threads, and plink2 --bfile --score and --vcf --score on the files our .bed and
#      VCF runs read; plink2's sums are checked exactly against our GEBVs.
#    Before each measurement it waits for the machine to be quiet (bench/bench_lib.sh)
#    and records the load and the other processes' CPU beside it.
# 3. Writes the tables to bench-data/<set>/results.md and, for the standard set, into
#    docs/PERFORMANCE.md between its bench markers.
#
# Settings (environment): MBS_BENCH_BEFORE (another build's marker_backsolve, e.g. of the
# commit before a change: its runs are measured in the same rounds, interleaved, and shown
# beside ours with their outputs compared byte for byte), MBS_BENCH_REPS (3), MBS_BENCH_DATA (bench-data),
# MBS_BENCH_ANIMALS / MBS_BENCH_SNPS / MBS_BENCH_TRAITS (10000 / 50000 / 3; other sizes
# make a separate cached set and leave docs/PERFORMANCE.md alone), MBS_BENCH_QUIET_CORES
# and MBS_BENCH_QUIET_WAIT (see bench/bench_lib.sh), MBS_BENCH_SWEEP (1: the traits sweep
# of bench/traits_sweep.sh follows, on the same set; 0: not).
set -euo pipefail

BUILD=$(cd "${1:?usage: run_bench.sh BUILD_DIR}" && pwd)
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/bench_lib.sh
source "$REPO/bench/bench_lib.sh"
DATA=${MBS_BENCH_DATA:-$REPO/bench-data}
REPS=${MBS_BENCH_REPS:-3}
ANIMALS=${MBS_BENCH_ANIMALS:-10000}
SNPS=${MBS_BENCH_SNPS:-50000}
TRAITS=${MBS_BENCH_TRAITS:-3}
THREADS=$(nproc)
STANDARD_SET=$([ "$ANIMALS.$SNPS.$TRAITS" = "10000.50000.3" ] && echo 1 || echo 0)
WORKING_MEMORY=$((16 << 20))  # the program's default --memory

PROGRAM=$BUILD/marker_backsolve
BEFORE=${MBS_BENCH_BEFORE:-}
PROGRAM_KINDS="compute stored_fixed stored_separated stored_gzip stored_bgzf stored_zstd stored_bed stored_vcf"
GENERATOR=$BUILD/tools/make_demo_data
BARE=$BUILD/bench-bare
SET=$DATA/set-${ANIMALS}x${SNPS}x${TRAITS}
DERIVED=$SET/derived   # compressed files and the peers' filesets, made once from data/
RUNS=$SET/runs
PEER=$SET/peer
RESULTS=$SET/results.txt
REPORT=$SET/results.md
LOG=$SET/bench.log
TIME_FILE=$SET/time.txt

# ---------------------------------------------------------------- tools
build_bare_programs() {
  mkdir -p "$BARE"
  local blas_include=""
  for dir in /usr/include/"$(gcc -print-multiarch)"/openblas-pthread /usr/include/openblas /usr/include; do
    [ -f "$dir/cblas.h" ] && blas_include=$dir && break
  done
  [ -n "$blas_include" ] || die "cblas.h not found (libopenblas-dev)"
  # The same optimisation as the program's Release build, so a ratio compares code, not flags.
  local flags=(-std=c++20 -O3 -DNDEBUG -Wall -Wextra -pthread)
  local source name
  for source in "$REPO"/bench/bare/*.cpp "$REPO"/bench/peer/*.cpp; do
    name=$(basename "$source" .cpp)
    [ "$BARE/$name" -nt "$source" ] && [ "$BARE/$name" -nt "$REPO/bench/bare/bare_common.h" ] && continue
    g++ "${flags[@]}" -I"$blas_include" -o "$BARE/$name" "$source" -lopenblas
  done
}

# plink2's dispatcher picks its build from /proc/cpuinfo flags; a virtual machine that
# hides "abm" gets the SSE4.2 build although the CPU runs the AVX2 one.
choose_plink2() {
  local avx2=/usr/lib/plink2/plink2-avx2
  if grep -qw avx2 /proc/cpuinfo && [ -x "$avx2" ] && "$avx2" --version >/dev/null 2>&1; then
    echo "$avx2"
  else
    command -v plink2
  fi
}

# ---------------------------------------------------------------- data
generate_data() {
  local args=(--animals "$ANIMALS" --young 0 --snps "$SNPS" --traits "$TRAITS" --seed 1)
  if [ -d "$SET/data" ] && { [ ! -f "$SET/data/generated-with" ] || [ "$(cat "$SET/data/generated-with")" = "${args[*]}" ]; }; then
    say "data set: cached in $SET/data (rm -rf $SET to redo)"
    return
  fi
  say "data set: generating ${ANIMALS} animals x ${SNPS} SNPs, ${TRAITS} traits into $SET/data (takes minutes)"
  rm -rf "$SET"
  mkdir -p "$SET"
  local start
  start=$(now)
  "$GENERATOR" --dir "$SET/data.partial" "${args[@]}" >&2
  since "$start" > "$SET/data.partial/generation-seconds"
  printf '%s\n' "${args[*]}" > "$SET/data.partial/generated-with"
  mv "$SET/data.partial" "$SET/data"
}

# Made once and kept: each file is written under a temporary name and renamed when whole.
derive_once() {
  local target=$1
  shift
  [ -f "$target" ] && return 0
  say "making $(basename "$target")"
  "$@" > "$target.partial"
  mv "$target.partial" "$target"
}

prepare_derived() {
  mkdir -p "$DERIVED/peer"
  local fixed=$SET/data/genotypes_fixed.txt
  derive_once "$DERIVED/genotypes_fixed.txt.gz" gzip -6 -c "$fixed"
  derive_once "$DERIVED/genotypes_fixed.txt.bgz" bgzip -@2 -c "$fixed"
  derive_once "$DERIVED/genotypes_fixed.txt.zst" zstd -q -3 -c "$fixed"
  # The peers' filesets: .ped/.map from our separated file, then each peer's binary format.
  if [ ! -f "$DERIVED/peer/binary.pgen" ]; then
    say "making the peers' filesets"
    "$BARE/genotypes_to_ped" "$SET/data/genotypes.txt" "$SNPS" "$DERIVED/peer/text"
    "$PLINK2" --pedmap "$DERIVED/peer/text" --make-pgen --threads "$THREADS" --out "$DERIVED/peer/binary.partial" >> "$LOG" 2>&1
    "$PLINK2" --pfile "$DERIVED/peer/binary.partial" --make-bed --threads "$THREADS" --out "$DERIVED/peer/bed" >> "$LOG" 2>&1
    rm -f "$DERIVED/peer/text.ped"  # 2 GB, not needed once converted
    local ext
    for ext in pvar psam pgen; do mv "$DERIVED/peer/binary.partial.$ext" "$DERIVED/peer/binary.$ext"; done
  fi
  # The same genotypes as a bgzipped VCF (sample names the bare IDs), and the evaluation's
  # .bim: counted allele C first, where genotypes_to_ped puts the loci.
  if [ ! -f "$DERIVED/peer/vcf.vcf.gz" ]; then
    say "making the bgzipped VCF"
    "$PLINK2" --bfile "$DERIVED/peer/bed" --export vcf bgz id-paste=iid --threads "$THREADS" \
      --out "$DERIVED/peer/vcf.partial" >> "$LOG" 2>&1
    mv "$DERIVED/peer/vcf.partial.vcf.gz" "$DERIVED/peer/vcf.vcf.gz"
  fi
  derive_once "$DERIVED/peer/evaluation.bim" awk -v n="$SNPS" 'BEGIN { for (i = 1; i <= n; ++i) printf "1 snp%d 0 %d C A\n", i, i }'
}

# One directory per kind of run: links to the inputs and its own parameter file.
prepare_runs() {
  local kind file last_column=$((3 + TRAITS)) kinds=$PROGRAM_KINDS
  [ -n "$BEFORE" ] && kinds+=" $(printf 'before.%s ' $PROGRAM_KINDS)"
  for kind in $kinds; do
    rm -rf "${RUNS:?}/$kind"
    mkdir -p "$RUNS/$kind"
    for file in ZPZZP-1.bin ZPZZP-1_first_10_lines.txt Animal_ID_in_ZPZZP-1.txt dgv.txt genotype_statistics.txt \
                genotypes.txt genotypes_fixed.txt; do
      ln -s "$SET/data/$file" "$RUNS/$kind/$file"
    done
    for file in genotypes_fixed.txt.gz genotypes_fixed.txt.bgz genotypes_fixed.txt.zst; do
      ln -s "$DERIVED/$file" "$RUNS/$kind/$file"
    done
    for file in bed.bed bed.bim bed.fam vcf.vcf.gz evaluation.bim; do
      ln -s "$DERIVED/peer/$file" "$RUNS/$kind/$file"
    done
  done
  for kind in compute ${BEFORE:+before.compute}; do
    printf 'dgv.txt\nno\n4\n%d\n%d\nVanRaden2\ncompute_SNP_effects\n' "$last_column" "$THREADS" \
      > "$RUNS/$kind/marker_backsolve.inp"
  done
  # The stored runs read the computing run's effects through a link: a slash would end
  # the list-directed read of a path on the parameter line.
  local genotypes
  for kind in stored_fixed:genotypes_fixed.txt stored_separated:genotypes.txt stored_gzip:genotypes_fixed.txt.gz \
              stored_bgzf:genotypes_fixed.txt.bgz stored_zstd:genotypes_fixed.txt.zst stored_bed:bed.bed \
              stored_vcf:vcf.vcf.gz; do
    genotypes=${kind#*:}
    kind=${kind%%:*}
    for kind in $kind ${BEFORE:+before.$kind}; do
      ln -s ../compute/SNP-effects.txt "$RUNS/$kind/SNP-effects.txt"
      printf 'dgv.txt\n%s\n4\n%d\n%d\nVanRaden2\nread_SNP_effects\n' "$genotypes" "$last_column" "$THREADS" \
        > "$RUNS/$kind/marker_backsolve.inp"
    done
  done
}

# score_file EFFECTS TRAITS: the effects of a SNP-effects file as the peers read them: a
# header, then variant, allele, one column per trait.
score_file() {
  awk -v traits="$2" 'NR == 1 { line = "ID A1"; for (t = 1; t <= traits; ++t) line = line " trait" t; print line }
    NR > 1 {
      line = sprintf("snp%d C", NR - 1)
      for (t = 0; t < traits; ++t) line = line " " (substr($0, 11 + 16 * t, 16) + 0)
      print line
    }' "$1"
}

prepare_peer() {
  rm -rf "$PEER"
  mkdir -p "$PEER"
  score_file "$RUNS/compute/SNP-effects.txt" "$TRAITS" > "$PEER/score.txt"
  # plink 1.9 scores one column per run: a user with three traits runs it three times.
  local t
  for t in $(seq 1 "$TRAITS"); do
    printf 'plink1.9 --bfile %q --score %q 1 2 %d header sum --threads %d --out %q\n' "$DERIVED/peer/bed" \
      "$PEER/score.txt" $((2 + t)) "$THREADS" "$PEER/plink19_trait$t"
  done > "$PEER/plink19.sh"
}

# ---------------------------------------------------------------- measurements
run_program() {
  local kind=$1
  shift
  (cd "$RUNS/$kind" && MEASURE_STDOUT=$RUNS/$kind/stdout.txt measure "$kind" "$PROGRAM" "$@")
  record_phases "$kind" "$RUNS/$kind/stdout.txt"
  if [ -n "$BEFORE" ]; then
    (cd "$RUNS/before.$kind" && MEASURE_STDOUT=$RUNS/before.$kind/stdout.txt measure "before.$kind" "$BEFORE" "$@")
    record_phases "before.$kind" "$RUNS/before.$kind/stdout.txt"
  fi
}

# The earlier build's outputs against ours, byte for byte.
check_before() {
  [ -n "$BEFORE" ] || return 0
  local kind file same=1
  for kind in $PROGRAM_KINDS; do
    for file in SNP-effects.txt GEBVs.txt; do
      [ -f "$RUNS/$kind/$file" ] && [ ! -L "$RUNS/$kind/$file" ] || continue
      cmp -s "$RUNS/$kind/$file" "$RUNS/before.$kind/$file" || { say "before: $kind/$file differs"; same=0; }
    done
  done
  record before.identical "$same"
}

# --score arguments for a score file of COLUMNS value columns after variant and allele;
# cols=scoresums makes the plain sums of dosage x value (what plink 1.9 calls "sum").
score_arguments() {
  printf '%s\n' --score "$1" 1 2 header-read cols=scoresums --score-col-nums "3-$((2 + $2))"
}

round_once() {
  local d=$SET/data chunk_fixed chunk_separated
  # The reader's chunk: working memory over (workers + 1) slots of doubles, digits and text.
  chunk_fixed=$(( WORKING_MEMORY / (3 * (SNPS * 10 + 64)) ))
  chunk_separated=$(( WORKING_MEMORY / (3 * (SNPS * 11 + 64)) ))
  local kind
  for kind in compute stored_fixed stored_separated stored_gzip stored_bgzf stored_zstd; do
    run_program "$kind"
  done
  run_program stored_bed --map evaluation.bim
  run_program stored_vcf --map evaluation.bim
  local score
  mapfile -t score < <(score_arguments "$PEER/score.txt" "$TRAITS")
  measure peer.plink2 "$PLINK2" --pfile "$DERIVED/peer/binary" "${score[@]}" --threads "$THREADS" --out "$PEER/plink2"
  measure peer.plink2_bed "$PLINK2" --bfile "$DERIVED/peer/bed" "${score[@]}" --threads "$THREADS" --out "$PEER/plink2_bed"
  measure peer.plink2_vcf "$PLINK2" --vcf "$DERIVED/peer/vcf.vcf.gz" "${score[@]}" --threads "$THREADS" \
    --out "$PEER/plink2_vcf"
  measure peer.plink19 bash -e "$PEER/plink19.sh"
  measure cat.matrix cat "$d/ZPZZP-1.bin"
  measure bare.matrix_read "$BARE/read_matrix" read "$d/ZPZZP-1.bin" $((WORKING_MEMORY >> 21))
  measure bare.matrix_mmap "$BARE/read_matrix" mmap "$d/ZPZZP-1.bin" 8
  measure bare.matrix_read2 "$BARE/read_matrix" read2 "$d/ZPZZP-1.bin" $((WORKING_MEMORY >> 20))
  # The product on the reading thread alone: one BLAS thread, nothing overlapped.
  measure bare.matrix_read_product env OPENBLAS_NUM_THREADS=1 "$BARE/read_matrix" read "$d/ZPZZP-1.bin" \
    $((WORKING_MEMORY >> 21)) "$SNPS" "$TRAITS"
  measure bare.matrix_read_axpy "$BARE/read_matrix" read-axpy "$d/ZPZZP-1.bin" $((WORKING_MEMORY >> 21)) "$SNPS" "$TRAITS"
  measure wc.fixed wc -l "$d/genotypes_fixed.txt"
  measure wc.separated wc -l "$d/genotypes.txt"
  local mode
  for mode in fixed-table fixed-swar; do
    measure "bare.$mode" "$BARE/parse_genotypes" "$mode" "$d/genotypes_fixed.txt" "$SNPS" "$ANIMALS" \
      "$d/genotype_statistics.txt" "$chunk_fixed" 0
  done
  measure bare.fixed-swar-product "$BARE/parse_genotypes" fixed-swar "$d/genotypes_fixed.txt" "$SNPS" "$ANIMALS" \
    "$d/genotype_statistics.txt" "$chunk_fixed" "$TRAITS"
  for mode in separated-walk separated-stride; do
    measure "bare.$mode" "$BARE/parse_genotypes" "$mode" "$d/genotypes.txt" "$SNPS" "$ANIMALS" \
      "$d/genotype_statistics.txt" "$chunk_separated" 0
  done
  measure bare.separated-stride-product "$BARE/parse_genotypes" separated-stride "$d/genotypes.txt" "$SNPS" \
    "$ANIMALS" "$d/genotype_statistics.txt" "$chunk_separated" "$TRAITS"
  measure tool.igzip igzip -dc "$DERIVED/genotypes_fixed.txt.gz"
  measure tool.bgzip bgzip -@2 -dc "$DERIVED/genotypes_fixed.txt.bgz"
  measure tool.zstd zstd -q -dc "$DERIVED/genotypes_fixed.txt.zst"
}

# plink2 prints scores to 6 significant digits, too few to check 1e-6 on sums near 100.
# So the exact check scores each decimal digit of the effects (in units of 1e-8, the
# last place of "SNP-effects.txt") as a column of its own: every such sum is an integer
# below 10^6 (2 x 9 x loci, exact in 6 digits for up to 55,555 loci), and the sums
# recombine exactly into the animal's sum.
check_peer() {
  local effects=$RUNS/compute/SNP-effects.txt gebvs=$RUNS/stored_fixed/GEBVs.txt
  if [ "$SNPS" -gt 55555 ]; then
    say "peer check: more than 55,555 loci, digit sums may exceed six digits; not checked"
    return
  fi
  local digits
  digits=$(awk -v traits="$TRAITS" 'NR > 1 { for (t = 0; t < traits; ++t) {
      v = substr($0, 11 + 16 * t, 16); gsub(/[ .-]/, "", v); sub(/^0+/, "", v)
      if (length(v) > n) n = length(v) } } END { print n + 0 }' "$effects")
  awk -v traits="$TRAITS" -v digits="$digits" '
    NR == 1 { line = "ID A1"; for (t = 1; t <= traits; ++t) for (k = 0; k < digits; ++k) line = line " t" t "d" k; print line; next }
    { line = sprintf("snp%d C", NR - 1)
      for (t = 0; t < traits; ++t) {
        v = substr($0, 11 + 16 * t, 16); sign = index(v, "-") ? -1 : 1; gsub(/[ .-]/, "", v)
        for (k = 0; k < digits; ++k) { d = k < length(v) ? substr(v, length(v) - k, 1) + 0 : 0; line = line " " sign * d }
      }
      print line }' "$effects" > "$PEER/score_digits.txt"
  local score
  mapfile -t score < <(score_arguments "$PEER/score_digits.txt" $((TRAITS * digits)))
  "$PLINK2" --pfile "$DERIVED/peer/binary" "${score[@]}" --threads "$THREADS" --out "$PEER/score_digits" >> "$LOG" 2>&1
  # Our sums: GEBV minus the intercept of "SNP-effects.txt" line 1.
  awk -v traits="$TRAITS" -v digits="$digits" -v ours="$gebvs" -v effects="$effects" '
    BEGIN {
      getline line < effects
      for (t = 0; t < traits; ++t) intercept[t] = substr(line, 11 + 16 * t, 16) + 0
      while ((getline line < ours) > 0) {
        id = substr(line, 1, 10) + 0
        for (t = 0; t < traits; ++t) want[id, t] = substr(line, 11 + 16 * t, 16) - intercept[t]
        ++n_ours
      }
    }
    FNR == 1 { for (c = 1; c <= NF; ++c) if ($c ~ /^#?IID$/) id_column = c; next }
    {
      ++n_exact
      if (!(($id_column, 0) in want)) { ++missing; next }
      for (t = 0; t < traits; ++t) {
        sum = 0
        for (k = digits - 1; k >= 0; --k) sum = sum * 10 + $(NF - traits * digits + 1 + t * digits + k)
        diff = sum * 1e-8 - want[$id_column, t]; if (diff < 0) diff = -diff
        if (diff > worst) worst = diff
      }
    }
    END {
      printf "peer.check_animals %d\npeer.check_max_abs_diff %.3g\n", n_exact, worst
      printf "peer.check_ok %d\n", n_exact == n_ours && !missing && worst <= 1e-6
    }' "$PEER/score_digits.sscore" >> "$RESULTS"
}

# ---------------------------------------------------------------- report
write_report() {
  awk -v reps="$REPS" -v threads="$THREADS" -v animals="$ANIMALS" -v snps="$SNPS" -v traits="$TRAITS" \
      -v plink2="$PLINK2_VERSION" -v plink19="$PLINK19_VERSION" -v machine="$MACHINE" -v when="$WHEN" \
      -v matrix_bytes="$(stat -L -c %s "$SET/data/ZPZZP-1.bin")" '
    { values[$1] = values[$1] " " $2; last[$1] = $2 }
    function median(key,   n, v, i, j, t) {
      n = split(values[key], v, " ")
      if (n == 0) return -1
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n % 2 ? v[(n + 1) / 2] + 0 : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    function minimum(key,   n, v, i, low) {
      n = split(values[key], v, " ")
      if (n == 0) return -1
      low = v[1] + 0
      for (i = 2; i <= n; ++i) if (v[i] + 0 < low) low = v[i] + 0
      return low
    }
    function s(x) { return x < 0 ? "n/a" : sprintf("%.3f", x) }
    function r(x) { return x < 0 ? "n/a" : sprintf("%.2f", x) }
    function q(a, b) { return (a <= 0 || b <= 0) ? -1 : a / b }
    function mib(key) { return median(key "_rss_kb") / 1024 }
    function whole(label, key) {
      printf "| %s | %s | %s | %.0f | %s | %s |\n", label, s(median(key)), s(median(key "_cpu")), mib(key), \
        median(key "_load"), median(key "_busy")
    }
    # Ours against a reference: a time ratio (ours / reference; below the target is met).
    function versus(label, ours_wall, ours_cpu, ref_label, ref_wall, ref_cpu, target, limit,   rw) {
      rw = q(ours_wall, ref_wall)
      printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", label, s(ours_wall), s(ours_cpu), ref_label, \
        s(ref_wall), s(ref_cpu), r(rw), r(q(ours_cpu, ref_cpu)), target, \
        (limit == "" ? "" : (rw >= 0 && rw <= limit ? "met" : "missed"))
    }
    function m(key) { return median(key) }
    END {
      printf "Measured %s on %s. Data set: %d animals x %d SNPs, %d traits; medians of %d interleaved rounds,\n", when, machine, animals, snps, traits, reps
      printf "page cache warm; the program with --memory 16M (default) and %d threads; peers: %s; %s.\n\n", threads, plink2, plink19
      print "Whole runs (load: 1-minute load average when the measurement started; busy: cores used by other"
      print "processes in the second before it, after waiting up to the quiet timeout for a quiet second):"
      print ""
      print "| run | wall (s) | CPU (s) | peak RSS (MiB) | load | busy |"
      print "|---|---|---|---|---|---|"
      whole("computing run, matrix only (no genotypes)", "compute")
      whole("stored effects, fixed layout", "stored_fixed")
      whole("stored effects, separated layout", "stored_separated")
      whole("stored effects, fixed layout, gzip -6", "stored_gzip")
      whole("stored effects, fixed layout, BGZF", "stored_bgzf")
      whole("stored effects, fixed layout, zstd -3", "stored_zstd")
      whole("stored effects, plink .bed (--map .bim)", "stored_bed")
      whole("stored effects, bgzipped VCF (--map .bim)", "stored_vcf")
      whole("plink2 --pfile --score, 3 columns", "peer.plink2")
      whole("plink2 --bfile --score, 3 columns", "peer.plink2_bed")
      whole("plink2 --vcf (bgzipped) --score, 3 columns", "peer.plink2_vcf")
      whole("plink 1.9 --bfile --score, 3 runs of 1 column", "peer.plink19")
      whole("cat ZPZZP-1.bin", "cat.matrix")
      whole("bare read() of the matrix, reused 8 MiB buffer", "bare.matrix_read")
      whole("bare mmap of the matrix, one word per page", "bare.matrix_mmap")
      whole("bare pread() of the matrix on two threads, each its half", "bare.matrix_read2")
      whole("bare read() + back-solving DGEMM per buffer, 1 thread", "bare.matrix_read_product")
      whole("bare read() + plain column loop per buffer", "bare.matrix_read_axpy")
      whole("wc -l, fixed layout", "wc.fixed")
      whole("wc -l, separated layout", "wc.separated")
      whole("bare fixed-layout parse, digit table", "bare.fixed-table")
      whole("bare fixed-layout parse, 8 codes per word", "bare.fixed-swar")
      whole("the same + per-animal dot products", "bare.fixed-swar-product")
      whole("bare separated parse, pointer walk", "bare.separated-walk")
      whole("bare separated parse, stride 2", "bare.separated-stride")
      whole("the same + per-animal dot products", "bare.separated-stride-product")
      whole("igzip -dc (gzip -6 file)", "tool.igzip")
      whole("bgzip -@2 -dc (BGZF file)", "tool.bgzip")
      whole("zstd -dc (zstd -3 file)", "tool.zstd")
      print ""
      print "Ours against the references (ratio = ours / reference; the target is met when the wall ratio is at or below it):"
      print ""
      print "| ours | wall (s) | CPU (s) | reference | wall (s) | CPU (s) | ratio wall | ratio CPU | target | |"
      print "|---|---|---|---|---|---|---|---|---|---|"
      mw = m("compute.Done_reading_in_ZPZZP_1_bin") + m("compute.Done_computing_SNP_effects")
      mc = m("compute.Done_reading_in_ZPZZP_1_bin_cpu") + m("compute.Done_computing_SNP_effects_cpu")
      versus("matrix phases (check + back-solving)", mw, mc, "cat ZPZZP-1.bin", m("cat.matrix"), m("cat.matrix_cpu"), "<= 1.2", 1.2)
      versus("matrix phases", mw, mc, "bare read() + DGEMM", m("bare.matrix_read_product"), m("bare.matrix_read_product_cpu"), "(one thread, not overlapped)", "")
      versus("matrix phases", mw, mc, "bare read()", m("bare.matrix_read"), m("bare.matrix_read_cpu"), "(bound)", "")
      versus("matrix phases", mw, mc, "bare pread() on two threads", m("bare.matrix_read2"), m("bare.matrix_read2_cpu"), "(bound)", "")
      versus("stored run, fixed", m("stored_fixed"), m("stored_fixed_cpu"), "plink2 --score", m("peer.plink2"), m("peer.plink2_cpu"), "<= 0.35", 0.35)
      versus("stored run, separated", m("stored_separated"), m("stored_separated_cpu"), "plink2 --score", m("peer.plink2"), m("peer.plink2_cpu"), "<= 0.7", 0.7)
      versus("stored run, .bed", m("stored_bed"), m("stored_bed_cpu"), "plink2 --bfile --score", m("peer.plink2_bed"), m("peer.plink2_bed_cpu"), "<= 0.1", 0.1)
      versus("stored run, bgzipped VCF", m("stored_vcf"), m("stored_vcf_cpu"), "plink2 --vcf --score", m("peer.plink2_vcf"), m("peer.plink2_vcf_cpu"), "<= 0.5", 0.5)
      versus("stored run, fixed", m("stored_fixed"), m("stored_fixed_cpu"), "plink 1.9 --score x 3", m("peer.plink19"), m("peer.plink19_cpu"), "(record)", "")
      versus("stored run, separated", m("stored_separated"), m("stored_separated_cpu"), "plink 1.9 --score x 3", m("peer.plink19"), m("peer.plink19_cpu"), "(record)", "")
      versus("stored run, fixed (moonshot)", m("stored_fixed"), m("stored_fixed_cpu"), "wc -l", m("wc.fixed"), m("wc.fixed_cpu"), "<= 3", 3)
      versus("genotype phase, fixed", m("stored_fixed.Done_reading_in_genotypes"), m("stored_fixed.Done_reading_in_genotypes_cpu"), \
        "bare parse + dot products", m("bare.fixed-swar-product"), m("bare.fixed-swar-product_cpu"), "(one thread, an animal at a time: not a bound)", "")
      versus("genotype phase, separated", m("stored_separated.Done_reading_in_genotypes"), m("stored_separated.Done_reading_in_genotypes_cpu"), \
        "bare parse + dot products", m("bare.separated-stride-product"), m("bare.separated-stride-product_cpu"), "(one thread, an animal at a time: not a bound)", "")
      versus("stored run, gzip -6", m("stored_gzip"), m("stored_gzip_cpu"), "igzip -dc", m("tool.igzip"), m("tool.igzip_cpu"), "<= 1.3", 1.3)
      versus("stored run, BGZF", m("stored_bgzf"), m("stored_bgzf_cpu"), "bgzip -@2 -dc", m("tool.bgzip"), m("tool.bgzip_cpu"), "<= 1.3", 1.3)
      versus("stored run, zstd -3", m("stored_zstd"), m("stored_zstd_cpu"), "zstd -dc", m("tool.zstd"), m("tool.zstd_cpu"), "<= 1.3", 1.3)
      # The decompressing tools swing from run to run more than the rest: the same three
      # targets on the fastest round of each, side by side.
      versus("stored run, gzip -6 (minimums)", minimum("stored_gzip"), minimum("stored_gzip_cpu"), "igzip -dc", minimum("tool.igzip"), minimum("tool.igzip_cpu"), "<= 1.3", 1.3)
      versus("stored run, BGZF (minimums)", minimum("stored_bgzf"), minimum("stored_bgzf_cpu"), "bgzip -@2 -dc", minimum("tool.bgzip"), minimum("tool.bgzip_cpu"), "<= 1.3", 1.3)
      versus("stored run, zstd -3 (minimums)", minimum("stored_zstd"), minimum("stored_zstd_cpu"), "zstd -dc", minimum("tool.zstd"), minimum("tool.zstd_cpu"), "<= 1.3", 1.3)
      print ""
      printf "Peak RSS (target <= 128 MiB): computing run without genotypes %.0f MiB (%s), stored fixed %.0f MiB (%s), stored separated %.0f MiB (%s).\n", \
        mib("compute"), (mib("compute") <= 128 ? "met" : "missed"), mib("stored_fixed"), (mib("stored_fixed") <= 128 ? "met" : "missed"), \
        mib("stored_separated"), (mib("stored_separated") <= 128 ? "met" : "missed")
      limit = 128 + 8 * animals * traits / 1048576
      printf "Peak RSS (target <= %.0f MiB, 128 MiB + 8 bytes x animals x traits): stored .bed %.0f MiB (%s), stored VCF %.0f MiB (%s).\n", \
        limit, mib("stored_bed"), (mib("stored_bed") <= limit ? "met" : "missed"), mib("stored_vcf"), (mib("stored_vcf") <= limit ? "met" : "missed")
      printf "Matrix: %.2f GB/s through the matrix phases, %.2f GB/s for cat.\n", matrix_bytes / mw / 1e9, matrix_bytes / m("cat.matrix") / 1e9
      if (("before.compute" in values)) {
        print ""
        print "Before and after: the earlier build (MBS_BENCH_BEFORE) in the same rounds, interleaved (ratio = ours / before):"
        print ""
        print "| run | before wall (s) | wall (s) | ratio wall | before CPU (s) | CPU (s) | ratio CPU |"
        print "|---|---|---|---|---|---|---|"
        split("compute stored_fixed stored_separated stored_gzip stored_bgzf stored_zstd stored_bed stored_vcf", kinds, " ")
        for (k = 1; k <= 8; ++k) {
          b = "before." kinds[k]
          printf "| %s | %s | %s | %s | %s | %s | %s |\n", kinds[k], s(m(b)), s(m(kinds[k])), r(q(m(kinds[k]), m(b))), \
            s(m(b "_cpu")), s(m(kinds[k] "_cpu")), r(q(m(kinds[k] "_cpu"), m(b "_cpu")))
        }
        bw = m("before.compute.Done_reading_in_ZPZZP_1_bin") + m("before.compute.Done_computing_SNP_effects")
        printf "| matrix phases | %s | %s | %s | | | |\n", s(bw), s(mw), r(q(mw, bw))
        print ""
        printf "Outputs of the two builds (SNP-effects.txt, GEBVs.txt of every run): %s.\n", \
          last["before.identical"] ? "byte for byte the same" : "DIFFERENT (see the bench log)"
        print ""
      }
      printf "Peer check: plink2 sums scored digit by digit (exact) against our GEBVs minus the intercepts, %d animals, largest difference %s: %s.\n", \
        last["peer.check_animals"], last["peer.check_max_abs_diff"], last["peer.check_ok"] ? "all within 1e-6" : "FAILED"
    }' "$RESULTS" > "$REPORT"
}

# ---------------------------------------------------------------- main
main() {
  local bench_start
  bench_start=$(now)
  install_missing time plink2 plink1.9 libopenblas-dev g++ isal tabix zstd gzip
  [ -x "$PROGRAM" ] || die "$PROGRAM not built (make build)"
  [ -x "$GENERATOR" ] || die "$GENERATOR not built (make build)"
  build_bare_programs
  PLINK2=$(choose_plink2)
  PLINK2_VERSION=$("$PLINK2" --version | head -1)
  PLINK19_VERSION=$(plink1.9 --version | head -1)
  MACHINE=$(machine_line)
  WHEN=$(date -u '+%Y-%m-%d %H:%M UTC')

  generate_data
  : > "$LOG"
  prepare_derived
  prepare_runs
  : > "$RESULTS"
  say "warming the page cache"
  cat "$SET"/data/*.txt "$SET"/data/*.bin "$DERIVED"/*.* "$DERIVED"/peer/*.* > /dev/null
  # The peers score the effects of a computing run: one untimed run makes them first.
  (cd "$RUNS/compute" && "$PROGRAM" > stdout.txt 2> stderr.txt) || die "the computing run failed; see $RUNS/compute"
  prepare_peer
  local round
  for round in $(seq 1 "$REPS"); do
    say "round $round of $REPS ($(cut -d' ' -f1-3 /proc/loadavg))"
    round_once
  done
  check_peer
  check_before
  write_report
  printf '\nWhole bench: %.0f s (load average at the end %s).\n' "$(since "$bench_start")" "$(cut -d' ' -f1-3 /proc/loadavg)" >> "$REPORT"
  if [ "$STANDARD_SET" = 1 ]; then
    replace_section "$REPO/docs/PERFORMANCE.md" bench "$REPORT"
  else
    say "not the standard set: docs/PERFORMANCE.md left alone"
  fi
  cat "$REPORT"
  # The traits sweep on the same set (MBS_BENCH_SWEEP=0 leaves it out).
  if [ "${MBS_BENCH_SWEEP:-1}" != 0 ]; then bash "$REPO/bench/traits_sweep.sh" "$BUILD"; fi
}

# Sourced (for trying one part), it defines the functions and runs nothing.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then main; fi
