// Includes from a folder the include order gives no layer: the check must
// name both the folder and this line.
#include "crypto/Cipher.h"
