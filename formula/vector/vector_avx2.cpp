// The vector kernels with AVX2: four doubles per vector. Compiled with -mavx2 and without FMA
// (products and sums stay separate roundings); run only after the processor and the system were
// found to support AVX.
#include <immintrin.h>

#include "formula/formula_job.h"
#include "formula/pixel_record.h"
#include "formula/vector/vector_lanes_avx2.h"

namespace tavrin::vec {
namespace {

struct Isa : MathLanes {
  static constexpr int U = 3;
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
