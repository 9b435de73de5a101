// Small kernel conveniences shared by the add-and-remove-material files.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers.h"

// The tags an enquiry lists; empty with *status set on failure.
inline std::vector<int> KrMAskTags(TWKernelListEnquiry enquiry, int entity, int *status) {
  std::vector<int> out;
  *status = TWAskKernelList(enquiry, entity, &out);
  return out;
}

// The kernel's default body-boolean options with the function and the library's 1e-5 gap.
inline QZ_BODY_boolean_o_t KrMBooleanOptions(int function) {
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = function;
  options.default_tol = tw::kPointTolerance;
  return options;
}
