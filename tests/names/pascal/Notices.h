#pragma once

// What the name check must catch, beside what it must let pass.

#include <QString>

namespace Notices {

// Caught: PascalCase in a named namespace.
QString InitialRefusal();
// Passes.
QString forgottenWord();

} // namespace Notices
