/*
 * Finds the first pair of side faces, one of the part and one of a new flange, that lie on each
 * other, and trims the flange at the relief faces beside the part face. Boxes, planes and a
 * measured overlap of convex outlines are tried before the kernel's coincidence test. Ahead of the
 * trims the flange's marked bend gets bend attributes; afterwards these become markers again, but
 * only if they were placed in the same call. The flange body and its face go to the trim by
 * address, so later steps use what it leaves there.
 */
#include "contourflange/coincident_flange.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "math/tw_math_2d.h"
#include "contourflange/base_contour_flange.h"
#include "contourflange/chain_walk.h"
#include "contourflange/corner_relief.h"
#include "contourflange/flange_bend_attributes.h"
#include "contourflange/relief_trim.h"
#include "kernelaccess/box_overlap.h"
#include "kernelaccess/face_coincidence.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/library_shortcuts.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sync_mode.h"

namespace {

constexpr int kMaxReliefVertices = 3;
constexpr int kOuterBendBit = 0x04;

// For a body this gives its faces; for a face the callers use the result as the faces beside it. A
// failed query shows only in the flag, so the flag has to be checked before an empty list is
// believed.
std::vector<int> Faces(int entity, bool *ok) { return TWTopologyOf(entity, TWFaceClass, ok); }

TWVector3 Unit(const TWVector3 &v) { return TWUnitOrUnchanged(v); }

// Whether the boxes come within the coincidence distance of each other: faces whose boxes stay
// further apart can neither coincide nor touch, and the kernel's coincidence test is not asked.
bool BoxesMeet(const QZ_BOX_t &a, const QZ_BOX_t &b) { return TWBoxesMeet(a, b, kTWSMFlangeFaceCoincidence); }

// Whether both faces lie on planes that are not one plane (crossing, or parallel and apart): such
// faces neither coincide nor touch face to face. False when either is not planar.
bool OnDifferentPlanes(int faceA, int faceB) {
  QZ_PLANE_sf_t p[2]{};
  const int faces[2] = {faceA, faceB};
  for (int k = 0; k < 2; ++k)
    if (!TWGetFacePlane(faces[k], &p[k])) return false;
  const TWVector3 na = TWVectorFrom(p[0].basis_set.axis), nb = TWVectorFrom(p[1].basis_set.axis);
  // The absolute value lets opposed normals count as parallel. With the tolerance of 1e-8 the
  // planes count as crossing from a tilt of about 0.00014 rad.
  if (1 - std::fabs(TWDot(na, nb)) > tw::kLinearTolerance) return true;
  const TWVector3 apart = TWPointFrom(p[1].basis_set.location) - TWPointFrom(p[0].basis_set.location);
  // Reached for parallel planes only, where the offset along one normal is the gap between them:
  // 2e-6 mm is apart, 5e-7 mm is not.
  return std::fabs(TWDot(apart, na)) > kTWSMFlangeFaceCoincidence;
}

// The corners, in loop order, of a plane face bounded by one loop of straight edges; false for
// any other face.
bool StraightLoopCorners(int face, std::vector<TWPoint3> *corners) {
  std::vector<int> loops, edges, vertices;
  // A second loop would be a hole, which the area measure cannot take into account, so such a face
  // is left to the kernel.
  if (TWAskKernelList(QZ_FACE_ask_loops, face, &loops) != QZ_ERROR_no_errors || loops.size() != 1 ||
      TWAskKernelList(QZ_LOOP_ask_edges, loops[0], &edges) != QZ_ERROR_no_errors ||
      TWAskKernelList(QZ_LOOP_ask_vertices, loops[0], &vertices) != QZ_ERROR_no_errors || edges.size() < 3 ||
      vertices.size() != edges.size())
    return false;
  for (int e : edges)
    if (!TWVYIsLinearEdge(e)) return false;
  for (int v : vertices) {
    TWPoint3 p;
    if (!TWSMChainVertexPosition(v, &p)) return false;
    corners->push_back(p);
  }
  return true;
}

// Twice the signed area of the triangle o, a, b, positive when b lies to the left of the line from
// o to a: (0,0), (1,0), (0,1) gives 1.
double Cross2(const TWPoint2 &o, const TWPoint2 &a, const TWPoint2 &b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Positive for an anticlockwise polygon, negative for a clockwise one; the closing edge is
// included through the modulo.
double SignedArea(const std::vector<TWPoint2> &p) {
  double twice = 0;
  for (std::size_t i = 0; i < p.size(); ++i) twice += Cross2(TWPoint2{}, p[i], p[(i + 1) % p.size()]);
  return 0.5 * twice;
}

// Whether the polygon turns the same way at every corner, none of them straight.
bool Convex(const std::vector<TWPoint2> &p) {
  const std::size_t n = p.size();
  int turns = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double c = Cross2(p[i], p[(i + 1) % n], p[(i + 2) % n]);
    if (std::fabs(c) <= tw::kLinearTolerance) return false;
    turns += c > 0 ? 1 : -1;
  }
  // A square makes four turns of one sign, and 4 equals its corner count. A pentagon with one
  // corner turned inwards sums to 4 - 1 = 3, not 5, and is refused.
  return static_cast<std::size_t>(std::abs(turns)) == n;
}

// The part of polygon a inside the convex, anticlockwise polygon b.
std::vector<TWPoint2> ClipToConvex(std::vector<TWPoint2> a, const std::vector<TWPoint2> &b) {
  // Each edge of b cuts away what lies to its right, and the next edge works on the remainder.
  // This holds only for an anticlockwise b; a clockwise one would keep the wrong side. Once
  // nothing is left the loop ends, and the area is 0.
  for (std::size_t i = 0; i < b.size() && !a.empty(); ++i) {
    const TWPoint2 &p = b[i], &q = b[(i + 1) % b.size()];
    std::vector<TWPoint2> kept;
    for (std::size_t j = 0; j < a.size(); ++j) {
      const TWPoint2 &s = a[j], &e = a[(j + 1) % a.size()];
      const double ds = Cross2(p, q, s), de = Cross2(p, q, e);
      if (ds >= 0) kept.push_back(s);
      if ((ds >= 0) != (de >= 0)) {
        // The ends lie on different sides, one distance being negative and the other not, so the
        // divisor cannot be 0. Distances 2 and -1 put the crossing at t = 2/3 of the way from s to
        // e.
        const double t = ds / (ds - de);
        kept.push_back(TWPoint2{s.x + t * (e.x - s.x), s.y + t * (e.y - s.y)});
      }
    }
    a = std::move(kept);
  }
  return a;
}

}  // namespace

