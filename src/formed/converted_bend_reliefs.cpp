// Bend reliefs of the conversion to sheet metal: at the ends of sharp bend edges, at concave
// corners between bend edges of one flange, and beside existing cylindrical bends; and the pass
// that walks the inner sharp bend edges to place the corner patches and corner reliefs.
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "flatpattern/flat_corners.h"
#include "formed/converted_bends.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/corner_face_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_delete_heal.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/section_solid.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/corner_patch_body.h"
#include "sheetmetal/patch_face_split.h"
#include "sheetmetal/sync_mode.h"

namespace {

// The profile starts this far outside the part so that the tool's faces never lie on the part's.
constexpr double kOverlap = tw::kPointTolerance;
// The bind variant of the relief tools' swept faces.
constexpr int kReliefBindVariant = 2;
// Below this angle two bend edges' perpendiculars give no corner.
constexpr double kSmallestCornerAngle = tw::kPointTolerance;
// The clean-up takes faces across not square to the flange, edges no longer than twice the
// thickness, ends within this of the bend faces, a sliver edge shorter than this.
constexpr double kSquareCos = tw::kPointTolerance;
constexpr double kNearBend = 5e-5;
constexpr double kSliverEdge = 2.01e-5;
constexpr int kHealNothing = 525;

bool IsSheetFace(int f) { return TWSMHasSMFaceAttribute(f, nullptr) != 0; }
bool IsBend(int f) { return TWSMHasSMBendAttribute(f, nullptr) != 0; }
bool Touch(int a, int b) { return a && b && TWSMIsFaceOfEntity(a, b) != 0; }
int CommonEdge(int a, int b) {
  int e = 0;
  return TWSMFindCommonEdgeOfFaces(a, b, &e) ? 0 : e;
}
int Opposite(int body, int face) {
  int o = 0;
  double t = 0;
  return TWSMPickOtherLayerFaceNew(body, face, &o, &t) ? o : 0;
}
bool Hit(const TWPoint3 &p, const TWVector3 &d, int face, TWPoint3 *out) {
  double xyz[3];
  if (TWSMIntersectLineWithFaceSurface({{p.x, p.y, p.z}, {d.x, d.y, d.z}, face, xyz})) return false;
  *out = TWPointFrom(xyz);
  return true;
}
bool VertexPoint(int v, TWPoint3 *p) {
  double xyz[3];
  if (TWGetVertexPoint(v, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}
int Props(int entity) {
  int p = 0;
  return TWSMGetSMProps(entity, &p) < 0 ? 0 : p;
}
double EdgeLength(int edge) {
  double l = 0;
  return TWSMGetEdgeLength(edge, &l) == 0 ? l : 1e300;
}
double DistanceToFace(const TWPoint3 &p, int face) {
  double q[3];
  if (TWSMProjectPointOnEntity(face, p.x, p.y, p.z, q)) return 1e300;
  return TWDistance(p, TWPointFrom(q));
}
bool IsInnerBendEdge(int edge) { return IsBend(edge) && !(Props(edge) & TWSMFABPropOuter); }

// Width and depth of a relief by its type: a slit at the smallest width and the least depth,
// otherwise at least those.
void ReliefSize(int type, double width, double depth, double minDepth, double *w, double *D) {
  if (type == kKrMReliefSlit) {
    *w = kKrMMinReliefWidth;
    *D = minDepth;
  } else {
    *w = std::max(width, kKrMMinReliefWidth);
    *D = std::max(depth, minDepth);
  }
}

struct ReliefCut {
  const KrMConvertBendArgs *args;
  std::vector<TWPoint3> points;
  TWVector3 against;          // the sheet is turned against this normal and swept along its opposite
  int bendEdge = 0;           // the source entity of the tool's names
  bool roundEnd = false;      // the edge from the third to the fourth point becomes a half circle
  bool markRip = false;       // rip-relief marks on the faces facing back along `ripFacing`
  TWVector3 ripFacing{};
  bool markAll = false;       // ... on every face instead
  bool cornerRole = false;    // close-corner role 8 on every face
};

// Makes the profile sheet, sweeps it through the thickness, marks, names and subtracts it. 0,
// kNoSheet when the profile sheet cannot be made, or 0x80004005.
constexpr int kNoSheet = 1;
int CutRelief(const ReliefCut &c) {
  const KrMConvertBendArgs &a = *c.args;
  CTWScratchBody sheet;
  if (TWCreatePlanarSheetFromPoints(static_cast<int>(c.points.size()), c.points.data(), sheet.Out())) return kNoSheet;
  TAG_LIST faces;
  TWVector3 n;
  if (!query_topology(sheet.Get(), TWFaceClass, &faces) || faces.count() != 1 || !TWGetFaceUnitNormal(faces[0], &n))
    return TW_E_FAIL;
  if (TWDot(n, c.against) > 0.0 && QZ_BODY_reverse_orientation(sheet.Get())) return TW_E_FAIL;
  if (c.roundEnd && c.points.size() == 4) {
    const TWPoint3 &Q2 = c.points[1], &Q3 = c.points[2], &Q4 = c.points[3];
    int edge = 0;
    if (const int s = TWFindEdgeByEndPoints(sheet.Get(), &Q3, &Q4, &edge); s < 0 || !edge) return TW_E_FAIL;
    const double bulge = TWDot(TWCross(Q3 - Q2, Q4 - Q3), c.against) > 0.0 ? 1.0 : -1.0;
    int circle = 0;
    if (TWCreateCircleFromBulge({.normal = c.against, .start = Q3, .end = Q4, .bulge = bulge, .circle = &circle}))
      return TW_E_FAIL;
    if (QZ_TOPOL_detach_geom(1, &edge) || QZ_EDGE_attach_curves(1, &edge, &circle)) {
      TWDeleteScratch(circle);
      return TW_E_FAIL;
    }
  }
  // The profile's edges carry 0, 1, 2, ... in loop order so that the swept faces take their names.
  TAG_LIST edges;
  int fin = 0;
  if (!query_topology(sheet.Get(), TWEdgeClass, &edges) || edges.count() < 1 ||
      TWSMGetFinOfEdgeOnFace(edges[0], faces[0], &fin))
    return TW_E_FAIL;
  for (int j = 0, f = fin; j < edges.count(); ++j) {
    int edge = 0;
    if (QZ_FIN_ask_edge(f, &edge)) return TW_E_FAIL;
    if (const int s = KrMSMPutAttribute(edge, j); s < 0) return TW_E_FAIL;
    if (QZ_FIN_ask_next_in_loop(f, &f)) return TW_E_FAIL;
  }
  const TWVector3 down = -c.against;
  TAG_LIST starts, ends;
  if (TWSweepSheetToSectionSolid(0, sheet.Get(), &down, a.thickness, &starts, &ends, 0, nullptr, 0, nullptr, nullptr,
                                 nullptr, nullptr))
    return TW_E_FAIL;
  TW_BODY_save_to_file(sheet.Get(), "brsweep");
  TAG_LIST toolFaces;
  if (!query_topology(sheet.Get(), TWFaceClass, &toolFaces)) return TW_E_FAIL;
  for (int i = 0; i < toolFaces.count(); ++i) {
    const int f = toolFaces[i];
    if (c.cornerRole && TWSMPutCloseCornerAttribute(f, TWSMCornerRoleCornerFace)) return TW_E_FAIL;
    if (!c.markRip && !c.markAll) continue;
    TWVector3 m;
    if (c.markAll || (TWGetFaceUnitNormal(f, &m) && std::fabs(TWDot(m, c.ripFacing) + 1.0) <= tw::kDotTolerance))
      if (TWSMPlaceRipReliefAttribute(&f)) return TW_E_FAIL;
  }
  const int cap1 = starts.count() ? starts[0] : 0, cap2 = ends.count() ? ends[0] : 0;
  if (KrMBindFlangeSweepFaces(sheet.Get(), a.featureId, a.body, cap1, cap2, kReliefBindVariant, a.owner, c.bendEdge) <
      0)
    return TW_E_FAIL;
  const unsigned version = a.computeVersion;
  const int booleanVersion = TWGetBooleanVersionForFeature(&a.featureType, &version, 0);
  int tool = sheet.Release(), target = a.body;
  if (TW_BODY_boolean(&tool, &target, QZ_boolean_subtract_c, nullptr, booleanVersion, nullptr)) {
    TWDeleteScratch(tool);
    return TW_E_FAIL;
  }
  TW_BODY_save_to_file(a.body, "afterbr");
  return TW_OK;
}

// The faces at the vertex.
bool FacesAt(int vertex, std::vector<int> *faces) {
  TAG_LIST list;
  if (!query_topology(vertex, TWFaceClass, &list)) return false;
  *faces = list.to_vector();
  return true;
}

// A side face at a bend-edge end: no close-corner mark, or the rip's role 13.
bool IsSideFace(int f) {
  int role = 0;
  return !TWSMHasCloseCornerAttribute(f, &role) || TWSMHasCloseCornerRole13(f);
}

// The unit direction along the edge from its other end towards the vertex.
bool DirectionOut(int edge, int vertex, TWVector3 *d) {
  TWPoint3 s, e, v;
  if (!TWSMGetEdgeVertexPoints(edge, &s, &e) || !VertexPoint(vertex, &v)) return false;
  *d = TWUnitVector(v - (TWSMArePointsCoincident(s, v) ? e : s));
  return true;
}

// The edge's direction as its fin on the face runs.
bool FinDirection(int edge, int face, TWVector3 *t) {
  TWPoint3 s, e;
  int fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  if (!TWSMGetEdgeVertexPoints(edge, &s, &e) || TWSMGetFinOfEdgeOnFace(edge, face, &fin) ||
      QZ_FIN_is_positive(fin, &positive))
    return false;
  *t = TWUnitVector(positive ? e - s : s - e);
  return true;
}

// A corner where the setback of the first edge reaches past the second: the relief dispatch.
int DispatchCorners(const KrMConvertBendArgs &a, int face, int edge) {
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, ends)) return TW_E_FAIL;
  for (QZ_tag_t v : ends) {
    TWPoint3 at{};
    if (!VertexPoint(v, &at)) return TW_E_FAIL;
    if (const int s = KrMBuildConvertedCornerPatch(a, face, edge, v); s < 0) return s;
    // The patch's union may merge the corner's vertex away; the offset works at the vertex now there.
    if (const int s = KrMFindVertexAtPoint(a.body, at, &v); s < 0) return s;
    if (!v) continue;
    if (const int s = KrMOffsetConvertedCornerFace(a, face, edge, v); s < 0) return s;
    if (a.computeVersion != 0)
      if (const int s = TWSMAdjustCornerFaceOffsets(0, 0, a.body, face, edge, v, a.radius); s < 0) return s;
  }
  TWPoint3 s0, e0;
  if (!TWSMGetEdgeVertexPoints(edge, &s0, &e0)) return TW_E_FAIL;
  const TWVector3 dir = TWUnitVector(e0 - s0);
  TAG_LIST faceEdges;
  if (!query_topology(face, TWEdgeClass, &faceEdges)) return TW_E_FAIL;
  for (int e2 : faceEdges.to_vector()) {
    if (e2 == edge || !IsInnerBendEdge(e2)) continue;
    TWPoint3 s1, e1;
    if (!TWSMGetEdgeVertexPoints(e2, &s1, &e1)) return TW_E_FAIL;
    if (1.0 - std::fabs(TWDot(dir, TWUnitVector(e1 - s1))) < tw::kLinearTolerance) continue;
    int vA = 0, vB = 0;
    const int kind = KrMClassifyConvertedBendCorner(face, edge, e2, a.radius, &vA, &vB);
    if (kind < 0) return kind;
    if (kind == KrM_BEND_CORNER_RELIEF)
      if (const int s = KrMCutConvertedCornerRelief(a, face, edge, e2, vA, vB); s < 0) return s;
  }
  return TW_OK;
}

}  // namespace

