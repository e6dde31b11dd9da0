#pragma once

#include <exception>

// The program's general error report: a failure that no command has a
// message of its own for is shown in an error box with the description of
// the error (an IoError's Italian text, or the system's).
void ReportError(const std::exception &error);
// For a failure that carries no description at all.
void ReportUnknownError();
