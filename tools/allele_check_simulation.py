#!/usr/bin/env python3
"""Simulates the counted-allele check on many evaluations: reference animals give the
statistics file's mean and SD per locus, young animals the genotype file; a share of loci
is written with the other allele counted. Prints, per case, the share of loci the check
finds suspect, so that the rule's margin and its stopping share can be chosen.

  python3 tools/allele_check_simulation.py [LOCI]
"""
import math
import random
import sys

Z, MARGIN = 4.0, 0.2  # the rule with a .bim, kMappedAllelesRule of src/compute/allele_check.h


def suspect(file_mean, n, stat_mean, stat_sd):
    if n == 0:
        return False
    nearer = abs(file_mean - stat_mean) - abs(file_mean - (2 - stat_mean))
    return nearer > Z * stat_sd / math.sqrt(n) and nearer > MARGIN


def genotype(p, rng):
    return (rng.random() < p) + (rng.random() < p)


def run(loci, n_ref, n_young, drift, flip, rng):
    suspects = checked = 0
    for _ in range(loci):
        p = rng.uniform(0.02, 0.98)  # frequency of the counted allele in the evaluation
        ref = [genotype(p, rng) for _ in range(n_ref)]
        mean = sum(ref) / n_ref
        sd = math.sqrt(sum((g - mean) ** 2 for g in ref) / (n_ref - 1)) or 1.0
        q = min(max(p + rng.gauss(0, drift), 0.0), 1.0)  # frequency among the young animals
        young = [genotype(q, rng) for _ in range(n_young)]
        # flip "minor": the writer counts the minor allele of its own file everywhere.
        flipped = (sum(young) / n_young > 1) if flip == "minor" else rng.random() < flip
        file_mean = 2 - sum(young) / n_young if flipped else sum(young) / n_young
        checked += 1
        suspects += suspect(file_mean, n_young, mean, sd)
    return suspects / checked


def main():
    loci = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    rng = random.Random(1)
    print(f"{loci} loci, 1000 reference animals; share of suspect loci")
    print("young  drift  | no flip  1% flipped  5% flipped  20% flipped  minor counted")
    for n_young in (5, 20, 200, 2000):
        for drift in (0.0, 0.05):
            shares = [run(loci, 1000, n_young, drift, f, rng) for f in (0.0, 0.01, 0.05, 0.2, "minor")]
            print(f"{n_young:5d}  {drift:5.2f}  | " + "  ".join(f"{100 * s:9.2f}%" for s in shares))


if __name__ == "__main__":
    main()
