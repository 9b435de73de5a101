/*
 * Builds the solid of a flap that stays attached at a hinge and tilts up beside its slit. The two
 * section builders each work out a closed outline in the plane of D and H, with a marker per
 * segment, and hand it to SweepFlap. There the markers lead from the outline's edges to the swept
 * faces, which are named and then paired across the two layers. The rounded builder differs in its
 * foot and in the two corner rounds it asks for.
 */
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "formed/bead_sweep.h"
#include "formed/formed_sheet_faces.h"
#include "formed/louver_curves.h"
#include "formed/louver_sections.h"
#include "formed/outline_sheets.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/section_solid.h"
#include "taglist/tag_list.h"

namespace {

// Flange bind data of the lanced section's faces: family 4, variant 3, the kind by face.
constexpr int kBindFamily = 4, kLancedVariant = 3;
constexpr int kStartCapKind = 406, kEndCapKind = 407;

// Kind 0 means no name: SweepFlap passes over such faces, which keeps the hinge wall, the hinge
// floor and unmarked edges out of the bind data.
int KindOf(int marker) {
  switch (marker) {
    case kKrMLancedFlapLower: return 401;
    case kKrMLancedFlapUpper: return 402;
    case kKrMLancedFlapEnd: return 403;
    case kKrMLancedOuterRound: return 404;
    case kKrMLancedInnerRound: return 405;
    default: return 0;
  }
}

double AngleBetween(const TWVector3 &a, const TWVector3 &b) {
  return TWSafeAcos(TWDot(TWUnitVector(a), TWUnitVector(b)));
}

// The point of the hinge on the face the louver rises from.
TWPoint3 HingePoint(const KrMLouverGeometry &g) {
  const TWPoint3 q = g.S + g.d * g.D;
  // With H against n the louver rises from the far face, a thickness t along H from the slit face.
  // Either way the builders find the opposite face at t back along H from this point.
  return KrMLouverRisesFromSlitFace(g) ? q : q + g.t * g.H;
}

// The swept flap: the outline swept along the slit, its faces named by the edge each came from
// and the flap faces (and the round faces) paired. The marks are removed on every exit.
PartOutcome SweepFlap(const KrMLouverGeometry &g, const KrMMarkedOutline &outline,
                      const std::vector<KrMOutlineRound> &rounds, int layer, int *section) {
  *section = 0;
  CTWScratchBody body;
  if (KrMMakeOutlineSheet(outline, rounds, body.Out(), nullptr)) return KrMSetOutcome(TW_E_FAIL);
  TW_BODY_save_to_file(body.Get(), "lancedCSW");
  // Read while the body is still the sheet: the sweep reports each lateral face with its base
  // edge, and this list leads from that edge back to its marker.
  const std::vector<std::pair<int, int>> markers = KrMEdgeMarkers(body.Get());
  TAG_LIST starts, ends;
  int n = 0;
  TWKernelArray<int> laterals, bases;
  if (TWSweepSheetToSectionSolid(g.namingOwner, body.Get(), &g.L, TWDistance(g.E, g.S), &starts, &ends, 0, nullptr, 0,
                                 &n, laterals.out(), bases.out(), nullptr) ||
      starts.valid_count() == 0 || ends.valid_count() == 0)
    return KrMSetOutcome(TW_E_FAIL);
  TW_BODY_save_to_file(body.Get(), "lancedCSB");
  const auto name = [&](int face, int kind) {
    return KrMRegisterFlangeBindData(face, g.namingContext, g.base, kBindFamily, kLancedVariant, kind, g.namingOwner, 0,
                                     0) == 0;
  };
  // Indexed by marker less kKrMLancedHingeWall, so each marker that has a kind must lie between
  // the hinge wall and the inner round. An entry of 0 means that no such face was swept.
  int faceOf[kKrMLancedInnerRound + 1 - kKrMLancedHingeWall] = {};
  for (int i = 0; i < n; ++i) {
    const int marker = KrMMarkerOfEdge(markers, bases[i]);
    if (!KindOf(marker)) continue;
    if (!name(laterals[i], KindOf(marker))) return KrMSetOutcome(TW_E_FAIL);
    faceOf[marker - kKrMLancedHingeWall] = laterals[i];
  }
  const int upper = faceOf[kKrMLancedFlapUpper - kKrMLancedHingeWall];
  const int lower = faceOf[kKrMLancedFlapLower - kKrMLancedHingeWall];
  if (!upper || !lower || !name(starts[0], kStartCapKind) || !name(ends[0], kEndCapKind))
    return KrMSetOutcome(TW_E_FAIL);
  PartOutcome paired = KrMPairLouverDeformFaces(upper, lower, layer, g.base);
  const int inner = faceOf[kKrMLancedInnerRound - kKrMLancedHingeWall];
  const int outer = faceOf[kKrMLancedOuterRound - kKrMLancedHingeWall];
  // Without rounds both entries are 0 and the flap faces are the only pair. The inner round goes
  // on the same layer as the upper flap face.
  if (paired.Success() && inner && outer) paired = KrMPairLouverDeformFaces(inner, outer, layer, g.base);
  // The marks are removed before the pairing result is tested. *section is still 0 if either
  // fails.
  if (KrMSMRemoveAllAttributes(body.Get()) < 0 || !paired.Success()) return KrMSetOutcome(TW_E_FAIL);
  *section = body.Release();
  return KrMSetOutcome(0);
}

}  // namespace

