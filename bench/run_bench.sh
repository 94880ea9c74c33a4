#!/usr/bin/env bash
# make bench: the whole program on a medium data set, against the machine's limits and
# against a peer tool, in one run.
#
#   bash bench/run_bench.sh BUILD_DIR
#
# 1. Generates (once; cached in bench-data/) 10,000 animals x 50,000 SNPs, 3 traits.
# 2. Runs, interleaved and REPS times each (medians reported):
#    - the program: a computing run (fixed-layout genotypes, report), and stored-effects
#      runs on the fixed and on the separated layout; each phase's wall time from its
#      progress line, the total wall time and the peak RSS;
#    - the lower bounds on the same files: cat and a bare read() of the matrix, wc -l
#      and a bare parsing loop of each genotype file, a bare to_chars writer of the same
#      output bytes (programs in bench/bare/, built here with g++);
#    - the peer, plink2 --score: text import (.ped) and scoring from its own binary
#      format; its sums are checked against our GEBVs minus the intercepts.
# 3. Measures the products' bare DGEMMs under the pthread and OpenMP builds of
#    OpenBLAS with 1 and all threads, and the memory bandwidth (STREAM-like copy).
# 4. Writes the table of results to bench-data/<set>/results.md and, for the standard
#    set, into docs/PERFORMANCE.md between its bench markers.
#
# Settings (environment): MBS_BENCH_REPS (3), MBS_BENCH_DATA (bench-data),
# MBS_BENCH_ANIMALS / MBS_BENCH_SNPS / MBS_BENCH_TRAITS (10000 / 50000 / 3; other sizes
# make a separate cached set and leave docs/PERFORMANCE.md alone).
set -euo pipefail

BUILD=$(cd "${1:?usage: run_bench.sh BUILD_DIR}" && pwd)
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DATA=${MBS_BENCH_DATA:-$REPO/bench-data}
REPS=${MBS_BENCH_REPS:-3}
ANIMALS=${MBS_BENCH_ANIMALS:-10000}
SNPS=${MBS_BENCH_SNPS:-50000}
TRAITS=${MBS_BENCH_TRAITS:-3}
THREADS=$(nproc)
STANDARD_SET=$([ "$ANIMALS.$SNPS.$TRAITS" = "10000.50000.3" ] && echo 1 || echo 0)

PROGRAM=$BUILD/marker_backsolve
GENERATOR=$BUILD/tools/make_demo_data
BARE=$BUILD/bench-bare
SET=$DATA/set-${ANIMALS}x${SNPS}x${TRAITS}
RUNS=$SET/runs
PEER=$SET/peer
RESULTS=$SET/results.txt   # "key value" lines of this bench run
REPORT=$SET/results.md
OPENMP_DIR=/usr/lib/$(gcc -print-multiarch)/openblas-openmp