int KrMCutConvertedSharpEdgeReliefs(const KrMConvertBendArgs &a) {
  bool ok = true;
  std::vector<int> bendEdges;
  for (int e : TWAskKernelList(QZ_BODY_ask_edges, a.body, &ok))
    if (IsBend(e)) bendEdges.push_back(e);
  if (!ok) return TW_E_FAIL;
  if (bendEdges.empty()) return TW_OK;
  if (a.computeVersion != 0)
    if (const int s = KrMCutConvertedTagTools(a); s < 0) return s;
  for (int edge : bendEdges) {
    if (Props(edge) & TWSMFABPropOuter) continue;
    QZ_logical_t alive = QZ_LOGICAL_false;
    if (QZ_ENTITY_is(edge, &alive) || !alive) continue;
    TAG_LIST faces;
    if (!query_topology(edge, TWFaceClass, &faces) || faces.count() != 2) return TW_E_FAIL;
    const int f0 = faces[0], f1 = faces[1];
    if (const int s = DispatchCorners(a, f0, edge); s < 0) return s;
    if (const int s = DispatchCorners(a, f1, edge); s < 0) return s;
  }
  return TW_OK;
}

int KrMClassifyConvertedBendCorner(int face, int edge, int edge2, double R, int *nearVertex, int *nearVertex2) {
  // The nearer end of each edge to the other edge's line.
  struct Near {
    double d;
    int vertex;
  };
  auto nearest = [](int from, int to, Near *out) {
    QZ_tag_t ends[2] = {0, 0};
    TWPoint3 s, e;
    if (QZ_EDGE_ask_vertices(from, ends) || !TWSMGetEdgeVertexPoints(to, &s, &e)) return false;
    const TWVector3 u = TWUnitVector(e - s);
    out->d = 1e300;
    for (QZ_tag_t v : ends) {
      TWPoint3 p;
      if (!VertexPoint(v, &p)) return false;
      const TWVector3 off = p - s;
      const double dist = TWLength(off - TWDot(off, u) * u);
      if (dist < out->d) *out = {dist, v};
    }
    return true;
  };
  Near n1{}, n2{};
  if (!nearest(edge, edge2, &n1) || !nearest(edge2, edge, &n2)) return TW_E_FAIL;
  *nearVertex = n1.vertex;
  *nearVertex2 = n2.vertex;
  if (n1.d > R && n2.d > R) return KrM_BEND_CORNER_NONE;
  int fin1 = 0, fin2 = 0, loop1 = 0, loop2 = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin1) || TWSMGetFinOfEdgeOnFace(edge2, face, &fin2) ||
      QZ_FIN_ask_loop(fin1, &loop1) || QZ_FIN_ask_loop(fin2, &loop2))
    return TW_E_FAIL;
  if (loop1 != loop2) return KrM_BEND_CORNER_NONE;
  // Walk from the fin that starts at its near vertex towards the other edge.
  int start = fin1, vStart = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_FIN_is_positive(fin1, &positive) || QZ_EDGE_ask_vertices(edge, ends)) return TW_E_FAIL;
  vStart = positive ? ends[0] : ends[1];
  const bool forward = vStart != n1.vertex;  // the fin ends at the near vertex: walk on from it
  int acrossE = 0, acrossE2 = 0;
  (void)TWSMFindOtherFaceAcrossEdge(face, edge, &acrossE);
  (void)TWSMFindOtherFaceAcrossEdge(face, edge2, &acrossE2);
  int f = start;
  for (int guard = 0; guard < 10000; ++guard) {
    if ((forward ? QZ_FIN_ask_next_in_loop(f, &f) : QZ_FIN_ask_previous_in_loop(f, &f))) return TW_E_FAIL;
    int e = 0;
    if (QZ_FIN_ask_edge(f, &e)) return TW_E_FAIL;
    if (e == edge || e == edge2) {
      if (n1.d >= R && n2.d < R) return KrM_BEND_CORNER_SECOND_FAR;
      if (n2.d < R) return KrM_BEND_CORNER_RELIEF;
      if (n1.d < R) return KrM_BEND_CORNER_FIRST_FAR;
      return KrM_BEND_CORNER_NONE;
    }
    if (IsBend(e)) return KrM_BEND_CORNER_TREATED;
    int across = 0;
    if (!TWSMFindOtherFaceAcrossEdge(face, e, &across)) return TW_E_FAIL;
    if (TWSMIsMoldEdge(e) && IsBend(across)) return KrM_BEND_CORNER_NONE;
    if (!TWVYIsLinearEdge(e) && Touch(across, acrossE) && Touch(across, acrossE2)) return KrM_BEND_CORNER_TREATED;
    int excluded = 0;
    if (TWSMIsEdgeExcludedFromCornerTreatment(e, &excluded) == 0 && excluded) return KrM_BEND_CORNER_TREATED;
    if (TWSMHasCloseCornerRole12(face) || TWSMHasCloseCornerRole12(across)) return KrM_BEND_CORNER_TREATED;
    int role = 0;
    if (TWSMHasCloseCornerAttribute(face, &role) || TWSMHasCloseCornerAttribute(across, &role))
      return KrM_BEND_CORNER_NONE;
  }
  return KrM_BEND_CORNER_NONE;
}

