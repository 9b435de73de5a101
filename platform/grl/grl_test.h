// Test-only entry points of the relations and plate toolkit: not for the library.
#pragma once

#include <map>
#include <tuple>
#include <vector>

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

// The search options an interaction holds.
struct TestFindOptions {
  std::map<std::tuple<int, int, int>, int> pairs;  // (find type, first, second) -> option value
  bool symmetryMatchExact = false;
  std::vector<int> principalPlanes, symmetryPlanes, coPlaxisReferences;
  OrthoLockingMode orthoLockingMode = 0;
  bool similarGeometryMatchAxes = false;
};
void TestGetFindOptions(int interaction, TestFindOptions *options, ResultType *result);

}  // namespace GRL
