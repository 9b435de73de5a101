/*
 * Builds the sheet body of a bend between two faces already in place and names its faces. Markers
 * lead to the reference, connect and base faces; their normals and a shared edge give the bend
 * axis, after the bend line has been laid into the base plane. The point pairs are then turned to
 * run the same way, because the end comparison and the corner points pair start with start. That
 * comparison picks one of two constructions, and the body is handed out only once it has been
 * named.
 */
#include "contourflange/flange_bend_geometry.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "flange/bend_fill.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

TWVector3 Snap(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWAsVector(d);
}
TWVector3 Unit(const TWVector3 &v) { return TWUnitOrUnchanged(v); }

TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double out[3];
  TWProjectPointOntoLine(p, origin, direction, out);
  return TWPointFrom(out);
}

// The faces of the body marked with the value; a negative search status is returned.
int Marked(int body, int marker, std::vector<int> *faces) {
  TAG_LIST found;
  const int st = KrMSMFindAttributeWithThisId(body, marker, &found);
  if (st < 0) return st;
  for (int f : found.to_vector())
    if (f) faces->push_back(f);
  return TW_OK;
}

// Of several base reference faces, the first whose temporary index holds the key.
int PickByKey(const std::vector<int> &faces, int key, int *face) {
  const int def = TWGetTemporarySMIndexAttributeDef();
  if (!def) return TW_E_FAIL;
  for (int f : faces) {
    int n = 0;
    TWKernelArray<QZ_tag_t> attribs;
    if (QZ_ENTITY_ask_attribs(f, def, &n, attribs.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    for (int i = 0; i < n; ++i) {
      int count = 0;
      TWKernelArray<int> values;
      if (QZ_ATTRIB_ask_ints(attribs[i], 0, &count, values.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
      for (int k = 0; k < count; ++k)
        if (values[k] == key) {
          *face = f;
          return TW_OK;
        }
    }
  }
  // No match is not an error here: *face keeps its value, and the caller, which starts it at 0,
  // treats that as a failure.
  return TW_OK;
}

}  // namespace

int TWSMProjectPointOntoFacePlane(int face, const double point[3], double out[3]) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(face, &surf) != QZ_ERROR_no_errors || QZ_ENTITY_ask_class(surf, &klass) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  if (klass != QZ_CLASS_plane) return TW_E_INVALIDARG;
  QZ_PLANE_sf_t plane{};
  if (QZ_PLANE_ask(surf, &plane) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const TWVector3 n = Unit(TWVectorFrom(plane.basis_set.axis));
  const TWPoint3 p = TWPointFrom(point);
  // Takes away the signed distance along the unit normal: for the plane z = 2 the point (1, 1, 5)
  // lies 3 above it and becomes (1, 1, 2).
  TWWrite(p - TWDot(p - TWPointFrom(plane.basis_set.location), n) * n, out);
  return TW_OK;
}

// Only positions along the axis count, since the points are dropped onto its line before they are
// compared. With the axis along x, a bend line from x = 0 to 10 and a flange from 10 to 2, the
// flange is swapped to run from 2 to 10; the start then differs and the end does not.
void TWSMCompareBendLineEnds(TWPoint3 *flangeStart, TWPoint3 *flangeEnd, TWPoint3 axisPoint, TWPoint3 bendStart,
                             TWPoint3 bendEnd, TWVector3 axisDirection, int *startDiffers, int *endDiffers) {
  const TWVector3 d1 = Snap(bendEnd - bendStart), d2 = Snap(*flangeEnd - *flangeStart);
  if (TWDot(d1, d2) < 0) std::swap(*flangeStart, *flangeEnd);
  const TWVector3 a = Unit(axisDirection);
  *startDiffers = TWSMArePointsCoincident(Foot(bendStart, axisPoint, a), Foot(*flangeStart, axisPoint, a)) ? 0 : 1;
  *endDiffers = TWSMArePointsCoincident(Foot(bendEnd, axisPoint, a), Foot(*flangeEnd, axisPoint, a)) ? 0 : 1;
}

void TWSMGetFlangeBendNamingWords(TWVector3 axis, TWVector3 bendDirection, int segmentId, int segmentFlag, int *a,
                                  int *b) {
  const bool along = TWDot(axis, bendDirection) > 0;
  *a = along ? segmentId : segmentFlag;
  *b = along ? segmentFlag : segmentId;
  // Id 5 with flag 0 gives (5, 0) along the axis and (0, 5) against it, so the order carries the
  // sense; equal words could not show it and are cleared.
  if (*a && *a == *b) *a = *b = 0;
}

bool TWSMFindFlangeBendAxis(TWPoint3 q0, TWVector3 u, TWVector3 nB, TWVector3 nR, TWVector3 nC, TWPoint3 l1,
                            TWPoint3 bendLineStart, double radius, double *angle, TWPoint3 *axisPoint,
                            TWVector3 *axisDirection) {
  // Only normals facing the same way take the half turn. Opposed normals are parallel too, but go
  // on to the plane intersection.
  if (std::fabs(1 - TWDot(nR, nC)) < tw::kParallelTolerance) {
    *axisPoint = q0 - radius * nB;
    *axisDirection = u;
    *angle = tw::kPi;
  } else {
    // The foot lies on the edge's line through q0, so together with nR it fixes the reference
    // face's plane. On this path *angle stays as the caller set it.
    const TWPoint3 f = Foot(bendLineStart, q0, u);
    double point[3], direction[3];
    if (!TWSMIntersectPlanes(f, Snap(nR), l1, Snap(nC), point, direction)) return false;
    *axisPoint = TWPointFrom(point);
    *axisDirection = TWVectorFrom(direction);
  }
  *axisDirection = -*axisDirection;
  return true;
}

PartOutcome TWSMCreateFlangeBendGeometry(PartOutcome *outcome, const TWSMFlangeBendGeometryArgs &g) {
  outcome->SetStatus(TW_OK);
  CTWScratchBody bend;
  // Failures leave through here so that *bendBody reads 0; a body already made is still held by
  // its scratch owner.
  const auto fail = [&](int status) {
    outcome->SetStatus(status);
    if (g.bendBody) *g.bendBody = 0;
    return *outcome;
  };
  std::vector<int> references, connects, bases;
  if (const int st = Marked(g.partBody, kTWSMFlangeReferenceMarker, &references); st < 0) return fail(st);
  if (references.empty()) return fail(TW_E_FAIL);
  int reference = references.size() == 1 ? references.front() : 0;
  if (!reference && PickByKey(references, g.key, &reference) != TW_OK) return fail(TW_E_FAIL);
  TWVector3 nR{}, nC{}, nB{};
  if (!reference || !TWGetFaceUnitNormal(reference, &nR)) return fail(TW_E_FAIL);
  if (const int st = Marked(g.flangeBody, kTWSMFlangeReferenceFallbackMarker, &connects); st < 0) return fail(st);
  if (connects.size() != 1 || !TWGetFaceUnitNormal(connects.front(), &nC)) return fail(TW_E_FAIL);
  if (const int st = Marked(g.partBody, kTWSMBendBaseFaceMarker, &bases); st < 0) return fail(st);
  if (bases.empty()) return fail(TW_E_FAIL);
  const int base = bases.front();
  TAG_LIST common;
  if (!TWSMGetCommonEdgesOfFaces(base, reference, &common) || common.valid_count() == 0) return fail(TW_E_FAIL);
  const int edge = common.to_vector().front();
  double ends[6];
  if (!TWSMGetEdgeEndPoints(edge, ends)) return fail(TW_E_FAIL);
  const TWPoint3 q0 = TWPointFrom(ends);
  const TWVector3 u = Snap(TWPointFrom(ends + 3) - q0);
  // The caller's points are overwritten here and stay projected even when a later step fails. The
  // axis search and the corner points below read the projected line.
  for (TWPoint3 *p : {g.bendLineStart, g.bendLineEnd}) {
    double xyz[3];
    TWWrite(*p, xyz);
    if (const int st = TWSMProjectPointOntoFacePlane(base, xyz, xyz); st < 0) return fail(st);
    *p = TWPointFrom(xyz);
  }
  if (!TWGetFaceUnitNormal(base, &nB)) return fail(TW_E_FAIL);
  TWPoint3 l1{}, l2{};
  PartOutcome layer;
  if (!TWSMGetLayerEdgeEndPoints(&layer, connects.front(), &l1, &l2).Success()) return fail(layer.GetStatus());

  double angle = g.bendAngle;
  TWPoint3 axisPoint{};
  TWVector3 a{};
  if (!TWSMFindFlangeBendAxis(q0, u, nB, nR, nC, l1, *g.bendLineStart, g.radius, &angle, &axisPoint, &a))
    return fail(TW_E_FAIL);
  const TWVector3 line = Unit(*g.bendLineEnd - *g.bendLineStart);
  if (TWDot(Unit(*g.extentEnd - *g.extentStart), line) < 0) std::swap(*g.extentStart, *g.extentEnd);
  if (TWDot(Unit(l2 - l1), line) < 0) std::swap(l1, l2);
  int startDiffers = 0, endDiffers = 0;
  TWSMCompareBendLineEnds(&l1, &l2, axisPoint, *g.bendLineStart, *g.bendLineEnd, a, &startDiffers, &endDiffers);
  double setback = 0, arc = 0;
  // The allowance is asked for pi minus the angle: a half turn passes 0, an angle of pi / 3 passes
  // 2 pi / 3. The arc it returns becomes the record's width and the offset of k1 and k2.
  if (!TWSMComputeBendAllowanceAndSetback({.radius = g.radius, .thickness = g.thickness, .neutralFactor = g.neutralFactor, .angle = tw::kPi - angle}, &setback, &arc))
    return fail(TW_E_FAIL);
  // Each flange end is dropped onto the bend line and moved by the arc length along the reference
  // normal. With the line on the y axis, nR = (1, 0, 0), arc 3 and l1 at y = 2, k1 is (3, 2, 0).
  const TWPoint3 k1 = Foot(l1, *g.bendLineStart, line) + arc * nR;
  const TWPoint3 k2 = Foot(l2, *g.bendLineStart, line) + arc * nR;
  int made = 0;
  // Both constructions read the same frame, numbers and points; the two half fills also the
  // flange edge's ends.
  const auto fillIn = [&](auto *record) {
    record->edge = edge;
    record->face = base;
    record->markDirection = a;
    record->xAxis = Snap(nR);
    record->unused1 = Snap(nC);
    record->bendAngle = angle;
    record->bendRadius = g.radius;
    record->neutralFactor = g.neutralFactor;
    record->thickness = g.thickness;
    record->width = arc;
    record->P1 = *g.bendLineStart;
    record->P2 = *g.bendLineEnd;
    record->P3 = k1;
    record->P4 = k2;
    record->featureType = g.featureType;
    record->computeVersion = g.computeVersion;
    record->outBody = &made;
  };
  int st = 0;
  // One differing end is enough for the second construction, unless endExtension is set, which
  // forces the single sheet.
  if ((!startDiffers && !endDiffers) || g.endExtension) {
    TWSMFillSheetRecord record{};
    fillIn(&record);
    st = TWSMCreateTransformedFillSheet(record);
  } else {
    TWSMUnbendGeometryRecord record{};
    fillIn(&record);
    record.P5 = l1;
    record.P6 = l2;
    st = TWSMCreateUnbendGeometry(record);
  }
  // Ownership is taken before the status is looked at, so a body left by a failed construction is
  // not leaked.
  bend.Reset(made);
  if (st < 0) return fail(st);
  if (!bend) return fail(TW_E_FAIL);
  int wordA = 0, wordB = 0;
  TWSMGetFlangeBendNamingWords(a, g.bendDirection, g.segmentId, g.segmentFlag, &wordA, &wordB);
  // Naming comes before the release: if it fails, the body is still owned here and is not handed
  // out.
  if (const int st = KrMBindNewBendFaces(bend.Get(), 0, g.partBody, g.namingContext, g.key, wordA, wordB); st < 0)
    return fail(st);
  *g.bendBody = bend.Release();
  return *outcome;
}
