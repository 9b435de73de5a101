#include "flange/new_bend.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "flange/new_bend_attributes.h"
#include "sheetmetal/edge_curve_queries.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_surface_geometry.h"
#include "flange/bend_fill.h"
#include "flange/bulge_profiles.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "flange/new_bend_split.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/rebend_driver.h"

namespace {

constexpr int kLayerFace1 = 10020;
constexpr int kLayerFace2 = 10021;
constexpr double kParallel = 1e-11;
constexpr double kFarAway = 100000.0;
// Cut strips are no sheet-metal face of their own until the split removes them.
constexpr TWSMID kCutFaceId{-1, -1};
// Attribute mode the new bend hands to the bend-attribute placement.
constexpr int kNewBendMode = 100;

TWVector3 Vec(const double v[3]) { return TWVector3{v[0], v[1], v[2]}; }
TWPoint3 Pt(const double v[3]) { return TWPoint3{v[0], v[1], v[2]}; }
QZ_VECTOR_t Qv(const TWPoint3 &p) { return QZ_VECTOR_t{{p.x, p.y, p.z}}; }
TWPoint3 FromQ(const QZ_VECTOR_t &v) { return TWPoint3{v.coord[0], v.coord[1], v.coord[2]}; }

TWVector3 Snap(const TWVector3 &v) {
  TWDirection3 d{};
  return TWMathDirectionComponents(*TWSMGetSnappedUnitVector(&d, &v));
}
TWVector3 Scaled(const TWVector3 &v, double s) { return TWVector3{v.x * s, v.y * s, v.z * s}; }
TWVector3 Between(const TWPoint3 &to, const TWPoint3 &from) { return TWMathPointDifference(to, from); }

TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double f[3];
  (void)TWProjectPointOntoLine(p, origin, direction, f);  // the distance is not needed
  return Pt(f);
}

bool FaceNormal(int face, const double *at, TWVector3 *n) {
  double v[3];
  if (!TWGetFaceNormalAtPoint(face, at, v)) return false;
  *n = Vec(v);
  return true;
}

int FirstMarker(int entity) {
  int value = 0;
  return KrMSMGetAttribute(entity, &value) ? value : 0;
}

int ReplaceMarker(int entity, int value) {
  int status = KrMSMRemoveAttribute(entity);
  if (status == 0) status = KrMSMPutAttribute(entity, value);
  return status;
}

// A kernel line along the direction through the point and its interval between two points of it.
struct BoundedLine {
  int curve = 0;
  double interval[2] = {0, 0};
  ~BoundedLine() {
    if (curve) (void)QZ_ENTITY_delete(1, &curve);  // a leftover line only wastes memory
  }
  bool Make(const TWPoint3 &through, const TWVector3 &direction, const TWPoint3 &a, const TWPoint3 &b) {
    const double p[3] = {through.x, through.y, through.z}, d[3] = {direction.x, direction.y, direction.z};
    QZ_INTERVAL_t unused{};
    if (TW_LINE_create(p, d, &curve, &unused) != 0) return false;
    return Bound(a, b);
  }
  bool Bound(const TWPoint3 &a, const TWPoint3 &b) {
    const QZ_VECTOR_t va = Qv(a), vb = Qv(b);
    QZ_INTERVAL_t range{};
    if (QZ_CURVE_find_vector_interval(curve, &va, &vb, &range) != QZ_ERROR_no_errors) return false;
    interval[0] = range.value[0];
    interval[1] = range.value[1];
    return true;
  }
  bool Move(int transform) {
    QZ_tag_t moved = 0;
    if (QZ_GEOM_transform(curve, transform, tw::kLinearTolerance, &moved) != QZ_ERROR_no_errors) return false;
    if (moved != curve) {
      (void)QZ_ENTITY_delete(1, &curve);  // the unmoved line is not needed any more
      curve = moved;
    }
    return true;
  }
  bool End(int which, TWPoint3 *out) const {
    QZ_VECTOR_t p{};
    if (QZ_CURVE_eval(curve, interval[which], 0, &p) != QZ_ERROR_no_errors) return false;
    *out = FromQ(p);
    return true;
  }
};

