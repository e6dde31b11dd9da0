#pragma once

// The lowest layer including from one above it: the include-order check must
// name this line.
#include "editor/High.h"
