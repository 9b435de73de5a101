#include "flange/relief_recognition.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "sheetmetal/planar_sheets.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/section_solid.h"
#include "unfold/fin_direction.h"
#include "unfold/twin_distance.h"

namespace {

using tw::kLinearTolerance;
// A wall whose chord runs along the mold edge within this is the round relief's wall.
constexpr double kChordAlongEdge = 1e-6;
// The smallest relief width; a narrower one is a rip.
constexpr double kMinWidth = tw::kMinLengthFactor * tw::kLinearTolerance;
// The tool stands this far out of the sheet face across the edge, and reaches this much deeper,
// so that its cut leaves no sliver of the face behind.
constexpr double kToolOverlap = kMinWidth;

int SurfaceClass(int face) {
  QZ_tag_t surf = 0;
  QZ_class_t k = 0;
  if (QZ_FACE_ask_surf(face, &surf) || !surf || QZ_ENTITY_ask_class(surf, &k)) return 0;
  return k;
}
bool IsSideFace(int face) { return face && !TWSMHasSMLayerFaceAttribute(face, nullptr); }
// A round relief's wall: a cylinder, or the spline or swept surface a kernel may make of the
// arc swept through the thickness.
bool IsRoundWallSurface(int face) {
  const int k = SurfaceClass(face);
  return k == QZ_CLASS_cyl || k == QZ_CLASS_bsurf || k == QZ_CLASS_swept;
}
bool Adjacent(int a, int b) { return a && b && TWSMIsFaceOfEntity(a, b); }

// The face across the edge from the face (the first other face of the edge).
int Across(int edge, int face) { return TWSMGetOtherFaceOfEdge(edge, face); }

// The normal of a face at the mid point of one of its edges; false when a query fails.
bool NormalAtEdge(int face, int edge, TWVector3 *n) {
  double mid[3], normal[3];
  if (TWSMGetEdgeMidPoint(edge, mid) != 0 || TWGetFaceNormalAtPoint(face, mid, normal) != 1) return false;
  *n = TWVectorFrom(normal);
  return true;
}

// The face's normal without a position (planar faces); false when it cannot be had.
bool EdgeEnds(int edge, TWPoint3 *a, TWPoint3 *b) {
  double p[6];
  if (TWSMGetEdgeEndPoints(edge, p) != 1) return false;
  *a = TWPointFrom(p);
  *b = TWPointFrom(p + 3);
  return true;
}

// One relief as it was read at one end of a mold edge.
struct Relief {
  int endFace = 0, farFace = 0, wall = 0, kind = 0;
  double length1 = 0.0, length2 = 0.0;
};

// The wall's length along the flange face: the shared edge's length for a planar wall, its chord
// for a round one.
bool WallLength(int edge, bool planar, double *length) {
  if (planar) return TWSMGetEdgeLength(edge, length) == 0;
  TWPoint3 a, b;
  if (!EdgeEnds(edge, &a, &b)) return false;
  *length = TWDistance(a, b);
  return true;
}

// A curved relief wall runs along the mold edge: its edge on the flange face is a chord along dirF.
bool ChordAlong(int edge, const TWVector3 &dir, double tolerance) {
  TWPoint3 a, b;
  if (!EdgeEnds(edge, &a, &b) || TWDistance(a, b) <= kLinearTolerance) return false;
  return std::fabs(1.0 - std::fabs(TWDot(TWUnitVector(b - a), dir))) < tolerance;
}

// The relief at one end of mold edge f, its flange face G; false with *found false when there is
// none, false with *failed when a query failed.
bool ReadEnd(int G, int vertex, const TWVector3 &dirF, const TWVector3 &T0, Relief *r, bool *failed) {
  const std::vector<int> edges = TWAskKernelList(QZ_FACE_ask_edges, G);
  // First scan: the faces across G's edges that touch the vertex.
  for (int w : edges) {
    const int H = Across(w, G);
    if (!IsSideFace(H) || !TWSMEntityHasFace(vertex, H)) continue;
    TWVector3 n;
    if (!NormalAtEdge(H, w, &n)) continue;
    const double along = TWDot(n, dirF);
    if (TWVYIsPlanar(H)) {
      if (std::fabs(along + 1.0) < kLinearTolerance) {
        r->endFace = H;
        if (TWSMGetEdgeLength(w, &r->length1) != 0) return *failed = true, false;
      } else if (std::fabs(along) < kLinearTolerance && TWDot(n, T0) > 0) {
        r->wall = H;
        if (!WallLength(w, true, &r->length2)) return *failed = true, false;
      }
    } else if (TWDot(n, T0) > 0 && IsRoundWallSurface(H) && ChordAlong(w, dirF, kChordAlongEdge)) {
      r->wall = H;
      if (!WallLength(w, false, &r->length2)) return *failed = true, false;
    }
  }
  // Second scan: a wall that does not reach the vertex but meets the end face.
  if (r->endFace && !r->wall) {
    for (int w : edges) {
      const int H = Across(w, G);
      if (!IsSideFace(H) || !Adjacent(H, r->endFace)) continue;
      TWVector3 n;
      if (!NormalAtEdge(H, w, &n) || TWDot(n, T0) < 0) continue;
      const bool planar = TWVYIsPlanar(H);
      if (planar ? std::fabs(TWDot(n, dirF)) < kLinearTolerance
                 : IsRoundWallSurface(H) && ChordAlong(w, dirF, kLinearTolerance)) {
        r->wall = H;
        if (!WallLength(w, planar, &r->length2)) return *failed = true, false;
      }
    }
  }
  if (!r->wall) return false;
  for (int w : edges) {
    const int H = Across(w, G);
    TWVector3 n;
    if (IsSideFace(H) && TWVYIsPlanar(H) && Adjacent(H, r->wall) && TWGetFaceUnitNormal(H, &n) &&
        std::fabs(1.0 - TWDot(n, dirF)) < kLinearTolerance)
      r->farFace = H;
  }
  if (!r->farFace) return false;
  // A far face that runs on, coplanar, into a face beside another bend is the flange's own end,
  // not a relief.
  for (int next : TWAskKernelList(QZ_FACE_ask_edges, r->farFace)) {
    const int K = Across(next, r->farFace);
    if (K == r->wall || !IsSideFace(K) || !TWSMArePlanarFacesCoplanar(K, r->farFace)) continue;
    TAG_LIST around;
    if (query_topology(K, TWFaceClass, &around))
      for (int i = 0; i < around.count(); ++i)
        if (TWSMHasSMBendAttribute(around[i], nullptr)) return false;
    break;
  }
  r->kind = TWVYIsPlanar(r->wall) ? TWSMReliefRectangular : TWSMReliefRound;
  if (r->length2 <= kMinWidth) r->kind = TWSMReliefRip;
  return true;
}

// The mold edges of the bend face: those whose other face is a sheet face.
std::vector<int> MoldEdges(int bend) {
  std::vector<int> out;
  for (int e : TWAskKernelList(QZ_FACE_ask_edges, bend)) {
    const int other = Across(e, bend);
    if (other && TWSMHasSMFaceAttribute(other, nullptr)) out.push_back(e);
  }
  return out;
}

// The other edge of the bend face that ends at the vertex.
int OtherEdgeAt(int bend, int edge, int vertex) {
  for (int e : TWAskKernelList(QZ_FACE_ask_edges, bend)) {
    QZ_tag_t ends[2] = {0, 0};
    if (e != edge && QZ_EDGE_ask_vertices(e, ends) == 0 && (ends[0] == vertex || ends[1] == vertex)) return e;
  }
  return 0;
}

int Recognise(int bend, std::vector<Relief> *found) {
  if (!TWSMHasSMBendAttribute(bend, nullptr)) return TW_OK;
  for (int f : MoldEdges(bend)) {
    const int G = Across(f, bend);
    QZ_tag_t V[2] = {0, 0};
    double p0[3], p1[3];
    if (QZ_EDGE_ask_vertices(f, V) || !V[0] || !V[1] || TWGetVertexPoint(V[0], p0) != 0 ||
        TWGetVertexPoint(V[1], p1) != 0)
      return TW_E_FAIL;
    const TWPoint3 P0 = TWPointFrom(p0), P1 = TWPointFrom(p1);
    double t0[3];
    const int side = OtherEdgeAt(bend, f, V[0]);
    if (!side || TWSMGetEdgeTangentAwayFromVertex(side, V[0], t0) != 0) return TW_E_FAIL;
    const TWVector3 T0 = TWVectorFrom(t0);
    for (int k = 0; k < 2 && found->size() < 2; ++k) {
      const TWVector3 dirF = k == 0 ? TWUnitVector(P1 - P0) : TWUnitVector(P0 - P1);
      Relief r;
      bool failed = false;
      if (ReadEnd(G, V[k], dirF, T0, &r, &failed)) found->push_back(r);
      if (failed) return TW_E_FAIL;
    }
    if (!found->empty()) break;
  }
  return TW_OK;
}

void ClearOut(int endFaces[2], int farFaces[2], int reliefWalls[2]) {
  for (int i = 0; i < 2; ++i) endFaces[i] = farFaces[i] = reliefWalls[i] = 0;
}

int FirstVertexOnOuterBend(int face, int *vertex) {
  for (int v : TWAskKernelList(QZ_FACE_ask_vertices, face)) {
    TAG_LIST faces;
    if (!query_topology(v, TWFaceClass, &faces)) continue;
    for (int i = 0; i < faces.count(); ++i) {
      int props = 0;
      if (TWSMHasSMBendAttribute(faces[i], nullptr) && TWSMGetSMProps(faces[i], &props) == 0 && (props & 0x04)) {
        *vertex = v;
        return faces[i];
      }
    }
  }
  return 0;
}

}  // namespace

