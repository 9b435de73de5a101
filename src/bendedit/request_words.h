// The host's request records of the history-free bend operations are read and written by byte
// offset: their layouts are the host's, and only the words an operation names are touched.
#pragma once

#include <cstddef>
#include <cstring>

template <class T>
T TWRequestWord(const void *record, std::size_t offset) {
  T value{};
  std::memcpy(&value, static_cast<const unsigned char *>(record) + offset, sizeof value);
  return value;
}

template <class T>
void TWSetRequestWord(void *record, std::size_t offset, T value) {
  std::memcpy(static_cast<unsigned char *>(record) + offset, &value, sizeof value);
}
