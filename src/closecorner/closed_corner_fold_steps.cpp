#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "closecorner/closed_corner_fold.h"
#include "closecorner/corner_angle_edit.h"
#include "closecorner/corner_topology.h"
#include "closecorner/pending.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/bend_corner_edges.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sync_mode.h"
#include "sheetmetal/vertex_moves.h"

using namespace twcc;

namespace {

constexpr int kOuterLayerBit = 0x4;
constexpr int kFailedBoolean = 21653;

// The neutral arc of the bend: its radius moved to the neutral fibre, over the bend's turn.
bool NeutralArc(int bend, int attribute, double thickness, double angle, double *arc) {
  int forNf = attribute, forRadius = attribute, props = 0;
  double nf = 0, radius = 0;
  if (TWSMFABAttrGetNF(&forNf, &nf) || TWSMFABAttrGetRadius(&forRadius, &radius) || TWSMGetSMProps(bend, &props) < 0)
    return false;
  const double neutral = (props & kOuterLayerBit) ? radius - (1 - nf) * thickness : radius + nf * thickness;
  *arc = (tw::kPi - angle) * neutral;
  return true;
}

double DistanceToLine(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double foot[3];
  TWProjectPointOntoLine(p, origin, direction, foot);
  return TWMathLength(TWMathPointDifference(p, Pt(foot)));
}

TWPoint3 Along(const TWPoint3 &p, const TWVector3 &d, double s) {
  return TWMathPointPlusVector(p, TWMathMakeVector(d.x * s, d.y * s, d.z * s));
}

}  // namespace

int TWSMComputeCornerPointOfBends(const TWSMCornerGapArgs &a) {
  if (!a.corner) return TW_E_INVALIDARG;
  TAG_LIST edges;
  if (!Related(a.bendB, TWEdgeClass, &edges)) return TW_E_FAIL;
  TWVector3 d{};
  bool found = false;
  for (int edge : edges.to_vector()) {
    int ends[2] = {0, 0};
    TWPoint3 s{}, e{};
    if (found || !TWSMIsMoldEdge(edge) || !EdgeVertices(edge, ends) || !VertexPoint(ends[0], &s) ||
        !VertexPoint(ends[1], &e))
      continue;
    if (TWMathPointsEqual(s, a.p2)) d = Unit(TWMathPointDifference(e, s)), found = true;
    else if (TWMathPointsEqual(e, a.p2)) d = Unit(TWMathPointDifference(s, e)), found = true;
  }
  int attributeB = 0, attributeA = 0;
  if (!found || !TWGetSMBendAttributeTag(a.bendB, &attributeB) ||
      (!TWSMHasSMDeformBendAttribute(a.bendA, &attributeA) && !TWGetSMBendAttributeTag(a.bendA, &attributeA)))
    return TW_E_FAIL;
  double angleB = 0, angleA = 0, arcB = 0, arcA = 0;
  if (TWSMFindBendAngle(a.bendB, &angleB) || !TWSMMeasureBendFaceAngle(a.bendA, &angleA) ||
      !NeutralArc(a.bendB, attributeB, a.thickness, angleB, &arcB) ||
      !NeutralArc(a.bendA, attributeA, a.thickness, angleA, &arcA))
    return TW_E_FAIL;

  const TWVector3 d1 = TWMathDirectionComponents(a.d1);
  const TWPoint3 x = Along(a.p2, d1, arcB / 2), y = Along(a.p2, d, arcA / 2);
  double meet[3];
  int failed = 1;
  TWSMIntersectLines2D({.p0 = x, .q0 = Along(x, d, 1), .p1 = y, .q1 = Along(y, d1, 1), .out = meet, .failed = &failed});
  if (failed) return TW_E_FAIL;
  *a.corner = Pt(meet);
  return 0;
}

int TWSMComputeCornerPointAndGapLimit(const TWSMCornerGapArgs &a) {
  if (!a.limit || !a.side || !a.corner) return TW_E_INVALIDARG;
  TWTmat develop{};
  if (TWSMBuildTransformAcrossBendNeutralArc(a.bendA, a.thickness, a.d1, a.p2, a.p3, &develop)) return TW_E_FAIL;
  const TWPoint3 q = TWMathTransformPoint(develop, a.p3);
  if (const int status = TWSMComputeCornerPointOfBends(a); status != 0) return status;
  const TWPoint3 i = *a.corner;
  const TWVector3 d1 = TWMathDirectionComponents(a.d1);

  const double dmax = std::max(TWMathLength(TWMathPointDifference(i, a.p2)), TWMathLength(TWMathPointDifference(i, q)));
  const double dmin = std::min({DistanceToLine(i, a.p2, d1), DistanceToLine(i, q, d1),
                                DistanceToLine(i, a.p2, TWMathPointDifference(q, a.p2))});
  if (dmax <= *a.limit) {
    *a.side = 1;
  } else if (dmin - tw::kLinearTolerance >= *a.limit) {
    *a.side = 0;
  } else if (*a.limit <= (dmax + dmin) / 2 || TWSMIsSyncMode()) {
    *a.limit = dmin - tw::kLinearTolerance;
    *a.side = 0;
  } else {
    *a.limit = dmax + tw::kLinearTolerance;
    *a.side = 1;
  }
  return 0;
}

int TWSMUniteCornerBody(int target, int tool, bool mergeImprinted) {
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = mergeImprinted ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const QZ_tag_t tools[1] = {tool};
  if (TW_QZ_BODY_boolean_2(target, 1, tools, &options, nullptr, results.Out())) return TW_E_FAIL;
  return results->result == kFailedBoolean ? TW_E_FAIL : 0;
}

int TWSMUniteMergingImprints(int target, int tool) { return TWSMUniteCornerBody(target, tool, true); }

