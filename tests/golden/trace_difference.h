// Where a fresh trace first departs from a golden one, told in one line: the pass or
// event, the field and both values.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace retrace::golden {

// Nothing when the traces are the same byte for byte, line for line.
std::optional<std::string> first_difference(std::istream& golden, std::istream& fresh);

}  // namespace retrace::golden
