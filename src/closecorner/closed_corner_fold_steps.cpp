#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "closecorner/closed_corner_fold.h"
#include "closecorner/corner_topology.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/bend_corner_edges.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sync_mode.h"

using namespace twcc;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kBandMargin = 1e-8;
constexpr int kOuterLayerBit = 0x4;
constexpr int kFailedBoolean = 21653;

// The neutral arc of the bend: its radius moved to the neutral fibre, over the bend's turn.
bool NeutralArc(int bend, int attribute, double thickness, double angle, double *arc) {
  int forNf = attribute, forRadius = attribute, props = 0;
  double nf = 0, radius = 0;
  if (TWSMFABAttrGetNF(&forNf, &nf) || TWSMFABAttrGetRadius(&forRadius, &radius) || TWSMGetSMProps(bend, &props) < 0)
    return false;
  const double neutral = (props & kOuterLayerBit) ? radius - (1 - nf) * thickness : radius + nf * thickness;
  *arc = (kPi - angle) * neutral;
  return true;
}

double DistanceToLine(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double foot[3];
  TWProjectPointOntoLine(p, origin, direction, foot);
  return TWMathLength(TWMathPointDifference(p, Pt(foot)));
}

TWPoint3 Along(const TWPoint3 &p, const TWVector3 &d, double s) {
  return TWMathPointPlusVector(p, TWMathMakeVector(d.x * s, d.y * s, d.z * s));
}

}  // namespace

int TWSMComputeCornerPointAndGapLimit(const TWSMCornerGapArgs &a) {
  if (!a.limit || !a.side || !a.corner) return TW_E_INVALIDARG;
  TWTmat develop{};
  if (TWSMBuildTransformAcrossBendNeutralArc(a.bendA, a.thickness, a.d1, a.p2, a.p3, &develop)) return TW_E_FAIL;
  const TWPoint3 q = TWMathTransformPoint(develop, a.p3);

  TAG_LIST edges;
  if (!Related(a.bendB, TWEdgeClass, &edges)) return TW_E_FAIL;
  TWVector3 d{};
  bool found = false;
  for (int edge : edges.to_vector()) {
    int ends[2] = {0, 0};
    TWPoint3 s{}, e{};
    if (found || !TWSMIsMoldEdge(edge) || !EdgeVertices(edge, ends) || !VertexPoint(ends[0], &s) ||
        !VertexPoint(ends[1], &e))
      continue;
    if (TWMathPointsEqual(s, a.p2)) d = Unit(TWMathPointDifference(e, s)), found = true;
    else if (TWMathPointsEqual(e, a.p2)) d = Unit(TWMathPointDifference(s, e)), found = true;
  }
  int attributeB = 0, attributeA = 0;
  if (!found || !TWGetSMBendAttributeTag(a.bendB, &attributeB) ||
      (!TWSMHasSMDeformBendAttribute(a.bendA, &attributeA) && !TWGetSMBendAttributeTag(a.bendA, &attributeA)))
    return TW_E_FAIL;
  double angleB = 0, angleA = 0, arcB = 0, arcA = 0;
  if (TWSMFindBendAngle(a.bendB, &angleB) || !TWSMMeasureBendFaceAngle(a.bendA, &angleA) ||
      !NeutralArc(a.bendB, attributeB, a.thickness, angleB, &arcB) ||
      !NeutralArc(a.bendA, attributeA, a.thickness, angleA, &arcA))
    return TW_E_FAIL;

  const TWVector3 d1 = TWMathDirectionComponents(a.d1);
  const TWPoint3 x = Along(a.p2, d1, arcB / 2), y = Along(a.p2, d, arcA / 2);
  double meet[3];
  int failed = 1;
  TWSMIntersectLines2D({.p0 = x, .q0 = Along(x, d, 1), .p1 = y, .q1 = Along(y, d1, 1), .out = meet, .failed = &failed});
  if (failed) return TW_E_FAIL;
  *a.corner = Pt(meet);
  const TWPoint3 i = *a.corner;

  const double dmax = std::max(TWMathLength(TWMathPointDifference(i, a.p2)), TWMathLength(TWMathPointDifference(i, q)));
  const double dmin = std::min({DistanceToLine(i, a.p2, d1), DistanceToLine(i, q, d1),
                                DistanceToLine(i, a.p2, TWMathPointDifference(q, a.p2))});
  if (dmax <= *a.limit) {
    *a.side = 1;
  } else if (dmin - kBandMargin >= *a.limit) {
    *a.side = 0;
  } else if (*a.limit <= (dmax + dmin) / 2 || TWSMIsSyncMode()) {
    *a.limit = dmin - kBandMargin;
    *a.side = 0;
  } else {
    *a.limit = dmax + kBandMargin;
    *a.side = 1;
  }
  return 0;
}

int TWSMUniteMergingImprints(int target, int tool) {
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = QZ_LOGICAL_true;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const QZ_tag_t tools[1] = {tool};
  if (TW_QZ_BODY_boolean_2(target, 1, tools, &options, nullptr, results.Out())) return TW_E_FAIL;
  return results->result == kFailedBoolean ? TW_E_FAIL : 0;
}
