// The program's error type: a failed platform call or a broken stored value ends the current
// operation with a clear message (shown by the window layer's default error handler).
#pragma once
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

class KesError : public std::exception {
public:
    explicit KesError(std::wstring message) : message_(std::move(message)) {}
    const std::wstring& message() const { return message_; }
    const char* what() const noexcept override { return "Kestrune error"; }
private:
    std::wstring message_;
};

// The system's text for an error code, without the trailing line break.
std::wstring SystemErrorText(DWORD code);

// Throws KesError "<what>: <system text>" for the code.
[[noreturn]] void ThrowSystemError(const std::wstring& what, DWORD code);

// The text of an error for a message or a log line.
std::wstring ErrorText(std::exception_ptr e);

// Steps that must all be tried, such as a window's close steps (log block, counters, settings):
// an error of one step is kept and the next steps still run; Rethrow() then throws the first
// error, with the texts of any later ones added.
class CloseSteps {
public:
    template <typename Step>
    void Run(Step step) {
        try {
            step();
        } catch (...) {
            errors_.push_back(std::current_exception());
        }
    }
    bool Failed() const { return !errors_.empty(); }
    void Rethrow() const;
private:
    std::vector<std::exception_ptr> errors_;
};
