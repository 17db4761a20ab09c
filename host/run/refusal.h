// What a command refuses to do, carried up to the one place that says it: the message,
// without the program's name, and the exit code the command ends with. Every line the
// program says about itself, refusal or not, starts there too.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace retrace::host {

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

// The start of one line the program says: "retrace: ", or "retrace image build: " for
// that command. The caller writes the rest of the line and its end.
std::ostream& note(std::ostream& out, std::string_view command = "retrace");

// One line: "retrace: MESSAGE", or "retrace image build: MESSAGE" for that command;
// nothing for a refusal with no message.
void say(std::ostream& err, const Refusal& refusal, std::string_view command = "retrace");

// say(), then the refusal's exit code: a command's last words.
int refuse(std::ostream& err, const Refusal& refusal, std::string_view command = "retrace");

// The same line as text, for a host that shows it rather than writing it to a stream.
std::string said(const Refusal& refusal, std::string_view command = "retrace");

}  // namespace retrace::host