namespace {

constexpr int kBadEdgeFault = 13823;

// The end of the edge that is not a vertex of the face.
int EndOffFace(int edge, int face) {
  int ends[2] = {0, 0};
  if (!EdgeVertices(edge, ends)) return 0;
  for (int v : ends)
    if (!TWSMIsFaceOfEntity(v, face)) return v;
  return 0;
}

int CommonEdge(int f, int g) {
  int edge = 0;
  return TWSMFindCommonEdgeOfFaces(f, g, &edge) == 0 ? edge : 0;
}

// Deletes the edge together with the face on its side, which joins the face across it.
bool DeleteWithFace(int edge, int goingFace) {
  int fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_false;
  return TWSMGetFinOfEdgeOnFace(edge, goingFace, &fin) == 0 && QZ_FIN_is_positive(fin, &positive) == 0 &&
         QZ_EDGE_euler_delete_with_face(edge, positive) == 0;
}

// The fin of the edge on the face; 0 when it has none there.
int FinOn(int edge, int face) {
  int fin = 0;
  return TWSMGetFinOfEdgeOnFace(edge, face, &fin) == 0 ? fin : 0;
}

// The vertex a fin runs to.
int FinEnd(int fin) {
  int edge = 0, ends[2] = {0, 0};
  QZ_logical_t positive = QZ_LOGICAL_false;
  if (QZ_FIN_ask_edge(fin, &edge) || QZ_FIN_is_positive(fin, &positive) || !EdgeVertices(edge, ends)) return 0;
  return positive ? ends[1] : ends[0];
}

// The fin of the face's loops that runs to the vertex.
int FinTo(int face, int vertex) {
  TWKernelArray<QZ_tag_t> loops;
  int n = 0;
  if (QZ_FACE_ask_loops(face, &n, loops.out())) return 0;
  for (int l = 0; l < n; ++l) {
    TWKernelArray<QZ_tag_t> fins;
    int m = 0;
    if (QZ_LOOP_ask_fins(loops[static_cast<std::size_t>(l)], &m, fins.out())) return 0;
    for (int i = 0; i < m; ++i)
      if (FinEnd(fins[static_cast<std::size_t>(i)]) == vertex) return fins[static_cast<std::size_t>(i)];
  }
  return 0;
}

// Splits the face by a straight edge from the end of one fin to the end of the other; the new
// face holds the fins between them.
int SplitAtFins(int from, int to, int *newEdge, int *newFace) {
  int loop = 0;
  if (!from || !to || QZ_FIN_ask_loop(from, &loop)) return TW_E_FAIL;
  return QZ_LOOP_euler_make_edge_face(loop, from, to, newEdge, newFace) == 0 && *newFace ? 0 : TW_E_FAIL;
}

TWPoint3 PointOfVertex(int v) {
  TWPoint3 p{};
  (void)VertexPoint(v, &p);  // a vertex the walk reached answers; a dead one is caught by the checks after
  return p;
}

// The loop's own normal by the right-hand rule (the sum of its corners' cross products): the side
// a face without geometry keeps. Zero when the loop cannot be read or encloses no area.
TWVector3 LoopTurn(int face) {
  TWVector3 turn{0, 0, 0};
  TWKernelArray<QZ_tag_t> loops, fins;
  int n = 0, m = 0;
  if (QZ_FACE_ask_loops(face, &n, loops.out()) || n < 1 || QZ_LOOP_ask_fins(loops[0], &m, fins.out())) return turn;
  for (int i = 0; i < m; ++i) {
    TWPoint3 p{}, q{};
    if (!VertexPoint(FinEnd(fins[static_cast<std::size_t>(i)]), &p) ||
        !VertexPoint(FinEnd(fins[static_cast<std::size_t>((i + 1) % m)]), &q))
      return TWVector3{0, 0, 0};
    const TWVector3 c = TWCross(TWMathMakeVector(p.x, p.y, p.z), TWMathMakeVector(q.x, q.y, q.z));
    turn = TWMathMakeVector(turn.x + c.x, turn.y + c.y, turn.z + c.z);
  }
  return turn;
}

// Gives the face the plane through p0 with the normal, on the side its loop runs round (its old
// surface's normal where the loop gives none): a face cut out of a twisted end face need not
// face the way that surface did at any one point.
int AttachPlane(int face, const TWPoint3 &p0, const TWVector3 &normal) {
  TWVector3 side = LoopTurn(face);
  if (TWMathIsZeroVector(side)) {
    double old[3];
    const double at[3] = {p0.x, p0.y, p0.z};
    if (!TWGetFaceNormalAtPoint(face, at, old)) return TW_E_FAIL;
    side = Vec(old);
  }
  QZ_PLANE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{p0.x, p0.y, p0.z}};
  sf.basis_set.axis = QZ_VECTOR_t{{normal.x, normal.y, normal.z}};
  QZ_tag_t plane = 0;
  if (QZ_VECTOR_perpendicular(&sf.basis_set.axis, nullptr, &sf.basis_set.ref_direction) ||
      QZ_PLANE_create(&sf, &plane))
    return TW_E_FAIL;
  const QZ_logical_t sense = TWDot(normal, side) >= 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  const QZ_tag_t faces[1] = {face};
  return QZ_FACE_attach_surfs(1, faces, &plane, &sense) ? TW_E_FAIL : 0;
}

}  // namespace

