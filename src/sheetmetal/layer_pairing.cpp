/*
 * Links the partners on the two layers of a sheet by writing attributes to both: a layer number,
 * the other's id and, where one is given, a transform. Flat faces are paired through face records,
 * while bends also receive a radius or curvature-based inner and outer marks.
 * TWSMPlaceSMAttributesOnFacePairs picks the path for each pair of its arrays. Ids are exchanged
 * only once both attributes exist, and a failure midway leaves what was already written. Some
 * functions answer with a status and others with non-zero for success, so check which before
 * testing a result.
 */
#include "sheetmetal/layer_pairing.h"

#include <qz/qz.h>

#include <cmath>
#include <memory>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/kernel_error_report.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

// The single face of the body marked with the value, else 0.
int SingleMarkedFace(int body, int value) {
  TAG_LIST faces;
  // Two or more marked faces count as none, because the choice between them would be arbitrary.
  if (KrMSMFindAttributeWithThisId(body, value, &faces) != TW_OK || faces.valid_count() != 1) return 0;
  return faces.to_vector().front();
}

// The order of the arguments decides the layers: faceA is put on layer 1 and faceB on layer 2. A
// null tmat means that no transform is stored.
int PairFaces(int faceA, int faceB, TWTmat *tmat) {
  if (!faceA || !faceB) return TW_E_INVALIDARG;
  TWSMFaceRecord *a = nullptr;
  TWSMFaceRecord *b = nullptr;
  if (TWSMCreateLayerFaceRecord(faceA, 1, &a) < 0) return TW_E_FAIL;
  // Ownership is taken at once, so the first record is freed if making the second fails. The
  // records last only for this call.
  std::unique_ptr<TWSMFaceRecord> ownA(a);
  const int status = TWSMCreateLayerFaceRecord(faceB, 2, &b);
  if (status < 0) return TW_E_FAIL;
  std::unique_ptr<TWSMFaceRecord> ownB(b);
  // Each record stores the id of the other, so the partner can be found from either side.
  if (!a->SetOtherId(b->GetId()) || !b->SetOtherId(a->GetId())) return TW_E_FAIL;
  if (tmat && (!a->SetTmat(tmat) || !b->SetTmat(tmat))) return TW_E_FAIL;
  return status;
}

int ClassOf(int entity) {
  int klass = 0;
  // 0 for a failed query makes any later comparison with a real class come out false.
  return QZ_ENTITY_ask_class(entity, &klass) == QZ_ERROR_no_errors ? klass : 0;
}

int FirstCommonEdge(int faceA, int faceB) {
  TAG_LIST edges;
  // Faces that share several edges are represented by the first one listed.
  if (!TWSMGetCommonEdgesOfFaces(faceA, faceB, &edges) || edges.valid_count() == 0) return 0;
  return edges.to_vector().front();
}

// The inner side of a sharp bend: the edge where the flat faces meet, on either layer.
int FindInnerEdge(int faceA, int faceB) {
  if (!faceA || !faceB) return 0;
  if (const int e = FirstCommonEdge(faceA, faceB)) return e;
  // On their own layer the flat faces may be parted by the bend face, so the sharp edge can lie on
  // the other layer. Each opposite face of A is tried with each of B until a pair shares an edge.
  TAG_LIST otherA, otherB;
  if (!TWSMGetOtherLayerFaces(faceA, &otherA).Success() || !TWSMGetOtherLayerFaces(faceB, &otherB).Success()) return 0;
  for (int a : otherA.to_vector())
    for (int b : otherB.to_vector())
      if (const int e = FirstCommonEdge(a, b)) return e;
  return 0;
}

// The direction of a flat neighbour of the bend, as the opposite-side test reads it.
bool NeighbourDirection(int face, int bendFace, bool first, double out[3]) {
  if (!TWSMHasSMBendAttribute(face, nullptr)) return TWGetFaceNormalAtPoint(face, nullptr, out) != 0;
  // The two neighbours are treated differently when they are bends themselves: the second uses the
  // direction worked out from the body's reference face, the first its own normal.
  if (!first) {
    TWVector3 v{};
    if (TWSMGetDirectionAcrossBendEdge(face, &v) == 0) return false;
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    return true;
  }
  const int edge = FirstCommonEdge(face, bendFace);
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 0;
  if (!edge || QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) return false;
  // The normal of a curved face depends on the place, so it is taken where the shared edge starts.
  return TWGetFaceNormalAtPoint(face, ends[0].coord, out) != 0;
}

