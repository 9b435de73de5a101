// A kernel-allocated array released with QZ_MEMORY_free when the scope ends, on every path.
#pragma once

#include <qz/qz.h>

template <class T>
struct TWKernelArray {
  T *p = nullptr;
  TWKernelArray() = default;
  TWKernelArray(const TWKernelArray &) = delete;
  TWKernelArray &operator=(const TWKernelArray &) = delete;
  ~TWKernelArray() { QZ_MEMORY_free(p); }
  T **out() { return &p; }
};