bool TWSMCoplanarOverlap(int faceA, int faceB, int *result) {
  TWPlane planes[2];
  std::vector<TWPoint3> corners[2];
  const int faces[2] = {faceA, faceB};
  for (int k = 0; k < 2; ++k)
    if (!TWGetOrientedFacePlane(faces[k], &planes[k]) || !StraightLoopCorners(faces[k], &corners[k])) return false;
  // Checked in both directions: the corners of a small face can all lie near the plane of a large,
  // slightly tilted one whose own corners are far from the small face's plane.
  for (int k = 0; k < 2; ++k) {
    const TWVector3 n{planes[1 - k].normal.x, planes[1 - k].normal.y, planes[1 - k].normal.z};
    for (const TWPoint3 &c : corners[k])
      if (std::fabs(TWDot(c - planes[1 - k].point, n)) > kTWSMSamePlaneGap) return false;
  }
  const TWVector3 n{planes[0].normal.x, planes[0].normal.y, planes[0].normal.z};
  // The seed must not be nearly parallel to the normal, or the cross product would vanish. For n =
  // (0,0,1) this gives u = (0,1,0) and v = (-1,0,0), so anticlockwise in (u, v) is anticlockwise
  // about n.
  const TWVector3 seed = std::fabs(n.x) < 0.9 ? TWVector3{1, 0, 0} : TWVector3{0, 1, 0};
  const TWVector3 u = TWUnitOrUnchanged(TWCross(n, seed)), v = TWCross(n, u);
  std::vector<TWPoint2> flat[2];
  for (int k = 0; k < 2; ++k) {
    for (const TWPoint3 &c : corners[k]) {
      const TWVector3 d = c - planes[0].point;
      flat[k].push_back(TWPoint2{TWDot(d, u), TWDot(d, v)});
    }
    if (!Convex(flat[k])) return false;
    // The loop of a back-to-back face can run clockwise in the first face's frame, while the
    // clipping needs its second polygon anticlockwise.
    if (SignedArea(flat[k]) < 0) std::reverse(flat[k].begin(), flat[k].end());
  }
  // A small overlap is not denied, only left undecided: a shared strip of 0.005 by 0.01 mm has
  // 5e-5 mm2 and goes to the kernel's test.
  if (std::fabs(SignedArea(ClipToConvex(flat[0], flat[1]))) < kTWSMSureSharedArea) return false;
  const TWVector3 m{planes[1].normal.x, planes[1].normal.y, planes[1].normal.z};
  *result = TWDot(n, m) > 0 ? QZ_FACE_coi_same_c : QZ_FACE_coi_opposed_c;
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::CoplanarOverlapByMeasure);
  return true;
}

