#pragma once

#include <QString>

// Removes every character of code 32 or less from both ends, the one trim
// used throughout the program for emptiness tests and comparisons.
QString Trim(const QString &text);

// Turns the letters a-z into A-Z and leaves every other character,
// accented letters included, as it is.
QString AsciiUpper(const QString &text);
