#!/usr/bin/env bash
# `make demo`: generates a small simulated evaluation in demo/, back-solves the SNP effects
# from it with the validation report, then recomputes breeding values of young animals from
# the stored effects.   usage: bash tools/demo.sh BUILD_DIR
# It also writes a map of five chromosomes for the demo loci and asks both runs for SNP
# weights for a next round (--weights u2pq), candidate regions in 1 Mb windows side by side
# (--window 1Mb --window-step --regions), the summary table (--summary), the run's page
# (--report), beside an earlier evaluation (--previous), and the variance files and plots
# (--plots); PLOTS=0 leaves the plots out. Last, the young animals are
# written as a bgzipped VCF and a plink .bed and run from both.
set -euo pipefail
plots=${PLOTS:-1}

if [ $# -ne 1 ]; then
  echo "usage: bash tools/demo.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
program=$build/marker_backsolve
generator=$build/tools/make_demo_data
for tool in "$program" "$generator"; do
  [ -x "$tool" ] || { echo "demo: $tool is not built (run make build)" >&2; exit 1; }
done

cd "$(dirname "$0")/.."
demo=$PWD/demo
rm -rf "$demo"
mkdir -p "$demo/young"
start=$SECONDS

echo "== Generating the data set in demo/"
"$generator" --dir "$demo" --animals 1000 --young 200 --snps 5000 --traits 2 --seed 1

# One map line per locus of genotype_statistics.txt: five chromosomes of equal length,
# a locus every 20 kb.
n_loci=$(wc -l < "$demo/genotype_statistics.txt")
awk -v n="$n_loci" '{ per = int(n / 5); c = 1 + int((NR - 1) * 5 / n);
                      printf "%d snp%d 0 %d\n", c, NR, ((NR - 1) % per) * 20000 + 5000 }' \
  "$demo/genotype_statistics.txt" > "$demo/chip.map"
# The demo genome holds only 100 windows of 1 Mb, so that 1 % (the default threshold, made
# for thousands of windows) is about the average window: regions start at 1.3 % here.
run_args=(--map chip.map --window 1Mb --window-step --weights u2pq --regions --region-threshold 1.3 --summary
          --report)
[ "$plots" = 1 ] && run_args+=(--plots)

# Last month's evaluation, for run 1 to stand beside (--previous): the same simulation on
# 900 of the animals, its effects back-solved in demo/last/.
"$generator" --dir "$demo/last" --animals 900 --young 0 --snps 5000 --traits 2 --seed 1 > /dev/null
awk 'NR == 2 { print "no"; next } { print }' "$demo/last/marker_backsolve.inp" > "$demo/last/run.inp"
mv "$demo/last/run.inp" "$demo/last/marker_backsolve.inp"
(cd "$demo/last" && "$program" > /dev/null)

echo
echo "== Run 1 in demo/: back-solve SNP effects from the matrix and the DGVs, recompute the"
echo "   matrix animals' breeding values and compare them with their DGVs, and the effects"
echo "   with last month's (demo/last/SNP-effects.txt)"
(cd "$demo" && "$program" "${run_args[@]}" --previous last/SNP-effects.txt)

# The stored-effects run needs the counts, the locus statistics, the effects of run 1 and
# the young animals' genotypes; its parameter file reads the effects instead of solving.
cp "$demo"/{ZPZZP-1_first_10_lines.txt,genotype_statistics.txt,SNP-effects.txt,young_fixed.txt} "$demo/young/"
cp "$demo/stored.inp" "$demo/young/marker_backsolve.inp"
cp "$demo/chip.map" "$demo/young/"

echo
echo "== Run 2 in demo/young/: breeding values of 200 young animals from the stored effects"
(cd "$demo/young" && "$program" "${run_args[@]}")

# The young animals as a genotyping lab or an imputation pipeline delivers them: a VCF
# (written here from young.txt; the counted allele C as ALT, the other A as REF, at the
# demo map's positions), bgzipped, and a plink .bed/.bim/.fam that plink2 makes of it.
# evaluation.bim is the evaluation's own variant file: its first allele is the counted one.
awk -v n="$(wc -l < "$demo/genotype_statistics.txt")" '
  function position(i,   per) { per = int(n / 5); return ((i - 1) % per) * 20000 + 5000 }
  function chromosome(i) { return 1 + int((i - 1) * 5 / n) }
  BEGIN { for (i = 1; i <= n; ++i) printf "%d snp%d 0 %d C A\n", chromosome(i), i, position(i) > "'"$demo"'/evaluation.bim" }
  { id[NR] = $1; for (i = 2; i <= NF; ++i) code[NR, i - 1] = $i; animals = NR }
  END {
    print "##fileformat=VCFv4.2"
    print "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">"
    line = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT"
    for (a = 1; a <= animals; ++a) line = line "\t" id[a]
    print line
    split("0/0 0/1 1/1", gt, " ")
    for (i = 1; i <= n; ++i) {
      line = chromosome(i) "\t" position(i) "\tsnp" i "\tA\tC\t.\t.\t.\tGT"
      for (a = 1; a <= animals; ++a) { c = code[a, i]; line = line "\t" (c > 2.9999 ? "./." : gt[c + 1]) }
      print line
    }
  }' "$demo/young.txt" > "$demo/young.vcf"
