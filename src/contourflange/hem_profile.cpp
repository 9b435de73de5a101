/*
 * Turns a hem's type and sizes into an open wire of arcs and straight segments.
 * TWSMCreateHemProfile reads a start point and two face normals into a frame and picks a drawer by
 * type; the drawer works out points and bulges, and MakeNamedWire builds the wire and names its
 * segments. A bulge is the tangent of a quarter of the arc's angle: 0 is straight, 1 a half
 * circle, and a negative value turns the other way.
 */
#include "contourflange/hem_profile.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "flange/bulge_profiles.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/material_services.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/flange_topology_queries.h"

namespace {

TWPoint3 Along(const TWPoint3 &p, const TWVector3 &v, double s) {
  return TWPoint3{p.x + s * v.x, p.y + s * v.y, p.z + s * v.z};
}

TWVector3 Unit(const TWVector3 &v) {
  const double n = TWMathLength(v);
  // A zero vector comes back unchanged instead of being divided by zero.
  return n > 0 ? TWVector3{v.x / n, v.y / n, v.z / n} : v;
}

// The polyline made a wire, and its segments named 801, 802, ... or by the codes given; the
// wire is deleted again when naming fails.
int MakeNamedWire(const TWSMHemFrame &frame, int count, const TWPoint3 *points, const double *bulges,
                  const int *codes, int namingContext, int *profile) {
  const TWVector3 normal = Unit(TWCross(frame.N2, frame.N1));
  // Owns the wire until Release; *profile is written after the last segment is named, so a failure
  // leaves it as it was.
  CTWScratchBody wire;
  if (TWImprintBulgePolylineOnBody(normal, count, points, bulges, nullptr, wire.Out(), nullptr, 0) != 0 || !wire.Get())
    return TW_E_FAIL;
  for (int i = 0; i + 1 < count; ++i) {
    int edge = 0;
    // Segments are looked up by their end points, so codes[i] must belong to the run from
    // points[i] to points[i + 1].
    if (const int st = TWFindEdgeByEndPoints(wire.Get(), &points[i], &points[i + 1], &edge); st != 0) return st;
    if (!edge || KrMMNKRSetSegmentId(namingContext, edge, codes[i], 0) != 0) return TW_E_FAIL;
  }
  *profile = wire.Release();
  return TW_OK;
}

}  // namespace

double TWSMHemClosedLoopSweep(double R, double a) {
  // The return and the layer face are tangents of equal length a to the circle, so the tip comes
  // down on the face a behind P. With a = R the sweep is just under 270 degrees: taking the flat
  // radius off R stops the tip slightly short of the face. R must be larger than that radius.
  return 2 * tw::kPi - 2 * std::atan(a / (R - kTWSMHemFlatRadius));
}

int TWSMCreateHemFoldProfile(const TWSMHemFrame &f, double r, double a, int namingContext, int *profile) {
  const TWPoint3 p1 = Along(f.P, f.N1, 2 * r);
  // With r = 1 and a = 5 the points, measured along (N2, N1), are (0, 0), (0, 2) and (-5, 2).
  const TWPoint3 points[] = {f.P, p1, Along(p1, f.N2, -a)};
  const double bulges[] = {1, 0};
  return MakeNamedWire(f, 3, points, bulges, kTWSMHemSegmentCodes, namingContext, profile);
}

int TWSMCreateHemDoubleFoldProfile(const TWSMHemFrame &f, double R, double a, double offset, double c, double T,
                                   int namingContext, int *profile) {
  const TWPoint3 p1 = Along(f.P, f.N1, 2 * R);
  const TWPoint3 p2 = Along(p1, f.N2, -a);
  // The sign of offset picks the fold. In the S-fold the wire follows the outside of the second
  // bend, so its radius is offset + T; in the reverse one it follows the inside. With R = 3 and T
  // = 2, offset 1 puts the last segment at height 6 + 6 = 12, offset -1 at 6 - 2 = 4.
  const double w = offset > 0 ? 2 * (offset + T) : 2 * offset;
  const TWPoint3 p3 = Along(p2, f.N1, w);
  const TWPoint3 points[] = {f.P, p1, p2, p3, Along(p3, f.N2, c)};
  const double bulges[] = {1, 0, offset > 0 ? -1.0 : 1.0, 0};
  return MakeNamedWire(f, 5, points, bulges, kTWSMHemSegmentCodes, namingContext, profile);
}