int TWSMMergeDoubledEdgesOfFace(int face) {
  TAG_LIST around;
  if (!Related(face, TWFaceClass, &around)) return 0;
  for (int g : around.to_vector()) {
    TWKernelArray<int> common;
    if (QZ_FACE_find_edges_common(face, g, common.count_out(), common.out()) || common.count() != 2) continue;
    // Tidying the body only where a neighbour is doubled keeps the splits made on purpose
    // elsewhere (an end face cut at the thickness lies in its flange end's plane).
    TWTidyRedundantTopology(BodyOf(face));
    if (QZ_FACE_find_edges_common(face, g, common.count_out(), common.out()) || common.count() != 2) continue;
    // Two common edges that do not meet are two separate stretches of one boundary (the
    // neighbour wraps round a third face), not a doubled edge: straightening one would put a
    // curved edge off both its faces.
    int shared = 0;
    if (!TWFindVertexSharedByEdges(common[0], common[1], &shared) || !shared) continue;
    if (QZ_EDGE_euler_merge_vertices(common[1], shared)) return 0;
    if (TWSMStraightenEdge(common[0])) return 0;
  }
  return 1;
}

namespace {

bool JoinedByEdgeOf(int face, int v1, int v2) {
  TAG_LIST edges;
  if (!Related(face, TWEdgeClass, &edges)) return false;
  for (int e : edges.to_vector()) {
    int ends[2] = {0, 0};
    if (EdgeVertices(e, ends) && ((ends[0] == v1 && ends[1] == v2) || (ends[0] == v2 && ends[1] == v1))) return true;
  }
  return false;
}

// The edges of the face's loop from the fin after `from` up to `to`, in order; empty when the
// walk does not reach `to`.
std::vector<int> EdgesFromTo(int from, int to) {
  std::vector<int> edges;
  int fin = from;
  for (int guard = 0; guard < 10000; ++guard) {
    int next = 0, edge = 0;
    if (QZ_FIN_ask_next_in_loop(fin, &next) || next == from || QZ_FIN_ask_edge(next, &edge)) return {};
    edges.push_back(edge);
    if (next == to) return edges;
    fin = next;
  }
  return {};
}

// Whether the face runs on past the line v1 v2 into its flange's end: the side of its loop away
// from the bend's end edge meets a sheet face that is no bend. A bend end that already stops at
// its flange's end (a patch's end face on a host's close) has nothing to split off there: the
// cut would only shave a sliver off along the edge it shares with the flange's end face.
bool HoldsFlangeEnd(int face, int bendEnd, int v1, int v2) {
  const int f1 = FinTo(face, v1), f2 = FinTo(face, v2);
  if (!f1 || !f2) return true;  // the split reports what is missing
  std::vector<int> side = EdgesFromTo(f1, f2);
  if (std::find(side.begin(), side.end(), bendEnd) != side.end()) side = EdgesFromTo(f2, f1);
  for (int edge : side) {
    int faces[2] = {0, 0};
    if (!TwoFaces(edge, faces)) return true;
    const int other = faces[0] == face ? faces[1] : faces[0];
    if (TWSMIsSheetMetalFace(other) && !TWSMHasSMBendAttribute(other, nullptr) &&
        !TWSMHasSMDeformBendAttribute(other, nullptr))
      return true;
  }
  return false;
}

// A refold joins a bend's end face with its flange's end face when both lie in one plane; the
// corner takes the bend's end only, so it is split off again along the bend's edge with the flange
// (from v1 on one layer to v2 on the other). The flange's piece is no part of the corner: it keeps
// none of the opened corner's marks.
int SplitOffBendEnd(int face, int bendEnd, int v1, int v2) {
  if (JoinedByEdgeOf(face, v1, v2)) return 0;
  if (!HoldsFlangeEnd(face, bendEnd, v1, v2)) return 0;
  int edge = 0, piece = 0;
  if (SplitAtFins(FinTo(face, v1), FinTo(face, v2), &edge, &piece) || TWSMStraightenEdge(edge)) return TW_E_FAIL;
  const int flangeEnd = TWSMIsFaceOfEntity(bendEnd, piece) ? face : piece;
  int deleted = 0;
  return QZ_ENTITY_delete_attribs(flangeEnd, TWGetSMCloseCornerAttributeDef(), &deleted) ? TW_E_FAIL : 0;
}

// A face of the closed corner; a face an opened corner left (role 10) takes the role in place.
int MarkCornerFace(int face) {
  int role = 0;
  if (TWSMHasCloseCornerAttribute(face, &role)) return TWSMSetCloseCornerRoleAndValue(face, TWSMCornerRoleCornerFace, 0);
  return TWSMPutCloseCornerAttribute(face, TWSMCornerRoleCornerFace);
}

// A closed corner's union can leave a vertex a few 1e-6 off the point where every one of its
// edges' curves ends (within the vertex's own precision). The opening tightens its vertices, and
// one tightened there trims the faces beyond the corner by as much (the tab's face loses a
// 3e-6 strip): such a vertex is first put back on its edges' common end.
int PutCornerVerticesOnTheirEdges(int a, int b, int x) {
  std::vector<int> vertices;
  for (int face : {a, b, x})
    for (int v : Related(face, TWVertexClass).to_vector())
      if (std::find(vertices.begin(), vertices.end(), v) == vertices.end()) vertices.push_back(v);
  for (int v : vertices) {
    const TWPoint3 at = PointOfVertex(v);
    bool agree = true, first = true;
    TWPoint3 end{};
    for (int edge : Related(v, TWEdgeClass).to_vector()) {
      QZ_VECTOR_t s{}, e{};
      if (QZ_EDGE_find_end_tangents(edge, &s, nullptr, &e, nullptr)) return TW_E_FAIL;
      const TWPoint3 ps = TWPointFrom(s), pe = TWPointFrom(e);
      const double ds = TWDistance(ps, at), de = TWDistance(pe, at);
      const TWPoint3 near = ds <= de ? ps : pe;
      if (first) end = near;
      first = false;
      agree = agree && std::min(ds, de) < tw::kPointTolerance && TWDistance(near, end) < tw::kLinearTolerance;
    }
    if (first || !agree || TWDistance(end, at) < tw::kLinearTolerance) continue;
    if (TWSMMoveVertexTo(v, end)) return TW_E_FAIL;
  }
  return 0;
}

}  // namespace

