// The vector kernels with AVX2: four doubles per vector. Compiled with -mavx2 and without FMA
// (products and sums stay separate roundings); run only after the processor and the system were
// found to support AVX.
#include <immintrin.h>

#include "formula/pixel_record.h"
#include "formula/formula_job.h"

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

struct Isa {
  using V = V4;
  using M = M4;
  static constexpr int N = 4;
  static constexpr int U = 3;
  static V Set1(double x) { return Broadcast(x); }
  static V Load(const double* p) { return {_mm256_loadu_pd(p)}; }
  static void Store(double* p, V a) { _mm256_storeu_pd(p, a.v); }
  static V Iota() { return {_mm256_set_pd(3, 2, 1, 0)}; }

  // Four finished records at once: the fields (Iter, X0, Y0, X1, Y1, Inside, Xpos, Ypos, place)
  // of four pixels, transposed into four records of two 32-byte halves, each stored whole or, with
  // some fields only, masked to them. The Inside slot holds the 32-bit value and four zero bytes
  // of padding, as a fresh record has.
  static constexpr bool kWritesRecords = true;
  static void WriteRecords(PixelRecord* base, const double* const* f, RecordFields fields) {
    __m256d r[8];
    for (int i = 0; i < 8; ++i) r[i] = _mm256_loadu_pd(f[i]);
    r[5] = _mm256_castsi256_pd(_mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(r[5])));
    __m256d half[2][4];  // half[h][j]: fields 4h .. 4h + 3 of record j
    for (int h = 0; h < 2; ++h) {
      const __m256d t0 = _mm256_unpacklo_pd(r[4 * h], r[4 * h + 1]);
      const __m256d t1 = _mm256_unpackhi_pd(r[4 * h], r[4 * h + 1]);
      const __m256d t2 = _mm256_unpacklo_pd(r[4 * h + 2], r[4 * h + 3]);
      const __m256d t3 = _mm256_unpackhi_pd(r[4 * h + 2], r[4 * h + 3]);
      half[h][0] = _mm256_permute2f128_pd(t0, t2, 0x20);
      half[h][1] = _mm256_permute2f128_pd(t1, t3, 0x20);
      half[h][2] = _mm256_permute2f128_pd(t0, t2, 0x31);
      half[h][3] = _mm256_permute2f128_pd(t1, t3, 0x31);
    }
    const auto slots = [fields](int h) {  // the wanted slots of half h: all bits of a lane set
      const auto bit = [&](int i) -> long long { return (fields >> (4 * h + i)) & 1u ? -1 : 0; };
      return _mm256_set_epi64x(bit(3), bit(2), bit(1), bit(0));
    };
    const __m256i wanted[2] = {slots(0), slots(1)};
    for (int j = 0; j < 4; ++j) {
      if (f[8][j] < 0) continue;  // an idle lane
      double* rec = reinterpret_cast<double*>(base + static_cast<long long>(f[8][j]));
      if (fields == kAllRecordFields) {
        _mm256_storeu_pd(rec, half[0][j]);
        _mm256_storeu_pd(rec + 4, half[1][j]);
      } else {
        _mm256_maskstore_pd(rec, wanted[0], half[0][j]);
        _mm256_maskstore_pd(rec + 4, wanted[1], half[1][j]);
      }
    }
  }
};

}  // namespace
}  // namespace tavrin::vec

#include "formula/vector/vector_kernels.h"

namespace tavrin::vec {

const FormulaKernel* Avx2Kernels() { return KernelTable<Isa>(); }

}  // namespace tavrin::vec
