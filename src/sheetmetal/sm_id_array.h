// TWSMIDArray: the growable array of sheet-metal ids that the unfold, refold and flat-pattern
// code carries ids in, and the id comparisons.
#pragma once

#include <cstdint>

#include "base/growable_array.h"
#include "moniker/sm_id.h"

struct TWSMIDArray : TWGrowableArray<TWSMID> {
  TWSMID *ElementAt(std::int32_t index) { return data + index; }
  // Appends {first, second}; the index of the new element.
  std::int32_t Add(std::int32_t first, std::int32_t second) { return TWGrowableArray<TWSMID>::Add(TWSMID{first, second}); }
  std::int32_t Add(const TWSMID &id) { return TWGrowableArray<TWSMID>::Add(id); }
  TWStatus SetAtGrow(std::int32_t index, std::int32_t first, std::int32_t second) {
    return TWGrowableArray<TWSMID>::SetAtGrow(index, TWSMID{first, second});
  }
  // Releases the storage; the grow-by is kept.
  void RemoveAll() { FreeData(); }
};

// True when both words are equal.
inline int TWSMIsSameSMID(const TWSMID *a, const TWSMID *b) { return a->word0 == b->word0 && a->word1 == b->word1; }

// Non-zero when the array holds the id.
short TWSMIDArrayHasElem(const TWSMIDArray *array, const TWSMID *id);