int TWSMGetBendFaceAngle(int bendFace, double *angle) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  QZ_CYL_sf_t cyl{};
  if (QZ_FACE_ask_surf(bendFace, &surf) != QZ_ERROR_no_errors || QZ_ENTITY_ask_class(surf, &klass) != QZ_ERROR_no_errors ||
      klass != QZ_CLASS_cyl || QZ_CYL_ask(surf, &cyl) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  TAG_LIST edges;
  if (!query_topology(bendFace, TWEdgeClass, &edges)) return TW_E_FAIL;
  int picked[2] = {0, 0}, count = 0;
  // Fills the free places up to two and keeps what an earlier call picked. A second edge collinear
  // with the first is passed over, since both would give the same direction from the axis and so
  // no sweep.
  const auto pick = [&](auto qualifies) {
    for (int e : edges.to_vector()) {
      if (count == 2) return;
      if (!e || !qualifies(e) || (count == 1 && (e == picked[0] || TWSMAreLinearEdgesCollinear(picked[0], e))))
        continue;
      picked[count++] = e;
    }
  };
  // Mold edges are preferred; other straight edges only fill the places still open.
  pick([](int e) { return TWSMIsMoldEdge(e) != 0; });
  if (count < 2) pick([](int e) { return TWVYIsLinearEdge(e) != 0; });
  if (count == 2) {
    const TWPoint3 c = TWPointFrom(cyl.basis_set.location);
    const TWVector3 a = Unit(TWVectorFrom(cyl.basis_set.axis));
    TWVector3 r[2];
    for (int k = 0; k < 2; ++k) {
      double s[3], e[3], foot[3];
      if (!TW_EDGE_ask_end_points(picked[k], s, e)) return TW_E_FAIL;
      // Dropping the edge's start point onto the axis leaves the pure radial direction, whatever
      // the point's height along the axis. Radial directions 30 degrees apart give an included
      // angle of 150 degrees.
      TWProjectPointOntoLine(TWPointFrom(s), c, a, foot);
      r[k] = Unit(TWPointFrom(s) - TWPointFrom(foot));
    }
    *angle = tw::kPi - TWMathAngle(r[0], r[1]);
    return TW_OK;
  }
  // The cylinder's angular parameter runs in u: its range on the face is the swept angle.
  QZ_UVBOX_t box{};
  if (QZ_FACE_find_uvbox(bendFace, &box) != QZ_ERROR_no_errors) return TW_E_FAIL;
  *angle = tw::kPi - std::fabs(box.param[2] - box.param[0]);
  return TW_OK;
}