say() { printf '%s\n' "$*" >&2; }
die() { say "run_bench.sh: $*"; exit 1; }
now() { printf '%s\n' "$EPOCHREALTIME"; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.6f\n", b - a }'; }
record() { printf '%s %s\n' "$1" "$2" >> "$RESULTS"; }

# ---------------------------------------------------------------- packages and tools
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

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

# ---------------------------------------------------------------- the data set
generate_data() {
  local args=(--animals "$ANIMALS" --young 0 --snps "$SNPS" --traits "$TRAITS" --seed 1)
  if [ -f "$SET/data/generated-with" ] && [ "$(cat "$SET/data/generated-with")" = "${args[*]}" ]; then
    say "data set: cached in $SET/data (generated in $(cat "$SET/data/generation-seconds") s; rm -rf $SET to redo)"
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
  say "data set: generated in $(cat "$SET/data/generation-seconds") s"
}

# One directory per kind of run: links to the inputs and its own parameter file.
prepare_runs() {
  local kind file
  for kind in compute stored_fixed stored_separated; do
    rm -rf "${RUNS:?}/$kind"
    mkdir -p "$RUNS/$kind"
    for file in ZPZZP-1.bin ZPZZP-1_first_10_lines.txt Animal_ID_in_ZPZZP-1.txt dgv.txt genotype_statistics.txt \
                genotypes.txt genotypes_fixed.txt; do
      ln -s "$SET/data/$file" "$RUNS/$kind/$file"
    done
  done
  local last_column=$((3 + TRAITS))
  printf 'dgv.txt\ngenotypes_fixed.txt RP\n4\n%d\n%d\nVanRaden2\ncompute_SNP_effects\n' "$last_column" "$THREADS" \
    > "$RUNS/compute/marker_backsolve.inp"
  # The stored runs read the computing run's effects through a link: a slash would end
  # the list-directed read of a path on the parameter line.
  for kind in stored_fixed stored_separated; do
    ln -s ../compute/SNP-effects.txt "$RUNS/$kind/SNP-effects.txt"
  done
  printf 'dgv.txt\ngenotypes_fixed.txt\n4\n%d\n%d\nVanRaden2\nread_SNP_effects\n' \
    "$last_column" "$THREADS" > "$RUNS/stored_fixed/marker_backsolve.inp"
  printf 'dgv.txt\ngenotypes.txt\n4\n%d\n%d\nVanRaden2\nread_SNP_effects\n' \
    "$last_column" "$THREADS" > "$RUNS/stored_separated/marker_backsolve.inp"
}

# ---------------------------------------------------------------- measurements
# One run of the program in its directory: every progress end line's wall seconds
# (columns 23-42), the total wall time and the peak RSS.
run_program() {
  local kind=$1 dir=$RUNS/$1 start status=0
  start=$(now)
  (cd "$dir" && /usr/bin/time -v -o time.txt "$PROGRAM" > stdout.txt 2> stderr.txt) || status=$?
  local total
  total=$(since "$start")
  [ "$status" -eq 0 ] || die "the $kind run failed with exit status $status; see $dir/stdout.txt and stderr.txt"
  record "$kind.total" "$total"
  awk -F': ' -v kind="$kind" '/User time|System time/ { cpu += $2 }
      /Maximum resident set size/ { printf "%s.rss_kb %s\n", kind, $2 }
      END { printf "%s.total_cpu %s\n", kind, cpu }' "$dir/time.txt" >> "$RESULTS"
  # End lines: CPU seconds in columns 1-20, wall seconds in 23-42, the message from 49.
  awk -v kind="$kind" 'substr($0, 43, 6) == ")s  : " {
      message = substr($0, 49); gsub(/ +$/, "", message); gsub(/[^A-Za-z0-9]+/, "_", message)
      printf "%s.%s %s\n%s.%s_cpu %s\n", kind, message, substr($0, 23, 20) + 0, kind, message, substr($0, 1, 20) + 0
    }' "$dir/stdout.txt" >> "$RESULTS"
}

# Wall and CPU seconds of a whole command, its output discarded.
time_command() {
  local key=$1 start
  shift
  start=$(now)
  /usr/bin/time -f '%U %S' -o "$SET/time_command.txt" "$@" > /dev/null
  record "$key" "$(since "$start")"
  record "${key}_cpu" "$(awk '{ print $1 + $2 }' "$SET/time_command.txt")"
}

# A bare program prints "name seconds" lines.
run_bare() {
  local prefix=$1
  shift
  "$@" 2>> "$SET/bare.log" | while read -r name value; do record "$prefix$name" "$value"; done ||
    die "$(basename "$1") failed; see $SET/bare.log"
}

# The bounds that make fresh arrays as large as the program's, run straight after the
# program runs (see fresh_memory_note), and one bare DGEMM of each shape per round.
large_bounds_once() {
  local d=$SET/data
  run_bare bare. "$BARE/read_matrix" "$d/ZPZZP-1.bin"
  run_bare bare. "$BARE/parse_genotypes" fixed "$d/genotypes_fixed.txt" "$SNPS" "$ANIMALS" "$d/genotype_statistics.txt"
  run_bare bare. "$BARE/parse_genotypes" separated "$d/genotypes.txt" "$SNPS" "$ANIMALS" "$d/genotype_statistics.txt"
  run_bare "bare.$THREADS." "$BARE/dgemm_shapes" "$SNPS" "$ANIMALS" "$TRAITS" "$THREADS" 1
}