int TWSMReplaceCornerByPlanarFace(int a, int b, int c, TAG_LIST *newFaces) {
  if (!newFaces) return TW_E_INVALIDARG;
  int bA = 0, oA = 0, fA = 0, bB = 0, oB = 0, fB = 0, bC = 0, oC = 0, fC = 0;
  if (!TWSMGetBendAndFacesAtEdge(a, &bA, &oA, &fA) || !TWSMGetBendAndFacesAtEdge(b, &bB, &oB, &fB) ||
      !TWSMGetBendAndFacesAtEdge(c, &bC, &oC, &fC))
    return TW_E_FAIL;
  (void)TWSMMergeDoubledEdgesOfFace(fA);  // a face with no doubled edges is left as it was
  (void)TWSMMergeDoubledEdgesOfFace(fB);
  const int e3 = CommonEdge(fA, oA), e4 = CommonEdge(fB, oB);
  const int vA = EndOffFace(a, bC), vB = EndOffFace(b, bC), vC = EndOffFace(e3, oC), vD = EndOffFace(e4, oC);
  if (!e3 || !e4 || !vA || !vB || !vC || !vD) return TW_E_FAIL;
  if (SplitOffBendEnd(fA, a, vA, vC) || SplitOffBendEnd(fB, b, vB, vD) || !TWSMGetBendAndFacesAtEdge(a, &bA, &oA, &fA) ||
      !TWSMGetBendAndFacesAtEdge(b, &bB, &oB, &fB))
    return TW_E_FAIL;
  const int e1 = CommonEdge(fA, fC), e2 = CommonEdge(fB, fC);
  if (!e1 || !e2) return TW_E_FAIL;
  int f = 0;
  if (!TWSMFindOtherFaceAcrossEdge(bA, a, &f) || f != fA) return TW_E_FAIL;
  // The survivor lets go of its surface first: a free-form end face (a patch's) takes no planar
  // neighbour's edges while it holds its own, and the corner face gets its plane below anyway.
  const QZ_tag_t survivor[1] = {fA};
  if (QZ_TOPOL_detach_geom(1, survivor)) return TW_E_FAIL;
  if (!DeleteWithFace(e1, fC) || !DeleteWithFace(e2, fB)) return TW_E_FAIL;

  const int finA = FinTo(f, vA), finB = FinTo(f, vB), finC = FinTo(f, vC), finD = FinTo(f, vD);
  int afterA = 0;
  if (!finA || !finB || !finC || !finD || QZ_FIN_ask_next_in_loop(finA, &afterA)) return TW_E_FAIL;
  int edge1 = 0, edge2 = 0, f1 = 0, f2 = 0;
  const bool forward = afterA == finC;
  if (SplitAtFins(forward ? finB : finA, forward ? finA : finB, &edge1, &f1)) return TW_E_FAIL;
  // The second cut is made in whichever of the two faces kept the other two corners.
  const int holder = FinTo(f, vC) && FinTo(f, vD) ? f : f1;
  if (SplitAtFins(FinTo(holder, forward ? vC : vD), FinTo(holder, forward ? vD : vC), &edge2, &f2)) return TW_E_FAIL;
  if (TWSMStraightenEdge(edge1) || TWSMStraightenEdge(edge2)) return TW_E_FAIL;
  // The corner face is the one of the three that runs through all four corners.
  const auto holdsAll = [&](int face) {
    return TWSMIsFaceOfEntity(vA, face) && TWSMIsFaceOfEntity(vB, face) && TWSMIsFaceOfEntity(vC, face) &&
           TWSMIsFaceOfEntity(vD, face);
  };
  int pieces[3] = {f, f1, f2};
  for (int k = 1; k < 3; ++k)
    if (holdsAll(pieces[k])) std::swap(pieces[0], pieces[k]);
  f = pieces[0];
  f1 = pieces[1];
  f2 = pieces[2];
  if (!holdsAll(f)) return TW_E_FAIL;

  // All three faces let go of their old surfaces first, so that none of them drags the new edges
  // back onto an old end face's plane while the others get theirs.
  const QZ_tag_t loose[3] = {f, f1, f2};
  double cornerMid[3];
  if (TWSMGetEdgeMidPoint(c, cornerMid) || QZ_TOPOL_detach_geom(3, loose)) return TW_E_FAIL;
  const TWPoint3 before[4] = {PointOfVertex(vA), PointOfVertex(vB), PointOfVertex(vC), PointOfVertex(vD)};
  const TWPoint3 pA = PointOfVertex(vA), pB = PointOfVertex(vB), pC = PointOfVertex(vC);
  const TWVector3 normal = Unit(TWCross(TWMathPointDifference(pB, pA), TWMathPointDifference(pC, pA)));
  if (TWMathIsZeroVector(normal) || AttachPlane(f, pA, normal)) return TW_E_FAIL;
  // The two side pieces keep the old corner edges, which lie in no one plane: each is fitted.
  for (int piece : {f1, f2}) {
    int check = 0;
    if (QZ_FACE_attach_surf_fitting(piece, QZ_LOGICAL_false, &check)) return TW_E_FAIL;
  }
  // A fitted piece keeps the side of the end face it came from, which need not be its side in
  // the closed shell: across each new straight edge the piece must run against the corner face,
  // else the solid would be turned inside out there.
  for (const auto &[piece, edge] : {std::pair{f1, edge1}, std::pair{f2, edge2}}) {
    const int onPiece = FinOn(edge, piece), onCorner = FinOn(edge, f);
    QZ_logical_t a = QZ_LOGICAL_false, b = QZ_LOGICAL_false;
    if (!onPiece || !onCorner || QZ_FIN_is_positive(onPiece, &a) || QZ_FIN_is_positive(onCorner, &b))
      return TW_E_FAIL;
    if (a == b) return TW_E_FAIL;
  }
  // The new surfaces must leave the corners and the corner edge where they were: a fit that moved
  // them has not closed this corner. The refold leaves a refolded corner's edges a few 1e-7 off
  // their faces, and the fit moves the vertices by as much, so they are compared at the fit.
  const int corners[4] = {vA, vB, vC, vD};
  for (int k = 0; k < 4; ++k)
    if (TWMathLength(TWMathPointDifference(PointOfVertex(corners[k]), before[k])) > tw::kKernelFitTolerance)
      return TW_E_FAIL;
  double cornerMidAfter[3];
  if (TWSMGetEdgeMidPoint(c, cornerMidAfter) || !TWMathPointsEqual(Pt(cornerMid), Pt(cornerMidAfter)))
    return TW_E_FAIL;
  for (int face : {f1, f, f2}) {
    if (MarkCornerFace(face) < 0) return TW_E_FAIL;
    newFaces->add(face);
  }
  QZ_FACE_check_o_t options{};
  options.o_t_version = 2;
  options.max_faults = 5;
  int nFaults = 0;
  TWKernelArray<QZ_check_fault_t> faults;
  if (QZ_FACE_check(f, &options, &nFaults, faults.out()) == 0 && nFaults > 0 && faults[0].state == kBadEdgeFault)
    for (int edge : Related(f, TWEdgeClass).to_vector()) {
      int state = 0;
      (void)QZ_EDGE_reset_precision(edge, &state);  // an edge that keeps its precision is still sound
    }
  return 0;
}

