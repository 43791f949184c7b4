// vectorMath.cpp - the scalar and vector forms of lsgrav_log1p and lsgrav_atan2, from SLEEF.
// The vector forms carry the names the x86-64 vector function ABI gives the variants of a
// function declared simd("notinbranch"): _ZGV, the target (b: SSE2, c: AVX, d: AVX2,
// e: AVX-512), N (unmasked), the lanes, one v per argument, then the name. This file does
// not see the simd declaration, so the compiler makes no variants of its own.
#include <sleef.h>

extern "C" {

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// sleef.h declares the AVX and AVX-512 forms only to a file compiled for those targets.
__m256d Sleef_log1pd4_u10avx(__m256d);
__m256d Sleef_atan2d4_u35avx(__m256d, __m256d);
__m256d Sleef_log1pd4_u10avx2(__m256d);
__m256d Sleef_atan2d4_u35avx2(__m256d, __m256d);
__m512d Sleef_log1pd8_u10avx512f(__m512d);
__m512d Sleef_atan2d8_u35avx512f(__m512d, __m512d);
#endif

double lsgrav_log1p(double x)
{
    return Sleef_log1p_u10(x);
}

double lsgrav_atan2(double y, double x)
{
    return Sleef_atan2_u35(y, x);
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__m128d _ZGVbN2v_lsgrav_log1p(__m128d x)
{
    return Sleef_log1pd2_u10sse2(x);
}
__m128d _ZGVbN2vv_lsgrav_atan2(__m128d y, __m128d x)
{
    return Sleef_atan2d2_u35sse2(y, x);
}
__attribute__((target("avx"))) __m256d _ZGVcN4v_lsgrav_log1p(__m256d x)
{
    return Sleef_log1pd4_u10avx(x);
}
__attribute__((target("avx"))) __m256d _ZGVcN4vv_lsgrav_atan2(__m256d y, __m256d x)
{
    return Sleef_atan2d4_u35avx(y, x);
}
__attribute__((target("avx2"))) __m256d _ZGVdN4v_lsgrav_log1p(__m256d x)
{
    return Sleef_log1pd4_u10avx2(x);
}
__attribute__((target("avx2"))) __m256d _ZGVdN4vv_lsgrav_atan2(__m256d y, __m256d x)
{
    return Sleef_atan2d4_u35avx2(y, x);
}
__attribute__((target("avx512f"))) __m512d _ZGVeN8v_lsgrav_log1p(__m512d x)
{
    return Sleef_log1pd8_u10avx512f(x);
}
__attribute__((target("avx512f"))) __m512d _ZGVeN8vv_lsgrav_atan2(__m512d y, __m512d x)
{
    return Sleef_atan2d8_u35avx512f(y, x);
}
#endif
}
