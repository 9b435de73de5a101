// Full length of a bend: whether its flanges' end faces continue each other across the developed
// bend, and the relations that keep them so.
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_constraints.h"
#include "bendedit/connector_geometry.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/points_lines_arcs.h"
#include "unfold/twin_distance.h"

namespace {

using tw::kLinearTolerance;
// For an interaction of this type only the direct relation between square end faces is added, and
// no connector geometry is made.
constexpr int kOtherLayerOperation = 12;

bool SamePoint(const TWPoint3 &a, const TWPoint3 &b) { return TWDistance(a, b) <= kLinearTolerance; }

// The faces next to the bend that carry the sheet-metal face attribute, which are its flanges; the
// order they come in fixes which is 0 and which is 1.
std::vector<int> SheetNeighbours(int bend) {
  std::vector<int> out;
  for (int n : TWTopologyOf(bend, TWFaceClass))
    if (TWSMHasSMFaceAttribute(n, nullptr)) out.push_back(n);
  return out;
}

// The common edges of two faces: -1 when the query fails.
int CommonEdges(int a, int b, std::vector<int> *edges) {
  TWKernelArray<QZ_tag_t> common;
  if (QZ_FACE_find_edges_common(a, b, common.count_out(), common.out())) return -1;
  edges->assign(common.begin(), common.end());
  return static_cast<int>(edges->size());
}

// The axis and reference direction are unit vectors, as ReadCylinder normalises them.
struct Cylinder {
  TWPoint3 origin;
  TWVector3 axis, reference;
  double radius = 0.0;
};

// Returns false when the surface cannot be read as a cylinder, so a bend face of another shape
// makes both callers fail.
bool ReadCylinder(int face, Cylinder *c) {
  QZ_tag_t surface = 0;
  QZ_CYL_sf_t sf{};
  if (QZ_FACE_ask_surf(face, &surface) || !surface || QZ_CYL_ask(surface, &sf)) return false;
  *c = {TWPointFrom(sf.basis_set.location), TWUnitVector(TWVectorFrom(sf.basis_set.axis)),
        TWUnitVector(TWVectorFrom(sf.basis_set.ref_direction)), sf.radius};
  return true;
}

// The point of the line through p along d nearest to q.
TWPoint3 Foot(const TWPoint3 &q, const TWPoint3 &p, const TWVector3 &d) {
  const TWVector3 u = TWUnitVector(d);
  return p + TWDot(q - p, u) * u;
}

double DistanceToLine(const TWPoint3 &q, const TWPoint3 &p, const TWVector3 &d) { return TWDistance(q, Foot(q, p, d)); }

// The vector v turned by the rotation that takes the frame (x1, y1) onto (x2, y2).
TWVector3 MapBetweenFrames(const TWVector3 &v, const TWVector3 &x1, const TWVector3 &y1, const TWVector3 &x2,
                           const TWVector3 &y2) {
  // The third axis of each frame is completed by a cross product, so both pairs must be
  // orthonormal for this to be a pure rotation.
  const TWVector3 z1 = TWCross(x1, y1), z2 = TWCross(x2, y2);
  return TWDot(v, x1) * x2 + TWDot(v, y1) * y2 + TWDot(v, z1) * z2;
}

}  // namespace

