// The deep engine against its oracle at 1e-1000 (labelled long: the oracle iterates each pixel
// in about 6800 binary places).
#include "tests/deep/oracle_comparison.h"

namespace tavrin::testing {
namespace {

// The spiral point c = i off centre, 1e-1000 wide.
const DeepCase kDeepest[] = {
    {"spiral_at_1e-1000", 0, "3e-1001", "1", "1e-1000", 0, 0, 5000},
};

INSTANTIATE_TEST_SUITE_P(Deepest, DeepAgainstOracle, ::testing::ValuesIn(kDeepest), CaseName);

}  // namespace
}  // namespace tavrin::testing