PartOutcome KrMPairLouverDeformFaces(int faceA, int faceB, int layer, int base) {
  return KrMSetOutcome(KrMPairDeformFaces(base, faceA, layer, faceB, layer == 1 ? 2 : 1) ? TW_E_FAIL : 0);
}

PartOutcome KrMMakeLancedLouverSection(const KrMLouverGeometry &g, int layer, int *section) {
  if (!section) return KrMSetOutcome(TW_E_INVALIDARG);
  // For h below d the flap keeps its length d while tilting: d 10 and h 6 give s 8, so its tip
  // lies 8 back from the hinge and 6 up.
  const double s = std::sqrt(std::fabs(g.d * g.d - g.h * g.h));
  const TWPoint3 p0 = HingePoint(g), p1 = p0 - g.t * g.H;
  // The flap's end is cut along H, not square to the flap, so it measures d * t / s to keep the
  // thickness t: with d 10, s 8 and t 1 it is 1.25.
  const TWPoint3 p4 = p0 + g.h * g.H - s * g.D, p3 = p4 - (g.d * g.t / s) * g.H;
  // k is the distance from p1, against D, to where the lower flap face meets the hinge floor. It
  // equals t times the tangent of half the tilt: d 10, h 6 and t 1 give 1/3.
  const double phi = AngleBetween(g.D, p4 - p0), k = std::fabs(g.t / std::tan(tw::kPi - phi / 2));
  KrMMarkedOutline o{.normal = g.L, .points = {}, .bulges = {}, .markers = {}};
  const auto add = [&](TWPoint3 p, int marker) {
    o.points.push_back(p);
    o.bulges.push_back(0.0);
    o.markers.push_back(marker);
  };
  add(p0, kKrMLancedHingeWall);
  // A flat flap (h 0) leaves no hinge floor.
  if (k > tw::kLinearTolerance) {
    add(p1, kKrMLancedHingeFloor);
    add(p1 - k * g.D, kKrMLancedFlapLower);
  } else {
    // Here p1 - k * D would fall on p1 and start an empty segment, so p1 itself starts the lower
    // flap face.
    add(p1, kKrMLancedFlapLower);
  }
  add(p3, kKrMLancedFlapEnd);
  add(p4, kKrMLancedFlapUpper);
  add(p0, 0);
  return SweepFlap(g, o, {}, layer, section);
}

PartOutcome KrMMakeRoundedLancedLouverSection(const KrMLouverGeometry &g, double R, double sb, int layer,
                                              int *section) {
  if (!section) return KrMSetOutcome(TW_E_INVALIDARG);
  const double s = std::sqrt(std::fabs(g.d * g.d - g.h * g.h));
  const TWPoint3 q0 = HingePoint(g);
  const TWPoint3 p0 = q0 + sb * g.D, p1 = p0 - g.t * g.H;
  const TWPoint3 top = q0 + g.h * g.H - s * g.D, under = top - (g.d * g.t / s) * g.H;
  const double phi = AngleBetween(g.D, top - q0), k = std::fabs(g.t / std::tan(tw::kPi - phi / 2));
  // Both rounds end at the same distance from the hinge along D. With d 10, h 6, t 1 and R 3 the
  // die round reaches 2/3 from q0, and the punch round reaches 1 from w, which lies 1/3 behind.
  const TWPoint3 w = q0 - g.t * g.H - k * g.D;
  const KrMMarkedOutline o{.normal = g.L,
                           .points = {p0, p1, w, under, top, q0, p0},
                           .bulges = {0, 0, 0, 0, 0, 0, 0},
                           .markers = {0, 0, kKrMLancedFlapLower, kKrMLancedFlapEnd, kKrMLancedFlapUpper, 0, 0}};
  // The die round where the flap leaves the face, the punch round on the far face.
  return SweepFlap(g, o, {{5, R - g.t, kKrMLancedInnerRound}, {2, R, kKrMLancedOuterRound}}, layer, section);
}