// Keeps only the first face-and-bend attribute of a cut strip and, when asked, marks it as no
// sheet-metal face of its own.
int PrepareCutStrip(int face, bool clearIds) {
  int attribute = 0;
  if (!TWSMHasSMFaceAttribute(face, &attribute)) return TW_E_FAIL;
  const int status = TWSMDeleteExtraFABAttributes(face);
  if (status != 0) return status < 0 ? status : TW_E_FAIL;
  if (!clearIds) return TW_OK;
  if (!TWSMHasSMFaceAttribute(face, &attribute) || TWSMFABAttrSetId(&attribute, &kCutFaceId, 1) != 0 ||
      TWSMFABAttrSetOtherId(&attribute, &kCutFaceId, 1) != 0)
    return TW_E_FAIL;
  return TW_OK;
}

std::vector<int> FacesMarked(int body, int value) {
  TAG_LIST faces;
  if (KrMSMFindAttributeWithThisId(body, value, &faces) != 0) return {};
  return faces.to_vector();
}

// The normal at the face's last vertex (the last vertex of its edge list).
bool NormalAtLastVertex(int face, TWVector3 *n) {
  TAG_LIST vertices;
  if (!query_topology(face, TWVertexClass, &vertices) || vertices.valid_count() == 0) return false;
  const std::vector<int> all = vertices.to_vector();
  double p[3];
  return TWGetVertexPoint(all.back(), p) == 0 && FaceNormal(face, p, n);
}

// The bend's end face that carries the bend-line marker: marked itself, or the face other than
// the layer faces at an edge the refold left marked.
int BendEndFace(int bend, int marker) {
  const std::vector<int> marked = FacesMarked(bend, marker);
  if (!marked.empty()) return marked.front();
  TAG_LIST edges;
  if (!query_topology(bend, TWEdgeClass, &edges)) return 0;
  for (int edge : edges.to_vector()) {
    if (FirstMarker(edge) != marker) continue;
    TAG_LIST faces;
    if (!query_topology(edge, TWFaceClass, &faces)) return 0;
    for (int face : faces.to_vector())
      if (KrMSMHasAttributeValue(face, kLayerFace1) != 1 && KrMSMHasAttributeValue(face, kLayerFace2) != 1) return face;
  }
  return 0;
}

}  // namespace

void TWSMGetBendEndReferences(const TWVector3 &chord, const TWVector3 &dBend, int segmentId1, int segmentId2, int *refA,
                              int *refB) {
  const bool along = TWMathDot(chord, dBend) > 0;
  *refA = along ? segmentId1 : segmentId2;
  *refB = along ? segmentId2 : segmentId1;
  if (*refA && *refA == *refB) *refA = *refB = 0;
}

int KrMBindBendEndFaces(int bend, const TWVector3 &dBend, int secondNamingTag, int body, int firstNamingTag, int source,
                        int refA, int refB, int layerFaceA, int layerFaceB) {
  const int end = BendEndFace(bend, kTWSMBendLine2Marker);
  if (!end) return TW_OK;
  TAG_LIST around;
  if (!query_topology(end, TWFaceClass, &around)) return TW_E_FAIL;
  std::vector<int> named = {end};
  for (int face : around.to_vector())
    if (face != layerFaceA && face != layerFaceB) named.push_back(face);
  for (int face : named) {
    TWVector3 n;
    if (!NormalAtLastVertex(face, &n)) return TW_E_FAIL;
    if (KrMHasMoniker(face) && KrMRemoveMoniker(face, 1) != 0) return TW_E_FAIL;
    const bool along = TWMathDot(n, dBend) > 0;
    const int status = KrMRegisterFlangeBindData(face, secondNamingTag, body, 1, 1,
                                                 along ? kTWSMFillSideAlong : kTWSMFillSideAgainst, firstNamingTag,
                                                 source, along ? refB : refA);
    if (status < 0) return status;
  }
  return TW_OK;
}

