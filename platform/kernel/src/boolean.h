// The body boolean as the other operations of the kernel use it (face booleans, unions of
// bodies, the fallback unites of the repairs).
#pragma once

#include <qz/qz_boolean.h>

#include "boolean_support.h"

#include <vector>

namespace qzk {

struct BooleanOutcome {
  int status = QZ_boolean_result_success_c;
  std::vector<QZ_tag_t> bodies;
  std::vector<int> problems;
  std::vector<TrackRec> tracks;
  bool no_change = false;  // a subtraction whose tools missed: target untouched, tools consumed
};

QZ_BODY_boolean_o_t default_boolean_options();

// Runs inside a changing entry: a non-zero code leaves the table to the caller's roll-back; a
// failed status changes nothing.
QZ_error_t body_boolean(Session &s, QZ_tag_t target, const std::vector<QZ_tag_t> &tools,
                        const QZ_BODY_boolean_o_t &given, bool want_tracking, BooleanOutcome *out);
void write_boolean_results(const BooleanOutcome &b, QZ_boolean_r_t *results);

}  // namespace qzk
