#include "common/vector_maths.h"

#include <cmath>
#include <cstring>

namespace tavrin {

namespace {

// The bits of 2/pi after the point, 32 at a time: enough for the largest double's exponent.
constexpr uint32_t kTwoOverPiBits[] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D,
};
constexpr int kWordsUsed = 7;  // 224 bits of 2/pi from the first one that matters
constexpr double kPio2Hi = 0x1.921fb54442d18p+0, kPio2Lo = 0x1.1a62633145c07p-54;

// 64 bits of the number held in 32-bit limbs (least significant first), from bit `low` up.
uint64_t BitsAt(const uint32_t* limbs, int low) {
  const int i = low / 32, shift = low % 32;
  const uint64_t lower = limbs[i] | (static_cast<uint64_t>(limbs[i + 1]) << 32);
  const uint64_t upper = limbs[i + 2];
  return shift == 0 ? lower : (lower >> shift) | (upper << (64 - shift));
}

}  // namespace

// |x| = m * 2^e with m a whole number of 53 bits. Words of 2/pi worth a multiple of 4 once
// multiplied by |x| change nothing modulo 4 and are skipped; the next 224 bits, times m, give
// |x| * 2/pi modulo 4 with at least 190 bits after the point (what is left out is below 2^-137).
// Its two bits before the point are the quadrant, its fraction times pi/2 the remainder.
void LargeReduce(double x, double& r, double& q) {
  if (!std::isfinite(x)) {
    r = x - x;  // NaN
    q = 0;
    return;
  }
  if (Abs(x) <= kReduceLimit) {
    vector_maths_detail::Reduce<ScalarLanes>(x, r, q);
    return;
  }
  uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1075;  // >= -32 here
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int first = e >= 34 ? (e - 34) / 32 + 1 : 0;
  // p = m * (the words first .. first + 6 as one whole number), in limbs of 32 bits.
  uint32_t p[kWordsUsed + 5] = {};
  const uint64_t mPart[2] = {m & 0xFFFFFFFFu, m >> 32};
  for (int j = 0; j < 2; ++j) {
    uint64_t carry = 0;
    for (int i = 0; i < kWordsUsed; ++i) {
      const uint64_t word = kTwoOverPiBits[first + kWordsUsed - 1 - i];
      const uint64_t t = mPart[j] * word + p[i + j] + carry;
      p[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    for (int k = kWordsUsed + j; carry != 0; ++k) {
      const uint64_t t = p[k] + carry;
      p[k] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
  }
  const int point = 32 * (first + kWordsUsed) - e;  // bits after the point: 191 .. 256
  int quadrant = static_cast<int>(BitsAt(p, point) & 3u);
  uint64_t hi = BitsAt(p, point - 64), lo = BitsAt(p, point - 128);
  bool negative = false;
  if (hi >> 63) {  // fraction >= 1/2: the next quadrant, with fraction - 1
    negative = true;
    quadrant = (quadrant + 1) & 3;
    lo = ~lo + 1;
    hi = ~hi + (lo == 0 ? 1 : 0);
  }
  double fHi = 0, fLo = 0;
  if (hi != 0 || lo != 0) {
    const int zeros = hi != 0 ? __builtin_clzll(hi) : 64 + __builtin_clzll(lo);
    if (zeros >= 64) {
      hi = zeros == 64 ? lo : lo << (zeros - 64);
      lo = 0;
    } else if (zeros > 0) {
      hi = (hi << zeros) | (lo >> (64 - zeros));
      lo <<= zeros;
    }
    // The top 53 bits and the next 53, each exact in a double.
    fHi = std::ldexp(static_cast<double>(hi >> 11), -53 - zeros);
    fLo = std::ldexp(static_cast<double>(((hi & 0x7FF) << 42) | (lo >> 22)), -106 - zeros);
  }
  double reduced = fHi * kPio2Hi + (fHi * kPio2Lo + fLo * kPio2Hi);
  if (negative) reduced = -reduced;
  if (x < 0) {
    reduced = -reduced;
    quadrant = (4 - quadrant) & 3;
  }
  r = reduced;
  q = quadrant;
}

}  // namespace tavrin
