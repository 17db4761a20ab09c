// What a step gives back (refusal/refusal.h), as tests take it: the value (or nothing
// refused), with the refusal's words as the test's failure otherwise; or the words refused.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "refusal/refusal.h"

namespace retrace::testing_support {

// The value. A refusal is thrown as the test's failure, so that the test stops there and
// its report says what was refused.
template <typename T>
T value_of(Result<T> result) {
    if (!result) throw std::runtime_error("refused: " + result.refusal().message);
    return std::move(*result);
}

// Nothing refused: a refusal is thrown as the test's failure, as value_of throws it.
inline void done(const std::optional<Refusal>& refusal) {
    if (refusal) throw std::runtime_error("refused: " + refusal->message);
}

// The refusal's message; "(no refusal)" when the step was done.
template <typename T>
std::string refusal_text(const Result<T>& result) {
    return result ? "(no refusal)" : result.refusal().message;
}

inline std::string refusal_text(const std::optional<Refusal>& refusal) {
    return refusal ? refusal->message : "(no refusal)";
}

}  // namespace retrace::testing_support
