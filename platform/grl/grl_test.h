// Test-only entry points of the relations and plate toolkit: not for the library.
#pragma once

#include "grl/grl.h"

namespace GRL {

// Calls of the toolkit with that name (every call when name is null) since the last reset,
// failing ones included.
int TestCallCount(const char *name);
void TestResetCalls();
// The next call of that name answers the code and changes nothing.
void TestFailNext(const char *name, ResultType code);
// Makes relations of the interaction its found relations, as a search would.
void TestSetFoundRelations(int interaction, Array<int> relations, ResultType *result);

}  // namespace GRL
