// The kernel session's general-topology option, switched on for the work that needs it and set
// back to the saved value on every exit.
#pragma once

// Sets the option back to the saved value (a QZ_logical_t); the kernel's code.
[[nodiscard]] int KrMRestoreGeneralTopology(int saved);
