// Small kernel conveniences shared by the add-and-remove-material files.
#pragma once

#include <qz/qz.h>
#include <qz/qz_range.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers.h"

// The tags an enquiry lists; empty with *status set on failure.
inline std::vector<int> KrMAskTags(TWKernelListEnquiry enquiry, int entity, int *status) {
  std::vector<int> out;
  *status = TWAskKernelList(enquiry, entity, &out);
  return out;
}

// The kernel's default body-boolean options with the function and the library's 1e-5 gap.
inline QZ_BODY_boolean_o_t KrMBooleanOptions(int function) {
  return TWBooleanOptions(function, false, false, tw::kPointTolerance);
}

// Every face, edge and vertex of the topology by its distance from the point, nearest first
// (kernel memory, counted). The kernel's code.
inline int KrMLocalRangesToPoint(int topology, const double point[3], TWKernelArray<QZ_range_r_t> *ranges) {
  QZ_range_o_t options{};
  options.o_t_version = 3;
  options.opt_level = QZ_range_opt_minimum_c;
  options.result_kind = QZ_range_report_entities_c;
  options.bound_type = QZ_range_bound_none_c;
  const QZ_VECTOR_t at{{point[0], point[1], point[2]}};
  return QZ_TOPOL_range_local_vector(topology, &at, &options, ranges->count_out(), ranges->out());
}

// The area of a face; HUGE_VAL when the kernel cannot measure it.
inline double KrMFaceArea(int face) {
  const QZ_TOPOL_eval_mass_props_o_t options{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  double area = HUGE_VAL;
  const QZ_tag_t f = face;
  if (QZ_TOPOL_eval_mass_props(1, &f, 1.0, &options, &area, nullptr, nullptr, nullptr, nullptr)) return HUGE_VAL;
  return area;
}
