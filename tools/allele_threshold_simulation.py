#!/usr/bin/env python3
"""Calibrates when the counted-allele check stops a run read without --map
(kFileAllelesRule in src/compute/allele_check.h): how often a fileset with no locus
flipped passes, and how often one with 1 % of its loci flipped stops.

Each simulated locus: an allele frequency p (minor allele frequency uniform on 0.01 to
0.5, either allele counted); the statistics file's mean and SD from n_ref reference
animals in Hardy-Weinberg proportions; the frequency among the genotype file's n_young
animals drifted from p by N(0, F p (1 - p)) (F = 0 for the same population, 0.01 for
young animals a few generations after the reference, 0.02 for many), and with "sel" 1 %
of the loci moved further by N(0, 0.1) as by selection; the file's mean from the
n_young animals, or 2 minus it where the locus is flipped.

Per setting it simulates RUNS whole runs of 1,000 loci (the smallest panel the rule is
made for), once with no flip and once with 10 of those loci flipped, and counts the
runs that pass and stop. From the same loci it estimates the chance that one locus is
a suspect, without flip (q0) and flipped (d); the suspects of a run of L loci are then
binomial counts, which give the share of runs that pass (no flip) or stop (1 % flipped)
at other L exactly: no flip at the upper 95 % bound of q0, 1 % flipped at the lower one
of d and counting only the flipped loci found.

  python3 tools/allele_threshold_simulation.py [RUNS]     (default 1000; minutes)
"""
import math
import random
import sys

# The rule (src/compute/allele_check.h, allele_check.cpp).
Z, MARGIN, STOP_SHARE, STOP_LEAST = 4.0, 0.4, 0.003, 4
RUN_LOCI = 1000
PANELS = (500, 1000, 5000, 50_000, 100_000, 1_000_000)


def suspect(file_mean, n, stat_mean, stat_sd):
    nearer = abs(file_mean - stat_mean) - abs(file_mean - (2 - stat_mean))
    return nearer > Z * stat_sd / math.sqrt(n) and nearer > MARGIN


def stops(suspects, checked):
    return suspects >= STOP_LEAST and suspects > STOP_SHARE * checked


def least_stopping(checked):
    k = STOP_LEAST
    while not stops(k, checked):
        k += 1
    return k


def binomial(n, p, rng):
    """A binomial draw: by inversion for a small mean, else normal (the relevant events
    sit at frequencies near one half, where the approximation is close)."""
    if p <= 0.0:
        return 0
    if p >= 1.0:
        return n
    if p > 0.5:
        return n - binomial(n, 1.0 - p, rng)
    if n * p < 25:
        q = 1.0 - p
        s, r, u, x = p / q, q**n, rng.random(), 0
        a = (n + 1) * s
        while u > r and x < n:
            u -= r
            x += 1
            r *= a / x - s
        return x
    x = round(rng.gauss(n * p, math.sqrt(n * p * (1 - p))))
    return min(max(x, 0), n)


def reference_statistics(n, p, rng):
    """Mean and SD of n genotypes at frequency p, as the statistics file holds them."""
    twos = binomial(n, p * p, rng)
    ones = binomial(n - twos, 2 * p * (1 - p) / (1 - p * p), rng) if p < 1 else 0
    total, squares = ones + 2 * twos, ones + 4 * twos
    mean = total / n
    return mean, math.sqrt(max(squares - total * total / n, 0.0) / (n - 1))


def locus_is_suspect(rng, n_ref, n_young, drift, selection, flipped):
    maf = rng.uniform(0.01, 0.5)
    p = maf if rng.random() < 0.5 else 1 - maf
    mean, sd = reference_statistics(n_ref, p, rng)
    q = p + (rng.gauss(0, math.sqrt(drift * p * (1 - p))) if drift > 0 else 0.0)
    if selection and rng.random() < 0.01:
        q += rng.gauss(0, 0.1)
    q = min(max(q, 0.0), 1.0)
    file_mean = binomial(2 * n_young, q, rng) / n_young
    if flipped:
        file_mean = 2 - file_mean
    return suspect(file_mean, n_young, mean, sd)