// Tests one end of the bend: the end edges of both flanges are laid into one plane, with the bend
// developed between them, and must meet inside the strip. Side 0 is the end towards +axis. The
// outputs are written only on a yes, so the caller must preset them; TW_OK with *full untouched
// means not full length or not decidable. The fraction is the share of the strip on the first
// flange's side, and that pointer and the edge pointers may be null.
int TWSMCheckBendEndFullLength(int bendFace, int side, int *full, int *square, double *fraction, int *edge0,
                               int *edge1) {
  int attribute = 0;
  if (!TWSMHasSMBendAttribute(bendFace, &attribute)) return TW_OK;
  Cylinder cyl;
  if (!ReadCylinder(bendFace, &cyl)) return TW_E_FAIL;
  const TWVector3 a = side == 0 ? -cyl.axis : cyl.axis;
  const std::vector<int> F = SheetNeighbours(bendFace);
  if (F.size() != 2) return TW_OK;
  TWVector3 nF[2];
  int E[2] = {0, 0}, G[2] = {0, 0}, H[2] = {0, 0};
  TWPoint3 P[2];
  TWVector3 dir[2];
  for (int k : {0, 1}) {
    std::vector<int> common;
    if (!TWGetFaceUnitNormal(F[k], &nF[k])) return TW_E_FAIL;
    const int n = CommonEdges(F[k], bendFace, &common);
    if (n <= 0) return TW_E_FAIL;
    // More than one common edge means the junction is interrupted and has no single end to judge.
    if (n > 1) return TW_OK;
    E[k] = common[0];
    std::array<QZ_tag_t, 2> v{};
    TWPoint3 s, e;
    if (QZ_EDGE_ask_vertices(E[k], v.data()) || !TWSMGetEdgeVertexPoints(E[k], &s, &e)) return TW_E_FAIL;
    // The vector a points from the tested end into the bend, so the vertex wanted is the one from
    // which the edge runs along a.
    const bool runsAlong = TWDot(e - s, a) > 0;
    const int V = runsAlong ? v[0] : v[1];
    P[k] = runsAlong ? s : e;
    // Looks round that vertex for the flange's flat end face, leaving out bends and sheet faces.
    for (int g : TWTopologyOf(V, TWFaceClass)) {
      if (TWSMHasSMBendAttribute(g, nullptr) || TWSMHasSMFaceAttribute(g, nullptr) || !TWSMIsFaceOfEntity(F[k], g) ||
          !TWVYIsPlanar(g))
        continue;
      G[k] = g;
      break;
    }
    if (!G[k]) return TW_OK;
    TWVector3 nG;
    if (!TWGetFaceUnitNormal(G[k], &nG)) return TW_E_FAIL;
    std::vector<int> gEdges;
    if (CommonEdges(G[k], F[k], &gEdges) != 1) return TW_OK;
    H[k] = gEdges[0];
    TWPoint3 h0, h1;
    if (!TWSMGetEdgeVertexPoints(H[k], &h0, &h1)) return TW_E_FAIL;
    // The end edge's direction, pointing away from the junction whichever way the edge is stored.
    dir[k] = TWUnitVector(SamePoint(h0, P[k]) ? h1 - h0 : h0 - h1);
  }
  const TWVector3 c = TWUnitVector(P[1] - P[0]);
  bool isFull = false;
  double meet = 0.5;
  // The square case: both end edges and the line joining their corners are at right angles to the
  // axis. The ends then line up at any bend angle, so no developing is needed and the fraction
  // stays at one half.
  if (std::fabs(TWDot(dir[0], a)) < kLinearTolerance && std::fabs(TWDot(dir[1], a)) < kLinearTolerance &&
      std::fabs(TWDot(c, a)) < kLinearTolerance) {
    isFull = true;
    *square = 1;
  } else if (std::fabs(1 - std::fabs(TWDot(dir[0], a))) >= kLinearTolerance &&
             std::fabs(1 - std::fabs(TWDot(dir[1], a))) >= kLinearTolerance) {
    double angle = 0.0, nf = 0.0, thickness = 0.0;
    if (TWSMFABAttrGetBendAngle(&attribute, &angle) || TWSMFABAttrGetNF(&attribute, &nf) ||
        TWSMGetDistanceToOtherLayerFace(F[0], &thickness) != 1)
      return TW_E_FAIL;
    // A bend that never stored its angle is measured by its flanges.
    const double sweep = angle >= kLinearTolerance ? tw::kPi - angle : TWSafeAcos(TWDot(nF[0], nF[1]));
    // The strip's length on the neutral layer, with the face radius taken as the outer one. A
    // radius of 3, thickness 1, factor 0.5 and a right angle give 2.5 x 1.5708 = 3.927.
    const double L = (cyl.radius - (1 - nf) * thickness) * sweep;
    // The second flange unfolded into the plane of the first: its junction lands L across the
    // bend from the first's, square to the axis and pointing away from the first flange.
    TWVector3 across = TWUnitVector(TWCross(cyl.axis, nF[0]));
    // The cross product can point either way, so it is turned towards the second flange's corner.
    if (TWDot(across, P[1] - P[0]) < 0) across = -across;
    // Keeps the second corner's offset along the axis but replaces its distance across by L.
    const TWPoint3 landing = Foot(P[1], P[0], cyl.axis) + L * across;
    const TWVector3 dir1 = MapBetweenFrames(dir[1], cyl.axis, nF[1], cyl.axis, nF[0]);
    // Parallel directions are not enough; each corner must also lie on the other's line. The two
    // edges then form one line, which is treated as meeting half way.
    if (std::fabs(1 - std::fabs(TWDot(dir[0], dir1))) < kLinearTolerance &&
        DistanceToLine(landing, P[0], dir[0]) <= kLinearTolerance && DistanceToLine(P[0], landing, dir1) <= kLinearTolerance) {
      isFull = true;
    } else {
      double x[3];
      int failed = 1;
      TWSMIntersectLines2D({P[0], P[0] + dir[0], landing, landing + dir1, x, &failed});
      if (!failed) {
        const TWPoint3 X = TWPointFrom(x);
        const double s1 = DistanceToLine(X, P[0], cyl.axis), s2 = DistanceToLine(X, landing, cyl.axis);
        // The distances to the two junctions add up to L only when the meeting point lies between
        // them. With L = 4, a point 1 from the first gives 1 + 3 and a fraction of 0.25, while one
        // 5 from it gives 5 + 1 and is refused.
        if (std::fabs(L - (s1 + s2)) < kLinearTolerance) {
          isFull = true;
          meet = s1 / L;
        }
      }
    }
  }
  if (!isFull) return TW_OK;
  *full = 1;
  if (fraction) *fraction = meet;
  if (edge0) *edge0 = H[0];
  if (edge1) *edge1 = H[1];
  return TW_OK;
}

