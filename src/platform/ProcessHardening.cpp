/*
 * Turns off core dumps on Linux through a resource limit and a process flag.
 */
#include "platform/ProcessHardening.h"

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace ProcessHardening {

bool disableCoreDumps()
{
#ifdef __linux__
    const rlimit none = {0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    // Both steps have already run here, so a failed first one does not skip the second.
    return limited && undumpable;
#else
    return true;
#endif
}

} // namespace ProcessHardening