small_bounds_once() {
  local d=$SET/data
  time_command cat.matrix cat "$d/ZPZZP-1.bin"
  time_command wc.fixed wc -l "$d/genotypes_fixed.txt"
  time_command wc.separated wc -l "$d/genotypes.txt"
  run_bare bare.gebvs_ "$BARE/write_lines" "$RUNS/stored_fixed/GEBVs.txt" "$SET/bare_GEBVs.txt" "$TRAITS"
  run_bare bare.snp_effects_ "$BARE/write_lines" "$RUNS/compute/SNP-effects.txt" "$SET/bare_SNP-effects.txt" "$TRAITS"
}

# Fresh memory on this kind of machine: a virtual machine whose host takes back the
# pages the guest frees (virtio balloon with free-page reporting, about 2 s after they
# are freed). A page that went back costs a host fault on its first touch, several
# times what zeroing it costs; one freed moments ago does not. Left alone, whether a
# measurement finds its memory "recently freed" or "given back" depends on what ran
# just before it, and the ratios would measure that. So each round starts with a
# process that touches and frees as much memory as the computing run needs, and the
# processes with large arrays run back to back after it. The computing run still makes
# its genotype array a few seconds in, from memory that has gone back: so each round
# also runs the bare fixed-layout loop after a pause, and measures the first touch of
# 4 GB both ways, so that the surcharge is on record.
prime_memory() {
  run_bare touch. "$BARE/touch_memory" $(( (2 * SNPS * ANIMALS * 8 >> 20) + 64 )) primer
}

fresh_memory_once() {
  local d=$SET/data
  sleep 15
  run_bare bare_given_back. "$BARE/parse_genotypes" fixed "$d/genotypes_fixed.txt" "$SNPS" "$ANIMALS" \
    "$d/genotype_statistics.txt"
  run_bare touch. "$BARE/touch_memory" $((SNPS * ANIMALS * 8 >> 20)) recently_freed
  sleep 15
  run_bare touch. "$BARE/touch_memory" $((SNPS * ANIMALS * 8 >> 20)) given_back
}

# ---------------------------------------------------------------- the peer
# plink2 scores allele "C"; genotypes_to_ped writes our code as the count of C.
prepare_peer() {
  rm -rf "$PEER"
  mkdir -p "$PEER"
  # The text fileset is derived from the data set alone: made once and kept with it.
  if [ ! -f "$SET/data/peer/text.ped" ]; then
    mkdir -p "$SET/data/peer"
    local start
    start=$(now)
    "$BARE/genotypes_to_ped" "$SET/data/genotypes.txt" "$SNPS" "$SET/data/peer/text.partial"
    mv "$SET/data/peer/text.partial.map" "$SET/data/peer/text.map"
    mv "$SET/data/peer/text.partial.ped" "$SET/data/peer/text.ped"
    since "$start" > "$SET/data/peer/conversion-seconds"
  fi
  record peer.to_ped "$(cat "$SET/data/peer/conversion-seconds")"
  ln -s "$SET/data/peer/text.ped" "$PEER/text.ped"
  ln -s "$SET/data/peer/text.map" "$PEER/text.map"
  # The effects as plink2 reads them: a header, then variant, allele, one column per trait.
  awk -v traits="$TRAITS" 'NR == 1 { line = "ID A1"; for (t = 1; t <= traits; ++t) line = line " trait" t; print line }
    NR > 1 {
      line = sprintf("snp%d C", NR - 1)
      for (t = 0; t < traits; ++t) line = line " " (substr($0, 11 + 16 * t, 16) + 0)
      print line
    }' "$RUNS/compute/SNP-effects.txt" > "$PEER/score.txt"
}

