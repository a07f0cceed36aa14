// The deep engine against its oracle at 1e-1000 (labelled long: the oracle iterates each pixel
// in about 6800 binary places).
#include "tests/deep/oracle_comparison.h"

namespace tavrin::testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Deepest, DeepAgainstOracle, ::testing::Values(kDeepest), CaseName);

}  // namespace
}  // namespace tavrin::testing
