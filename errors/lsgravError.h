// lsgravError.h - the one exception family of lsgrav's own code, host-free. A refused
// argument, a numerical failure and a resource that could not be had each carry a reason
// and a text; the identifier is "lsgrav:<function>:<reason>". Only the host funnels (the MEX
// module runner, the Python translator) turn them into host errors. The seed's container
// keeps its own interface: it throws its texts as constant C strings.
#ifndef LSGRAV_LSGRAVERROR_H
#define LSGRAV_LSGRAVERROR_H

#include <exception>
#include <string>
#include <utility>

namespace lsgrav {

/// A failure of lsgrav's own code. reason and function are static strings; a null reason or
/// function is filled in by the funnel from the module that ran (its failure reason, its name).
class Error : public std::exception {
public:
    const char* reason() const { return reason_; }
    const char* function() const { return function_; }
    const char* what() const noexcept override { return text_.c_str(); }
    /// "lsgrav:<function>:<reason>", with the funnel's module and reason where none is given.
    std::string identifier(const char* module, const char* defaultReason) const
    {
        return std::string("lsgrav:") + (function_ ? function_ : module) + ":" +
               (reason_ ? reason_ : defaultReason);
    }

protected:
    Error(const char* reason, std::string text, const char* function)
        : reason_(reason), function_(function), text_(std::move(text))
    {}

private:
    const char* reason_;
    const char* function_;
    std::string text_;
};

/// Whether a refused argument has the wrong kind (class, complexity: a type error) or a
/// wrong size or value (a value error).
enum class ArgumentKind { type, value };

/// A refused argument: reason names the argument (e.g. "badPsi"), the text says what was
/// wrong and what was expected.
class ArgumentError : public Error {
public:
    ArgumentError(ArgumentKind kind, const char* reason, std::string text, const char* function = nullptr)
        : Error(reason, std::move(text), function), kind_(kind)
    {}
    ArgumentKind kind() const { return kind_; }

private:
    ArgumentKind kind_;
};

/// A computation that cannot give numbers: a value beyond the range of doubles, an engine
/// operation that reports a failure.
class NumericalError : public Error {
public:
    explicit NumericalError(std::string text, const char* reason = nullptr, const char* function = nullptr)
        : Error(reason, std::move(text), function)
    {}
};

/// Memory, threads or plans that could not be had; the funnels name it like running out of
/// memory.
class ResourceError : public Error {
public:
    explicit ResourceError(std::string text, const char* reason = nullptr, const char* function = nullptr)
        : Error(reason, std::move(text), function)
    {}
};

}  // namespace lsgrav

#endif