int KrMCutConvertedCornerRelief(const KrMConvertBendArgs &a, int face, int edge, int edge2, int vA, int vB) {
  TWVector3 n;
  TWPoint3 A, B;
  if (!TWGetFaceUnitNormal(face, &n) || !VertexPoint(vA, &A) || !VertexPoint(vB, &B)) return TW_E_FAIL;
  // Each edge's direction into the edge from its near vertex, and the in-plane perpendicular on
  // the face's side of it.
  auto side = [&](int e, int v, TWVector3 *into, TWVector3 *perp) {
    TWVector3 out, t;
    if (!DirectionOut(e, v, &out) || !FinDirection(e, face, &t)) return false;
    *into = -out;
    *perp = TWUnitVector(TWCross(n, t));
    return true;
  };
  TWVector3 dA, pA, dB, pB;
  if (!side(edge, vA, &dA, &pA) || !side(edge2, vB, &dB, &pB)) return TW_E_FAIL;
  double c[3];
  int failed = 1;
  TWSMIntersectLines2D({.p0 = A, .q0 = A + dA, .p1 = B, .q1 = B + dB, .out = c, .failed = &failed});
  if (failed) return TW_E_FAIL;
  const TWPoint3 C = TWPointFrom(c);
  const TWVector3 b = TWUnitVector(pA + pB);
  const double theta = TWSafeAcos(TWDot(pA, pB));
  if (theta < kSmallestCornerAngle) return TW_E_FAIL;
  const double s = std::sin(theta / 2);
  const double T = a.thickness, R = a.radius;
  // From the setback corner to each near vertex, then across the thickness to the outer line of
  // its bend, so that each bend's outer edge is cut where the bend ends; a point a thickness along
  // the bisector instead crossed the outline whenever the near vertices sat off the corner. The
  // outer points stand a further thickness out: a tool face within the boolean's reach of the
  // outer faces was pulled onto them.
  const double out = 2 * T;
  ReliefCut cut{.args = &a,
                .points = {C + (R / s) * b, A, A - out * pA, C - (out / s) * b, B - out * pB, B},
                .against = n,
                .bendEdge = edge,
                .cornerRole = true};
  const int r = CutRelief(cut);
  return r == kNoSheet ? TW_E_FAIL : r;
}

