#pragma once
// What the hot loops share to become vector code on every x86-64 processor, and the one way
// they pick it: a kernel is compiled for the wider instruction set beside the baseline
// (MBS_TARGET_*), and the caller takes it where cpu_has_*() says the processor runs it,
// asked once per process. A loop that the compiler vectorises on its own is written once,
// as a body that is always inlined, and MBS_AVX2_AND_BASELINE makes the two builds of it
// and the function that picks one.

#if defined(__GNUC__) && defined(__x86_64__)
#define MBS_TARGET_AVX2 __attribute__((target("avx2")))
#define MBS_TARGET_AVX2_FMA __attribute__((target("avx2,fma")))
#define MBS_TARGET_AVX512 __attribute__((target("avx512f,avx2")))
#define MBS_TARGET_POPCNT __attribute__((target("popcnt")))
#define MBS_CPU_SUPPORTS(feature) __builtin_cpu_supports(feature)
#else
#define MBS_TARGET_AVX2
#define MBS_TARGET_AVX2_FMA
#define MBS_TARGET_AVX512
#define MBS_TARGET_POPCNT
#define MBS_CPU_SUPPORTS(feature) false
#endif

// Defines `ret name params`, which runs name##_body (an always-inlined function of the same
// parameters) as compiled for AVX2 where the processor has it, else as compiled for the
// baseline. `args` names the parameters, in parentheses.
#define MBS_AVX2_AND_BASELINE(ret, name, params, args)                       \
  static MBS_TARGET_AVX2 ret name##_avx2 params { return name##_body args; } \
  static ret name##_baseline params { return name##_body args; }             \
  ret name params { return ::mbs::cpu_has_avx2() ? name##_avx2 args : name##_baseline args; }

// The same for a body of fused multiply-adds (add_fused_product): AVX2 with the fused
// instructions where the processor has both, else the baseline, whose fused multiply-adds
// are the library's, slow but rounded once all the same, so both give the same bits.
#define MBS_AVX2_FMA_AND_BASELINE(ret, name, params, args)                       \
  static MBS_TARGET_AVX2_FMA ret name##_avx2_fma params { return name##_body args; } \
  static ret name##_baseline params { return name##_body args; }                 \
  ret name params { return ::mbs::cpu_has_avx2_fma() ? name##_avx2_fma args : name##_baseline args; }

namespace mbs {

// Asked once per process.
inline bool cpu_has_avx2() {
  static const bool has = MBS_CPU_SUPPORTS("avx2");
  return has;
}
inline bool cpu_has_avx2_fma() {
  static const bool has = MBS_CPU_SUPPORTS("avx2") && MBS_CPU_SUPPORTS("fma");
  return has;
}
inline bool cpu_has_avx512() {
  static const bool has = MBS_CPU_SUPPORTS("avx512f") && MBS_CPU_SUPPORTS("avx2");
  return has;
}
inline bool cpu_has_popcnt() {
  static const bool has = MBS_CPU_SUPPORTS("popcnt");
  return has;
}

// Four doubles, one vector register where the processor has them; the compiler splits it
// in two elsewhere.
typedef double Double4 __attribute__((vector_size(32)));
// The same, at any address of a double: loads and stores of it are single unaligned moves.
typedef double Double4Unaligned __attribute__((vector_size(32), aligned(8)));

// sum += a x b in each lane, rounded once: one vector instruction where the function is
// compiled for the fused multiply-add, four calls of the library's elsewhere.
[[gnu::always_inline]] inline void add_fused_product(Double4& sum, const Double4& a, const Double4& b) {
  sum = Double4{__builtin_fma(a[0], b[0], sum[0]), __builtin_fma(a[1], b[1], sum[1]),
                __builtin_fma(a[2], b[2], sum[2]), __builtin_fma(a[3], b[3], sum[3])};
}

}  // namespace mbs