# One plink2 command, its console output in OUT.console; its wall and CPU seconds are
# recorded under KEY (none when KEY is empty).
time_plink2() {
  local key=$1 out=$2 start
  shift 2
  start=$(now)
  /usr/bin/time -f '%U %S' -o "$out.time" "$PLINK2" "$@" --threads "$THREADS" --out "$out" > "$out.console" 2>&1 ||
    die "plink2 failed; see $out.log"
  [ -n "$key" ] || return 0
  record "$key" "$(since "$start")"
  record "${key}_cpu" "$(awk '{ print $1 + $2 }' "$out.time")"
}

# --score arguments for a score file of COLUMNS value columns after variant and allele;
# cols=scoresums makes the plain sums of dosage x value (what plink 1.9 calls "sum").
score_arguments() {
  printf '%s\n' --score "$1" 1 2 header-read cols=scoresums --score-col-nums "3-$((2 + $2))"
}

peer_once() {
  local score
  mapfile -t score < <(score_arguments "$PEER/score.txt" "$TRAITS")
  time_plink2 peer.import_text "$PEER/binary" --pedmap "$PEER/text" --make-pgen
  time_plink2 peer.score_binary "$PEER/score_binary" --pfile "$PEER/binary" "${score[@]}"
}

# plink2 prints scores to 6 significant digits, too few to check 1e-6 on sums near 100.
# So the exact check scores each decimal digit of the effects (in units of 1e-8, the
# last place of "SNP-effects.txt") as a column of its own: every such sum is an integer
# below 10^6 (2 x 9 x loci, exact in 6 digits for up to 55,555 loci), and the sums
# recombine exactly into the animal's sum. The timed scores (one column per trait) are
# compared too; their largest difference is reported, not judged.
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
  time_plink2 "" "$PEER/score_digits" --pfile "$PEER/binary" "${score[@]}"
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
    FILENAME ~ /score_binary/ && FNR == 1 { for (c = 1; c <= NF; ++c) if ($c ~ /^#?IID$/) id_column = c; next }
    FILENAME ~ /score_binary/ {
      if (!(($id_column, 0) in want)) { ++missing; next }
      for (t = 0; t < traits; ++t) {
        got = $(NF - traits + 1 + t); diff = got - want[$id_column, t]; if (diff < 0) diff = -diff
        if (diff > plain_worst) plain_worst = diff
        # Beyond half a unit in the sixth significant digit, printing alone does not explain it.
        if (diff > 5e-6 * (got < 0 ? -got : got) + 5e-9) ++beyond_printing
      }
      ++n_rounded; next }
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
      printf "peer.plain_max_abs_diff %.3g\npeer.plain_beyond_printing %d\n", plain_worst, beyond_printing
      ok = n_exact == n_ours && n_rounded == n_ours && !missing && worst <= 1e-6
      printf "peer.check_ok %d\n", ok
    }' "$PEER/score_binary.sscore" "$PEER/score_digits.sscore" >> "$RESULTS"
}

# ---------------------------------------------------------------- BLAS and memory
# Each variant x thread count in its own process (3 products of each shape), in two
# passes of opposite order, so that a drift of the machine's load does not favour one.
blas_variants() {
  local configurations=("pthread 1" "pthread $THREADS" "openmp 1" "openmp $THREADS" "unset $THREADS")
  local order=(0 1 2 3 4 4 3 2 1 0) i variant threads
  for i in "${order[@]}"; do
    read -r variant threads <<< "${configurations[$i]}"
    case $variant in
      pthread) run_bare "blas.pthread.$threads." "$BARE/dgemm_shapes" "$SNPS" "$ANIMALS" "$TRAITS" "$threads" 3 ;;
      openmp) run_bare "blas.openmp.$threads." env LD_LIBRARY_PATH="$OPENMP_DIR" \
                "$BARE/dgemm_shapes" "$SNPS" "$ANIMALS" "$TRAITS" "$threads" 3 ;;
      unset) run_bare "blas.pthread_unset.$threads." env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE \
               "$BARE/dgemm_shapes" "$SNPS" "$ANIMALS" "$TRAITS" "$threads" 3 ;;
    esac
  done
  run_bare mem. "$BARE/stream_copy" 1024 5
}

