#pragma once

// What the process does to itself at start-up, before it reads any secret.
namespace ProcessHardening {

// Texts and the typed password pass through ordinary memory (Qt strings),
// which a core dump would write to the disk and another process of the same
// account could read through /proc or a debugger. On Linux the process is
// made non-dumpable (no core, no ptrace attach by a peer of the same
// account) and its core size limit is set to zero, soft and hard, so that
// no child can raise it again. Elsewhere it does nothing. False when a step
// did not take.
bool disableCoreDumps();

} // namespace ProcessHardening
