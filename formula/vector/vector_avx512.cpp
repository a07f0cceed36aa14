// The vector kernels with AVX-512 (foundation instructions only): eight doubles per vector and
// mask registers. Compiled with -mavx512f and without FMA contraction; run only after the
// processor and the system were found to support the AVX-512 state.
#include <immintrin.h>

#include "formula/formula_job.h"
#include "formula/pixel_record.h"
#include "formula/vector/vector_lanes_avx512.h"

namespace tavrin::vec {
namespace {

struct Isa : MathLanes {
  static constexpr int U = 3;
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
