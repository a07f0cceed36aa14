// The vector kernels with SSE2: two doubles per vector. Every x86-64 processor has it, and the
// 32-bit build requires it, so this file is compiled with the program's own flags.
#include <emmintrin.h>

#include "formula/pixel_record.h"
#include "formula/formula_job.h"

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

struct Isa {
  using V = V2;
  using M = M2;
  static constexpr int N = 2;
#if defined(__x86_64__) || defined(_M_X64)
  static constexpr int U = 4;
#else
  static constexpr int U = 2;  // 8 vector registers on 32-bit x86
#endif
  static V Set1(double x) { return Broadcast(x); }
  static V Load(const double* p) { return {_mm_loadu_pd(p)}; }
  static void Store(double* p, V a) { _mm_storeu_pd(p, a.v); }
  static V Iota() { return {_mm_set_pd(1, 0)}; }

  // Two finished records at once: the fields (Iter, X0, Y0, X1, Y1, Inside, Xpos, Ypos, place)
  // of two pixels, paired into the 16-byte quarters of their records; of a quarter only its
  // wanted halves are stored. The Inside slot holds the 32-bit value and four zero bytes of
  // padding, as a fresh record has.
  static constexpr bool kWritesRecords = true;
  static void WriteRecords(PixelRecord* base, const double* const* f, RecordFields fields) {
    __m128d r[8];
    for (int i = 0; i < 8; ++i) r[i] = _mm_loadu_pd(f[i]);
    r[5] = _mm_castsi128_pd(_mm_unpacklo_epi32(_mm_cvttpd_epi32(r[5]), _mm_setzero_si128()));
    for (int j = 0; j < 2; ++j) {
      if (f[8][j] < 0) continue;  // an idle lane
      double* rec = reinterpret_cast<double*>(base + static_cast<long long>(f[8][j]));
      for (int q = 0; q < 4; ++q) {
        const __m128d pair = j == 0 ? _mm_unpacklo_pd(r[2 * q], r[2 * q + 1]) : _mm_unpackhi_pd(r[2 * q], r[2 * q + 1]);
        switch ((fields >> (2 * q)) & 3u) {
          case 3: _mm_storeu_pd(rec + 2 * q, pair); break;
          case 1: _mm_storel_pd(rec + 2 * q, pair); break;
          case 2: _mm_storeh_pd(rec + 2 * q + 1, pair); break;
          default: break;
        }
      }
    }
  }
};

}  // namespace
}  // namespace tavrin::vec

#include "formula/vector/vector_kernels.h"

namespace tavrin::vec {

const FormulaKernel* Sse2Kernels() { return KernelTable<Isa>(); }

}  // namespace tavrin::vec