// Largest absolute principal curvature of the face's surface at the point.
bool CurvatureAt(int face, const double point[3], double *k) {
  int surf = 0;
  if (QZ_FACE_ask_surf(face, &surf)) return false;
  QZ_VECTOR_t p{{point[0], point[1], point[2]}};
  QZ_UV_t uv{};
  const int err = QZ_SURF_parameterise_vector(surf, &p, &uv);
  // An offset point seldom lies exactly on the surface. It is then projected, which fills uv with
  // the parameters of the surface point found; the position itself is not needed.
  if (err == QZ_ERROR_not_on_surface) {
    double near[3];
    if (TWSMProjectPointOnSurface(surf, point, uv.param, near)) return false;
  } else if (err) {
    return false;
  }
  QZ_VECTOR_t normal, d1, d2;
  double k1 = 0, k2 = 0;
  // The larger absolute value ignores both the sign and the flat direction: a cylinder of radius 5
  // has curvatures 0 and 0.2 and gives 0.2.
  if (QZ_SURF_eval_curvature(surf, uv, &normal, &d1, &d2, &k1, &k2)) return false;
  *k = std::fmax(std::fabs(k1), std::fabs(k2));
  return true;
}

}  // namespace

// The caller owns the record in *out, which stays null on failure. The attribute placed on the
// face remains even if a later step fails.
int TWSMCreateLayerFaceRecord(int face, int layer, TWSMFaceRecord **out) {
  if (!out) return TW_E_INVALIDARG;
  *out = nullptr;
  if (!face) return TW_E_INVALIDARG;
  int a = 0;
  if (!TWSMPlaceSMFaceAttribute(face, &a).Success()) return TW_E_FAIL;
  TWSMID id{};
  int err = TWSMFABAttrSetLayer(&a, layer, 1);
  if (!err) err = TWSMFABAttrGetId(&a, &id);
  // The kernel's own code is traced here, since the caller sees only TW_E_FAIL.
  if (err) {
    TW_REPORT_VY_ERROR(err);
    return TW_E_FAIL;
  }
  // No partner is known yet; PairFaces replaces this null id through SetOtherId.
  const TWSMID null{0, 0};
  *out = new TWSMFaceRecord(face, &id, &null, 0, layer, nullptr, nullptr, nullptr);
  return TW_OK;
}

int TWSMPairLayerFaces(int faceA, int faceB) { return PairFaces(faceA, faceB, nullptr); }

int TWSMPairLayerFacesWithTmat(int faceA, int faceB, TWTmat *tmat) {
  // Refused here because PairFaces would take a null transform as a request to store none.
  if (!tmat) return TW_E_INVALIDARG;
  return PairFaces(faceA, faceB, tmat);
}

int TWSMPairTabCapFaces(int body) {
  if (!body) return TW_E_INVALIDARG;
  const int cap1 = SingleMarkedFace(body, TWSMTabCapMarker1);
  if (!cap1) return TW_E_FAIL;
  const int cap2 = SingleMarkedFace(body, TWSMTabCapMarker2);
  if (!cap2) return TW_E_FAIL;
  int a = 0;
  // When the attribute of either cap cannot be had, nothing is paired and the answer is still
  // TW_OK.
  if (TWSMGetFABAttributeTag(cap1, &a) || TWSMGetFABAttributeTag(cap2, &a)) return TW_OK;
  return TWSMPairLayerFaces(cap1, cap2);
}

