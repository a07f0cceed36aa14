// The vector kernels with AVX-512 (foundation instructions only): eight doubles per vector and
// mask registers. Compiled with -mavx512f and without FMA contraction; run only after the
// processor and the system were found to support the AVX-512 state.
#include <immintrin.h>

#include "formula/pixel_record.h"
#include "formula/formula_job.h"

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

struct Isa {
  using V = V8;
  using M = M8;
  static constexpr int N = 8;
  static constexpr int U = 3;
  static V Set1(double x) { return Broadcast(x); }
  static V Load(const double* p) { return {_mm512_loadu_pd(p)}; }
  static void Store(double* p, V a) { _mm512_storeu_pd(p, a.v); }
  static V Iota() { return {_mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0)}; }

  // Eight finished records at once: the fields (Iter, X0, Y0, X1, Y1, Inside, Xpos, Ypos, place)
  // of eight pixels, transposed into eight 64-byte records, each written with one store masked to
  // the wanted fields (a field's bit is its 8-byte slot). The Inside slot holds the 32-bit value
  // and four zero bytes of padding, as a fresh record has.
  static constexpr bool kWritesRecords = true;
  static void WriteRecords(PixelRecord* base, const double* const* f, RecordFields fields) {
    __m512d r[8];
    for (int i = 0; i < 5; ++i) r[i] = _mm512_loadu_pd(f[i]);
    const __m256i inside = _mm512_maskz_cvttpd_epi32(0xFF, _mm512_loadu_pd(f[5]));
    r[5] = _mm512_castsi512_pd(_mm512_maskz_cvtepu32_epi64(0xFF, inside));
    r[6] = _mm512_loadu_pd(f[6]);
    r[7] = _mm512_loadu_pd(f[7]);
    // Pairs of fields, then blocks of 128 bits: record j ends up in w[j]. (The maskz forms with
    // every lane set are the plain instructions.)
    __m512d t[8], u[8], w[8];
    for (int i = 0; i < 8; i += 2) {
      t[i] = _mm512_maskz_unpacklo_pd(0xFF, r[i], r[i + 1]);
      t[i + 1] = _mm512_maskz_unpackhi_pd(0xFF, r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
      u[i] = _mm512_maskz_shuffle_f64x2(0xFF, t[i], t[i + 2], 0x88);
      u[i + 1] = _mm512_maskz_shuffle_f64x2(0xFF, t[i], t[i + 2], 0xDD);
      u[i + 2] = _mm512_maskz_shuffle_f64x2(0xFF, t[i + 1], t[i + 3], 0x88);
      u[i + 3] = _mm512_maskz_shuffle_f64x2(0xFF, t[i + 1], t[i + 3], 0xDD);
    }
    w[0] = _mm512_maskz_shuffle_f64x2(0xFF, u[0], u[4], 0x88);
    w[4] = _mm512_maskz_shuffle_f64x2(0xFF, u[0], u[4], 0xDD);
    w[2] = _mm512_maskz_shuffle_f64x2(0xFF, u[1], u[5], 0x88);
    w[6] = _mm512_maskz_shuffle_f64x2(0xFF, u[1], u[5], 0xDD);
    w[1] = _mm512_maskz_shuffle_f64x2(0xFF, u[2], u[6], 0x88);
    w[5] = _mm512_maskz_shuffle_f64x2(0xFF, u[2], u[6], 0xDD);
    w[3] = _mm512_maskz_shuffle_f64x2(0xFF, u[3], u[7], 0x88);
    w[7] = _mm512_maskz_shuffle_f64x2(0xFF, u[3], u[7], 0xDD);
    for (int j = 0; j < 8; ++j) {
      if (f[8][j] < 0) continue;  // an idle lane
      _mm512_mask_storeu_pd(reinterpret_cast<double*>(base + static_cast<long long>(f[8][j])), fields, w[j]);
    }
  }
};

}  // namespace
}  // namespace tavrin::vec

#include "formula/vector/vector_kernels.h"

namespace tavrin::vec {

const FormulaKernel* Avx512Kernels() { return KernelTable<Isa>(); }

}  // namespace tavrin::vec