int KrMCutConvertedEdgeEndReliefs(const KrMConvertBendArgs &a, TAG_LIST *outer, const TAG_LIST &inner) {
  if (!outer) return TW_E_INVALIDARG;
  outer->purge();
  for (int edge : inner.to_vector()) {
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edge, ends)) return TW_E_FAIL;
    for (QZ_tag_t v : ends) {
      std::vector<int> around;
      if (!FacesAt(v, &around)) return TW_E_FAIL;
      std::vector<int> flanges, sides;
      bool closed = false;
      for (int f : around) {
        if (TWSMIsFaceOfEdge(edge, f) && IsSheetFace(f)) {
          flanges.push_back(f);
        } else if (IsSideFace(f)) {
          sides.push_back(f);
        } else {
          closed = true;
        }
      }
      if (flanges.size() != 2) return TW_E_FAIL;
      if (sides.empty() || closed) continue;
      const int O0 = Opposite(a.body, flanges[0]), O1 = Opposite(a.body, flanges[1]);
      bool cut = true;
      if (Touch(sides[0], O0) && Touch(sides[0], O1)) {
        if (around.size() <= 3) {
          // Only a short edge at the corner leaves the bend no room.
          cut = false;
          TAG_LIST atV;
          if (!query_topology(v, TWEdgeClass, &atV)) return TW_E_FAIL;
          for (int e : atV.to_vector())
            if (e != edge && TWVYIsLinearEdge(e) && EdgeLength(e) < a.radius) cut = true;
        }
      } else if (sides.size() == 2 && Touch(sides[0], sides[1])) {
        int convexity = 0;
        const int common = CommonEdge(sides[0], sides[1]);
        cut = common && TWFindEdgeConvexity(common, &convexity) == 0 && convexity == 3;
      }
      if (cut)
        if (const int s = KrMCutConvertedEdgeEndRelief(a, edge, v); s < 0) return s;
    }
  }
  for (int edge : inner.to_vector()) {
    TAG_LIST faces;
    if (!query_topology(edge, TWFaceClass, &faces) || faces.count() != 2) return TW_E_FAIL;
    const int O0 = Opposite(a.body, faces[0]), O1 = Opposite(a.body, faces[1]);
    if (!O0 || !O1) return TW_E_FAIL;
    TAG_LIST e0;
    if (!query_topology(O0, TWEdgeClass, &e0)) return TW_E_FAIL;
    for (int e : e0.to_vector())
      if (TWSMIsFaceOfEdge(e, O1) && TWVYIsLinearEdge(e)) outer->add(e);
  }
  return TW_OK;
}

