#pragma once
// What the hot loops share to become vector code on every x86-64 processor.

// Compiled for AVX2 as well as for the baseline, picked when the program starts: twice the
// bytes per instruction on the machines that have it.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define MBS_WITH_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define MBS_WITH_AVX2_CLONE
#endif

namespace mbs {

// Four doubles, one vector register where the processor has them; the compiler splits it
// in two elsewhere.
typedef double Double4 __attribute__((vector_size(32)));
// The same, at any address of a double: loads and stores of it are single unaligned moves.
typedef double Double4Unaligned __attribute__((vector_size(32), aligned(8)));

}  // namespace mbs
