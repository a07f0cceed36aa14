#pragma once
// The lane types of SSE2: two doubles per vector, with the operations the vector
// kernels (vector_kernels.h) and the vector maths (common/vector_maths.h) are written over.
// Included only by files compiled for this instruction set; everything has internal linkage.
#include <emmintrin.h>

#include <cstdint>

namespace tavrin::vec {
namespace {

struct V2 {
  __m128d v;
};
struct M2 {
  __m128d m;
};

inline V2 operator+(V2 a, V2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline V2 operator-(V2 a, V2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline V2 operator*(V2 a, V2 b) { return {_mm_mul_pd(a.v, b.v)}; }
inline V2 operator/(V2 a, V2 b) { return {_mm_div_pd(a.v, b.v)}; }
inline V2 Sqrt(V2 a) { return {_mm_sqrt_pd(a.v)}; }
inline V2 Abs(V2 a) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }
inline M2 operator>(V2 a, V2 b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
inline M2 operator>=(V2 a, V2 b) { return {_mm_cmpge_pd(a.v, b.v)}; }
inline M2 operator<(V2 a, V2 b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline M2 operator==(V2 a, V2 b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
inline M2 IsNan(V2 a) { return {_mm_cmpunord_pd(a.v, a.v)}; }
inline M2 operator|(M2 a, M2 b) { return {_mm_or_pd(a.m, b.m)}; }
inline M2 operator&(M2 a, M2 b) { return {_mm_and_pd(a.m, b.m)}; }
inline M2 AndNot(M2 a, M2 b) { return {_mm_andnot_pd(b.m, a.m)}; }
inline unsigned Bits(M2 a) { return static_cast<unsigned>(_mm_movemask_pd(a.m)); }
inline V2 Select(M2 m, V2 a, V2 b) { return {_mm_or_pd(_mm_and_pd(m.m, a.v), _mm_andnot_pd(m.m, b.v))}; }
inline V2 Broadcast(double x) { return {_mm_set1_pd(x)}; }
// The set lanes of v packed to the front: lane 0 holds v1 when only lane 1 is set.
inline V2 Compress(V2 v, M2 m) {
  return Select({_mm_unpacklo_pd(m.m, m.m)}, v, {_mm_unpackhi_pd(v.v, v.v)});
}
// The front of v spread over the set lanes: lane 1 takes v0 when lane 0 is not set.
inline V2 Expand(V2 v, M2 m) { return Select({_mm_unpacklo_pd(m.m, m.m)}, v, {_mm_unpacklo_pd(v.v, v.v)}); }
inline int PopCount(M2 m) {  // SSE2 alone has no population count instruction
  const unsigned b = Bits(m);
  return static_cast<int>((b & 1) + (b >> 1));
}

// What the vector maths needs besides the operators: N lanes, loads and stores.
struct MathLanes {
  using V = V2;
  using M = M2;
  static constexpr int N = 2;
  static V Set1(double x) { return Broadcast(x); }
  static V Load(const double* p) { return {_mm_loadu_pd(p)}; }
  static void Store(double* p, V a) { _mm_storeu_pd(p, a.v); }
};

}  // namespace
}  // namespace tavrin::vec
