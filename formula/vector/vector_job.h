#pragma once
// What the engine hands to a vector kernel: the formula and its prepared constants, the points of
// the columns, and where the lines come from. Plain data and function pointers only, because the
// kernels are compiled once per instruction set with that set's flags (vector_sse2.cpp,
// vector_avx2.cpp, vector_avx512.cpp) and must not share inline code with the rest of the program.
#include <cstdint>

namespace tavrin {

struct PixelRecord;

namespace vec {

struct VectorJob {
  uint8_t formula = 0;
  const double* columns = nullptr;  // Xpos of every column as the scalar engine maps them, then
                                    // kMaxLanes more values (read, never used)
  int32_t width = 0;                // columns per line (> 0)
  PixelRecord* records = nullptr;   // row r of the band starts at records + r * stride
  int32_t stride = 0;
  double limit = 0;                 // IterLimit as a double: a pixel stops when its count passes it
  double maxIter = 0;               // formula 8 counts against MaxIter itself
  double bailout = 0;
  double p1Re = 0, p1Im = 0;
  double ring = 0;                  // formula 8: the ring radius R
  int32_t n = 1;                    // formulas 1 and 3: the exponent; formula 27: n
  int32_t m = 0;                    // formula 27: m
};

// The lines of one call, shared by its workers. next() hands out the band row of the next line
// and the imaginary part of its points, or false when no line is left or the computation is
// cancelled; cancelled() is asked every few hundred steps. Pixels not finished when either says
// stop keep their records.
struct LineFeed {
  void* ctx = nullptr;
  bool (*next)(void* ctx, int32_t* row, double* cy) = nullptr;
  bool (*cancelled)(void* ctx) = nullptr;
};

inline constexpr int kMaxLanes = 64;  // lanes of all vectors in flight, in any instruction set
inline constexpr int kOutBatch = 64;  // finished records written at a time
inline constexpr int kOutCapacity = kOutBatch + kMaxLanes;

// Computes the pixels of the lines `feed` hands out.
using VectorKernel = void (*)(const VectorJob& job, const LineFeed& feed);

// Whether the kernels cover the job: formula 27 walks its powers plainly in the vector code, so
// huge exponents go to the scalar engine, whose walk skips repeating cycles.
bool VectorCovers(const VectorJob& job);

// One entry per instruction set this build carries (declared here, defined in their own files).
void RunSse2(const VectorJob& job, const LineFeed& feed);
#if TAVRIN_VECTOR_AVX
void RunAvx2(const VectorJob& job, const LineFeed& feed);
void RunAvx512(const VectorJob& job, const LineFeed& feed);
#endif

}  // namespace vec
}  // namespace tavrin
