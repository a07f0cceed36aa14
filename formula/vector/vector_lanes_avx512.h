#pragma once
// The lane types of AVX-512 (foundation instructions only): eight doubles per vector and mask registers, with the operations the vector
// kernels (vector_kernels.h) and the vector maths (common/vector_maths.h) are written over.
// Included only by files compiled for this instruction set; everything has internal linkage.
#include <immintrin.h>

#include <cstdint>

namespace tavrin::vec {
namespace {

struct V8 {
  __m512d v;
};
struct M8 {
  __mmask8 m;
};

inline V8 operator+(V8 a, V8 b) { return {_mm512_add_pd(a.v, b.v)}; }
inline V8 operator-(V8 a, V8 b) { return {_mm512_sub_pd(a.v, b.v)}; }
inline V8 operator*(V8 a, V8 b) { return {_mm512_mul_pd(a.v, b.v)}; }
inline V8 operator/(V8 a, V8 b) { return {_mm512_div_pd(a.v, b.v)}; }
inline V8 Sqrt(V8 a) { return {_mm512_mask_sqrt_pd(a.v, 0xFF, a.v)}; }  // all lanes; no undefined source
inline V8 Abs(V8 a) { return {_mm512_abs_pd(a.v)}; }
inline M8 operator>(V8 a, V8 b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GT_OQ)}; }
inline M8 operator>=(V8 a, V8 b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GE_OQ)}; }
inline M8 operator<(V8 a, V8 b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ)}; }
inline M8 operator==(V8 a, V8 b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_EQ_OQ)}; }
inline M8 IsNan(V8 a) { return {_mm512_cmp_pd_mask(a.v, a.v, _CMP_UNORD_Q)}; }
inline M8 operator|(M8 a, M8 b) { return {static_cast<__mmask8>(a.m | b.m)}; }
inline M8 operator&(M8 a, M8 b) { return {static_cast<__mmask8>(a.m & b.m)}; }
inline M8 AndNot(M8 a, M8 b) { return {static_cast<__mmask8>(a.m & ~b.m)}; }
inline unsigned Bits(M8 a) { return a.m; }
inline V8 Select(M8 m, V8 a, V8 b) { return {_mm512_mask_blend_pd(m.m, b.v, a.v)}; }
inline V8 Broadcast(double x) { return {_mm512_set1_pd(x)}; }
inline V8 Compress(V8 v, M8 m) { return {_mm512_maskz_compress_pd(m.m, v.v)}; }
inline V8 Expand(V8 v, M8 m) { return {_mm512_maskz_expand_pd(m.m, v.v)}; }
inline int PopCount(M8 m) { return __builtin_popcount(Bits(m)); }

// What the vector maths needs besides the operators: N lanes, loads and stores.
struct MathLanes {
  using V = V8;
  using M = M8;
  static constexpr int N = 8;
  static V Set1(double x) { return Broadcast(x); }
  static V Load(const double* p) { return {_mm512_loadu_pd(p)}; }
  static void Store(double* p, V a) { _mm512_storeu_pd(p, a.v); }
};

}  // namespace
}  // namespace tavrin::vec
