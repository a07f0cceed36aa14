#pragma once
// The lane types of AVX2: four doubles per vector, with the operations the vector
// kernels (vector_kernels.h) and the vector maths (common/vector_maths.h) are written over.
// Included only by files compiled for this instruction set; everything has internal linkage.
#include <immintrin.h>

#include <cstdint>

namespace tavrin::vec {
namespace {

struct V4 {
  __m256d v;
};
struct M4 {
  __m256d m;
};

inline V4 operator+(V4 a, V4 b) { return {_mm256_add_pd(a.v, b.v)}; }
inline V4 operator-(V4 a, V4 b) { return {_mm256_sub_pd(a.v, b.v)}; }
inline V4 operator*(V4 a, V4 b) { return {_mm256_mul_pd(a.v, b.v)}; }
inline V4 operator/(V4 a, V4 b) { return {_mm256_div_pd(a.v, b.v)}; }
inline V4 Sqrt(V4 a) { return {_mm256_sqrt_pd(a.v)}; }
inline V4 Abs(V4 a) { return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)}; }
inline M4 operator>(V4 a, V4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)}; }
inline M4 operator>=(V4 a, V4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)}; }
inline M4 operator<(V4 a, V4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)}; }
inline M4 operator==(V4 a, V4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)}; }
inline M4 IsNan(V4 a) { return {_mm256_cmp_pd(a.v, a.v, _CMP_UNORD_Q)}; }
inline M4 operator|(M4 a, M4 b) { return {_mm256_or_pd(a.m, b.m)}; }
inline M4 operator&(M4 a, M4 b) { return {_mm256_and_pd(a.m, b.m)}; }
inline M4 AndNot(M4 a, M4 b) { return {_mm256_andnot_pd(b.m, a.m)}; }
inline unsigned Bits(M4 a) { return static_cast<unsigned>(_mm256_movemask_pd(a.m)); }
inline V4 Select(M4 m, V4 a, V4 b) { return {_mm256_blendv_pd(b.v, a.v, m.m)}; }
inline V4 Broadcast(double x) { return {_mm256_set1_pd(x)}; }

// Lane permutations for every mask of 4 lanes, as indices of 32-bit halves: Compress packs the
// set lanes to the front in order, Expand hands the front lanes in order to the set lanes.
struct Permutations {
  int32_t compress[16][8];
  int32_t expand[16][8];
};
constexpr Permutations MakePermutations() {
  Permutations p{};
  for (int m = 0; m < 16; ++m) {
    int next = 0;
    for (int lane = 0; lane < 4; ++lane) {
      if ((m >> lane) & 1) {
        p.compress[m][2 * next] = 2 * lane;
        p.compress[m][2 * next + 1] = 2 * lane + 1;
        p.expand[m][2 * lane] = 2 * next;
        p.expand[m][2 * lane + 1] = 2 * next + 1;
        ++next;
      }
    }
  }
  return p;
}
constexpr Permutations kPermutations = MakePermutations();

inline V4 Permute(V4 v, const int32_t* index) {
  const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index));
  return {_mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v.v), i))};
}
inline V4 Compress(V4 v, M4 m) { return Permute(v, kPermutations.compress[Bits(m)]); }
inline V4 Expand(V4 v, M4 m) { return Permute(v, kPermutations.expand[Bits(m)]); }
inline int PopCount(M4 m) { return __builtin_popcount(Bits(m)); }

// What the vector maths needs besides the operators: N lanes, loads and stores.
struct MathLanes {
  using V = V4;
  using M = M4;
  static constexpr int N = 4;
  static V Set1(double x) { return Broadcast(x); }
  static V Load(const double* p) { return {_mm256_loadu_pd(p)}; }
  static void Store(double* p, V a) { _mm256_storeu_pd(p, a.v); }
};

}  // namespace
}  // namespace tavrin::vec
