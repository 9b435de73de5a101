// TWSMID: the sheet-metal id of a face or bend, two 32-bit words; null when both are 0.
#pragma once

#include <cstdint>

struct TWSMID {
  std::int32_t word0;
  std::int32_t word1;
};
static_assert(sizeof(TWSMID) == 8, "ids are stored as two integers and kept in 8-byte arrays");

inline bool TWSMIsSMIDNull(const TWSMID &id) { return id.word0 == 0 && id.word1 == 0; }
inline TWSMID TWSMNullSMID() { return TWSMID{0, 0}; }
