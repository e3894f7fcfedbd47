// What file and SDK input/output hands back: the value, or the text of what went wrong.
// The third tier of errors (Contract.h has the other two): reading a resource, a text
// file or a font, writing a screenshot or an analytics event. The caller must look at it
// ([[nodiscard]]); the error text names what failed and why, ready for a message or the
// log, and never repeats the path the caller gave unless it adds to it.
//
//   eng::Result<std::string> text = ReadTextFile(path);
//   if (!text) return "cannot read " + path + ": " + text.error();
//   use(*text);
//
// A function with nothing to hand back on success returns Result<> (eng::Ok()).
#pragma once
#include <optional>
#include <string>
#include <utility>

#include "engine/Contract.h"

namespace eng {

// A failure on its way into a Result of any type: `return eng::Fail("does not exist");`
struct Failure {
    std::string error;
};
inline Failure Fail(std::string error) { return Failure{std::move(error)}; }

template <class T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit, as `return value;` reads
    Result(Failure failure) : error_(std::move(failure.error)) {  // NOLINT
        TL_EXPECTS(!error_.empty(), "a failure says what failed");
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Empty when ok().
    const std::string& error() const { return error_; }

    // Only when ok(): reading the value of a failure is a programmer's mistake.
    T& value() & {
        TL_EXPECTS(ok(), "the value of a failed result is read only after checking it");
        return *value_;
    }
    const T& value() const& {
        TL_EXPECTS(ok(), "the value of a failed result is read only after checking it");
        return *value_;
    }
    T&& value() && {
        TL_EXPECTS(ok(), "the value of a failed result is read only after checking it");
        return std::move(*value_);
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The value, or `fallback` for a failure (whose text the caller then drops on purpose).
    T value_or(T fallback) const& { return ok() ? *value_ : std::move(fallback); }
    T value_or(T fallback) && { return ok() ? std::move(*value_) : std::move(fallback); }

private:
    std::optional<T> value_;
    std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : error_(std::move(failure.error)) {  // NOLINT
        TL_EXPECTS(!error_.empty(), "a failure says what failed");
    }

    bool ok() const { return error_.empty(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

private:
    std::string error_;
};

inline Result<> Ok() { return {}; }

}  // namespace eng
