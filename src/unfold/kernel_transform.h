// A kernel transform entity made from a transform record, owned for one scope: it is deleted on
// every path, so no operation leaves transforms behind in the session.
#pragma once

#include "kernelaccess/scoped_kernel_state.h"
#include "math/tw_math.h"

class TWKernelTransform {
 public:
  TWKernelTransform() = default;
  TWKernelTransform(const TWKernelTransform &) = delete;
  TWKernelTransform &operator=(const TWKernelTransform &) = delete;

  // Makes the transform of the record (an earlier one is deleted first); the kernel's code, or
  // 0x80070057 for a record that is no transform.
  [[nodiscard]] int Make(const TWTmat &t);
  [[nodiscard]] int tag() const { return tag_.Get(); }
  void Reset() { tag_.Reset(); }

 private:
  CTWScratchBody tag_;  // a transform is referred to by nothing once its operation is done
};

// The kernel transform read back as a record; 0, or the kernel's or the converter's code.
[[nodiscard]] int TWReadKernelTransform(int transform, TWTmat *out);
// Moves the body by the record (tolerance 1e-8); the kernel's code. The exact identity leaves the
// body as it is (a body that is none still gets the kernel's code).
[[nodiscard]] int TWTransformBodyByTmat(int body, const TWTmat &t);
// Whether the record is the identity to the last bit: a move by it changes no coordinate, where
// the toleranced test would let a move of up to 1e-8 per unit of size pass for none.
[[nodiscard]] bool TWTmatIsExactIdentity(const TWTmat &t);