// bendFace becomes the outer side on the given layer, and the inner side goes on the other one.
// The inner side is innerEntity, or for a sharp bend without one the edge where the flat faces
// meet. Either innerEntity or both neighbours are therefore needed to reach the end.
int TWSMPlaceSMBendAttributesOnBendPair(int faceA, int faceB, int bendFace, int innerEntity, double nf,
                                        TWTmat *tmat, double angle, int layer, int opposite) {
  if (!bendFace || !tmat) return TW_E_INVALIDARG;
  if (!faceA && !faceB && !innerEntity) return TW_E_INVALIDARG;
  if (faceA && faceB) {
    int layerA = 0, layerB = 0;
    int st = TWSMGetSMLayer(faceA, &layerA);
    if (st < 0) return st;
    st = TWSMGetSMLayer(faceB, &layerB);
    if (st < 0) return st;
    // The neighbours have to lie on the same layer, as they are taken as the two sides of one
    // bend.
    if (layerA != layerB) return TW_E_FAIL;
  }
  double outerRadius = 0;
  // Read before anything is placed, so a bend face without a usable radius fails with the model
  // unchanged.
  int st = TWSMGetCylinderFaceRadius(bendFace, &outerRadius);
  if (st < 0) return st;
  int outer = 0;
  int props = 0;
  if (!TWSMPlaceSMBendAttribute(bendFace, &outer).Success() || TWSMFABAttrSetLayer(&outer, layer, 1) ||
      TWSMFABAttrSetTmat(&outer, tmat, 1) || TWSMFABAttrGetProps(&outer, &props) ||
      TWSMFABAttrSetProps(&outer, props | TWSMFABPropOuter, 1) || TWSMFABAttrSetRadius(&outer, outerRadius, 1) ||
      TWSMFABAttrSetBendAngle(&outer, angle, 1) || TWSMFABAttrSetNF(&outer, nf, 1))
    return TW_E_FAIL;

  int inner = innerEntity ? innerEntity : FindInnerEdge(faceA, faceB);
  if (!inner) return TW_E_FAIL;
  // An inner edge has no cylinder to ask, so its radius stays 0.
  const bool innerIsEdge = ClassOf(inner) == QZ_CLASS_edge;
  double innerRadius = 0.0;
  if (!innerIsEdge) {
    st = TWSMGetCylinderFaceRadius(inner, &innerRadius);
    if (st < 0) return st;
  }
  int innerAttr = 0;
  if (!TWSMPlaceSMBendAttribute(inner, &innerAttr).Success() ||
      TWSMFABAttrSetLayer(&innerAttr, layer == 1 ? 2 : 1, 1) || TWSMFABAttrSetTmat(&innerAttr, tmat, 1) ||
      TWSMFABAttrGetProps(&innerAttr, &props))
    return TW_E_FAIL;
  // props was refilled from the inner attribute just above, so the bits of the outer side do not
  // carry over.
  props |= TWSMFABPropInner;
  if (innerIsEdge) props |= TWSMFABPropInnerIsEdge;
  if (opposite) {
    props |= TWSMFABPropOpposite;
  } else if (faceA && faceB) {
    double nA[3], nB[3];
    if (!NeighbourDirection(faceA, bendFace, true, nA) || !NeighbourDirection(faceB, bendFace, false, nB))
      return TW_E_FAIL;
    TWNormaliseVector(nA, nA);
    TWNormaliseVector(nB, nB);
    // Unit vectors pointing opposite ways have a product of -1, which makes the sum 0. For (0, 0,
    // 1) and (0, 0, -1) the bit is set; for two at right angles the sum is 1 and it is not. The
    // test is skipped when the caller has already asked for the bit.
    if (std::fabs(nA[0] * nB[0] + nA[1] * nB[1] + nA[2] * nB[2] + 1.0) < tw::kParallelTolerance)
      props |= TWSMFABPropOpposite;
  }
  TWSMID outerId{}, innerId{};
  if (TWSMFABAttrSetProps(&innerAttr, props, 1) || TWSMFABAttrSetRadius(&innerAttr, innerRadius, 1) ||
      TWSMFABAttrSetBendAngle(&innerAttr, angle, 1) || TWSMFABAttrSetNF(&innerAttr, nf, 1) ||
      TWSMFABAttrGetId(&outer, &outerId) || TWSMFABAttrGetId(&innerAttr, &innerId) ||
      TWSMFABAttrSetOtherId(&innerAttr, &outerId, 1) || TWSMFABAttrSetOtherId(&outer, &innerId, 1))
    return TW_E_FAIL;
  return TW_OK;
}