int TWSMGetBendReliefInfo(int bendFace, int *count, int *kind, double *length1, double *length2, int endFaces[2],
                          int farFaces[2], int reliefWalls[2]) {
  if (!TWSMHasSMBendAttribute(bendFace, nullptr)) return TW_OK;
  *count = 0;
  ClearOut(endFaces, farFaces, reliefWalls);
  std::vector<Relief> found;
  const int status = Recognise(bendFace, &found);
  for (size_t i = 0; i < found.size(); ++i) {
    endFaces[i] = found[i].endFace;
    farFaces[i] = found[i].farFace;
    reliefWalls[i] = found[i].wall;
    *kind = found[i].kind;
    *length1 = found[i].length1;
    *length2 = found[i].length2;
  }
  *count = static_cast<int>(found.size());
  return status;
}

int TWSMGetBendReliefInfoPerEnd(int bendFace, int *count, int kind[2], double length1[2], double length2[2],
                                int endFaces[2], int farFaces[2], int reliefWalls[2]) {
  if (!TWSMHasSMBendAttribute(bendFace, nullptr)) return TW_OK;
  *count = 0;
  ClearOut(endFaces, farFaces, reliefWalls);
  std::vector<Relief> found;
  const int status = Recognise(bendFace, &found);
  for (size_t i = 0; i < found.size(); ++i) {
    endFaces[i] = found[i].endFace;
    farFaces[i] = found[i].farFace;
    reliefWalls[i] = found[i].wall;
    kind[i] = found[i].kind;
    length1[i] = found[i].length1;
    length2[i] = found[i].length2;
  }
  *count = static_cast<int>(found.size());
  return status;
}