int TWSMPlaceBendAttributesOnCoincidentFlange(int partFace, int flangeFace, double neutralFactor, int *placed) {
  bool ok = true;
  const std::vector<int> around = Faces(flangeFace, &ok);
  if (!ok) return TW_E_FAIL;
  int b1 = 0, b2 = 0;
  for (int f : around) {
    if (KrMSMHasAttributeValue(f, kTWSMFillLayerMarker2)) b1 = f;
    if (KrMSMHasAttributeValue(f, kTWSMFillLayerMarker1)) b2 = f;
  }
  // An incomplete pair, or one that already has a bend attribute, is success without work: *placed
  // is not written, so the caller must set it to 0 beforehand.
  if (!b1 || !b2 || TWSMHasSMBendAttribute(b1, nullptr) || TWSMHasSMBendAttribute(b2, nullptr)) return TW_OK;
  int f = 0, e = 0;
  for (int g : Faces(b1, &ok))
    if (!f && KrMSMHasAttributeValue(g, kTWSMBendCapFaceMarker)) f = g;
  if (!ok) return TW_E_FAIL;
  for (int g : Faces(partFace, &ok))
    if (!e && TWSMHasSMFaceAttribute(g, nullptr) && KrMSMHasAttributeValue(g, kTWSMBendBaseFaceMarker)) e = g;
  if (!ok) return TW_E_FAIL;
  int layer = 0, opposed = 0;
  // Without both neighbouring faces the layer and the opposed flag stay 0, and the attributes are
  // still placed, with 0 for the face that was not found.
  if (f && e) {
    if (const int st = TWSMGetSMLayer(e, &layer); st < 0) return st;
    int common = 0;
    if (const int st = TWSMFindCommonEdgeOfFaces(b1, f, &common); st < 0) return st;
    double m[3], n1[3], nF[3], nE[3];
    if (TWSMGetEdgeMidPoint(common, m) != 0 || !TWGetFaceNormalAtPoint(b1, m, n1) ||
        !TWGetFaceNormalAtPoint(f, m, nF) || !TWGetFaceNormalAtPoint(e, nullptr, nE))
      return TW_E_FAIL;
    // The dot product of opposite unit normals is -1, so the sum is near 0 exactly when the
    // flange's cap face and the part's base face look in opposite directions.
    opposed = std::fabs(TWDot(Unit(TWVectorFrom(nF)), Unit(TWVectorFrom(nE))) + 1) < tw::kLinearTolerance ? 1 : 0;
  }
  double angle = 0;
  if (TWSMGetBendFaceAngle(b1, &angle) != TW_OK) return TW_E_FAIL;
  TWTmat identity = TWMathIdentityTmat();
  const int status = TWSMPlaceSMBendAttributesOnBendPair(e, f, b1, b2, neutralFactor, &identity, angle, layer, opposed);
  if (status >= 0 && placed) *placed = 1;
  return status;
}

int TWSMRestoreFlangeBendMarkers(int flangeFace) {
  bool ok = true;
  int b1 = 0, b2 = 0;
  for (int f : Faces(flangeFace, &ok)) {
    int attribute = 0, props = 0;
    if (!TWSMHasSMBendAttribute(f, &attribute)) continue;
    if (TWSMFABAttrGetProps(&attribute, &props) != 0) return TW_E_FAIL;
    // The property bits of the attribute tell the two bend faces apart; they must be read before
    // the attributes are deleted below.
    if (props & kOuterBendBit) b1 = f;
    else b2 = f;
  }
  if (!ok) return TW_E_FAIL;
  int status = TW_OK;
  for (const auto &[face, marker] : {std::pair{b1, kTWSMFillLayerMarker2}, std::pair{b2, kTWSMFillLayerMarker1}}) {
    if (!face) continue;
    // The attribute goes first and the marker follows; when either step fails the call stops,
    // leaving the faces handled so far changed.
    if (!TWSMDeleteSMFABAttribute(face) || (status = KrMSMPutAttribute(face, marker)) != 0) return TW_E_FAIL;
  }
  if (!b1) return status;
  for (int g : Faces(b1, &ok)) {
    if (!TWSMHasSMBendAttribute(g, nullptr) && !TWSMHasSMFaceAttribute(g, nullptr)) continue;
    if ((status = KrMSMPutAttribute(g, kTWSMBendCapFaceMarker)) != 0) return TW_E_FAIL;
  }
  return ok ? status : TW_E_FAIL;
}

