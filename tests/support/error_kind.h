#pragma once
// What a test asks of a call that must fail with the program's typed error: the kind it raised,
// or nothing when it raised none (the test then says so).
#include <optional>

#include "common/errors.h"

namespace tavrin::testing {

template <class Call>
std::optional<ErrorKind> RaisedKind(Call&& call) {
  try {
    call();
  } catch (const TavrinError& e) {
    return e.kind();
  }
  return std::nullopt;
}

}  // namespace tavrin::testing
