#pragma once

// A folder the include order gives no layer.