int TWSMFindCoincidentFlangeFaces(int *flangeBody, int partBody, double thickness, double neutralFactor,
                                  int recomputeContext, int featureType, unsigned computeVersion, int *unite) {
  bool okPart = true, okFlange = true;
  const std::vector<int> partFaces = Faces(partBody, &okPart), flangeFaces = Faces(*flangeBody, &okFlange);
  if (!okPart || !okFlange) return TW_E_FAIL;
  QZ_FACE_is_coincident_o_t options{};
  options.o_t_version = 2;
  // The part grows with every flange of a chain: only its faces near the flange are compared.
  QZ_BOX_t flangeBox{};
  if (QZ_TOPOL_find_box(*flangeBody, &flangeBox) != QZ_ERROR_no_errors) return TW_E_FAIL;
  std::vector<QZ_BOX_t> flangeBoxes(flangeFaces.size());
  for (std::size_t i = 0; i < flangeFaces.size(); ++i)
    if (QZ_TOPOL_find_box(flangeFaces[i], &flangeBoxes[i]) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int c = 0, d = 0;
  for (int pf : partFaces) {
    // Layer faces are skipped on both bodies, so only side faces can form the pair.
    if (TWSMHasSMLayerFaceAttribute(pf, nullptr)) continue;
    QZ_BOX_t partBox{};
    if (QZ_TOPOL_find_box(pf, &partBox) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (!BoxesMeet(partBox, flangeBox)) continue;
    for (std::size_t i = 0; i < flangeFaces.size(); ++i) {
      const int ff = flangeFaces[i];
      if (!BoxesMeet(partBox, flangeBoxes[i]) || TWSMHasSMLayerFaceAttribute(ff, nullptr) ||
          OnDifferentPlanes(pf, ff))
        continue;
      int result = 0;
      // When the measured overlap answers, the kernel is not asked. When shortcuts are off or the
      // measure is undecided, the kernel's test supplies the result, and its failure ends the
      // search.
      if (!(TWLibraryShortcutsOn() && TWSMCoplanarOverlap(pf, ff, &result)) &&
          TWFaceCoincidence(pf, ff, kTWSMFlangeFaceCoincidence, &options, &result) != QZ_ERROR_no_errors)
        return TW_E_FAIL;
      if (result == QZ_FACE_coi_same_c || result == QZ_FACE_coi_opposed_c || TWSMAreFacesOpposedAndTouching(pf, ff)) {
        c = pf, d = ff;
        break;
      }
    }
    // The inner break leaves only the loop over the flange faces; this one makes the first pair
    // found final.
    if (c) break;
  }
  // With no pair *unite is left as the caller set it, unlike the case without relief faces, which
  // writes 0.
  if (!c) return TW_OK;

  bool ok = true;
  const std::vector<int> aroundC = Faces(c, &ok);
  if (!ok) return TW_E_FAIL;
  // The first neighbour of the part face on layer 1 decides below which end of each relief edge is
  // trimmed at.
  int l1 = 0;
  for (int g : aroundC) {
    int layer = 0;
    if (l1 || !TWSMHasSMFaceAttribute(g, nullptr)) continue;
    if (TWSMGetSMLayer(g, &layer) < 0) return TW_E_FAIL;
    if (layer == 1) l1 = g;
  }
  std::vector<int> vertices;
  for (int g : aroundC) {
    if (static_cast<int>(vertices.size()) == kMaxReliefVertices) break;
    int value = 0;
    if (TWSMHasSMLayerFaceAttribute(g, nullptr) || !KrMSMGetAttribute(g, &value) || value != kTWSMCornerReliefMarker)
      continue;
    int edge = 0;
    QZ_tag_t v[2] = {0, 0};
    if (TWSMFindCommonEdgeOfFaces(c, g, &edge) < 0 || QZ_EDGE_ask_vertices(edge, v) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    // The edge between the part face and the relief face has two ends; the one on the layer 1 face
    // is taken, and the second end is the fallback when the first is not on it.
    vertices.push_back(TWSMEntityHasFace(v[0], l1) ? v[0] : v[1]);
  }
  if (vertices.empty()) {
    *unite = 0;
    return TW_OK;
  }
  *unite = 1;
  int placed = 0;
  // Has to come before the trims, and *placed records whether there is anything to turn back after
  // them.
  if (const int st = TWSMPlaceBendAttributesOnCoincidentFlange(c, d, neutralFactor, &placed); st < 0) return st;
  for (int v : vertices) {
    // The marking is redone after the trim; a failure here only leaves edges free to merge.
    if (TWSMIsSyncMode()) (void)TWSMMarkBendSideEdgesNoMerge(*flangeBody);
    const int st = TWSMTrimFlangeEndToRelief(flangeBody, partBody, &d, c, v, thickness, recomputeContext, featureType,
                                             computeVersion);
    if (st < 0) return st;
  }
  // Attributes the bend already had before this call are left alone; only those placed above
  // become markers again.
  return placed ? TWSMRestoreFlangeBendMarkers(d) : TW_OK;
}
