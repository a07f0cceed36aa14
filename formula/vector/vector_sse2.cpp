// The vector kernels with SSE2: two doubles per vector. Every x86-64 processor has it, and the
// 32-bit build requires it, so this file is compiled with the program's own flags.
#include <emmintrin.h>

#include "formula/formula_job.h"
#include "formula/pixel_record.h"
#include "formula/vector/vector_lanes_sse2.h"

namespace tavrin::vec {
namespace {

struct Isa : MathLanes {
#if defined(__x86_64__) || defined(_M_X64)
  static constexpr int U = 4;
#else
  static constexpr int U = 2;  // 8 vector registers on 32-bit x86
#endif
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