# ---------------------------------------------------------------- report
# Writes results.md from results.txt: medians and ratios.
write_report() {
  awk -v reps="$REPS" -v threads="$THREADS" -v animals="$ANIMALS" -v snps="$SNPS" -v traits="$TRAITS" \
      -v generation="$(cat "$SET/data/generation-seconds")" -v plink="$PLINK2_VERSION" \
      -v machine="$MACHINE" -v when="$WHEN" -v load="$LOAD" '
    { values[$1] = values[$1] " " $2; if ($1 ~ /^(blas|mem)\./ || $1 ~ /^peer\.(check|plain)/) other[$1] = $2 }
    function median(key,   n, v, i, j, t) {
      n = split(values[key], v, " ")
      if (n == 0) return -1
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n % 2 ? v[(n + 1) / 2] + 0 : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    function s(x) { return x < 0 ? "n/a" : sprintf("%.3f", x) }
    function r(x) { return x < 0 ? "n/a" : sprintf("%.2f", x) }
    # A throughput ratio (bound time / phase time: 1 means as fast as the bound) and a
    # time ratio (phase time / bound time: 1 means as fast, larger is slower).
    function ratio(kind, p, b) { return (p <= 0 || b <= 0) ? -1 : (kind == "throughput" ? b / p : p / b) }
    function row(what, phase, bound, bound_name, kind, target,   p, b, pc, bc) {
      p = median(phase); b = median(bound); pc = median(phase "_cpu"); bc = median(bound "_cpu")
      printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", what, s(p), s(pc), bound_name, s(b), s(bc), \
        r(ratio(kind, p, b)), r(ratio(kind, pc, bc)), target
    }
    END {
      printf "Measured %s on %s; load average at the start %s.\n", when, machine, load
      printf "Data set: %d animals x %d SNPs, %d traits (generated in %.0f s). Medians of %d runs, page cache warm;\n", animals, snps, traits, generation, reps
      printf "BLAS: OpenBLAS pthread, %d threads. Peer: %s.\n\n", threads, plink
      print "Ratios: for reading and loading, bound time / our time (throughput; 1 = as fast as the bound);"
      print "for products and writing, our time / bound time (1 = as fast, larger is slower)."
      print ""
      print "| phase | ours wall (s) | ours CPU (s) | bound | bound wall (s) | bound CPU (s) | ratio (wall) | ratio (CPU) | target |"
      print "|---|---|---|---|---|---|---|---|---|"
      row("matrix load (read ZPZZP-1.bin)", "compute.Done_reading_in_ZPZZP_1_bin", "bare.read_matrix", "bare read() into huge pages", "throughput", ">= 0.9")
      row("matrix load", "compute.Done_reading_in_ZPZZP_1_bin", "cat.matrix", "cat", "throughput", "(next design)")
      row("back-solving product", "compute.Done_computing_SNP_effects", "bare." threads ".dgemm_backsolve", "bare DGEMM", "time", "<= 1.2")
      row("write SNP-effects.txt", "compute.Done_writing_SNP_effects_to_file", "bare.snp_effects_write_lines", "bare to_chars", "time", "<= 1.5")
      # The computing run makes its genotype array seconds after its start, from memory
      # that has (partly) gone back to the host: both bounds, with memory freed moments
      # before and with memory given back.
      row("read genotypes, fixed (computing run)", "compute.Done_reading_in_genotypes", "bare.parse_fixed", "bare digit loop", "throughput", ">= 0.8")
      row("read genotypes, fixed (computing run)", "compute.Done_reading_in_genotypes", "bare_given_back.parse_fixed", "the same, memory given back", "throughput", ">= 0.8")
      row("read genotypes, fixed (stored run)", "stored_fixed.Done_reading_in_genotypes", "bare.parse_fixed", "bare digit loop", "throughput", ">= 0.8")
      row("read genotypes, fixed", "stored_fixed.Done_reading_in_genotypes", "wc.fixed", "wc -l", "throughput", "(next design)")
      row("read genotypes, separated (stored run)", "stored_separated.Done_reading_in_genotypes", "bare.parse_separated", "bare fast-path loop", "throughput", ">= 0.6")
      row("read genotypes, separated", "stored_separated.Done_reading_in_genotypes", "wc.separated", "wc -l", "throughput", "(next design)")
      row("recomputation product", "stored_fixed.Done_computing_genomic_breeding_values", "bare." threads ".dgemm_recompute", "bare DGEMM", "time", "<= 1.2")
      row("write GEBVs.txt", "stored_fixed.Done_writing_computed_genomic_breeding_values_to_file", "bare.gebvs_write_lines", "bare to_chars", "time", "<= 1.5")
      print ""
      print "| run | total wall (s) | total CPU (s) | peak RSS (MB) | required arrays (MB) | RSS ratio | target |"
      print "|---|---|---|---|---|---|---|"
      big = 8.0 * snps * animals
      small = 8.0 * (3 * snps + 2 * snps * traits + 2 * animals * traits) + 4.0 * (snps + 2 * animals)
      need["compute"] = 2 * big + small; need["stored_fixed"] = big + small; need["stored_separated"] = big + small
      split("compute stored_fixed stored_separated", kinds, " ")
      for (i = 1; i <= 3; ++i) {
        k = kinds[i]; rss = median(k ".rss_kb") * 1024
        printf "| %s | %s | %s | %.0f | %.0f | %s | <= 1.05 |\n", k, s(median(k ".total")), s(median(k ".total_cpu")), \
          rss / 1e6, need[k] / 1e6, r(rss / need[k])
      }
      print ""
      print "| recomputation from text genotypes | ours (s) | peer (s) | ours / peer | target |"
      print "|---|---|---|---|---|"
      for (c = 0; c <= 1; ++c) {
        x = c ? "_cpu" : ""
        imp = median("peer.import_text" x); sb = median("peer.score_binary" x)
        for (i = 2; i <= 3; ++i) {
          k = kinds[i]; o = median(k ".total" x)
          label = k (c ? " (CPU)" : " (wall)")
          printf "| %s vs plink2 text import + --score from pgen (%s + %s) | %s | %s | %s | < 1 |\n", label, s(imp), s(sb), s(o), s(imp + sb), r(o / (imp + sb))
          printf "| %s vs plink2 --score from its binary pgen (moonshot) | %s | %s | %s | < 1 |\n", label, s(o), s(sb), r(o / sb)
        }
      }
      printf "\nPeer check, our GEBVs minus intercepts against plink2 sums scored digit by digit (exact): %d animals, largest difference %s: %s.\n", \
        other["peer.check_animals"], other["peer.check_max_abs_diff"], other["peer.check_ok"] ? "all within 1e-6" : "FAILED"
      printf "Against plink2 timed scores (one column per trait, printed to 6 significant digits): largest difference %s; %d values differ by more than the printing explains.\n", \
        other["peer.plain_max_abs_diff"], other["peer.plain_beyond_printing"]
      printf "Text conversion of our separated genotype file to .ped for the peer (ours, not timed against it): %s s.\n\n", s(median("peer.to_ped"))
      print "| bare DGEMM (s) | library threading | back-solving shape | recomputation shape |"
      print "|---|---|---|---|"
      n = split("pthread.1 pthread." threads " openmp.1 openmp." threads " pthread_unset." threads, variants, " ")
      for (i = 1; i <= n; ++i) {
        v = variants[i]; label = v
        sub(/\./, ", ", label); sub(/_unset/, " without OPENBLAS_CORETYPE/OPENBLAS_L2_SIZE", label)
        threading = median("blas." v ".parallel")
        printf "| %s thread(s) | %s, %d threads | %s | %s |\n", label, threading == 2 ? "OpenMP" : threading == 1 ? "pthread" : "none", \
          median("blas." v ".threads"), s(median("blas." v ".dgemm_backsolve")), s(median("blas." v ".dgemm_recompute"))
      }
      gb = 8.0 * snps * animals / 1e9
      printf "\nFresh memory (first touch of huge-page-advised memory): %s s wall (%s s CPU) for %.1f GB given back to the host, %s s (%s s) for %.1f GB freed moments before; %s s (%s s) for the %.1f GB that each round starts with.\n", \
        s(median("touch.given_back")), s(median("touch.given_back_cpu")), gb, s(median("touch.recently_freed")), s(median("touch.recently_freed_cpu")), gb, \
        s(median("touch.primer")), s(median("touch.primer_cpu")), 2 * gb
      printf "Memory bandwidth (STREAM-like copy, 1 GiB arrays): %s GB/s on 1 thread, %s GB/s on %d.\n", \
        other["mem.copy_1t"], other["mem.copy_" threads "t"], threads
    }' "$RESULTS" > "$REPORT"
}

update_docs() {
  local doc=$REPO/docs/PERFORMANCE.md
  [ "$STANDARD_SET" = 1 ] || { say "not the standard set: docs/PERFORMANCE.md left alone"; return; }
  grep -q '<!-- bench:begin -->' "$doc" 2>/dev/null || { say "no bench markers in $doc: table not inserted"; return; }
  awk -v report="$REPORT" '
    /<!-- bench:begin -->/ { print; while ((getline line < report) > 0) print line; skipping = 1; next }
    /<!-- bench:end -->/ { skipping = 0 }
    !skipping' "$doc" > "$doc.new"
  mv "$doc.new" "$doc"
  say "table written into docs/PERFORMANCE.md"
}

# ---------------------------------------------------------------- main
main() {
  local bench_start
  bench_start=$(now)
  install_missing time plink2 libopenblas0-openmp libopenblas-dev g++
  [ -x "$PROGRAM" ] || die "$PROGRAM not built (make build)"
  [ -x "$GENERATOR" ] || die "$GENERATOR not built (make build)"
  build_bare_programs
  PLINK2=$(choose_plink2)
  PLINK2_VERSION=$("$PLINK2" --version | head -1)
  MACHINE="$(nproc) cores ($(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)), $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo) memory, $(uname -sr)"
  WHEN=$(date -u '+%Y-%m-%d %H:%M UTC')
  LOAD=$(cut -d' ' -f1-3 /proc/loadavg)

  generate_data
  prepare_runs
  : > "$RESULTS"
  : > "$SET/bare.log"
  say "warming the page cache"
  cat "$SET"/data/*.txt "$SET"/data/*.bin > /dev/null

  # The program first, so that the bounds and the peer have its outputs; then every
  # measurement once per round, so that a slow spell of the shared machine spreads over all.
  local round
  for round in $(seq 1 "$REPS"); do
    say "round $round of $REPS: program runs and the bounds with large arrays"
    prime_memory
    run_program compute
    run_program stored_fixed
    run_program stored_separated
    large_bounds_once
    say "round $round of $REPS: the other bounds, the peer, fresh memory"
    small_bounds_once
    [ "$round" -eq 1 ] && prepare_peer
    peer_once
    fresh_memory_once
  done
  check_peer
  say "BLAS variants and memory bandwidth"
  blas_variants
  record bench.total "$(since "$bench_start")"
  write_report
  printf '\nWhole bench: %.0f s (load average at the end %s).\n' "$(since "$bench_start")" "$(cut -d' ' -f1-3 /proc/loadavg)" >> "$REPORT"
  update_docs
  cat "$REPORT"
}

# Sourced (for trying one part), it defines the functions and runs nothing.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then main; fi
