// The file a study command writes: the kind its extension must name, and a path that
// can be written, checked before the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/run/refusal.h"

namespace retrace::host::record {

// Why `output` will not do, in one line: an extension other than `extension` (any
// case), told as `what` ("a timeline is an SVG drawing"), or a path that cannot be
// written; nothing when it will. Creates nothing.
std::optional<Refusal> study_output_problem(const std::string& output, std::string_view extension,
                                            std::string_view what);

}  // namespace retrace::host::record
