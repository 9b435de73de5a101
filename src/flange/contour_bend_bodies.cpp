/*
 * Builds two bodies for a bend: a flat sheet between a base line and two offset corners, trimmed
 * along the hole edges it meets, and a solid refolded from the loops of a flat sheet. Hole edges
 * are followed by a negative integer attribute, which the tagging function writes and the others
 * read back. Tagging therefore has to come first, since an edge without such a value is passed
 * over. The refolded sheet is thickened before names are copied, because the hole walls to be
 * named exist only in the solid.
 */
#include "flange/contour_bend_bodies.h"

#include <qz/qz.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "sheetmetal/edge_curve_queries.h"
#include "diagnostics/debug_body_save.h"
#include "flange/bulge_profiles.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "flange/new_bend.h"
#include "sheetmetal/edge_comparisons.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/bend_sweeps.h"
#include "unfold/cylinder_refold.h"
#include "unfold/pair_arrays.h"
#include "unfold/sheet_thicken.h"

namespace {

// Loop type that separates the outer boundary from holes; both the tagging and the refolding treat
// a loop of another type as a hole.
constexpr int kOuterLoop = 5412;

}  // namespace

// Numbers the hole edges of the face downwards from -1, with one count running across all its
// holes: two holes of four edges each use up -1 to -8. Edges of the outer loop get no number and
// use none up.
int TWSMTagInnerLoopEdgesWithTempIndex(int face) {
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
  int next = -1, status = TW_OK;
  for (int edge : edges.to_vector()) {
    int n = 0;
    // An edge also has fins in the loops of neighbouring faces, so the loop lying on this face is
    // searched for before its type is asked.
    TWKernelArray<QZ_tag_t> fins;
    if (QZ_EDGE_ask_fins(edge, &n, fins.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    QZ_tag_t loop = 0;
    for (int i = 0; i < n && !loop; ++i) {
      QZ_tag_t l = 0, f = 0;
      if (QZ_FIN_ask_loop(fins[i], &l) != QZ_ERROR_no_errors || QZ_LOOP_ask_face(l, &f) != QZ_ERROR_no_errors)
        return TW_E_FAIL;
      if (f == face) loop = l;
    }
    int type = 0;
    if (!loop || QZ_LOOP_ask_type(loop, &type) != QZ_ERROR_no_errors) return status;
    if (type == kOuterLoop) continue;
    status = KrMSMPutAttribute(edge, next--);
    if (status != 0) return status;
  }
  return status;
}

// Yields the first negative value found, looking at the first integer of each attribute, so an
// entity carrying 7 and -3 gives -3. The output is written only when the answer is true.
bool TWSMGetNegativeTempSMIndex(int entity, int *value) {
  TAG_LIST attributes;
  if (!value || KrMSMGetAttributes(entity, &attributes) != 0) return false;
  for (int attribute : attributes.to_vector()) {
    int n = 0;
    TWKernelArray<int> ints;
    if (QZ_ATTRIB_ask_ints(attribute, 0, &n, ints.out()) != QZ_ERROR_no_errors || n < 1) return false;
    if (ints[0] < 0) {
      *value = ints[0];
      return true;
    }
  }
  return false;
}

// The result 1 means that the edges could be read, not that one matched. Without a match the
// output keeps its old value, so a caller has to preset it to 0 and test it afterwards.
int TWSMFindEdgeWithTempIndex(int face, int index, int *edge) {
  TAG_LIST edges;
  if (!edge || !query_topology(face, TWEdgeClass, &edges)) return 0;
  for (int e : edges.to_vector()) {
    int value = 0;
    if (TWSMGetNegativeTempSMIndex(e, &value) && value == index) {
      *edge = e;
      break;
    }
  }
  return 1;
}

// Narrows the answer to 0 or 1: a result other than 1, whatever it means, counts as not equal.
int KrMSMFirstAttributeEquals(int entity, int value) { return KrMSMHasAttributeValue(entity, value) == 1 ? 1 : 0; }

namespace {

TWVector3 Snap(const TWVector3 &v) {
  TWDirection3 d{};
  return TWMathDirectionComponents(*TWSMGetSnappedUnitVector(&d, &v));
}
// Moves the point onto the plane of the face; on failure the point keeps its old coordinates.
int Project(int face, TWPoint3 *p) {
  const double in[3] = {p->x, p->y, p->z};
  double out[3];
  const int status = TWSMProjectPointOnPlanarFace(face, in, out);
  if (status == 0) *p = TWPointFrom(out);
  return status;
}
TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &d) {
  double f[3];
  TWProjectPointOntoLine(p, origin, d, f);
  return TWPointFrom(f);
}
int FirstFace(int body) {
  QZ_tag_t face = 0;
  return QZ_BODY_ask_first_face(body, &face) == QZ_ERROR_no_errors ? face : 0;
}
bool IsSolid(int body) {
  int type = 0;
  return QZ_BODY_ask_type(body, &type) == QZ_ERROR_no_errors && type == QZ_BODY_type_solid_c;
}
bool HasVertexAt(int face, const TWPoint3 &a, const TWPoint3 &b) {
  TAG_LIST vertices;
  if (!query_topology(face, TWVertexClass, &vertices)) return false;
  for (int v : vertices.to_vector()) {
    double p[3];
    if (TWGetVertexPoint(v, p) != 0) continue;
    if (TWMathPointsEqual(TWPointFrom(p), a) || TWMathPointsEqual(TWPointFrom(p), b)) return true;
  }
  return false;
}
// A failed search and a marker that is nowhere set both give an empty list, so callers check the
// size before using an element.
std::vector<int> Marked(int body, int value) {
  TAG_LIST faces;
  if (KrMSMFindAttributeWithThisId(body, value, &faces) != 0) return {};
  return faces.to_vector();
}

// Carries one hole edge of the target into the current face of the final sheet; the pieces of
// the sheet without R' or S' go. 0 or 0x80004005.
int CarryHoleEdge(int sheet, int edge, int index, int *current, const TWPoint3 &R, const TWPoint3 &S) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_INTERVAL_t range{};
  QZ_VECTOR_t ends[2];
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &range, &sense) != QZ_ERROR_no_errors || !curve)
    return TW_E_FAIL;
  int nEdges = 0, nFaces = 0;
  TWKernelArray<QZ_tag_t> edges, faces;
  // The curve is bounded by the edge's own parameter range, so only the stretch covered by the
  // hole edge is imprinted and not the whole line or circle.
  const int err = QZ_FACE_imprint_curve(*current, curve, range.value[0], range.value[1], &nEdges, edges.out(), &nFaces,
                                        faces.out());
  // A hole edge that misses the face or lies off its surface has nothing to cut, so the sheet
  // stays as it is and the build goes on.
  if (err == QZ_ERROR_missed_face || err == QZ_ERROR_not_on_surface) return TW_OK;
  if (err != QZ_ERROR_no_errors || nFaces > 1) return TW_E_FAIL;
  if (nEdges > 0 && KrMSMPutAttribute(edges[0], index) != 0) return TW_E_FAIL;
  TAG_LIST all;
  if (!query_topology(sheet, TWFaceClass, &all)) return TW_E_FAIL;
  std::vector<int> away;
  // The imprint may have split the face, so every face is tested again. The piece with a corner at
  // R' or S' becomes the current face, on which the next hole edge is imprinted.
  for (int face : all.to_vector()) {
    if (HasVertexAt(face, R, S)) {
      *current = face;
    } else {
      away.push_back(face);
    }
  }
  if (TWDeleteSheetFaces(static_cast<int>(away.size()), away.data(), false) != QZ_ERROR_no_errors) return TW_E_FAIL;
  return TW_OK;
}

}  // namespace