def log_binomial_pmf(k, n, p):
    if p <= 0.0:
        return 0.0 if k == 0 else -math.inf
    if p >= 1.0:
        return 0.0 if k == n else -math.inf
    return (math.lgamma(n + 1) - math.lgamma(k + 1) - math.lgamma(n - k + 1) + k * math.log(p) +
            (n - k) * math.log1p(-p))


def binomial_below(k, n, p):
    """P(X < k), X ~ Bin(n, p)."""
    return min(1.0, sum(math.exp(log_binomial_pmf(j, n, p)) for j in range(0, min(k, n + 1))))


def stop_share_with_flips(loci, d):
    """P(run stops) with 1 % of its loci flipped, counting only the flipped loci found."""
    return 1.0 - binomial_below(least_stopping(loci), round(0.01 * loci), d)


def setting(n_young, n_ref, drift, selection, runs, rng):
    pass_clean = stop_flipped = 0
    clean_suspects = flipped_suspects = 0
    for _ in range(runs):
        kept = sum(locus_is_suspect(rng, n_ref, n_young, drift, selection, False) for _ in range(RUN_LOCI - 10))
        last = sum(locus_is_suspect(rng, n_ref, n_young, drift, selection, False) for _ in range(10))
        found = sum(locus_is_suspect(rng, n_ref, n_young, drift, selection, True) for _ in range(10))
        pass_clean += not stops(kept + last, RUN_LOCI)
        stop_flipped += stops(kept + found, RUN_LOCI)
        clean_suspects += kept + last
        flipped_suspects += found
    n0, n1 = runs * RUN_LOCI, runs * 10
    q0 = clean_suspects / n0
    d = flipped_suspects / n1
    q0_high = (clean_suspects + 2 + 2 * math.sqrt(clean_suspects + 1)) / n0
    d_low = max(0.0, d - 2 * math.sqrt(d * (1 - d) / n1))
    passes = [binomial_below(least_stopping(L), L, q0_high) for L in PANELS]
    catches = [stop_share_with_flips(L, d_low) for L in PANELS]
    return pass_clean, stop_flipped, q0, d, passes, catches


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    rng = random.Random(33)
    print(f"rule: suspect when nearer the flipped mean by > {MARGIN} and > {Z:g} SE; stop at > "
          f"{100 * STOP_SHARE:g} % of the loci and {STOP_LEAST} at least")
    print("least suspects that stop, by loci: " + ", ".join(f"{L}: {least_stopping(L)}" for L in PANELS))
    print(f"{runs} runs of {RUN_LOCI} loci per setting; then per panel size (loci) the share of runs that")
    print("pass with no flip (at q0's upper bound) / stop with 1 % flipped (at d's lower bound)")
    print()
    header = "  young      ref  drift | runs: pass stop |    q0       d   | " + " ".join(f"{L:>13d}" for L in PANELS)
    print(header)
    for n_young in (200, 10_000, 1_000_000):
        for n_ref in (300, 1_000_000):
            for drift, selection in ((0.0, False), (0.01, False), (0.02, False), (0.01, True)):
                pass_clean, stop_flipped, q0, d, passes, catches = setting(n_young, n_ref, drift, selection, runs, rng)
                label = f"{drift:g}" + ("+sel" if selection else "")
                cells = " ".join(f"{100 * p:6.2f}/{100 * c:6.2f}" for p, c in zip(passes, catches))
                print(f"{n_young:7d} {n_ref:8d} {label:>6} | {pass_clean:6d} {stop_flipped:4d} | "
                      f"{q0:.1e} {d:.3f} | {cells}", flush=True)


if __name__ == "__main__":
    main()