int TWSMCollectSyncBendReliefFaces(TAG_LIST *bends, TAG_LIST *out) {
  out->purge();
  int status = TW_OK;
  for (int bend : bends->to_vector()) {
    int props = 0;
    if (!bend || !TWSMHasSMBendAttribute(bend, nullptr)) continue;
    status = TWSMGetSMProps(bend, &props);
    if (status < 0 || (props & 0x02)) continue;
    int count = 0, kind = 0, ends[2], fars[2], walls[2];
    double length1 = 0.0, length2 = 0.0;
    status = TWSMGetBendReliefInfo(bend, &count, &kind, &length1, &length2, ends, fars, walls);
    for (int i = 0; i < count && i < 2; ++i)
      for (int face : {ends[i], fars[i], walls[i]})
        if (face && TWSMIsSTSMBendReliefEntity(face, 0)) out->add(face);
  }
  return status;
}

int TWSMValidateBendReliefAttribute(int bend, int update, int *changed, int *reliefs) {
  if (changed) *changed = 0;
  if (reliefs) *reliefs = 0;
  if (!TWSMHasSMBendAttribute(bend, nullptr)) return TW_E_INVALIDARG;
  int count = 0, kind = 0, ends[2], fars[2], walls[2];
  double depth = 0.0, width = 0.0;
  if (TWSMGetBendReliefInfo(bend, &count, &kind, &depth, &width, ends, fars, walls) < 0) return TW_E_FAIL;
  if (reliefs) *reliefs = count;
  if (count == 0) return 1;  // nothing read at the ends: the attribute is all there is
  // The relief's faces are measured, not constructed: the tool's overlap stays in the lengths.
  auto agrees = [&](int face) {
    int k = 0;
    double w = 0.0, d = 0.0;
    return TWSMBendHasBendReliefAttribute(face, &k, &w, &d) == 1 && k == kind &&
           std::fabs(w - width) <= tw::kMeasuredPointTolerance && std::fabs(d - depth) <= tw::kMeasuredPointTolerance;
  };
  if (agrees(bend)) return 1;
  if (!update) return 0;
  // Both faces of the bend carry the attribute, so both are brought in line.
  int twin = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(bend, &twin) < 0) twin = 0;
  for (int face : {bend, twin})
    if (face && TWSMHasSMBendAttribute(face, nullptr) && TWSMBendPostBendReliefAttribute(face, kind, width, depth) != 1)
      return TW_E_FAIL;
  if (changed) *changed = 1;
  return 1;
}