int KrMCutConvertedEdgeEndRelief(const KrMConvertBendArgs &a, int edge, int vertex) {
  std::vector<int> around;
  if (!FacesAt(vertex, &around)) return TW_E_FAIL;
  int F[2] = {0, 0}, N[2] = {0, 0}, nf = 0, nn = 0;
  for (int f : around) {
    if (IsSheetFace(f) && nf < 2) {
      F[nf++] = f;
    } else if (!IsSheetFace(f) && nn < 2) {
      N[nn++] = f;
    }
  }
  if (nf != 2) return TW_E_FAIL;
  const int O0 = Opposite(a.body, F[0]), O1 = Opposite(a.body, F[1]);
  if (!O0 || !O1) return TW_E_FAIL;
  TWVector3 d;
  if (!DirectionOut(edge, vertex, &d)) return TW_E_FAIL;
  int S = N[0];
  if (nn == 2 && ((Touch(N[0], O0) && Touch(N[1], O1)) || (Touch(N[0], O1) && Touch(N[1], O0)))) {
    TWVector3 m0, m1;
    if (!TWGetFaceUnitNormal(N[0], &m0) || !TWGetFaceUnitNormal(N[1], &m1)) return TW_E_FAIL;
    S = std::fabs(TWDot(m0, d)) > std::fabs(TWDot(m1, d)) ? N[0] : N[1];
  }
  int A = F[0], B = O0, P = O1;
  if (Touch(S, O0) && Touch(S, O1)) {
    const double L0 = EdgeLength(CommonEdge(S, O0)), L1 = EdgeLength(CommonEdge(S, O1));
    if (!(L1 > L0)) A = F[1], B = O1, P = O0;
  } else if (Touch(S, O0)) {
    A = F[1], B = O1, P = O0;
  }
  TWVector3 nB, nP, t;
  TWPoint3 V;
  if (!TWGetFaceUnitNormal(B, &nB) || !TWGetFaceUnitNormal(P, &nP) || !FinDirection(edge, A, &t) ||
      !VertexPoint(vertex, &V))
    return TW_E_FAIL;
  const TWVector3 u = TWUnitVector(TWCross(t, nB));
  const double theta = TWSafeAcos(TWDot(nB, nP));
  const double setback = std::tan(theta / 2) * a.radius;
  double o = kOverlap;
  if (TWSMIsSyncMode() && std::cos(theta) * (a.thickness + a.radius) > 0.0)
    o += std::cos(theta) * (a.thickness + a.radius);
  TWPoint3 P1, P2;
  if (!Hit(V, nB, B, &P1) || !Hit(P1, -u, P, &P2)) return TW_E_FAIL;
  double w = 0, D = 0;
  ReliefSize(a.reliefType, a.reliefWidth, a.reliefDepth, TWDistance(P1, P2) + setback, &w, &D);
  ReliefCut cut{.args = &a,
                .points = {P2 - o * u, P2 + w * d - o * u, P2 + w * d + D * u, P2 + D * u},
                .against = nB,
                .bendEdge = edge,
                .roundEnd = a.reliefType == kKrMReliefRound,
                .markRip = a.reliefType == kKrMReliefRip || a.reliefType == kKrMReliefSlit,
                .ripFacing = d};
  const int r = CutRelief(cut);
  return r == kNoSheet ? TW_E_FAIL : r;
}

