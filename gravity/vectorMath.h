// vectorMath.h - log1p and atan2 that a loop over stations can call and still vectorise.
// GCC's vectoriser replaces a call in such a loop by the vector variant of the function's
// width (x86-64 vector ABI: SSE2, AVX2 or AVX-512 lanes); vectorMath.cpp gives every variant
// from SLEEF (log1p within 1 ulp, atan2 within 3.5 ulp). A loop compiled for several targets
// (target_clones) takes the widest one the processor has, so one build runs on any x86-64
// machine. Other compilers call the scalar forms.
#ifndef LSGRAV_VECTORMATH_H
#define LSGRAV_VECTORMATH_H

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define LSGRAV_VECTOR_FUNCTION __attribute__((simd("notinbranch"), const, nothrow))
/// The targets a loop that calls these is compiled for, the widest available chosen at load.
#define LSGRAV_VECTOR_TARGETS __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define LSGRAV_VECTOR_FUNCTION
#define LSGRAV_VECTOR_TARGETS
#endif

extern "C" {
/// log(1 + x), within 1 ulp.
LSGRAV_VECTOR_FUNCTION double lsgrav_log1p(double x);
/// atan2(y, x), within 3.5 ulp.
LSGRAV_VECTOR_FUNCTION double lsgrav_atan2(double y, double x);
}

#endif
