// The vector kernels with AVX-512 (foundation instructions only): eight doubles per vector and
// mask registers. Compiled with -mavx512f and without FMA contraction; run only after the
// processor and the system were found to support the AVX-512 state.
#include <immintrin.h>

#include "formula/vector/vector_job.h"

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

struct Isa {
  using V = V8;
  using M = M8;
  static constexpr int N = 8;
  static constexpr int U = 4;
  static V Set1(double x) { return {_mm512_set1_pd(x)}; }
  static V Load(const double* p) { return {_mm512_loadu_pd(p)}; }
  static void Store(double* p, V a) { _mm512_storeu_pd(p, a.v); }
};

}  // namespace
}  // namespace tavrin::vec

#include "formula/vector/vector_kernels.h"

namespace tavrin::vec {

void RunAvx512(const VectorJob& job, const LineFeed& feed) { RunJob<Isa>(job, feed); }

}  // namespace tavrin::vec