namespace {

// The cylinder relief at outer bend face G and the planar face N beside it. 0 (also when nothing
// fits) or 0x80004005.
int CutCylinderRelief(const KrMConvertBendArgs &a, int G, int N) {
  TAG_LIST near;
  if (!query_topology(G, TWFaceClass, &near)) return TW_E_FAIL;
  const std::vector<int> around = near.to_vector();
  int Fc = 0, firstPlain = 0;
  const int eGN = CommonEdge(G, N);
  if (!eGN) return TW_OK;
  for (int f : around) {
    if (!IsSheetFace(f)) continue;
    const int eGF = CommonEdge(G, f), eFN = CommonEdge(f, N);
    if (eGF && eFN && TWSMIsFaceCornerConcave(f, eGF, eFN)) {
      Fc = f;
      break;
    }
    if (!firstPlain) firstPlain = f;
  }
  if (!Fc)
    for (int f : around)
      if (IsSheetFace(f) && f != firstPlain && (Touch(f, N) || TWSMDoEntitiesShareVertex(f, N))) {
        Fc = f;
        break;
      }
  if (!Fc) return TW_OK;
  const int boundary = CommonEdge(G, Fc);
  int V = 0;
  if (!boundary || !TWFindVertexSharedByEdges(boundary, eGN, &V)) return TW_OK;
  TWVector3 along, other;
  if (!DirectionOut(boundary, V, &along) || !DirectionOut(eGN, V, &other)) return TW_E_FAIL;
  // Away from V both run: the edge with N must continue the bend's boundary line.
  if (std::fabs(TWDot(-along, -other) + 1.0) > tw::kDotTolerance) return TW_OK;
  TWPoint3 PV, s, e, A1, A2;
  TWVector3 nF;
  if (!VertexPoint(V, &PV) || !TWSMGetEdgeVertexPoints(boundary, &s, &e) || !TWGetFaceUnitNormal(Fc, &nF))
    return TW_E_FAIL;
  if (!Hit(TWSMArePointsCoincident(s, PV) ? e : s, nF, Fc, &A1)) return TW_OK;
  const TWVector3 u = TWUnitVector(A1 - PV);
  int S = 0;
  for (int f : around) {
    if (!IsSheetFace(f) || f == Fc) continue;
    const int eGF = CommonEdge(G, f), eFN = CommonEdge(f, N);
    if (!(eGF && eFN && TWSMIsFaceCornerConcave(f, eGF, eFN))) {
      S = f;
      break;
    }
  }
  if (S && Touch(S, N)) {
    TAG_LIST nn;
    if (!query_topology(N, TWFaceClass, &nn)) return TW_E_FAIL;
    S = 0;
    for (int f : nn.to_vector())
      if (!IsSheetFace(f) && !IsBend(f) && !Touch(f, Fc)) {
        S = f;
        break;
      }
  }
  if (!S || !Hit(PV, u, S, &A2)) return TW_OK;
  double w = 0, D = 0;
  ReliefSize(a.reliefType, a.reliefWidth, a.reliefDepth, TWDistance(A2, PV), &w, &D);
  // The width runs across the bend line, away from the face N along the bend's end edge.
  const TWVector3 across = TWUnitVector(TWCross(nF, u));
  TWVector3 nN;
  if (!TWGetFaceUnitNormal(N, &nN)) return TW_E_FAIL;
  const TWVector3 wdir = TWDot(across, nN) < 0.0 ? across : -across;
  const TWPoint3 Q0 = A2 + kOverlap * u;
  ReliefCut cut{.args = &a,
                .points = {Q0, Q0 + w * wdir, A2 + w * wdir - D * u, A2 - D * u},
                .against = nF,
                .bendEdge = eGN,
                .roundEnd = a.reliefType == kKrMReliefRound,
                .markRip = a.reliefType == kKrMReliefRip || a.reliefType == kKrMReliefSlit,
                .ripFacing = u};
  const int r = CutRelief(cut);
  return r == kNoSheet ? TW_OK : r;
}

// Tidies the opposite bend face G' where no relief was cut: a leaning face beside a flange of a
// bend that is not square is stood square to the flange.
int CleanOppositeBend(const KrMConvertBendArgs &a, int Gp) {
  int Gpp = 0;
  double t = 0;
  if (!TWSMPickOtherLayerFaceNew(a.body, Gp, &Gpp, &t) || !Gpp) return TW_OK;
  TAG_LIST near;
  if (!query_topology(Gp, TWFaceClass, &near)) return TW_E_FAIL;
  std::vector<int> flanges, touching;
  for (int f : near.to_vector()) {
    if (IsSheetFace(f)) flanges.push_back(f);
    if (Touch(f, Gpp)) touching.push_back(f);
  }
  if (flanges.size() != 2 || touching.size() != 2) return TW_OK;
  TWVector3 n0, n1;
  if (!TWGetFaceUnitNormal(flanges[0], &n0) || !TWGetFaceUnitNormal(flanges[1], &n1)) return TW_E_FAIL;
  if (std::fabs(TWDot(n0, n1)) < tw::kLinearTolerance) return TW_OK;
  for (int k = 0; k < 2; ++k) {
    const int flange = flanges[k], other = flanges[1 - k];
    TWVector3 nFl;
    if (!TWGetFaceUnitNormal(flange, &nFl)) return TW_E_FAIL;
    TAG_LIST edges;
    if (!query_topology(flange, TWEdgeClass, &edges)) return TW_E_FAIL;
    std::vector<int> candidates;
    for (int e : edges.to_vector()) {
      if (candidates.size() == 2) break;
      if (!TWVYIsLinearEdge(e)) continue;
      int X = 0;
      TWVector3 nX;
      if (!TWSMFindOtherFaceAcrossEdge(flange, e, &X) || IsSheetFace(X) || IsBend(X) || !TWGetFaceUnitNormal(X, &nX))
        continue;
      if (std::fabs(TWDot(nX, nFl)) <= kSquareCos || EdgeLength(e) > 2 * t) continue;
      TWPoint3 s, en;
      if (!TWSMGetEdgeVertexPoints(e, &s, &en)) return TW_E_FAIL;
      bool near2 = true;
      for (const TWPoint3 &p : {s, en}) {
        near2 = near2 && TWSMIsPointOnFaceSurface(p.x, p.y, p.z, other) &&
                (DistanceToFace(p, Gp) <= kNearBend || DistanceToFace(p, Gpp) <= kNearBend);
      }
      if (near2) candidates.push_back(e);
    }
    if (candidates.empty()) continue;
    for (int e : candidates) {
      int X = 0;
      if (!TWSMFindOtherFaceAcrossEdge(flange, e, &X) || IsSheetFace(X) || IsBend(X)) continue;
      const int flangeOpp = Opposite(a.body, flange);
      TAG_LIST xn;
      if (!query_topology(X, TWFaceClass, &xn)) return TW_E_FAIL;
      for (int s : xn.to_vector()) {
        if (!Touch(s, flange) || !Touch(s, flangeOpp) || (Touch(s, Gp) && Touch(s, Gpp))) continue;
        const double lo = EdgeLength(CommonEdge(s, flangeOpp)), lf = EdgeLength(CommonEdge(s, flange));
        if (lo < lf && lo < kSliverEdge) {
          TAG_LIST gone;
          gone.add(s);
          const int healed = TWSMDeleteFacesAndHeal(a.body, gone);
          if (healed != 0 && healed != kHealNothing) return TW_E_FAIL;
          break;
        }
      }
      const int bendEdge = CommonEdge(Gp, flange);
      double dist = 0;
      if (!bendEdge || !TWSMGetDistanceBetweenEntities(X, bendEdge, &dist)) continue;
      int local = 0;
      if (TWSMOffsetFace(X, -dist, tw::kLinearTolerance, &local)) return TW_E_FAIL;
      (void)TWSMTaperFaceSquare(flange, X, 0);  // a face that will not stand square stays leaning
    }
    break;
  }
  return TW_OK;
}

}  // namespace

int KrMCutConvertedCylinderReliefs(const KrMConvertBendArgs &a) {
  bool ok = true;
  std::vector<int> bends;
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, a.body, &ok))
    if (IsBend(f) && (Props(f) & TWSMFABPropOuter)) bends.push_back(f);
  if (!ok) return TW_E_FAIL;
  for (int G : bends) {
    QZ_logical_t alive = QZ_LOGICAL_false;
    if (QZ_ENTITY_is(G, &alive) || !alive) continue;
    const int Gp = Opposite(a.body, G);
    if (!Gp || !TWSMFaceIsCylinder(G) || !TWSMFaceIsCylinder(Gp)) continue;
    TAG_LIST near;
    if (!query_topology(G, TWFaceClass, &near)) return TW_E_FAIL;
    bool any = false;
    for (int N : near.to_vector()) {
      if (IsSheetFace(N) || IsBend(N) || Touch(N, Gp) || !TWVYIsPlanar(N)) continue;
      any = true;
      if (const int s = CutCylinderRelief(a, G, N); s < 0) return s;
    }
    if (!any)
      if (const int s = CleanOppositeBend(a, Gp); s < 0) return s;
  }
  return TW_OK;
}