int TWSMFindOuterBendMoldEdgeAtFace(int face, int *moldEdge, int *vertex) {
  *moldEdge = *vertex = 0;
  int v = 0;
  if (!FirstVertexOnOuterBend(face, &v)) return TW_OK;
  *vertex = v;
  TAG_LIST edges;
  if (!query_topology(v, TWEdgeClass, &edges)) return TW_OK;
  for (int i = 0; i < edges.count(); ++i)
    if (TWSMIsMoldEdge(edges[i])) {
      *moldEdge = edges[i];
      break;
    }
  return TW_OK;
}

int TWSMMakeReliefTool(int moldEdge, int vertex, int kind, double width, double depth, int *tool) {
  *tool = 0;
  const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, moldEdge);
  if (faces.size() != 2) return TW_E_FAIL;
  const int F = TWSMHasSMFaceAttribute(faces[0], nullptr) ? faces[0]
                : TWSMHasSMFaceAttribute(faces[1], nullptr) ? faces[1]
                                                            : 0;
  if (!F) return TW_E_FAIL;
  double T = 0.0, d[3];
  TWVector3 nF;
  if (TWSMGetDistanceToOtherLayerFace(F, &T) != 1 || !TWGetFaceUnitNormal(F, &nF) ||
      TWSMGetFinDirectionOfEdgeOnFace(moldEdge, F, d) != 1)
    return TW_E_FAIL;
  const TWVector3 u = TWUnitVector(TWCross(TWVectorFrom(d), nF));
  TWPoint3 a, b;
  double v[3];
  if (!EdgeEnds(moldEdge, &a, &b) || TWGetVertexPoint(vertex, v) != 0) return TW_E_FAIL;
  const TWPoint3 V = TWPointFrom(v);
  const TWVector3 e = TWDistance(V, b) < TWDistance(V, a) ? TWUnitVector(b - a) : TWUnitVector(a - b);
  depth += kToolOverlap;

  const TWPoint3 Q0 = V + kToolOverlap * u;
  const TWPoint3 Q1 = Q0 + width * e;
  const TWPoint3 Q2 = Q1 - depth * u;
  const TWPoint3 Q3 = Q0 - depth * u;
  const TWPoint3 corners[4] = {Q0, Q1, Q2, Q3};
  CTWScratchBody sheet;
  if (TWCreatePlanarSheetFromPoints(4, corners, sheet.Out()) != 0 || !sheet) return TW_OK;
  const std::vector<int> sheetFaces = TWAskKernelList(QZ_BODY_ask_faces, sheet.Get());
  TWVector3 nS;
  if (sheetFaces.empty() || !TWGetFaceUnitNormal(sheetFaces[0], &nS)) return TW_E_FAIL;
  if (TWDot(nS, nF) > 0) {
    if (QZ_BODY_reverse_orientation(sheet.Get())) return TW_E_FAIL;
    nS = -nS;
  }
  if (kind == TWSMReliefRound) {
    int edge = 0;
    if (TWFindEdgeByEndPoints(sheet.Get(), &Q2, &Q3, &edge) != 0 || !edge) return TW_E_FAIL;
    const double bulge = TWDot(TWCross(Q2 - Q1, Q3 - Q2), nF) <= 0 ? -1.0 : 1.0;
    CTWScratchEntity circle;
    if (TWCreateCircleFromBulge({nF, Q2, Q3, bulge, circle.Out()}) != 0) return TW_E_FAIL;
    const QZ_tag_t e2 = edge;
    if (QZ_TOPOL_detach_geom(1, &e2) || QZ_EDGE_attach_curves(1, &e2, circle.InPlace())) return TW_E_FAIL;
    circle.Release();
  }
  TAG_LIST startFaces, endFaces;
  // The sweep reaches past the far layer by the point tolerance for the same reason.
  if (TWSweepSheetToSectionSolid(0, sheet.Get(), &nS, T + tw::kPointTolerance, &startFaces, &endFaces, 0, nullptr, 0,
                                 nullptr, nullptr, nullptr, nullptr) != 0)
    return TW_E_FAIL;
  for (int face : TWAskKernelList(QZ_BODY_ask_faces, sheet.Get())) {
    if (startFaces.find(face) >= 0 || endFaces.find(face) >= 0) continue;
    int marker = 0;
    TWVector3 n;
    if (!TWVYIsPlanar(face))
      marker = TWSMTabCapMarker2;
    else if (!TWGetFaceUnitNormal(face, &n))
      return TW_E_FAIL;
    else if (std::fabs(TWDot(n, e) + 1.0) < kLinearTolerance)
      marker = kTWSMFlangeReferenceFallbackMarker;
    else if (std::fabs(TWDot(n, e) - 1.0) < kLinearTolerance)
      marker = kTWSMReliefPastEndMarker;
    else if (std::fabs(TWDot(n, u) + 1.0) < kLinearTolerance)
      marker = TWSMTabCapMarker2;
    else if (std::fabs(TWDot(n, u) - 1.0) < kLinearTolerance)
      marker = TWSMTabCapMarker1;
    if (marker) {
      const int status = KrMSMPutAttribute(face, marker);
      if (status != 0) {
        *tool = sheet.Release();
        return status;
      }
    }
  }
  *tool = sheet.Release();
  return TW_OK;
}
