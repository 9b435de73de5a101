#include "surfacing/rib_profile_extension.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/crown_arc.h"
#include "featurecore/curve_imprint.h"
#include "moniker/thin_feature_defs.h"
#include "os/os.h"

namespace {

struct EdgeCurve {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
};

bool ReadEdgeCurve(int edge, EdgeCurve *out) {
  QZ_VECTOR_t ends[2];
  return QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &out->curve, &out->klass, ends, &out->interval, &out->sense) ==
         QZ_ERROR_no_errors;
}

bool IsArc(QZ_class_t klass) { return klass == QZ_CLASS_circle || klass == QZ_CLASS_ellipse; }

}  // namespace

int KrMAddPTDAttribute(int newEdge, int profileEdge) {
  const int def = KrMGetPTDAttributeDef();
  QZ_tag_t a = 0;
  if (!def || QZ_ATTRIB_create_empty(newEdge, def, &a) != QZ_ERROR_no_errors) return 0;
  return QZ_ATTRIB_set_ints(a, 0, 1, &profileEdge) == QZ_ERROR_no_errors ? 1 : 0;
}

int KrMExtendSingleEdgeWire(int *profile, int target, int *closed) {
  *closed = 0;
  std::vector<int> edges;
  if (TWAskKernelList(QZ_BODY_ask_edges, *profile, &edges) != QZ_ERROR_no_errors || edges.size() != 1) return 0;
  const int edge = edges[0];
  EdgeCurve c;
  if (!ReadEdgeCurve(edge, &c)) {
    TWOsDebuggerOutput("Failed to get curve from edge");
    return 0;
  }
  if (IsArc(c.klass)) {
    int added = 0;
    if (!TWImprintCurveOnBody(*profile, c.curve, c.interval.value[1], c.interval.value[0] + 2.0 * tw::kPi, true, &added))
      return 0;
    int type = 0;
    if (QZ_BODY_ask_type(*profile, &type) != QZ_ERROR_no_errors || type != QZ_BODY_type_sheet_c) return 0;
    if (!added || !KrMAddPTDAttribute(added, edge)) return 0;
    *closed = 1;
    return 1;
  }
  if (c.klass != QZ_CLASS_line) return 1;
  // A line runs on past the target's box both ways.
  QZ_VECTOR_t p[2], t[2];
  const double ends[2] = {c.interval.value[0], c.interval.value[1]};
  for (int k = 0; k < 2; ++k)
    if (QZ_CURVE_eval_with_tangent(c.curve, ends[k], 0, &p[k], &t[k]) != QZ_ERROR_no_errors) return 0;
  const double start[3] = {p[0].coord[0], p[0].coord[1], p[0].coord[2]};
  const double end[3] = {p[1].coord[0], p[1].coord[1], p[1].coord[2]};
  const double along[3] = {t[1].coord[0], t[1].coord[1], t[1].coord[2]};
  const double against[3] = {-t[0].coord[0], -t[0].coord[1], -t[0].coord[2]};
  double backVector[3], aheadVector[3];
  const TWBoxExtentArgs backArgs{target, start, against, 100.0, backVector};
  const TWBoxExtentArgs aheadArgs{target, end, along, 100.0, aheadVector};
  if (!TWGetBoxExtentAlongDirection(&backArgs) || !TWGetBoxExtentAlongDirection(&aheadArgs)) return 0;
  auto length = [](const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
  const double back = length(backVector), ahead = length(aheadVector);
  const double pieces[2][2] = {{ends[0] - back, ends[0]}, {ends[1], ends[1] + ahead}};
  for (const auto &piece : pieces) {
    int added = 0;
    if (!TWImprintCurveOnBody(*profile, c.curve, piece[0], piece[1], false, &added) || !added) return 0;
    if (!KrMAddPTDAttribute(added, edge)) return 0;
  }
  return 1;
}

int KrMExtendArcEnd(int edge, bool atWireStart, int *continuation) {
  *continuation = 0;
  EdgeCurve c;
  if (!ReadEdgeCurve(edge, &c) || !IsArc(c.klass)) return 0;
  const double s = c.interval.value[0], e = c.interval.value[1];
  const QZ_INTERVAL_t rest = atWireStart ? QZ_INTERVAL_t{{e - 2.0 * tw::kPi + KrMArcContinuationGap, s}}
                                         : QZ_INTERVAL_t{{e, s + 2.0 * tw::kPi - KrMArcContinuationGap}};
  QZ_tag_t copy = 0;
  if (QZ_ENTITY_copy(c.curve, &copy) != QZ_ERROR_no_errors) return 0;
  if (QZ_CURVE_make_wire_body(1, &copy, &rest, continuation) != QZ_ERROR_no_errors) return 0;
  TW_BODY_save_to_file(*continuation, "ext_arc");
  return 1;
}
