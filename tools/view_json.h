#pragma once
// Reads a view file (explore/view.h writes it): the JSON text back into the view, exactly.
#include <string>
#include <string_view>
#include <variant>

#include "explore/view.h"

namespace tavrin {

// The view, or one line saying what is wrong with the text (the JSON position, or the member and
// what it should hold). Every member is required; the plane's numbers must be decimal strings.
std::variant<ExploreView, std::string> ReadViewJson(std::string_view text);

}  // namespace tavrin
