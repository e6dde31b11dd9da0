#pragma once

#include <QString>
#include <stdexcept>

// The scrambled hexadecimal form in which older installations kept the
// access password. Each character contributes its low 8 bits, combined with
// the high byte of a 16-bit running key that is fed with every scrambled
// byte, so both directions stay exact inverses of each other.

// Thrown by UnscrambleText on a pair of digits that is not hexadecimal. It
// carries no text for the user: each caller reports it in its own words.
class UnscrambleError : public std::runtime_error
{
public:
    UnscrambleError() : std::runtime_error("not a hexadecimal pair") {}
};

// Two upper-case hexadecimal digits per character; the empty text gives the
// empty string.
QString ScrambleText(const QString &text);

// Accepts digits in either case; a last digit without a partner is ignored.
// Throws UnscrambleError.
QString UnscrambleText(const QString &hex);
