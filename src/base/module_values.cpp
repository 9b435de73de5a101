#include "base/module_values.h"

#include "base/vector_values.h"

// Defined in this order so that unloading releases them in the reverse one: the name strings
// first, the pair array last (it frees nothing when no unfold ran).
namespace {
TWGrowableArray<TWIntPair> unfoldPairs;
TWBendEditScratch bendEditScratch;
TAG_LIST contourFlangeList;

TWPoint3 MakeUnset() {
  TWPoint3 p;
  TWMakeUnsetPoint(&p);
  return p;
}
const TWPoint3 gussetOrigin = MakeUnset();
const TWPoint3 gussetAxisPoint = MakeUnset();
}  // namespace

TWWideString TWCurrentApiName;
TWWideString TWCurrentFeatureName;

void TWBendEditScratch::Reset() {
  first = 0;
  listA.purge();
  listB.purge();
}

const TWPoint3 &TWGussetDefaultOrigin() { return gussetOrigin; }
const TWPoint3 &TWGussetDefaultAxisPoint() { return gussetAxisPoint; }
TWGrowableArray<TWIntPair> &TWUnfoldPairArray() { return unfoldPairs; }
TWBendEditScratch &TWBendEditScratchRecord() { return bendEditScratch; }
TAG_LIST &TWContourFlangeList() { return contourFlangeList; }