// bendA is written as layer 1 and bendB as layer 2 without a check, so the caller must pass them
// in that order. Returns 0 on failure.
int TWSMPlaceSMBendAttributesOnBendFacePair(int bendA, int bendB, double nf, double thickness, TWTmat *tmat) {
  if (!tmat) return 0;
  int a = 0, b = 0;
  if (!TWSMPlaceSMBendAttribute(bendA, &a).Success() || !TWSMPlaceSMBendAttribute(bendB, &b).Success()) return 0;
  int kind = 0;
  if (!TWSMGetBendSurfaceKind(bendA, &kind)) return 0;
  double rA = 0, rB = 0;
  if (kind == TWSMBendCylindrical) {
    if (TWSMGetCylinderFaceRadius(bendA, &rA) || TWSMGetCylinderFaceRadius(bendB, &rB) ||
        TWSMFABAttrSetRadius(&a, rA, 1) || TWSMFABAttrSetRadius(&b, rB, 1))
      return 0;
  }
  if (TWSMFABAttrSetNF(&b, nf, 1) || TWSMFABAttrSetNF(&a, nf, 1)) return 0;
  int result = 1;
  if (kind == TWSMBendCylindrical) {
    // Around a common axis the inner face has the smaller radius: with 3 and 5, A is inner. Equal
    // radii also make A the inner one.
    const bool aInner = rA <= rB;
    int pA = 0, pB = 0;
    if (TWSMFABAttrGetProps(&a, &pA) || TWSMFABAttrGetProps(&b, &pB) ||
        TWSMFABAttrSetProps(&a, pA | (aInner ? TWSMFABPropInner : TWSMFABPropOuter), 1) ||
        TWSMFABAttrSetProps(&b, pB | (aInner ? TWSMFABPropOuter : TWSMFABPropInner), 1))
      return 0;
  } else {
    // A 0 from this call does not stop the function: ids, layers and transforms are still written,
    // and the 0 is returned at the end.
    result = TWSMSetBendPairPropsByCurvature(bendA, bendB, a, b, thickness, kind);
  }
  TWSMID idA{}, idB{};
  if (TWSMFABAttrGetId(&a, &idA) || TWSMFABAttrGetId(&b, &idB) || TWSMFABAttrSetOtherId(&a, &idB, 1) ||
      TWSMFABAttrSetOtherId(&b, &idA, 1) || TWSMFABAttrSetLayer(&a, 1, 1) || TWSMFABAttrSetLayer(&b, 2, 1) ||
      TWSMFABAttrSetTmat(&a, tmat, 1) || TWSMFABAttrSetTmat(&b, tmat, 1))
    return 0;
  return result;
}

int TWSMSetBendPairPropsByCurvature(int faceA, int faceB, int attributeA, int attributeB, double thickness,
                                    int bendKind) {
  double p[3];
  TAG_LIST vertices;
  // Any point on the face's boundary will do for the comparison. A face without vertices uses the
  // start of its first edge instead.
  if (query_topology(faceA, TWVertexClass, &vertices) && vertices.valid_count() > 0) {
    if (TWGetVertexPoint(vertices.to_vector().front(), p)) return 0;
  } else {
    TAG_LIST edges;
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 0;
    if (!query_topology(faceA, TWEdgeClass, &edges) || edges.valid_count() == 0 ||
        QZ_EDGE_ask_geometry(edges.to_vector().front(), QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense))
      return 0;
    TWAssignXYZ(p, ends[0].coord);
  }
  double n[3];
  if (!TWGetFaceNormalAtPoint(faceA, p, n)) return 0;
  TWNormaliseVector(n, n);
  const double q[3] = {p[0] + thickness * n[0], p[1] + thickness * n[1], p[2] + thickness * n[2]};
  double kA = 0, kB = 0;
  // q is p moved by the thickness along the normal and need not lie on faceB, which CurvatureAt
  // allows for.
  if (!CurvatureAt(faceA, p, &kA) || !CurvatureAt(faceB, q, &kB)) return 0;
  int pA = 0, pB = 0;
  if (TWSMFABAttrGetProps(&attributeA, &pA) || TWSMFABAttrGetProps(&attributeB, &pB)) return 0;
  // A larger curvature means a smaller radius, hence the inner side: 1/3 on A against 1/5 on B
  // makes A inner. This agrees with the radius test used for cylinders, including the tie.
  const bool aInner = kB <= kA;
  pA |= aInner ? TWSMFABPropInner : TWSMFABPropOuter;
  pB |= aInner ? TWSMFABPropOuter : TWSMFABPropInner;
  // Other kinds add no bit and are marked only as inner or outer.
  const int kindBits = bendKind == TWSMBendConical     ? TWSMFABPropConical
                       : bendKind == TWSMBendDeveloped ? TWSMFABPropGeneral
                                                       : 0;
  pA |= kindBits;
  pB |= kindBits;
  if (TWSMFABAttrSetProps(&attributeA, pA, 1) || TWSMFABAttrSetProps(&attributeB, pB, 1)) return 0;
  if (bendKind == TWSMBendDeveloped &&
      (TWSMFABAttrSetNeutDRSGeomId(&attributeA, 0, 1) || TWSMFABAttrSetNeutDRSGeomId(&attributeB, 0, 1)))
    return 0;
  return 1;
}