// Works in the plane of the base face: P and Q are projected onto it and joined to R' and S' by a
// closed outline. A sheet target that faces against the base is turned over in place, so the
// caller's own body can change.
int TWSMBuildFinalBendBody(int connectEdge, int baseFace, int targetBody, const TWPoint3 &Pin, const TWPoint3 &Qin,
                           const TWPoint3 &R, const TWPoint3 &S, double offset, double, int sideFace, int *out) {
  if (!out || !baseFace || !targetBody || !std::isfinite(offset)) return TW_E_INVALIDARG;
  TWVector3 nPlane, nS;
  if (!TWGetFaceUnitNormal(baseFace, &nPlane)) return TW_E_FAIL;
  TWPoint3 P = Pin, Q = Qin;
  int status = Project(baseFace, &P);
  if (status == 0) status = Project(baseFace, &Q);
  if (status != 0) return status;
  if (!TWGetFaceUnitNormal(sideFace, &nS)) return TW_E_FAIL;
  const TWVector3 dPQ = Snap(TWMathPointDifference(Q, P));
  // R and S are dropped onto the line PQ and then moved by the offset along the side face normal.
  // With P (0,0,0), Q (10,0,0), R (2,5,0), normal (0,-1,0) and offset 3, the foot is (2,0,0) and
  // R' is (2,-3,0).
  TWPoint3 Rp = TWMathPointPlusVector(Foot(R, P, dPQ), offset * nS);
  TWPoint3 Sp = TWMathPointPlusVector(Foot(S, P, dPQ), offset * nS);
  // R' to S' must run the same way as P to Q; otherwise the sides P-R' and S'-Q would cross and
  // the outline would not bound a simple face.
  if (TWDot(Snap(TWMathPointDifference(Sp, Rp)), dPQ) < 0) std::swap(Rp, Sp);
  // P is repeated at the end so that the polyline closes into a face. Five points make four
  // segments, so the fifth bulge belongs to none.
  const TWPoint3 loop[5] = {P, Rp, Sp, Q, P};
  const double bulges[5] = {0, 0, 0, 0, 0};
  CTWScratchBody sheet;  // handed out only once its closing edge is marked
  if (TWImprintBulgePolylineOnBody(nPlane, 5, loop, bulges, nullptr, sheet.Out(), nullptr, baseFace) != 0 ||
      !sheet)
    return TW_E_FAIL;
  const int W = sheet.Get();
  TWVector3 nW, nT;
  const int targetFace = FirstFace(targetBody);
  if (!TWGetFaceUnitNormal(FirstFace(W), &nW) || !targetFace || !TWGetFaceUnitNormal(targetFace, &nT)) return TW_E_FAIL;
  // No direction was passed when the sheet was made, so its normal is matched to the base face
  // here.
  if (TWDot(nW, nPlane) < 0 && QZ_BODY_reverse_orientation(W) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // Turning a solid over would leave it inside out; only a sheet target is turned.
  if (TWDot(nT, nPlane) < 0 && !IsSolid(targetBody) && QZ_BODY_reverse_orientation(targetBody) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  int counterpart = 0;
  // Without a counterpart it stays 0 and only the connect edge itself is passed over below.
  if (connectEdge) (void)TWSMFindCorrespondingEdgeOnOtherLayer(connectEdge, &counterpart);
  TAG_LIST edges;
  if (!query_topology(targetFace, TWEdgeClass, &edges)) return TW_E_FAIL;
  int current = FirstFace(W);
  for (int e : edges.to_vector()) {
    int k = 0;
    if (!TWSMGetNegativeTempSMIndex(e, &k)) continue;
    // The hole edge at which the bend connects, on either layer, must not trim the sheet, so it is
    // left out.
    if (TWSMIsEdgeOnInnerLoopOfFace(e, targetFace) &&
        ((connectEdge && TWSMAreEdgesIdentical(e, connectEdge)) || (counterpart && TWSMAreEdgesIdentical(e, counterpart))))
      continue;
    if (CarryHoleEdge(W, e, k, &current, Rp, Sp) != TW_OK) return TW_E_FAIL;
  }
  int closing = 0;
  // Looked up only after the holes are carried in, since those imprints can split edges and remove
  // faces. The edge must still run from corner to corner to receive the marker.
  status = TWFindEdgeByEndPoints(W, &Rp, &Sp, &closing);
  if (status < 0) return status;
  if (!closing) return TW_E_FAIL;
  status = KrMSMPutAttribute(closing, kTWSMBendLine2Marker);
  if (status < 0) return status;
  *out = sheet.Release();
  TW_BODY_save_to_file(W, "finalbody");
  return status;
}

// Links each hole wall of the new solid to the matching wall of the base body. The path is: layer
// edge, its partner in the pairs, that partner's negative index, the base edge with the same
// index, and finally the faces across both edges.
int TWSMCopyHoleNames(int baseFace, int layerFace, TWTagPairArray *pairs, int firstNamingTag, int secondNamingTag,
                      int body) {
  TAG_LIST edges;
  if (!pairs || !query_topology(layerFace, TWEdgeClass, &edges)) return TW_E_FAIL;
  // Gives the face on the far side of the edge, or 0 when the edge borders no other face.
  const auto otherFace = [](int edge, int face) {
    TAG_LIST faces;
    if (!query_topology(edge, TWFaceClass, &faces)) return 0;
    for (int f : faces.to_vector())
      if (f != face) return f;
    return 0;
  };
  for (int e : edges.to_vector()) {
    const int at = TWPairArrayFindBySecond(pairs, e);
    if (at < 0) return TW_E_FAIL;
    int k = 0, e2 = 0;
    // A partner without a negative index is not a hole edge and needs no relation. If the index
    // exists but no base edge carries it, e2 stays 0 and the copy fails below.
    if (!TWSMGetNegativeTempSMIndex(pairs->data[at].first, &k) || !TWSMFindEdgeWithTempIndex(baseFace, k, &e2))
      continue;
    const int f1 = otherFace(e, layerFace), f2 = e2 ? otherFace(e2, baseFace) : 0;
    if (!f1 || !f2) return TW_E_FAIL;
    (void)KrMRelateFaceMonikers(firstNamingTag, f1, f2, secondNamingTag, 0, body);  // a missing relation only loses a name
  }
  return TW_OK;
}

int TWSMBuildRefoldBody(const TWSMRefoldBodyArgs &a) {
  if (!a.out || !a.sheet || !a.partBody) return TW_E_INVALIDARG;
  for (double v : {a.bendAngle, a.bendRadius, a.neutralFactor, a.thickness})
    if (!std::isfinite(v)) return TW_E_INVALIDARG;
  int side = 0, baseEdge = 0;
  int status = TWSMFindBaseReferenceFace(a.partBody, &side, &baseEdge);
  if (status < 0) return status;
  const std::vector<int> bases = Marked(a.partBody, kTWSMBendBaseFaceMarker);
  TWVector3 nB, nS, nF;
  if (bases.empty() || !TWGetFaceUnitNormal(bases.front(), &nB)) return TW_E_FAIL;
  TWPoint3 P = a.P, Q = a.Q;
  status = Project(bases.front(), &P);
  if (status == 0) status = Project(bases.front(), &Q);
  if (status != 0) return status;
  // Exactly one face of the plate may carry this marker; with none or several the flange direction
  // would be undecided.
  const std::vector<int> attach = Marked(a.plate, kTWSMFlangeReferenceFallbackMarker);
  if (!TWGetFaceUnitNormal(side, &nS) || attach.size() != 1 || !TWGetFaceUnitNormal(attach.front(), &nF))
    return TW_E_FAIL;
  const TWVector3 dPQ = Snap(TWMathPointDifference(Q, P));
  QZ_tag_t vertices[2] = {0, 0};
  double v0[3], v1[3];
  if (QZ_EDGE_ask_vertices(baseEdge, vertices) != QZ_ERROR_no_errors || TWGetVertexPoint(vertices[0], v0) != 0 ||
      TWGetVertexPoint(vertices[1], v1) != 0)
    return TW_E_FAIL;
  TWPoint3 V0 = TWPointFrom(v0), V1 = TWPointFrom(v1), A{}, B{};
  // Both edges are made to run along PQ, so that the start points V0 and A lie at the same end.
  if (TWDot(Snap(TWMathPointDifference(V1, V0)), dPQ) < 0) std::swap(V0, V1);
  if (!TWSMGetLayerEdgeEndPoints(nullptr, a.partBody, &A, &B).Success()) return TW_E_FAIL;
  if (TWDot(Snap(TWMathPointDifference(B, A)), dPQ) < 0) std::swap(A, B);
  TWVector3 d;
  double angle = a.bendAngle;
  // Tests for equal direction, not mere parallelism: opposite normals give 1 - (-1) = 2 and take
  // the intersection branch. For equal normals the two planes have no single common line, so the
  // base edge supplies the direction and the angle becomes a half turn.
  if (std::fabs(1 - TWDot(nF, nS)) >= tw::kParallelTolerance) {
    double point[3], direction[3];
    if (!TWSMIntersectPlanes(P, Snap(nS), A, Snap(nF), point, direction)) return TW_E_FAIL;
    d = TWVectorFrom(direction);
  } else {
    d = Snap(TWMathPointDifference(V1, V0));
    angle = M_PI;
  }
  // Has to precede the frame, whose reference is the cross product of nB and d: with nB along Z, d
  // along Y gives -X and d along -Y gives +X.
  if (TWDot(d, dPQ) < 0) d = -d;
  TWTmat frame, fold;
  if (!TWSMCreateFrameToFrameTransform(P, nB, Snap(TWCross(nB, d)), TWPoint3{0, 0, 0}, TWVector3{0, 0, 1},
                                       TWVector3{1, 0, 0}, &frame) ||
      TWSMGetSMTmat(bases.front(), &fold) != 0)
    return TW_E_FAIL;
  // For radius 2, thickness 1 and neutral factor 0.4 the outer radius is 3 and the neutral radius
  // rho is 2.4.
  const double outer = a.bendRadius + a.thickness, rho = a.bendRadius + a.neutralFactor * a.thickness;

  TWTagPairArray pairs{};
  TAG_LIST loops;
  const int sheetFace = FirstFace(a.sheet);
  if (!sheetFace || !query_topology(sheetFace, TWLoopClass, &loops) || loops.valid_count() == 0) return TW_E_FAIL;
  TAG_LIST holes;
  *a.out = 0;
  // The loops may come in any order, so the holes are gathered and imprinted once the outer one
  // has been refolded. All of them add to the same pairs, which the naming step needs later.
  for (int loop : loops.to_vector()) {
    int type = 0, refolded = 0;
    if (QZ_LOOP_ask_type(loop, &type) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (!TWSMRefoldLoop(loop, &frame, outer, rho, angle, a.thickness, &fold, a.secondNamingTag, 1, a.firstNamingTag,
                        &pairs, &refolded)
             .Success())
      return TW_E_FAIL;
    if (type == kOuterLoop) *a.out = refolded;
    else holes.add(refolded);
  }
  if (!*a.out) return TW_E_FAIL;
  // Done while the body is still a sheet, so that thickening carries the holes through the full
  // thickness.
  if (holes.valid_count() > 0 && !TWSMImprintOnOriginalBendFace(*a.out, holes, &pairs)) return TW_E_FAIL;
  int layer1 = 0, layer2 = 0;
  if (!TWSMThickenSheetToSolid(nullptr, a.out, a.thickness, a.featureType, a.computeVersion, &layer1, &layer2).Success())
    return TW_E_FAIL;
  status = TWSMCopyHoleNames(bases.front(), layer1, &pairs, a.firstNamingTag, a.secondNamingTag, a.partBody);
  if (status < 0) return status;
  // A layer is bound only if it carries its marker; note the crosswise pairing, layer1 with marker
  // 2 and layer2 with marker 1.
  for (const auto &[face, marker, role] :
       {std::tuple{layer1, kTWSMFillLayerMarker2, 102}, std::tuple{layer2, kTWSMFillLayerMarker1, 101}}) {
    if (KrMSMHasAttributeValue(face, marker) != 1) continue;
    status = KrMRegisterFlangeBindData(face, a.secondNamingTag, a.partBody, 1, 1, role, a.firstNamingTag,
                                       a.sourceReference, 0);
    if (status < 0) return status;
  }
  int refA = 0, refB = 0;
  // Uses the same aligned d as the binding below, so that both calls agree on which end of the
  // bend comes first.
  TWSMGetBendEndReferences(a.chord, d, a.segmentId1, a.segmentId2, &refA, &refB);
  status = KrMBindBendEndFaces(*a.out, d, a.secondNamingTag, a.partBody, a.firstNamingTag, a.sourceReference, refA, refB,
                               layer1, layer2);
  if (status < 0) return status;
  TW_BODY_save_to_file(*a.out, "refoldbody");
  return TW_OK;
}