namespace {

bool HasRole(int entity, int wanted) {
  int role = 0;
  return TWSMHasCloseCornerAttribute(entity, &role) && role == wanted;
}

// An edge between a deformed bend and a face that is not of the sheet.
bool IsDeformedBendEnd(int edge) {
  int faces[2] = {0, 0};
  if (!TwoFaces(edge, faces)) return false;
  for (int k = 0; k < 2; ++k)
    if (TWSMHasSMDeformBendAttribute(faces[k], nullptr) && !TWSMIsSheetMetalFace(faces[1 - k])) return true;
  return false;
}

// The edges sharing a vertex with the edge, each once, in the order of its vertices.
bool EdgesAtEnds(int edge, std::vector<int> *out) {
  int ends[2] = {0, 0};
  if (!EdgeVertices(edge, ends)) return false;
  for (int v : ends) {
    TAG_LIST at;
    if (!Related(v, TWEdgeClass, &at)) return false;
    for (int e : at.to_vector())
      if (e != edge && std::find(out->begin(), out->end(), e) == out->end()) out->push_back(e);
  }
  return true;
}

TWPoint3 EndAwayFrom(int edge, int other) {
  int ends[2] = {0, 0};
  TWPoint3 s{}, e{}, p{}, q{};
  int oe[2] = {0, 0};
  if (!EdgeVertices(edge, ends) || !VertexPoint(ends[0], &s) || !VertexPoint(ends[1], &e) || !EdgeVertices(other, oe) ||
      !VertexPoint(oe[0], &p) || !VertexPoint(oe[1], &q))
    return s;
  return TWMathPointsEqual(s, p) || TWMathPointsEqual(s, q) ? e : s;
}

TWPoint3 Mid(const TWPoint3 &a, const TWPoint3 &b) {
  return TWMathMakePoint((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

}  // namespace

int TWSMFindCornerEdgeTriple(int edge, int *a, int *b, int *c) {
  if (!a || !b || !c) return TW_E_INVALIDARG;
  *a = *b = *c = 0;
  std::vector<int> near;
  if (!EdgesAtEnds(edge, &near)) return TW_E_FAIL;
  std::vector<int> found;
  for (int e : near) {
    if (found.size() == 2) break;
    if (HasRole(e, TWSMCornerRoleRebuiltEdge)) {
      found.push_back(e);
      continue;
    }
    int faces[2] = {0, 0};
    if (!TwoFaces(e, faces)) return TW_E_FAIL;
    if (IsDeformedBendEnd(e)) found.push_back(e);
  }
  if (found.size() == 2) {
    *c = edge, *a = found[0], *b = found[1];
  } else if (found.size() == 1) {
    *a = edge, *c = found[0];
    std::vector<int> atC;
    if (!EdgesAtEnds(*c, &atC)) return TW_E_FAIL;
    for (int e : atC)
      if (!*b && e != edge && HasRole(e, TWSMCornerRoleRebuiltEdge)) *b = e;
  } else {
    return TW_E_FAIL;
  }
  if (!*a || !*b) return 0;
  for (int e : {*a, *b, *c})
    if (TWSMSetCloseCornerRoleAndValue(e, TWSMCornerRolePatchEdge, 0)) return TW_E_FAIL;
  for (int e : {*a, *b, *c}) {
    int other = 0;
    if (const int status = TWSMFindCorrespondingEdgeOnOtherLayer(e, &other); status < 0) return status;
    if (!other || TWSMSetCloseCornerRoleAndValue(other, TWSMCornerRolePatchEdge, 0)) return TW_E_FAIL;
  }
  return 0;
}

int TWSMCutCornerCone(int a, int b, int c, TAG_LIST *coneFaces) {
  if (!coneFaces) return TW_E_INVALIDARG;
  const auto firstMarked = [](int entity, int exclude) {
    TAG_LIST faces;
    if (!Related(entity, TWFaceClass, &faces)) return 0;
    for (int f : faces.to_vector())
      if (f != exclude && HasRole(f, TWSMCornerRoleCornerFace)) return f;
    return 0;
  };
  const int f1 = firstMarked(a, 0), f2 = f1 ? firstMarked(f1, 0) : 0, f3 = f2 ? firstMarked(f2, f1) : 0;
  if (!f3) return TW_E_FAIL;
  const TWPoint3 pA = EndAwayFrom(a, c), pB = EndAwayFrom(b, c);
  double size = 0, mid[3];
  int bend = 0, otherBend = 0, across = 0;
  if (TWSMGetCloseCornerSize(a, &size) || TWSMGetEdgeMidPoint(c, mid) ||
      !TWSMGetBendAndFacesAtEdge(c, &bend, &otherBend, &across))
    return TW_E_FAIL;
  const TWPoint3 m = Pt(mid), k = Mid(m, Mid(pA, pB));
  // The projection is a geometric range: it takes F1's surface, not the face.
  int surface1 = 0;
  double onF1[3];
  if (QZ_FACE_ask_surf(f1, &surface1) || !surface1 || TWSMProjectPointOnEntity(surface1, k.x, k.y, k.z, onF1))
    return TW_E_FAIL;
  const TWPoint3 k1 = Pt(onF1);
  // K3: the middle of the ends of F3's edges with F2 and with the bend's other-layer face.
  int e32 = 0, e3o = 0;
  TWPoint3 s1{}, t1{}, s2{}, t2{};
  if (TWSMFindCommonEdgeOfFaces(f3, f2, &e32) || TWSMFindCommonEdgeOfFaces(f3, otherBend, &e3o) ||
      !TWSMGetEdgeVertexPoints(e32, &s1, &t1) || !TWSMGetEdgeVertexPoints(e3o, &s2, &t2))
    return TW_E_FAIL;
  const TWPoint3 k3 = Mid(Mid(s1, t1), Mid(s2, t2));
  const TWVector3 d = Unit(TWMathPointDifference(k1, k3)), e = Unit(TWMathPointDifference(m, k));
  const double h = TWMathLength(TWMathPointDifference(k3, k1)) + TWMathLength(TWMathPointDifference(k, k1));
  const TWVector3 ref = Unit(TWCross(d, e));
  if (h <= 0 || TWMathIsZeroVector(ref)) return TW_E_FAIL;
  const QZ_AXIS2_sf_t basis{{{k3.x, k3.y, k3.z}}, {{d.x, d.y, d.z}}, {{ref.x, ref.y, ref.z}}};
  CTWScratchEntity cone;
  if (QZ_BODY_create_solid_cone(0.0, 1.05 * h, std::atan(size / h), &basis, cone.Out())) return TW_E_FAIL;
  // A refused subtraction leaves the tool standing: the scratch owner takes it away then.
  if (TWSMBooleanAndCollectToolFaces(BodyOf(a), cone.Get(), 0, coneFaces, 1) < 0) return TW_E_FAIL;
  cone.Release();  // consumed by the subtraction
  return 0;
}

int TWSMRebuildClosedCornersAtCornerEdges(int entity, TAG_LIST *newFaces) {
  if (!newFaces) return TW_E_INVALIDARG;
  TAG_LIST edges;
  if (!Related(entity, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int edge : edges.to_vector()) {
    if (!HasRole(edge, TWSMCornerRoleRebuiltEdge)) continue;  // taken by an earlier corner of this pass
    int a = 0, b = 0, c = 0;
    if (TWSMFindCornerEdgeTriple(edge, &a, &b, &c) < 0 || !a || !b) return TW_E_FAIL;
    if (TWSMReplaceCornerByPlanarFace(a, b, c, newFaces) < 0) return TW_E_FAIL;
    // The corner's size may ride on any of its three edges (an unbend keeps it on one layer's
    // edge of one bend end only); the cone reads it from the first.
    double size = 0;
    for (int e : {a, b, c})
      if (size <= 0 && TWSMGetCloseCornerSize(e, &size)) return TW_E_FAIL;
    if (size <= 0) continue;
    if (TWSMSetCloseCornerSize(a, size)) return TW_E_FAIL;
    TAG_LIST cone;
    if (TWSMCutCornerCone(a, b, c, &cone) < 0) return TW_E_FAIL;
    for (int f : cone.to_vector()) {
      if (TWSMPutCloseCornerAttribute(f, TWSMCornerRoleFillFace) < 0) return TW_E_FAIL;
      newFaces->add(f);
    }
  }
  return 0;
}

namespace {

// The first face next to the face that carries the role; 0 when none does.
int NeighbourWithRole(int face, int role) {
  for (int g : Related(face, TWFaceClass).to_vector())
    if (HasRole(g, role)) return g;
  return 0;
}

// The fin after the fin in its loop; 0 when it cannot be had.
int NextFin(int fin) {
  int next = 0;
  return fin && QZ_FIN_ask_next_in_loop(fin, &next) == 0 ? next : 0;
}

// The unit start-to-end direction of an edge.
bool EdgeDirection(int edge, TWVector3 *d) {
  int ends[2] = {0, 0};
  TWPoint3 s{}, e{};
  if (!EdgeVertices(edge, ends) || !VertexPoint(ends[0], &s) || !VertexPoint(ends[1], &e)) return false;
  *d = Unit(TWMathPointDifference(e, s));
  return !TWMathIsZeroVector(*d);
}

// Takes the cone cut of a closed corner out: the first role-9 face next to the flange face goes,
// the body healed over it; a cut face of two edges leaves those edges behind, deleted with the ring
// faces they bound.
int DeleteFillFace(int flange) {
  const int fill = NeighbourWithRole(flange, TWSMCornerRoleFillFace);
  if (!fill) return 0;
  const std::vector<int> edges = Related(fill, TWEdgeClass).to_vector();
  const QZ_tag_t doomed = fill;
  int n = 0;
  TWKernelArray<QZ_tag_t> bodies;
  if (QZ_FACE_delete(1, &doomed, QZ_FACE_heal_cap_c, QZ_LOGICAL_true, QZ_LOGICAL_false, &n, bodies.out()) || n != 1)
    return TW_E_FAIL;
  if (edges.size() != 2) return 0;
  for (int edge : edges) {
    if (!TWEntityExists(edge)) continue;
    int faces[2] = {0, 0};
    if (!TwoFaces(edge, faces)) continue;
    // The ring face is the one of the two bounded by this edge alone.
    for (int f : faces)
      if (Related(f, TWEdgeClass).valid_count() == 1) {
        if (!DeleteWithFace(edge, f)) return TW_E_FAIL;
        break;
      }
  }
  return 0;
}

}  // namespace

int TWSMMakeFacePlanarThroughEdges(int face, int a, int b) {
  const QZ_tag_t loose = face;
  if (QZ_TOPOL_detach_geom(1, &loose) || TWSMStraightenEdge(a) || TWSMStraightenEdge(b)) return TW_E_FAIL;
  TWVector3 da{}, db{};
  int ends[2] = {0, 0};
  TWPoint3 origin{};
  if (!EdgeDirection(a, &da) || !EdgeDirection(b, &db) || !EdgeVertices(b, ends) || !VertexPoint(ends[0], &origin))
    return TW_E_FAIL;
  const TWVector3 normal = Unit(TWCross(da, db));
  if (TWMathIsZeroVector(normal)) return TW_E_FAIL;
  QZ_PLANE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{origin.x, origin.y, origin.z}};
  sf.basis_set.axis = QZ_VECTOR_t{{normal.x, normal.y, normal.z}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{da.x, da.y, da.z}};
  QZ_tag_t plane = 0;
  const QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_PLANE_create(&sf, &plane) || QZ_FACE_attach_surfs(1, &loose, &plane, &sense)) return TW_E_FAIL;
  // The faces across the other edges were bent to the old surface; where they now run flat
  // their geometry becomes the plane or line it is.
  for (int edge : Related(face, TWEdgeClass).to_vector()) {
    if (edge == a || edge == b) continue;
    int vertices[2] = {0, 0}, across = 0;
    if (!EdgeVertices(edge, vertices) || !TWSMFindOtherFaceAcrossEdge(face, edge, &across) || !across)
      return TW_E_FAIL;
    const QZ_FACE_simplify_geom_o_t options{1, QZ_LOGICAL_false};
    const QZ_tag_t target = across;
    int n = 0;
    if (QZ_FACE_simplify_geom(1, &target, &options, &n, nullptr)) return TW_E_FAIL;
  }
  return 0;
}

int TWSMRemoveCornerFillFaceAndRestoreEdge(int a, int b, int *cornerFace) {
  if (!a || !b || !cornerFace || !*cornerFace) return TW_E_INVALIDARG;
  if (const int status = PutCornerVerticesOnTheirEdges(a, b, *cornerFace); status < 0) return status;
  if (DeleteFillFace(a)) return TW_E_FAIL;
  for (int flange : {a, b})
    for (int edge : Related(flange, TWEdgeClass).to_vector())
      if (const int status = TWSMSetCloseCornerRoleAndValue(edge, TWSMCornerRoleRebuiltEdge, 0); status < 0) return status;
  const int x = *cornerFace;
  const int ea = CommonEdge(a, x), eb = CommonEdge(b, x);
  const int fa = FinOn(ea, a), fb = FinOn(eb, b);
  // The deletes remake the fins of the joined face: the fins are found again by their edges.
  const auto edgeOf = [](int fin) {
    int edge = 0;
    return fin && QZ_FIN_ask_edge(fin, &edge) == 0 ? edge : 0;
  };
  const int fa1 = NextFin(fa), fb1 = NextFin(fb);
  const int a1 = edgeOf(fa1), a2 = edgeOf(NextFin(fa1)), b1 = edgeOf(fb1), b2 = edgeOf(NextFin(fb1));
  if (!ea || !eb || !a1 || !a2 || !b1 || !b2) return TW_E_FAIL;
  if (!DeleteWithFace(ea, a) || !DeleteWithFace(eb, b)) return TW_E_FAIL;
  int e1 = 0, e2 = 0, f1 = 0, f2 = 0;
  if (SplitAtFins(FinOn(a2, x), FinOn(b1, x), &e1, &f1)) return TW_E_FAIL;
  // The second cut runs in whichever face kept both of its fins.
  const int holder = FinOn(b2, x) && FinOn(a1, x) ? x : f1;
  if (SplitAtFins(FinOn(b2, holder), FinOn(a1, holder), &e2, &f2)) return TW_E_FAIL;
  if (const int status = TWSMMakeFacePlanarThroughEdges(x, e1, e2); status < 0) return status;
  // Each face is surfaced again from its own edges: the split faces still lie on the corner's
  // old surface. A fit that lies flat becomes the plane it is.
  const auto refit = [](int face) {
    const QZ_tag_t loose = face;
    int check = 0, n = 0;
    const QZ_FACE_simplify_geom_o_t options{1, QZ_LOGICAL_false};
    return QZ_TOPOL_detach_geom(1, &loose) || QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, &check) ||
           QZ_FACE_simplify_geom(1, &loose, &options, &n, nullptr);
  };
  if (refit(f1) || refit(f2) || refit(x)) return TW_E_FAIL;
  // The new edges keep the wide precision of the split and the old corner edges that of the
  // corner's fit, their vertices as much as 6: each edge is made again on its faces and each
  // vertex brought down to what its edges need. Left wide, a later cut along a bend line takes
  // two corners of a flange end for one point and the unfold loses the piece between them.
  std::vector<QZ_tag_t> edges;
  for (int face : {f1, f2, x})
    for (int edge : Related(face, TWEdgeClass).to_vector())
      if (std::find(edges.begin(), edges.end(), edge) == edges.end()) edges.push_back(edge);
  const QZ_EDGE_repair_o_t repair{3, 1, tw::kPointTolerance, QZ_LOGICAL_false, QZ_LOGICAL_false};
  int repaired = 0;
  if (QZ_EDGE_repair(static_cast<int>(edges.size()), edges.data(), &repair, &repaired) ||
      repaired != QZ_EDGE_repair_ok_c)
    return TW_E_FAIL;
  for (QZ_tag_t edge : edges) {
    int ends[2] = {0, 0};
    if (!EdgeVertices(edge, ends)) return TW_E_FAIL;
    for (int v : ends)
      if (QZ_VERTEX_optimise(v)) return TW_E_FAIL;
  }
  for (int face : {f1, f2, x})
    if (TWSMSetCloseCornerRoleAndValue(face, TWSMCornerRoleOpenedFace, 0) < 0) return TW_E_FAIL;
  return 0;
}

namespace {

// The first corner size above the floor on the face's edges; false when none has one.
bool CornerSizeOnEdges(int face, double *size) {
  for (int edge : Related(face, TWEdgeClass).to_vector()) {
    double z = 0;
    // a length: a stored size this small marks no corner to reclose
    if (TWSMGetCloseCornerSize(edge, &z) == 0 && z > tw::kPointTolerance) {
      *size = z;
      return true;
    }
  }
  return false;
}

// An edge the corner is rebuilt at. An edge the flat's corner was laid out from keeps its mark
// (role 6) and takes the role in place: readers see an entity's first mark only.
int MarkRebuiltEdge(int edge) {
  int role = 0;
  if (TWSMHasCloseCornerAttribute(edge, &role)) return TWSMSetCloseCornerRoleAndValue(edge, TWSMCornerRoleRebuiltEdge, 0);
  return TWSMPutCloseCornerAttribute(edge, TWSMCornerRoleRebuiltEdge);
}

}  // namespace

int TWSMRecloseCorner(int cornerFace, int oppositeFace, int featureType, unsigned computeVersion) {
  if (!cornerFace || !oppositeFace) return TW_E_INVALIDARG;
  double size = 0;
  const bool sized = CornerSizeOnEdges(cornerFace, &size) || CornerSizeOnEdges(oppositeFace, &size);
  // The slab behind the corner face reaches the opposite face's plane from its first vertex.
  const TAG_LIST vertices = Related(cornerFace, TWVertexClass);
  TWPoint3 v{}, onOpposite{};
  if (vertices.valid_count() == 0 || !VertexPoint(vertices.to_vector().front(), &v)) return TW_E_FAIL;
  if (const int status = ProjectOnPlane(oppositeFace, v, &onOpposite); status < 0) return status;
  const double depth = TWMathLength(TWMathPointDifference(v, onOpposite));
  TWVector3 outward{};
  if (!TWGetFaceUnitNormal(cornerFace, &outward) || depth <= 0) return TW_E_FAIL;

  CTWScratchBody slab;
  const QZ_tag_t faces[1] = {static_cast<QZ_tag_t>(cornerFace)};
  if (QZ_FACE_make_sheet_body(1, faces, slab.Out()) || !slab.Get()) return TW_E_FAIL;
  int sheetFace = 0;
  TWVector3 sheetNormal{};
  if (QZ_BODY_ask_first_face(slab.Get(), &sheetFace) || !TWGetFaceUnitNormal(sheetFace, &sheetNormal)) return TW_E_FAIL;
  if (TWDot(sheetNormal, outward) < 0 && QZ_BODY_reverse_orientation(slab.Get())) return TW_E_FAIL;
  const int thickenVersion = TWGetThickenVersionForFeature(&featureType, &computeVersion, 0);
  // a copy of the part's own corner face thickens exactly, so the slab is held tight
  if (TW_QZ_BODY_thicken_simple_by_version(slab.Get(), 0.0, depth, tw::kLinearTolerance, 0, thickenVersion))
    return TW_E_FAIL;
  TAG_LIST cut;
  if (TWSMBooleanAndCollectToolFaces(BodyOf(cornerFace), slab.Get(), 0, &cut, 1) < 0) return TW_E_FAIL;
  slab.Release();  // the subtraction consumed it
  // The corner edges for the rebuild: where the cut meets the bends.
  for (int face : cut.to_vector())
    for (int bend : Related(face, TWFaceClass).to_vector()) {
      if (!TWSMHasSMBendAttribute(bend, nullptr)) continue;
      const int edge = CommonEdge(face, bend);
      if (!edge || MarkRebuiltEdge(edge) < 0) return TW_E_FAIL;
      if (sized && TWSMSetCloseCornerSize(edge, size)) return TW_E_FAIL;
    }
  return 0;
}

int TWSMRebuildCloseCornersForBendAngleEdit(int body, int featureType, unsigned computeVersion, TAG_LIST *newFaces) {
  if (!newFaces) return TW_E_INVALIDARG;
  TAG_LIST edges;
  if (!Related(body, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int edge : edges.to_vector()) {
    if (!TWEntityExists(edge) || !HasRole(edge, TWSMCornerRoleRebuiltEdge)) continue;
    int a = 0, b = 0, c = 0;
    // An edge that makes no corner here is left for the rebend.
    if (TWSMFindCornerEdgeTriple(edge, &a, &b, &c) < 0 || !a || !b) continue;
    if (TWSMRebuildCornerForAngleEdit(a, b, c, featureType, computeVersion, newFaces) < 0) return TW_E_FAIL;
  }
  return 0;
}
