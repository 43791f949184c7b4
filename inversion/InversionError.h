// InversionError.h - a refused inversion problem: the reason names the fault for the
// host's identifier lsgrav:lsgravInvert:<reason>, the text says what was expected.
#ifndef LSGRAV_INVERSIONERROR_H
#define LSGRAV_INVERSIONERROR_H

#include <stdexcept>
#include <string>

namespace lsgrav::inversion {

class InversionError : public std::invalid_argument {
public:
    InversionError(const char* reason, const std::string& text)
        : std::invalid_argument(text), reason_(reason) {}
    const char* reason() const noexcept { return reason_; }

private:
    const char* reason_;
};

}  // namespace lsgrav::inversion

#endif
