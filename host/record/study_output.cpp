#include "host/record/study_output.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "output/output_file.h"

namespace retrace::host::record {

std::optional<Refusal> study_output_problem(const std::string& output, std::string_view extension,
                                            std::string_view what) {
    std::string given = std::filesystem::path(output).extension().string();
    std::transform(given.begin(), given.end(), given.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (given != extension)
        return Refusal{std::string(what) + ": give " + output + " the extension " +
                       std::string(extension)};
    if (std::optional<output::OutputError> problem = output::check_output(output))
        return Refusal{problem->message()};
    return std::nullopt;
}

}  // namespace retrace::host::record
