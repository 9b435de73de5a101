// What the kernel-call wrapper tests share: the journals left in the private temporary folder,
// the current call name, and the state a wrapper test must not leave behind.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace wfix {

// The journal files (.XML) in the temporary folder, by name.
std::vector<std::string> Journals();
// The current call name.
std::string ApiName();
// Empties the temporary folder, so that each test sees only the journals it made.
void ClearTemp();
// Turns the debug switches off, disarms armed kernel failures and clears the current call name.
void ResetWrapperState(std::initializer_list<int> switches);

}  // namespace wfix
