// The id arrays that the unfold, refold, flat-pattern and bend-edit code carry identifiers in:
// TWSMIDArray holds sheet-metal ids, TWIdentPairArray pairs of kernel identifiers (or an
// identifier and a tag while it is being filled). Both are growable arrays of 8-byte elements
// whose four fields {data, size, capacity, grow-by} the attribute services read by address.
#pragma once

#include <cstdint>

#include "base/growable_array.h"
#include "moniker/sm_id.h"

// The members both id arrays share: element access and two-word stores.
template <typename T>
struct TWTwoWordArray : TWGrowableArray<T> {
  using Base = TWGrowableArray<T>;
  using Base::Add;
  using Base::SetAtGrow;

  // No bounds check: callers index only within the size.
  T *ElementAt(std::int32_t index) { return this->data + index; }
  const T *ElementAt(std::int32_t index) const { return this->data + index; }
  // Appends {first, second}; the index of the new element.
  std::int32_t Add(std::int32_t first, std::int32_t second) { return Base::Add(T{first, second}); }
  // Grows the array to index + 1 when needed (new elements read as zero) and stores the pair.
  [[nodiscard]] TWStatus SetAtGrow(std::int32_t index, std::int32_t first, std::int32_t second) {
    return Base::SetAtGrow(index, T{first, second});
  }
  // Releases the storage; the grow-by is kept.
  void RemoveAll() { this->FreeData(); }
};

struct TWSMIDArray : TWTwoWordArray<TWSMID> {};

// {first, second}: {identifier before a move, tag} while filled, {old identifier, new
// identifier} once remapped.
struct TWIdentPairArray : TWTwoWordArray<TWIntPair> {};

// True when both words are equal.
[[nodiscard]] inline int TWSMIsSameSMID(const TWSMID *a, const TWSMID *b) { return a->word0 == b->word0 && a->word1 == b->word1; }

// Non-zero when the array holds the id.
short TWSMIDArrayHasElem(const TWSMIDArray *array, const TWSMID *id);
