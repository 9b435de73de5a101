// The pieces every writer of bind data shares: the little-endian word writer that fills a
// record's bytes, and the empty roadmap object that naming services expect by address.
#pragma once

#include <cstdint>

// Writes the 32-bit value at buffer[*index], least significant byte first, and advances *index
// by 4. The caller sizes the buffer for every word it writes.
void KrMAppendIntToByteBuffer(unsigned char *buffer, int *index, std::int32_t value);

// Carries nothing but its type; a naming call that wants one is handed one from the stack.
struct KrMemberRoadmap {
  KrMemberRoadmap() = default;
  KrMemberRoadmap(const KrMemberRoadmap &) = default;
  KrMemberRoadmap &operator=(const KrMemberRoadmap &) = default;
  virtual ~KrMemberRoadmap() = default;
};