// Adds the relations that keep full-length ends in line. Square ends are tied face to face where
// possible; the remaining ones get connector points where the end edges meet in the strip, with
// distances that follow the bend angle. Ends that are not full length are skipped, and missing
// connector planes or a missing cylinder end the work without an error.
int TWSMConstructFullLengthConstraints(int bendFace, const TAG_LIST &selectedFaces, const TWSMConstraintArrays &out) {
  GRL::ResultType grl = GRL::kResultOk;
  const int type = GRL::OperationGetType(out.interaction, &grl);
  int body = 0;
  if (QZ_FACE_ask_body(bendFace, &body) || !body) return TW_E_FAIL;
  // The points and planes created below must land in the partition of the body they are attached
  // to, so it is made current first. If that fails the error is traced and no relations are added.
  CTWCurrentPartition partition;
  if (const int err = partition.SwitchTo(body)) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, __func__);
    return TW_OK;
  }
  int attribute = 0;
  if (!TWSMHasSMBendAttribute(bendFace, &attribute)) return TW_OK;
  Cylinder cyl;
  if (!ReadCylinder(bendFace, &cyl)) return TW_E_FAIL;
  const std::vector<int> F = SheetNeighbours(bendFace);
  if (F.size() < 2) return TW_OK;
  TWVector3 n[2], d[2];
  TWPoint3 P[2][2];
  int E[2] = {0, 0};
  for (int j : {0, 1}) {
    std::vector<int> common;
    if (!TWGetFaceUnitNormal(F[j], &n[j])) return TW_E_FAIL;
    const int count = CommonEdges(F[j], bendFace, &common);
    if (count <= 0) return TW_E_FAIL;
    if (count > 1) return TW_OK;
    E[j] = common[0];
    if (!TWSMGetEdgeVertexPoints(E[j], &P[j][0], &P[j][1])) return TW_E_FAIL;
    // Both junctions are turned to run along the axis, so index 0 is the lower end and index 1 the
    // upper on both flanges.
    if (TWDot(P[j][1] - P[j][0], cyl.axis) < 0) std::swap(P[j][0], P[j][1]);
    d[j] = TWUnitVector(P[j][1] - P[j][0]);
  }
  int full[2] = {0, 0}, square[2] = {0, 0}, endEdge[2][2] = {{0, 0}, {0, 0}};
  double fraction[2] = {0.5, 0.5};
  // End 0 is the lower one, which the check calls side 1, so the numbers are swapped here to match
  // the order of the junction points.
  for (int k : {0, 1})
    if (const int s = TWSMCheckBendEndFullLength(bendFace, k == 0 ? 1 : 0, &full[k], &square[k], &fraction[k],
                                                 &endEdge[k][0], &endEdge[k][1]);
        s < 0)
      return s;
  TWVector3 D[2][2];
  int T[2][2] = {{0, 0}, {0, 0}};
  int result = TW_OK;
  for (int k : {0, 1}) {
    if (!full[k]) continue;
    for (int j : {0, 1}) {
      TWPoint3 s, e;
      if (!TWSMGetEdgeVertexPoints(endEdge[k][j], &s, &e)) return TW_E_FAIL;
      const bool startsOnJunction = SamePoint(s, P[j][0]) || SamePoint(s, P[j][1]);
      // Points from the flange into the bend, against the direction used in the check, because the
      // connector points are reached by going on across the junction.
      D[k][j] = TWUnitVector(startsOnJunction ? s - e : e - s);
      T[k][j] = TWSMGetOtherFaceOfEdge(endEdge[k][j], F[j]);
    }
    bool relief = false;
    // An end cut by a relief is shaped by the relief, so it drops out here.
    for (int j : {0, 1}) relief = relief || TWSMIsSTSMBendReliefEntity(T[k][j], 0) || SMSMFaceHasRipReliefAttribute(T[k][j]);
    if (relief) {
      full[k] = 0;
      continue;
    }
    const bool selected = selectedFaces.find(T[k][0]) >= 0 || selectedFaces.find(T[k][1]) >= 0;
    // Square ends need only one relation between their two end faces. When it is made the end is
    // cleared and gets no connectors; a selected face, or a relation that could not be added,
    // leaves it for the work below.
    if (square[k] && (type == kOtherLayerOperation || !selected))
      if (TWSMAddConstraintRelation(out, 11, {T[k][0], T[k][1]})) full[k] = 0;
  }
  if ((!full[0] && !full[1]) || type == kOtherLayerOperation) return result;
  int S[2] = {0, 0}, C = 0;
  // The connector plane runs through the junction, with its normal in the flange and across the
  // junction line.
  for (int j : {0, 1})
    if (const int s = TWSMFindConnectorPlaneOfFace(bendFace, P[j][0], TWCross(d[j], n[j]), &S[j]); s < 0) return s;
  if (const int s = TWSMFindConnectorCylinder(bendFace, &C); s < 0) return s;
  if (!S[0] || !S[1] || !C) return result;
  double thickness = 0.0, nf = 0.0, angle = 0.0;
  if (TWSMGetDistanceToOtherLayerFace(F[0], &thickness) != 1 || TWSMFABAttrGetNF(&attribute, &nf) ||
      TWSMFABAttrGetBendAngle(&attribute, &angle))
    return TW_E_FAIL;
  double sweep = tw::kPi - angle;
  // Without a stored angle the sweep comes from the chord between the junctions: radius 3 and
  // chord 4.2426 give 2 asin(0.7071) = 1.5708. The ratio is capped at 1, as rounding at a half
  // turn could push it past the domain of asin.
  if (angle < kLinearTolerance) {
    double s = TWSMGetTopolDistance(E[0], E[1]) / (2 * cyl.radius);
    if (s > 1 && s - 1 < tw::kParallelTolerance) s = 1;
    sweep = 2 * std::asin(std::min(s, 1.0));
  }
  const double Rn = cyl.radius - (1 - nf) * thickness, arc = Rn * sweep;
  TWSMID id{};
  if (TWSMGetSMID(bendFace, &id) < 0) return TW_E_FAIL;
  int Q[2][2] = {{0, 0}, {0, 0}}, N[2] = {0, 0};
  for (int k : {0, 1}) {
    if (!full[k]) continue;
    for (int j : {0, 1}) {
      const double f = j == 0 ? fraction[k] : 1 - fraction[k];
      // The end edge may cross the junction at a slant, so the way along it is longer than the way
      // across. For an arc of 4, a fraction of 0.25 and a 45 degree edge, the point lies 1 /
      // 0.7071 = 1.414 along it.
      const double sinTheta = TWLength(TWCross(d[j], D[k][j]));
      const TWPoint3 q = P[j][k] + (f * arc / sinTheta) * D[k][j];
      // A connector point already at this place is reused, so running this again does not pile up
      // duplicates.
      if (TWSMFindConnectorPoint(bendFace, q, &Q[j][k])) return TW_E_FAIL;
      if (!Q[j][k]) {
        const QZ_POINT_sf_t sf{TWToKernel(q)};
        QZ_tag_t point = 0;
        if (QZ_POINT_create(&sf, &point) || TWSMAttachConnectorGeometry(body, point, id)) return TW_E_FAIL;
        Q[j][k] = point;
      }
    }
    QZ_PLANE_sf_t qp{};
    QZ_POINT_sf_t q0{};
    if (QZ_POINT_ask(Q[0][k], &q0)) return TW_E_FAIL;
    // One plane square to the axis is enough for each end, taken through the first flange's point;
    // the second flange's point is tied to it as well.
    if (TWSMFindConnectorPlaneOfFace(bendFace, TWPointFrom(q0.position), cyl.axis, &N[k]) < 0) return TW_E_FAIL;
    if (!N[k]) {
      qp.basis_set = {q0.position, TWToKernel(cyl.axis), TWToKernel(cyl.reference)};
      QZ_tag_t plane = 0;
      if (QZ_PLANE_create(&qp, &plane) || TWSMAttachConnectorGeometry(body, plane, id)) return TW_E_FAIL;
      N[k] = plane;
    }
  }
  const int A = TWSMAddConstraintRelation(out, 2, {S[0], S[1]});
  for (int j : {0, 1}) {
    for (int k : {0, 1}) {
      if (!full[k]) continue;
      const double f = j == 0 ? fraction[k] : 1 - fraction[k];
      (void)TWSMAddConstraintRelation(out, 11, {Q[j][k], T[k][j]});
      (void)TWSMAddConstraintRelation(out, 11, {Q[j][k], F[j]});
      const int L = TWSMAddConstraintRelation(out, 0, {Q[j][k], S[j]});
      // The equation reads A Rn + L / f - pi Rn = 0, so L = f Rn (pi - A). With A = 1.5708, Rn =
      // 2.5 and f = 0.5, L is 1.963, and it follows when the angle changes. A fraction near 0
      // would divide by nothing, so that side has no equation.
      if (A && L && f > tw::kPointTolerance) TWSMAddConstraintEquation(out, {{A, Rn}, {L, 1 / f}, {0, -tw::kPi * Rn}});
      (void)TWSMAddConstraintRelation(out, 11, {Q[j][k], N[k]});
    }
    // Here j counts ends and not flanges, because N is indexed by end; it is zero for an end
    // without connectors.
    if (N[j]) {
      const int r = TWSMAddConstraintRelation(out, 9, {N[j], C});
      TWSMSetConstraintSubtype2(out, r, 1, false);
    }
  }
  return result;
}