int TWSMFindBaseReferenceFace(int body, int *sideFace, int *baseEdge) {
  if (!sideFace || !baseEdge) return TW_E_INVALIDARG;
  TAG_LIST sides;
  int status = KrMSMFindAttributeWithThisId(body, kTWSMSideFaceMarker, &sides);
  if (status != 0) return status < 0 ? status : TW_E_FAIL;
  const std::vector<int> candidates = sides.to_vector();
  if (candidates.empty()) return TW_E_FAIL;
  int side = candidates.size() == 1 ? candidates.front() : 0;
  const auto firstWith = [&](int wanted, auto test) {
    for (int face : candidates) {
      TAG_LIST items;
      if (!query_topology(face, wanted, &items)) continue;
      for (int item : items.to_vector())
        if (test(FirstMarker(item))) return face;
    }
    return 0;
  };
  if (!side) side = firstWith(TWVertexClass, [](int v) { return v == kTWSMContourVertexMarkerA || v == kTWSMContourVertexMarkerB; });
  if (!side) side = firstWith(TWEdgeClass, [](int v) { return v == kTWSMBaseEdgeMarker; });
  if (!side) side = candidates.back();
  *sideFace = side;
  TAG_LIST edges;
  if (!query_topology(side, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int edge : edges.to_vector())
    if (FirstMarker(edge) == kTWSMBaseEdgeMarker) {
      *baseEdge = edge;
      return TW_OK;
    }
  TAG_LIST bases;
  status = KrMSMFindAttributeWithThisId(body, kTWSMBaseFaceMarker, &bases);
  if (status != 0) return status < 0 ? status : TW_E_FAIL;
  if (bases.valid_count() == 0) return TW_E_FAIL;
  TAG_LIST common;
  if (!TWSMGetCommonEdgesOfFaces(side, bases.to_vector().front(), &common) || common.valid_count() == 0)
    return TW_E_FAIL;
  *baseEdge = common.to_vector().front();
  return TW_OK;
}

int TWSMImprintBoundedCurveOnFace(int *face, int curve, const double interval[2], int referenceFace, int marker,
                                  int *piece) {
  if (!face || !*face || !piece) return TW_E_INVALIDARG;
  int nEdges = 0, nFaces = 0;
  TWKernelArray<QZ_tag_t> edges, faces;
  if (QZ_FACE_imprint_curve(*face, curve, interval[0], interval[1], &nEdges, edges.out(), &nFaces, faces.out()) !=
          QZ_ERROR_no_errors ||
      nEdges == 0 || nFaces > 1)
    return TW_E_FAIL;
  if (marker != kTWSMNoMarker)
    for (int i = 0; i < nEdges; ++i) {
      const int status = KrMSMPutAttribute(edges[i], marker);
      if (status != 0) return status;
    }
  *piece = nFaces == 1 ? faces[0] : *face;
  TAG_LIST adjacent;
  if (!query_topology(*face, TWFaceClass, &adjacent)) return TW_E_FAIL;
  if (adjacent.find(referenceFace) >= 0) std::swap(*face, *piece);
  return TW_OK;
}

int TWSMExtendIntervalToFaceEdges(int face, int curve, double interval[2]) {
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  QZ_VECTOR_t x[2];
  if (QZ_FACE_ask_edges(face, &n, edges.out()) != QZ_ERROR_no_errors ||
      QZ_CURVE_eval(curve, interval[0], 0, &x[0]) != QZ_ERROR_no_errors ||
      QZ_CURVE_eval(curve, interval[1], 0, &x[1]) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  for (int end = 0; end < 2; ++end) {
    const TWPoint3 p = FromQ(x[end]), other = FromQ(x[1 - end]);
    bool onEdge = false;
    for (int i = 0; i < n && !onEdge; ++i) {
      QZ_tag_t topol = 0;
      onEdge = QZ_EDGE_contains_vector(edges[i], &x[end], &topol) == QZ_ERROR_no_errors && topol;
    }
    if (onEdge) continue;
    const TWVector3 u = Snap(Between(p, other));
    double best = kFarAway;
    TWPoint3 target{};
    for (int i = 0; i < n; ++i) {
      if (!TWVYIsLinearEdge(edges[i])) continue;
      double y[3];
      if (TWGetClosestPointOnTopol(edges[i], p.x, p.y, p.z, y) != 0) return TW_E_FAIL;
      const TWVector3 toward = Between(Pt(y), p);
      const double d = TWMathLength(toward);
      if (d <= 0) continue;
      const QZ_VECTOR_t a{{toward.x / d, toward.y / d, toward.z / d}}, b{{u.x, u.y, u.z}};
      QZ_logical_t equal = QZ_LOGICAL_false;
      if (QZ_VECTOR_is_equal(&a, &b, &equal) != QZ_ERROR_no_errors) return TW_E_FAIL;
      if (equal && d < best) {
        best = d;
        target = Pt(y);
      }
    }
    if (best < kFarAway && best > tw::kPointTolerance) x[end] = Qv(target);
  }
  QZ_INTERVAL_t range{};
  if (QZ_CURVE_find_vector_interval(curve, &x[0], &x[1], &range) != QZ_ERROR_no_errors) return TW_E_FAIL;
  interval[0] = range.value[0];
  interval[1] = range.value[1];
  return TW_OK;
}

int TWSMIsSegmentOffLine(const TWPoint3 &S1, const TWPoint3 &S2, const TWPoint3 &P1b, const TWPoint3 &P2b) {
  const TWVector3 d = Snap(Between(P2b, P1b));
  double foot[3];
  return TWProjectPointOntoLine(S1, P1b, d, foot) > tw::kLinearTolerance ||
         TWProjectPointOntoLine(S2, P1b, d, foot) > tw::kLinearTolerance;
}

int KrMBindRefoldedBendFaces(int bendBody, const TWVector3 &dBend, int secondNamingTag, int body, int firstNamingTag,
                             int refA, int refB) {
  TAG_LIST faces;
  if (!query_topology(bendBody, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    if (KrMHasMoniker(face)) continue;
    TAG_LIST edges;
    if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
    for (int edge : edges.to_vector()) {
      const int value = FirstMarker(edge);
      if (value != kTWSMBendLine1Marker && value != kTWSMBendLine2Marker) continue;
      if (KrMSMRemoveAttributeWithValue(edge, value) != 0 || ReplaceMarker(face, value) != 0) return TW_E_FAIL;
      break;
    }
  }
  int marked = bendBody;
  const int status = TWSMMarkFaceSidesByDirection(&marked, &dBend);
  if (status < 0) return status;
  for (const auto &[marker, ref] : {std::pair{kTWSMFillSideAgainst, refA}, std::pair{kTWSMFillSideAlong, refB}}) {
    const std::vector<int> found = FacesMarked(bendBody, marker);
    if (found.empty() || KrMHasMoniker(found.front())) continue;
    if (KrMRegisterFlangeBindData(found.front(), secondNamingTag, body, 1, 1, marker, firstNamingTag, 0, ref) != 0)
      return TW_E_FAIL;
  }
  return TW_OK;
}

int TWSMDeleteLayerFaceAttributes(int body) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector())
    if ((KrMSMHasAttributeValue(face, kLayerFace2) == 1 || KrMSMHasAttributeValue(face, kLayerFace1) == 1) &&
        !TWSMDeleteSMFABAttribute(face))
      return TW_E_FAIL;
  return TW_OK;
}

int TWSMCreateNewBend(const TWSMNewBendArgs &a) {
  if (!a.body || !*a.body || !a.bend || !a.baseFace) return TW_E_INVALIDARG;
  for (double v : {a.bendAngle, a.bendRadius, a.neutralFactor, a.thickness, a.developedLength})
    if (!std::isfinite(v)) return TW_E_INVALIDARG;
  for (const TWPoint3 &p : {a.S1, a.S2, a.P1b, a.P2b, a.Q1, a.Q2, TWPoint3{a.chord.x, a.chord.y, a.chord.z}})
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return TW_E_INVALIDARG;
  if (TWMathPointsEqual(a.P1b, a.P2b)) return TW_E_INVALIDARG;
  if (a.thickness <= 0 || a.bendRadius < 0 || a.bendAngle <= 0 || a.bendAngle >= 2 * M_PI) return TW_E_INVALIDARG;
  TWPoint3 S1 = a.S1, S2 = a.S2, Q1 = a.Q1, Q2 = a.Q2;
  const TWPoint3 P1b = a.P1b, P2b = a.P2b;

  // 1-3: the side face, the base edge, the opposite face, its layer and the base fold transform.
  int side = 0, baseEdge = 0;
  int status = TWSMFindBaseReferenceFace(*a.body, &side, &baseEdge);
  if (status != 0) return status;
  TAG_LIST others;
  if (!TWSMGetOtherLayerFaces(a.baseFace, &others).Success() || others.valid_count() == 0) return TW_E_FAIL;
  int opposite = 0;
  if (others.valid_count() == 1) {
    opposite = others.to_vector().front();
  } else {
    int sharing = 0;
    for (int face : others.to_vector()) {
      TAG_LIST common;
      if (TWSMGetCommonEdgesOfFaces(face, side, &common) && common.valid_count() > 0) {
        opposite = face;
        ++sharing;
      }
    }
    if (sharing > 1 && TWSMFindOtherLayerFace(a.baseFace, *a.body, &opposite) != 0) return TW_E_FAIL;
  }
  int oppositeAttr = 0, baseAttr = 0, L = 0;
  TWTmat M;
  if (!opposite || !TWSMHasSMFaceAttribute(opposite, &oppositeAttr) || !TWSMHasSMFaceAttribute(a.baseFace, &baseAttr) ||
      TWSMFABAttrGetLayer(&oppositeAttr, &L) != 0 || TWSMFABAttrGetTmat(&baseAttr, &M) != 0)
    return TW_E_FAIL;

  // 4-7: orientation, normals and the bend direction.
  const TWVector3 dBase = Snap(Between(P2b, P1b));
  if (TWMathDot(Snap(Between(S2, S1)), dBase) < 0) std::swap(S1, S2);
  if (TWMathDot(Snap(Between(Q2, Q1)), dBase) < 0) std::swap(Q1, Q2);
  QZ_tag_t vertices[2] = {0, 0};
  double v0[3], v1[3];
  if (QZ_EDGE_ask_vertices(baseEdge, vertices) != QZ_ERROR_no_errors || TWGetVertexPoint(vertices[0], v0) != 0 ||
      TWGetVertexPoint(vertices[1], v1) != 0)
    return TW_E_FAIL;
  TWPoint3 V0 = Pt(v0), V1 = Pt(v1);
  if (TWMathDot(Snap(Between(V1, V0)), dBase) < 0) std::swap(V0, V1);
  TWVector3 nSide, nBase, nTarget;
  if (TWVYIsPlanar(side)) {
    if (!FaceNormal(side, nullptr, &nSide)) return TW_E_FAIL;
  } else {
    double centre[3];
    if (!TWSMGetFaceUVBoxCentrePoint(side, centre) || !FaceNormal(side, centre, &nSide)) return TW_E_FAIL;
  }
  if (!FaceNormal(a.baseFace, nullptr, &nBase)) return TW_E_FAIL;
  if (!a.plate) {
    const TWTmat turn = TWMathRotationTmat(Q1, TWMathCross(nSide, nBase), M_PI - a.bendAngle);
    nTarget = TWMathTransformVector(turn, nSide);
    if (TWMathDot(nTarget, nBase) < 0) nTarget = Scaled(nTarget, -1);
  } else {
    std::vector<int> plateFaces = FacesMarked(a.plate, kTWSMSideFaceMarker);
    if (plateFaces.empty()) plateFaces = FacesMarked(a.plate, kTWSMPlateAttachFaceMarker);
    if (plateFaces.empty() || !FaceNormal(plateFaces.front(), nullptr, &nTarget)) return TW_E_FAIL;
  }
  TWVector3 dBend = dBase;
  if (std::fabs(1 - TWMathDot(nTarget, nSide)) >= kParallel) {
    double point[3], direction[3];
    if (!TWSMIntersectPlanes(P1b, Snap(nSide), Q1, Snap(nTarget), point, direction)) return TW_E_FAIL;
    dBend = Vec(direction);
  }
  if (TWMathDot(dBend, dBase) < 0) dBend = Scaled(dBend, -1);

  // 8: line 1 on the base face.
  BoundedLine line1;
  if (!line1.Make(P1b, dBase, P1b, P2b)) return TW_E_FAIL;
  int baseFace = a.baseFace, bendFace1 = 0;
  status = TWSMImprintBoundedCurveOnFace(&baseFace, line1.curve, line1.interval, side, kTWSMBendLine1Marker, &bendFace1);
  if (status != 0) return status;
  const bool split = baseFace != bendFace1;

  // 9: line 2, half the developed length across the bend, when it falls inside the strip.
  const TWVector3 half = Scaled(nSide, a.developedLength * 0.5);
  TWPoint3 T1 = TWMathPointPlusVector(Foot(S1, P1b, dBase), half), T2 = TWMathPointPlusVector(Foot(S2, P1b, dBase), half);
  const TWPoint3 Tm{(T1.x + T2.x) / 2, (T1.y + T2.y) / 2, (T1.z + T2.z) / 2};
  bool secondLine = false;
  {
    const QZ_VECTOR_t probes[3] = {Qv(T1), Qv(T2), Qv(Tm)};
    QZ_FACE_contains_vectors_o_t options{2, 0.0};
    TWKernelArray<QZ_tag_t> where;
    if (QZ_FACE_contains_vectors(bendFace1, &options, 3, probes, where.out()) != QZ_ERROR_no_errors || !where)
      return TW_E_FAIL;
    for (int i = 0; i < 3; ++i) secondLine = secondLine || static_cast<int>(where[i]) == bendFace1;
  }
  BoundedLine line2;
  int cutFace = 0;
  std::vector<TWPoint3> closing;
  if (!secondLine) {
    status = ReplaceMarker(baseEdge, kTWSMBendLine2Marker);
    if (status != 0) return status;
  } else {
    const TWVector3 d2 = Snap(Between(T2, T1));
    if (split) {
      int previous = 0, next = 0;
      status = TWGetAdjacentEdgesInFaceLoop(baseEdge, bendFace1, &previous, &next);
      if (status != 0) return status;
      double x[3];
      int segmentClass = 0, edgeClass = 0;
      const TWPoint3 t1 = T1, t2 = T2;
      if (!TWSMIntersectSegmentWithEdge(t1, t2, previous, x, &segmentClass, &edgeClass, static_cast<int>(a.computeVersion), 1))
        return TW_E_FAIL;
      T1 = Pt(x);
      if (!TWSMIntersectSegmentWithEdge(t1, t2, next, x, &segmentClass, &edgeClass, static_cast<int>(a.computeVersion), 0))
        return TW_E_FAIL;
      T2 = Pt(x);
      if (TWMathDot(Snap(Between(T2, T1)), dBase) < 0) std::swap(T1, T2);
    } else {
      const TWVector3 dEdge = Snap(Between(V1, V0));
      TWPoint3 U1 = Foot(T1, V0, dEdge), U2 = Foot(T2, V0, dEdge);
      QZ_tag_t topol = 0;
      QZ_VECTOR_t q = Qv(U1);
      if (QZ_EDGE_contains_vector(baseEdge, &q, &topol) == QZ_ERROR_no_errors && topol) U1 = V0;
      q = Qv(U2);
      topol = 0;
      if (QZ_EDGE_contains_vector(baseEdge, &q, &topol) == QZ_ERROR_no_errors && topol) U2 = V1;
      closing = {T1, T2, U2, U1, T1};
    }
    if (!line2.Make(T1, d2, T1, T2)) return TW_E_FAIL;
    int piece = 0;
    status = TWSMImprintBoundedCurveOnFace(&bendFace1, line2.curve, line2.interval, side, kTWSMBendLine2Marker, &piece);
    if (status != 0) return status;
    if (split) {
      cutFace = piece;
      status = PrepareCutStrip(cutFace, true);
      if (status != 0) return status;
    }
  }
  status = ReplaceMarker(bendFace1, kTWSMNewBendFaceMarker);
  if (status != 0) return status;

  // 11-12: the same lines on the other layer.
  TWVector3 nBend;
  if (!FaceNormal(bendFace1, nullptr, &nBend)) return TW_E_FAIL;
  QZ_tag_t shift = 0;
  const QZ_VECTOR_t by{{-a.thickness * nBend.x, -a.thickness * nBend.y, -a.thickness * nBend.z}};
  if (QZ_TRANSF_create_translation(&by, &shift) != QZ_ERROR_no_errors) return TW_E_FAIL;
  struct TransformGuard {
    QZ_tag_t tag;
    ~TransformGuard() { (void)QZ_ENTITY_delete(1, &tag); }  // a leftover transform only wastes memory
  } shiftGuard{shift};
  if (!line1.Move(shift)) return TW_E_FAIL;
  status = TWSMExtendIntervalToFaceEdges(opposite, line1.curve, line1.interval);
  if (status != 0) return status;
  int oppositeFace = opposite, bendFace2 = 0;
  status = TWSMImprintBoundedCurveOnFace(&oppositeFace, line1.curve, line1.interval, side, kTWSMNoMarker, &bendFace2);
  if (status != 0) return status;
  const bool otherDivided = oppositeFace != bendFace2;
  if (secondLine) {
    if (!line2.Move(shift)) return TW_E_FAIL;
    status = TWSMExtendIntervalToFaceEdges(bendFace2, line2.curve, line2.interval);
    if (status != 0) return status;
    int piece = 0;
    status = TWSMImprintBoundedCurveOnFace(&bendFace2, line2.curve, line2.interval, side, kTWSMNoMarker, &piece);
    if (status != 0) return status;
    if (split) {
      status = PrepareCutStrip(piece, otherDivided);
      if (status != 0) return status;
    }
  }
  status = ReplaceMarker(bendFace2, kTWSMNewBendFaceMarker);
  if (status != 0) return status;

  // 13-14: bend attributes, paired across the layers.
  QZ_tag_t sideBody = 0;
  if (QZ_FACE_ask_body(side, &sideBody) != QZ_ERROR_no_errors) return TW_E_FAIL;
  TAG_LIST layerOne, layerTwo;
  status = TWSMPlaceBendAttributesOnNewBendFaces(sideBody, a.bendRadius, a.bendAngle, a.neutralFactor, a.thickness, L,
                                                 kNewBendMode, M, &layerOne, &layerTwo, 0, nullptr, nullptr);
  if (status != 0) return status;
  int bend1 = 0, bend2 = 0;
  TWSMID id1{}, id2{};
  if (!TWSMHasSMBendAttribute(bendFace1, &bend1) || !TWSMHasSMBendAttribute(bendFace2, &bend2) ||
      TWSMFABAttrGetId(&bend1, &id1) != 0 || TWSMFABAttrGetId(&bend2, &id2) != 0 ||
      TWSMFABAttrSetOtherId(&bend2, &id1, 1) != 0 || TWSMFABAttrSetOtherId(&bend1, &id2, 1) != 0)
    return TW_E_FAIL;

  // 15-19: the refolded bend and the names of its faces.
  TAG_LIST refolded;
  if (!TWSMRefoldBend(nullptr, bendFace1, sideBody, a.thickness, a.secondNamingTag, a.featureType, a.firstNamingTag,
                      &refolded, 0, a.computeVersion, 0, 0)
           .Success() ||
      refolded.valid_count() == 0)
    return TW_E_FAIL;
  *a.bend = refolded.to_vector().front();
  const std::vector<int> listA = FacesMarked(*a.bend, kLayerFace2), listB = FacesMarked(*a.bend, kLayerFace1);
  for (size_t i = 0; i < listA.size(); ++i) {
    if (KrMRemoveMoniker(listA[i], 1) != 0) return TW_E_FAIL;
    if (i < listB.size() && KrMRemoveMoniker(listB[i], 1) != 0) return TW_E_FAIL;
  }
  int refA = 0, refB = 0;
  TWSMGetBendEndReferences(a.chord, dBend, a.segmentId1, a.segmentId2, &refA, &refB);
  const bool offLine = TWSMIsSegmentOffLine(S1, S2, P1b, P2b) != 0;
  if (offLine) {
    status = KrMBindBendEndFaces(*a.bend, dBend, a.secondNamingTag, *a.body, a.firstNamingTag, 0, refA, refB,
                                 listA.empty() ? 0 : listA.back(), listB.empty() ? 0 : listB.back());
    if (status != 0) return status < 0 ? status : TW_E_FAIL;
  }
  TW_BODY_save_to_file(*a.bend, "bendone");

  // 20-28: the fill body, its names and its union with the refolded bend.
  const TWVector3 across = Scaled(nSide, a.developedLength);
  const TWPoint3 G1 = TWMathPointPlusVector(Foot(Q1, P1b, dBase), across);
  const TWPoint3 G2 = TWMathPointPlusVector(Foot(Q2, P1b, dBase), across);
  int edgeFaces[2] = {0, 0};
  {
    int n = 0;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(baseEdge, &n, faces.out()) != QZ_ERROR_no_errors || n < 1) return TW_E_FAIL;
    edgeFaces[0] = faces[0];
    edgeFaces[1] = n > 1 ? faces[1] : 0;
  }
  const int edgeFace = edgeFaces[0] != side ? edgeFaces[0] : edgeFaces[1];
  const TWPoint3 end1 = secondLine ? T1 : V0, end2 = secondLine ? T2 : V1;
  int fill = 0;
  status = TWSMCreateBendFillBody(P1b, P2b, edgeFace, dBend, Snap(nSide), Snap(nTarget), a.bendAngle, a.bendRadius,
                                  a.neutralFactor, a.thickness, a.developedLength, end1, end2, G1, G2,
                                  a.secondNamingTag, a.featureType, a.computeVersion, &fill);
  if (status < 0) {
    if (fill) (void)QZ_ENTITY_delete(1, &fill);  // the caller's mark removes anything left
    return TW_E_FAIL;
  }
  status = KrMBindRefoldedBendFaces(*a.bend, dBend, a.secondNamingTag, *a.body, a.firstNamingTag, refA, refB);
  if (status == 0 && offLine) status = TWSMMarkSecondFillFaces(fill);
  if (status == 0) status = KrMBindNewBendFaces(fill, a.secondNamingTag, *a.body, a.firstNamingTag, 0, refA, refB);
  if (status != 0) return status;
  TW_BODY_save_to_file(fill, "bendtwo");
  status = TWSMUniteBendFillWithBend(a.featureType, a.computeVersion, fill, a.bend);
  if (status != 0) return status;
  (void)KrMBindUnnamedFaces(*a.bend, a.firstNamingTag, a.secondNamingTag);  // names are completed later anyway
  status = TWSMDeleteLayerFaceAttributes(*a.bend);
  if (status != 0) return status;
  TW_BODY_save_to_file(*a.bend, "wholebend");

  // 29: the strips leave the part.
  TWSMSplitArgs cut{side,          bendFace1,      cutFace, a.thickness,  dBase,       a.firstNamingTag,
                    a.secondNamingTag, *a.body,    a.segmentId1, a.segmentId2, a.featureType, a.computeVersion,
                    a.body,        a.wantSyncData};
  if (split || closing.empty()) return TWSMSplitBodyAtNewBend(cut);
  int sheet = 0;
  const double bulges[5] = {0, 0, 0, 0, 0};
  if (TWImprintBulgePolylineOnBody(nBend, 5, closing.data(), bulges, nullptr, &sheet, nullptr, 0) != 0) return TW_E_FAIL;
  int F = 0;
  TWVector3 nF;
  if (QZ_BODY_ask_first_face(sheet, &F) != QZ_ERROR_no_errors || !FaceNormal(F, nullptr, &nF) ||
      (TWMathDot(nF, nBend) < 0 && QZ_BODY_reverse_orientation(sheet) != QZ_ERROR_no_errors)) {
    (void)QZ_ENTITY_delete(1, &sheet);  // the closing sheet is ours until the split takes it
    return TW_E_FAIL;
  }
  cut.cutFace = F;
  return TWSMSplitBodyAtNewBend(cut);
}