int TWSMProjectPointOnSurface(int surface, const double point[3], double uv[2], double out[3]) {
  int found = 0;
  double parameters[2] = {0, 0};
  double distance = 0;
  // A search that runs without error but finds nothing is also a failure. uv is written only on
  // success.
  if (TWRangeGeometryToPosition(surface, point, &found, out, parameters, &distance) != 0 || !found) return TW_E_FAIL;
  uv[0] = parameters[0];
  uv[1] = parameters[1];
  return TW_OK;
}

int TWSMPlaceSMAttributesOnFacePairs(int, int count, const int *facesA, const int *facesB, int firstLayer, double nf,
                                     double thickness, TWTmat *tmat) {
  if (count < 1) return 1;
  if (!facesA || !facesB) return 0;
  int result = 1;
  for (int i = 0; i < count; ++i) {
    int klass = 0;
    if (QZ_ENTITY_ask_class(facesA[i], &klass)) return 0;
    // Only the entity from facesA is tested; a pair in which it is not a face, such as an edge, is
    // passed over.
    if (klass != QZ_CLASS_face) continue;
    // d has to be the face for layer 1, because both pairing functions give that layer to their
    // first face. Any firstLayer other than 1 swaps the pair.
    const int d = firstLayer == 1 ? facesA[i] : facesB[i];
    const int s = firstLayer == 1 ? facesB[i] : facesA[i];
    if (TWVYIsPlanar(d)) {
      // A flat face that already has the attribute keeps it and is not paired again.
      if (!TWSMHasSMFaceAttribute(d, nullptr) && TWSMPairLayerFacesWithTmat(d, s, tmat) < 0) return 0;
    } else if (TWSMHasSMBendAttribute(d, nullptr)) {
      TAG_LIST others;
      // The bend is already linked, so s receives a copy of the existing partner's attribute
      // instead of new values. Without a partner the pair is left alone.
      if (TWSMGetOtherLayerFaces(d, &others).Success() && others.valid_count() > 0 &&
          TWSMCopyFABAttribute(others.to_vector().front(), s) != 0)
        return result;
    } else {
      result = TWSMPlaceSMBendAttributesOnBendFacePair(d, s, nf, thickness, tmat);
      if (!result) return 0;
    }
  }
  return result;
}

// Every failure answers 0: the caller treats only 0 as failure, and any other answer would hand
// it a direction that was never written.
int TWSMGetDirectionAcrossBendEdge(int bendFace, TWVector3 *out) {
  if (!bendFace || !out) return 0;
  int body = 0;
  if (QZ_FACE_ask_body(bendFace, &body) || !body) return 0;
  int reference = 0;
  TAG_LIST marked;
  // The first marker may be on several faces, and the first listed is used; the fallback marker
  // counts only when it is on exactly one face.
  if (KrMSMFindAttributeWithThisId(body, kTWSMFlangeReferenceMarker, &marked) == TW_OK && marked.valid_count() > 0)
    reference = marked.to_vector().front();
  else reference = SingleMarkedFace(body, kTWSMFlangeReferenceFallbackMarker);
  if (!reference) return 0;
  double n[3];
  const int edge = FirstCommonEdge(reference, bendFace);
  if (!edge || !TWGetFaceNormalAtPoint(reference, nullptr, n)) return 0;
  int fin = 0;
  // The fin is the edge as used by the reference face, which ties the direction of travel to that
  // face and not to the curve.
  if (TWFindFinOfEdgeOnFace(edge, reference, &fin)) return 0;
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_FIN_ask_geometry(fin, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) || !curve) return 0;
  QZ_VECTOR_t p[2];
  // With one derivative requested, p[0] is the position at the middle of the interval and p[1] the
  // tangent there.
  if (QZ_CURVE_eval(curve, (interval.value[0] + interval.value[1]) / 2, 1, p)) return 0;
  double t[3] = {p[1].coord[0], p[1].coord[1], p[1].coord[2]};
  // The tangent follows the curve, so it is turned when the fin runs the other way; otherwise the
  // result would point to the opposite side of the edge.
  if (!sense) TWNegateXYZ(t, t);
  double c[3];
  // The product is square to both the edge and the face normal, so it lies in the reference face's
  // plane and points across the edge.
  TWCrossProductXYZ(c, t, n);
  TWNormaliseVector(c, c);
  *out = TWVector3{c[0], c[1], c[2]};
  return 1;
}
