#include "host/record/study_options.h"
namespace host::record {
int storyboard(const StudyOptions&, std::ostream&, std::ostream&) { return 2; }
int timeline(const StudyOptions&, std::ostream&, std::ostream&) { return 2; }
}  // namespace host::record