bgzip -f "$demo/young.vcf"
plink2 --vcf "$demo/young.vcf.gz" --make-bed --out "$demo/young" > /dev/null

# Each run gets the young animals' stored-effects run with another genotype file on line 2.
for kind in bed vcf; do
  dir=$demo/young-$kind
  mkdir -p "$dir"
  cp "$demo"/{ZPZZP-1_first_10_lines.txt,genotype_statistics.txt,SNP-effects.txt,evaluation.bim} "$dir/"
  if [ "$kind" = bed ]; then
    cp "$demo"/young.{bed,bim,fam} "$dir/"
    file=young.bed
  else
    cp "$demo/young.vcf.gz" "$dir/"
    file=young.vcf.gz
  fi
  awk -v file="$file" 'NR == 2 { print file; next } { print }' "$demo/stored.inp" > "$dir/marker_backsolve.inp"
  echo
  echo "== Run in demo/young-$kind/: the same young animals from $file, counted alleles from evaluation.bim"
  (cd "$dir" && "$program" --map evaluation.bim)
  # The same animals and IDs, each value within one unit of its last printed digit (the
  # sums run locus block by locus block there, animal by animal in the text run).
  awk 'NR == FNR { want[FNR] = $0; next }
       { if (substr($0, 1, 10) != substr(want[FNR], 1, 10)) bad = 1
         for (k = 11; k < length($0); k += 16) {
           d = substr($0, k, 16) - substr(want[FNR], k, 16); if (d < 0) d = -d; if (d > 1.5e-8) bad = 1 } }
       END { if (bad || FNR != length(want)) { print "   ** differs from demo/young/GEBVs.txt"; exit 1 }
             print "   demo/young-'"$kind"'/GEBVs.txt: the text run'"'"'s breeding values (within the last digit)" }' \
    "$demo/young/GEBVs.txt" "$dir/GEBVs.txt"
done

echo
echo "== Done in $((SECONDS - start)) s. Outputs:"
echo "   demo/SNP-effects.txt        intercepts (line 1) and the effect of every SNP on each trait"
echo "   demo/GEBVs.txt              recomputed breeding values of the 1,000 matrix animals"
echo "   demo/young/GEBVs.txt        breeding values of the 200 young animals"
echo "   demo/SNP-weights.txt        per locus and trait: u2pq weight for the next round (scaled: sum w 2pq = sum 2pq)"
echo "   demo/SNP-regions.txt        per trait: 1 Mb windows reaching 1.3 % of the variance, merged into regions"
echo "   demo/SNP-summary.tsv        per locus: chromosome, base_pair_location, variant_id, effect, % variance, weight"
echo "   demo/report.html            the run on one page: open it in a browser (demo/young/report.html: run 2)"
echo "   demo/SNP-changes.txt        the effects beside last month's (demo/last/SNP-effects.txt)"
echo "   demo/young-bed/GEBVs.txt    the same from young.bed/.bim/.fam, demo/young-vcf/ from young.vcf.gz"
if [ "$plots" = 1 ]; then
  echo "   demo/SNP-variance.txt       per locus and trait: variance SD^2 x effect^2 and its percent"
  echo "   demo/SNP-windows.txt        the same summed over the 1 Mb windows"
  for f in "$demo"/plots/*.svg "$demo"/young/plots/*.svg; do
    if [ -e "$f" ]; then echo "   ${f#"$PWD"/}"; fi
  done
fi
echo "   demo/                       also the generated inputs (make_demo_data --help says which)"
echo
echo "First lines of demo/SNP-effects.txt:"
head -n 4 "$demo/SNP-effects.txt"
echo "First lines of demo/young/GEBVs.txt:"
head -n 3 "$demo/young/GEBVs.txt"
echo "Candidate regions in demo/SNP-regions.txt (first lines):"
sed -n '2,6p' "$demo/SNP-regions.txt"
echo
echo "The report of run 1: $demo/report.html"
