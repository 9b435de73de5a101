/*
 * Finds the vertices where a chain of edges turns round an inside corner, and cuts a slot along
 * the corner's bisector at one such vertex. The walk only reads the part and appends vertices. The
 * cut takes one vertex, draws the slot as a flat sheet in the face's plane, thickens it to a solid
 * tool and subtracts that from the body. Marker and names go onto the tool's side faces before the
 * subtraction. The walk looks for the same marker on the chain edges and passes over a corner
 * where it finds it.
 */
#include "contourflange/corner_relief.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "contourflange/chain_walk.h"
#include "flange/bulge_profiles.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/marker_attributes.h"
#include "unfold/sheet_thicken.h"

namespace {

constexpr double kMinimumLength = tw::kMinLengthFactor * tw::kLinearTolerance;
// The slot's end reaches this far past the corner: well beyond the boolean's reach (1e-5), so the
// part's faces at the corner are cut, not pulled onto the slot's end corners.
constexpr double kPastCorner = 1e-4;
constexpr int kRoundEnd = 52;
constexpr int kReliefNameKind = 1, kReliefNameVariant = 2, kReliefNameEnd = 111;
enum ReliefFaceCode { kAgainstFace = 112, kAlongFace = 113, kAcrossBisector = 114, kOtherFace = 115 };

bool Vertices(int edge, int v[2]) { return TWSMChainEdgeVertices(edge, v); }
bool Tangent(int edge, int vertex, TWVector3 *t) { return TWSMChainTangentAway(edge, vertex, t); }

// With q pointing across the slot, the long side whose normal runs along q gets kAcrossBisector,
// and the opposite one, with product -1, gets kOtherFace. A normal that cannot be read is named
// kOtherFace too instead of stopping the cut.
int FaceCode(int face, const TWVector3 &n, const TWVector3 &q) {
  double raw[3];
  if (!TWGetFaceNormalAtPoint(face, nullptr, raw)) return kOtherFace;
  const TWVector3 nf = TWUnitOrUnchanged(TWVectorFrom(raw));
  // unit normals that agree as points do
  if (std::fabs(TWDot(nf, n) + 1) < tw::kPointTolerance) return kAgainstFace;
  if (std::fabs(TWDot(nf, n) - 1) < tw::kPointTolerance) return kAlongFace;
  if (std::fabs(TWDot(nf, q) - 1) < tw::kPointTolerance) return kAcrossBisector;
  return kOtherFace;
}

}  // namespace

int TWSMCollectConcaveChainVertices(const TAG_LIST &chain, int startEdge, int startVertex, TAG_LIST *out) {
  if (!out) return TW_E_INVALIDARG;
  int edge = startEdge, from = startVertex;
  // One step more than the chain has edges, so a walk that does not come back to the start edge
  // still ends: 4 edges allow 5 steps.
  for (int steps = chain.count() + 1; steps > 0; --steps) {
    int v[2];
    if (!Vertices(edge, v)) return TW_E_FAIL;
    const int far = v[0] == from ? v[1] : v[0];
    TAG_LIST around;
    if (!far || !query_topology(far, TWEdgeClass, &around)) return TW_E_FAIL;
    int next = 0, side = 0;
    for (int e : around.to_vector()) {
      if (!e || e == edge) continue;
      if (chain.find(e) >= 0) next = e;
      else side = e;
    }
    if (next && side && !KrMSMHasAttributeValue(next, kTWSMCornerReliefMarker) &&
        !KrMSMHasAttributeValue(edge, kTWSMCornerReliefMarker)) {
      int kind = 0;
      if (TWFindEdgeConvexity(side, &kind) != 0) return TW_E_FAIL;
      if (kind == TWConvexityConcave) out->add(far);
    }
    // This exit comes after the corner test, so on a closed chain the vertex between the last edge
    // and the start edge is examined too.
    if (!next || next == startEdge) return TW_OK;
    edge = next;
    from = far;
  }
  return TW_OK;
}

