// What a step refuses to do, and what a step gives back: its value or the refusal. Plain
// types with no printing and no dependencies, at the bottom of the graph, so the
// libraries below the host (image/, audio/) and the host's own layers return them
// instead of throwing; the command line's printing place (host/run/refusal.h) says them.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace retrace {

// The exit code of a run stopped because an output could not be written: what the
// writers' refusals carry, wherever they sit in the graph.
inline constexpr int kExitWriteFailed = 1;

struct Refusal {
    std::string message;  // empty: said already, or shown otherwise; only the code is left
    int exit_code = 2;    // bad options or input, found before anything runs
};

// What a step gives back: its value, or the refusal in its place.
template <typename T>
class Result {
public:
    Result(T value) : held_(std::move(value)) {}
    Result(Refusal refusal) : held_(std::move(refusal)) {}

    explicit operator bool() const { return std::holds_alternative<T>(held_); }
    T& operator*() { return std::get<T>(held_); }
    const T& operator*() const { return std::get<T>(held_); }
    T* operator->() { return &std::get<T>(held_); }
    const T* operator->() const { return &std::get<T>(held_); }
    // Only when there is no value.
    const Refusal& refusal() const { return std::get<Refusal>(held_); }

private:
    std::variant<T, Refusal> held_;
};

}  // namespace retrace
