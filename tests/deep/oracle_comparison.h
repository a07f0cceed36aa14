#pragma once
// The deep engine against its oracle, shared by the quick and the long test programs: a case is a
// view; its counts and inside flags must equal the oracle's on all but one pixel in a thousand,
// with the linear-step tables and step by step.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "deep/deep_engine.h"
#include "tests/support/deep_oracle.h"
#include "tests/support/deep_views.h"

namespace tavrin::testing {

inline std::vector<PixelRecord> Deep(const DeepInputs& in, bool bla) {
  std::vector<PixelRecord> records(static_cast<size_t>(in.ScreenWidth) * in.ScreenHeight);
  const DeepPicture picture(in, DeepOptions{bla});
  picture.ComputeLines(0, in.ScreenHeight - 1, RecordBand{records.data(), in.ScreenWidth, in.ScreenHeight},
                       ComputeContext{}.WithThreads(2));
  return records;
}

// Pixels whose count or inside flag differ from the oracle's.
inline int Mismatches(const std::vector<PixelRecord>& got, const std::vector<PixelRecord>& want) {
  int n = 0;
  for (size_t i = 0; i < got.size(); ++i) n += (got[i].Iter != want[i].Iter || got[i].Inside != want[i].Inside);
  return n;
}

inline void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

inline std::string CaseName(const ::testing::TestParamInfo<DeepCase>& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

class DeepAgainstOracle : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepAgainstOracle, CountsMatchOnAllButOnePixelInAThousand) {
  const DeepInputs in = DeepCaseInputs(GetParam(), 32, 18);
  const std::vector<PixelRecord> want = DeepOracle(in, 2);
  // A view worth testing shows many counts.
  std::set<double> counts;
  for (const PixelRecord& r : want) counts.insert(r.Iter);
  EXPECT_GE(counts.size(), 10u);
  const int allowed = static_cast<int>(want.size()) / 1000;
  for (const bool bla : {true, false}) {
    SCOPED_TRACE(bla ? "with BLA" : "step by step");
    EXPECT_LE(Mismatches(Deep(in, bla), want), allowed);
  }
}

}  // namespace tavrin::testing