int TWSMCutCornerReliefAtVertex(int *body, const TWSMCornerReliefRequest &r) {
  if (!body) return TW_E_INVALIDARG;
  TAG_LIST edges;
  if (!query_topology(r.vertex, TWEdgeClass, &edges)) return TW_E_FAIL;
  if (edges.valid_count() != 3) return TW_OK;
  int onFace[2] = {0, 0}, side = 0;
  for (int e : edges.to_vector()) {
    if (!e) continue;
    if (TWSMIsFaceOfEdge(e, r.face)) (onFace[0] ? onFace[1] : onFace[0]) = e;
    else side = e;
  }
  if (!onFace[0] || !onFace[1] || !side) return TW_OK;
  int kind = 0;
  if (TWFindEdgeConvexity(side, &kind) != 0) return TW_E_FAIL;
  if (kind != TWConvexityConcave) return TW_OK;
  double raw[3], at[3];
  TWVector3 t1{}, t2{};
  if (!TWGetFaceNormalAtPoint(r.face, nullptr, raw) || TWGetVertexPoint(r.vertex, at) != 0 ||
      !Tangent(onFace[0], r.vertex, &t1) || !Tangent(onFace[1], r.vertex, &t2))
    return TW_E_FAIL;
  const TWVector3 n = TWUnitOrUnchanged(TWVectorFrom(raw));
  const TWPoint3 P = TWPointFrom(at);
  const double A = TWSafeAcos(TWDot(t1, t2));
  const TWVector3 b = TWUnitOrUnchanged(t1 + t2);
  // Swapping the two edges flips the sign of the cross product as well, so the same edge becomes
  // the naming reference whatever order the query lists them in.
  const int reference = TWDot(n, TWUnitOrUnchanged(TWCross(t2, t1))) < 0 ? onFace[0] : onFace[1];
  const TWVector3 q = TWUnitOrUnchanged(TWCross(b, n));
  if (0.5 * kMinimumLength > r.setback) return TW_OK;
  const double h = A / 2;
  const bool narrow = r.reliefType == kTWSMOptionNone;  // no relief type: the narrow slot
  const double W = narrow ? kMinimumLength : std::max(r.width, kMinimumLength);
  // Lines parallel to both edges at the setback meet on the bisector, setback / sin(h) behind the
  // corner. At a 90 degree corner h is 45 degrees, and a setback of 2 gives 2.83.
  const double D = narrow ? r.setback / std::sin(h) : r.depth + r.setback / std::sin(h);
  double L = D + kMinimumLength;
  // The slot's sides meet the corner's edges E past the vertex. A width of 1 at 45 degrees gives E
  // = 0.5, so for setback 2 and depth 0 the far end's corners lie 2.33 behind the vertex, just
  // past the setback lines. Where E exceeds L, the slot starts at the vertex itself.
  const double H = W / 2, E = H / std::tan(h);
  if (E > L) L = E;
  const TWPoint3 Q = P - L * b + E * b;
  const TWPoint3 p1 = Q + H * q, p2 = Q - H * q, p3 = p2 + (L + kPastCorner) * b, p4 = p1 + (L + kPastCorner) * b;
  const TWPoint3 outline[5] = {p1, p2, p3, p4, p1};
  const double bulges[5] = {r.reliefType == kRoundEnd ? -1.0 : 0.0, 0, 0, 0, 0};
  CTWScratchBody tool;
  if (TWImprintBulgePolylineOnBody(n, 5, outline, bulges, nullptr, tool.Out(), nullptr, 0) != 0 || !tool)
    return TW_E_FAIL;
  TAG_LIST sheetFaces;
  if (!query_topology(tool.Get(), TWFaceClass, &sheetFaces) || sheetFaces.valid_count() == 0) return TW_E_FAIL;
  double sheetNormal[3];
  if (!TWGetFaceNormalAtPoint(sheetFaces.to_vector().front(), nullptr, sheetNormal)) return TW_E_FAIL;
  // Thickening starts from a sheet that faces the same way as the flat face, whichever way the
  // imprint left it.
  if (TWDot(TWVectorFrom(sheetNormal), n) < 0 && QZ_BODY_reverse_orientation(tool.Get()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  int caps[2] = {0, 0};
  PartOutcome outcome;
  if (!TWSMThickenSheetToSolid(&outcome, tool.InPlace(), r.thickness, r.featureType, r.computeVersion, &caps[0],
                               &caps[1])
           .Success())
    return TW_E_FAIL;
  TAG_LIST toolFaces;
  if (!query_topology(tool.Get(), TWFaceClass, &toolFaces)) return TW_E_FAIL;
  for (int f : toolFaces.to_vector()) {
    // The two caps are not walls of the slot and get neither marker nor name.
    if (!f || f == caps[0] || f == caps[1]) continue;
    if (KrMSMRemoveAttribute(f) < 0 || KrMSMPutAttribute(f, kTWSMCornerReliefMarker) < 0) return TW_E_FAIL;
    int face = f;
    // The rip relief attribute goes on only when the width or the depth is below the tolerance.
    const bool named = (r.width >= tw::kLinearTolerance && r.depth >= tw::kLinearTolerance) ||
                       TWSMPlaceRipReliefAttribute(&face) == 0;
    if (!named) return TW_E_FAIL;
    if (KrMRegisterNewBRBindData(f, 0, *body, kReliefNameKind, kReliefNameVariant, kReliefNameEnd,
                                 FaceCode(f, n, q), r.namingContext, reference, 0) < 0)
      return TW_E_FAIL;
  }
  const int type = r.featureType;
  const unsigned version = r.computeVersion;
  const int booleanVersion = TWGetBooleanVersionForFeature(&type, &version, 0);
  if (TW_BODY_boolean(tool.InPlace(), body, QZ_boolean_subtract_c, "CornerRelief", booleanVersion, nullptr) != 0)
    return TW_E_FAIL;
  tool.Release();  // consumed by the subtraction
  return TW_OK;
}
