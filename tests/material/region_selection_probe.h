// Whether the kernel's face boolean selects regions next to selector faces. Until it does it
// answers 5090, and the features that need it (through cuts without the sheet-metal mode,
// open-profile tabs) fail cleanly; their tests check that and skip the measured result.
#pragma once

namespace mattest {

bool KernelSelectsRegions();

}  // namespace mattest