int TWSMCreateHemCurlProfile(const TWSMHemFrame &f, double R, double length, double sweep, int namingContext,
                             int *profile) {
  const TWPoint3 C = Along(f.P, f.N1, R);
  const TWVector3 axis = Unit(TWCross(f.N2, f.N1));
  const TWPoint3 e1 = TWMathTransformPoint(TWMathRotationTmat(C, axis, sweep), f.P);
  const TWVector3 radial = Unit(TWMathPointDifference(e1, C));
  const TWPoint3 points[] = {f.P, e1, Along(e1, Unit(TWCross(axis, radial)), length)};
  const double bulges[] = {std::tan(sweep / 4), 0};
  // Without a length the third point would coincide with e1, so the wire is the arc alone.
  return MakeNamedWire(f, length > 0 ? 3 : 2, points, bulges, kTWSMHemSegmentCodes, namingContext, profile);
}

int TWSMCreateHemLoopProfile(const TWSMHemFrame &f, double R, double offset, double sweep, int namingContext,
                             int *profile) {
  const TWPoint3 C1 = Along(f.P, f.N1, -offset);
  const double Rp = R + offset;
  // This angle puts Q level with P and Rp away from C1, so the two arcs meet tangentially at p1.
  // With offset 3 and R 2, Rp is 5, the cosine 0.6, and Q lies 4 out from P.
  const double alpha = std::acos(offset / Rp);
  const TWPoint3 Q = Along(f.P, f.N2, std::sin(alpha) * Rp);
  const TWVector3 axis = Unit(TWCross(f.N2, f.N1));
  const TWPoint3 p1 = TWMathTransformPoint(TWMathRotationTmat(C1, axis, -alpha), f.P);
  const TWPoint3 p2 = TWMathTransformPoint(TWMathRotationTmat(Q, axis, sweep), p1);
  const TWPoint3 points[] = {f.P, p1, p2};
  const double bulges[] = {-std::tan(alpha / 4), std::tan(sweep / 4)};
  // There is no straight run between the arcs, so 802, the straight return's code in the other
  // drawers, is skipped.
  const int codes[] = {kTWSMHemSegmentCodes[0], kTWSMHemSegmentCodes[2]};
  return MakeNamedWire(f, 3, points, bulges, codes, namingContext, profile);
}

int TWSMCreateHemProfile(const TWSMHemProfileRequest &r) {
  if (!r.profile) return TW_E_INVALIDARG;
  *r.profile = 0;
  if (!TWSMIsHemType(r.hemType)) return TW_OK;
  TWSMHemFrame frame{};
  double p[3];
  if ((r.startVertex ? TWGetVertexPoint(r.startVertex, p) : TWGetEdgeMidPoint(r.startEdge, p)) != 0) return TW_E_FAIL;
  frame.P = TWPoint3{p[0], p[1], p[2]};
  const int layer = TWSMGetLayerFaceOfEdge(r.startEdge);
  const int side = layer ? TWSMGetOtherFaceOfEdge(r.startEdge, layer) : 0;
  double n1[3], n2[3];
  if (!side || !TWGetFaceNormalAtPoint(layer, p, n1) || !TWGetFaceNormalAtPoint(side, p, n2))
    return TW_E_FAIL;
  frame.N1 = Unit(TWVector3{n1[0], n1[1], n1[2]});
  frame.N2 = Unit(TWVector3{n2[0], n2[1], n2[2]});
  const double R = TWSMClampToMinimumLength(r.bendRadius);
  const double e = TWSMClampToMinimumLength(r.offset);
  switch (r.hemType) {
    case TWSMHemTypeFlat:
      return TWSMCreateHemFoldProfile(frame, kTWSMHemFlatRadius, r.firstLength, r.namingContext, r.profile);
    case TWSMHemTypeOpen:
      return TWSMCreateHemFoldProfile(frame, R, r.firstLength, r.namingContext, r.profile);
    case TWSMHemTypeSFold:
      return TWSMCreateHemDoubleFoldProfile(frame, R, r.firstLength, e, r.secondLength, r.thickness, r.namingContext,
                                            r.profile);
    case TWSMHemTypeReverseSFold:
      return TWSMCreateHemDoubleFoldProfile(frame, R, r.firstLength, -e, r.secondLength, r.thickness, r.namingContext,
                                            r.profile);
    case TWSMHemTypeCurl:
      return TWSMCreateHemCurlProfile(frame, R, 0, r.sweep, r.namingContext, r.profile);
    case TWSMHemTypeClosedLoop: {
      const double Rc = TWSMClampToMinimumLength(R);
      // The sweep follows from the return's length here; the request's own sweep is not used.
      return TWSMCreateHemCurlProfile(frame, Rc, r.firstLength, TWSMHemClosedLoopSweep(Rc, r.firstLength),
                                      r.namingContext, r.profile);
    }
    default:
      // The drawer wants the depth of the reverse arc's centre, hence the added thickness.
      return TWSMCreateHemLoopProfile(frame, R, e + r.thickness, r.sweep, r.namingContext, r.profile);
  }
}
