// Closed corners re-made after a bend is unfolded or refolded: the ends of the bend are walked,
// each closed corner is found by the close-corner roles of its edges, the corner frame is carried
// from the old edges to the new ones, the corner is cut again (a bent section sheet where its
// sides bound it, the treatment's profile where a relief cut it) and the attributes and the
// old-to-new edge map are handed on to the new edges.
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_profiles.h"
#include "closecorner/corner_topology.h"
#include "closecorner/corner_toolbox.h"
#include "closecorner/corner_vectors.h"
#include "closecorner/older_corner_transfer.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/kernel_transform.h"
#include "unfold/pair_arrays.h"

using namespace twcc;

namespace {

// Model units. The flat relief tool runs this far on both sides of its profile along the normal,
// 10 in total, and on a bend it is the length of the line from the corner point along the opening
// direction.
constexpr double kToolReach = 5.0;

TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWVector3 Diff(const TWPoint3 &a, const TWPoint3 &b) { return TWMathPointDifference(a, b); }
TWPoint3 At(const TWPoint3 &p, const TWVector3 &v) { return TWMathPointPlusVector(p, v); }
bool Same(const TWPoint3 &a, const TWPoint3 &b) { return TWMathLength(Diff(a, b)) < tw::kLinearTolerance; }

// Zero means that the entity carries no close-corner attribute, so callers can test the role as a
// flag.
int RoleOf(int entity) {
  int role = 0;
  return TWSMHasCloseCornerAttribute(entity, &role) ? role : 0;
}
bool IsSideRole(int role) { return role == TWSMCornerRoleFirstSideEdge || role == TWSMCornerRoleSecondSideEdge; }
// The second test is a range: it holds only while the treatment roles stay contiguous between the
// slot and the rectangle values. A role inserted between them would count as a treatment here.
bool IsTreatmentRole(int role) {
  return role == TWSMCornerRoleCornerEdge || (role >= TWSMCornerRoleSlotEdge && role <= TWSMCornerRoleRectangleEdge);
}

bool EdgeEnds(int edge, TWPoint3 *x1, TWPoint3 *x2) {
  int v[2] = {0, 0};
  return EdgeVertices(edge, v) && VertexPoint(v[0], x1) && VertexPoint(v[1], x2);
}

// Zero stands both for an old edge that is not in the map and for one whose new tag is zero, so a
// caller cannot tell the two apart.
int NewOf(const TWTagPairArray *map, int old) {
  const int i = TWPairArrayFindByFirst(map, old);
  return i < 0 ? 0 : map->ElementAt(i)->second;
}

// The edges of F's loop met from c, away from e, up to the first bend edge of E (not included);
// reached is that bend edge. 0 or 0x80004005.
int WalkCornerLoop(int face, int c, int e, const TAG_LIST &bendEdges, std::vector<int> *met, int *reached) {
  int fin = 0;
  if (TWSMGetFinOfEdgeOnFace(c, face, &fin) != 0) return TW_E_FAIL;
  QZ_tag_t next = 0, nextEdge = 0;
  if (QZ_FIN_ask_next_in_loop(fin, &next) || QZ_FIN_ask_edge(next, &nextEdge)) return TW_E_FAIL;
  // If the edge after c is e, going on would run straight onto the bend edge, so the walk turns
  // round. With a loop e, c, x, y the next of c is x and the walk goes forward; with c, e, y, x it
  // goes back from c to x.
  const bool backwards = nextEdge == e;
  met->push_back(c);
  QZ_tag_t at = fin;
  for (int guard = 0; guard < 10000; ++guard) {
    QZ_tag_t step = 0, edge = 0;
    if ((backwards ? QZ_FIN_ask_previous_in_loop(at, &step) : QZ_FIN_ask_next_in_loop(at, &step)) ||
        QZ_FIN_ask_edge(step, &edge))
      return TW_E_FAIL;
    // Once round without meeting a bend edge: met then holds the whole loop and reached stays 0,
    // which is still a success.
    if (step == fin) break;
    // The test comes before the push, so the bend edge stays out of met. The starting edge c is
    // not tested; it is in met whatever it is.
    if (bendEdges.find(edge) >= 0) {
      *reached = edge;
      return 0;
    }
    met->push_back(edge);
    at = step;
  }
  *reached = 0;
  return 0;
}

// Which side of the bend edge a corner record's stored points lie on, in the corner frame: its
// third axis is the direction across the bend edge, so the sign of the vectors' third parts.
double SideOfRecord(int record) {
  TWKernelArray<int> ints;
  TWKernelArray<double> d;
  if (QZ_ATTRIB_ask_ints(record, 0, ints.count_out(), ints.out()) || ints.count() < 1 || !IsSideRole(ints[0]) ||
      QZ_ATTRIB_ask_doubles(record, 1, d.count_out(), d.out()) || d.count() < 6)
    return 0;
  // The doubles are two vectors laid end to end, so indices 2 and 5 are their third parts. A sum
  // of 0, like the 0 returned for an unreadable or non-side record, belongs to neither side.
  return d[2] + d[5];
}

// The record goes to the back of the edge's records: a copy is appended and the record deleted.
bool MoveRecordToBack(int edge, int record) {
  TWKernelArray<int> ints;
  TWKernelArray<double> d;
  int copy = 0;
  if (QZ_ATTRIB_ask_ints(record, 0, ints.count_out(), ints.out()) ||
      QZ_ATTRIB_ask_doubles(record, 1, d.count_out(), d.out()) ||
      QZ_ATTRIB_create_empty(edge, TWGetSMCloseCornerAttributeDef(), &copy))
    return false;
  // Integer field 0 and double field 1 are what gets carried over; a field added to the attribute
  // definition must be copied here too. Empty fields are left unset.
  if ((ints.count() && QZ_ATTRIB_set_ints(copy, 0, ints.count(), ints.get())) ||
      (d.count() && QZ_ATTRIB_set_doubles(copy, 1, d.count(), d.get()))) {
    // A half-filled copy must not stay on the edge beside the record it was made from. The old
    // record is deleted only after its copy is complete, so a failure up to here loses nothing.
    TWDeleteScratch(copy);
    return false;
  }
  QZ_tag_t doomed = record;
  return QZ_ENTITY_delete(1, &doomed) == QZ_ERROR_no_errors;
}

}  // namespace

// Where an edge carries records of several corners, reorders them so that the first one lies on
// the side that toward points to. It must run before the corner vectors are read from the edge.
// The records on the edge itself are changed, not a returned list.
int TWSMBringOwnCornerRecordFirst(int edge, const TWTmat &toCorner, const TWVector3 &toward) {
  const int def = TWGetSMCloseCornerAttributeDef();
  TWKernelArray<QZ_tag_t> records;
  if (!def || QZ_ENTITY_ask_attribs(edge, def, records.count_out(), records.out())) return TW_E_FAIL;
  if (records.count() < 2) return TW_OK;
  // Turns the sign of a record's third parts into a side in the model. If the frame's third axis
  // has a dot product of -3 with toward, a record summing to 0.8 gives -2.4 and is foreign, while
  // one summing to -0.8 gives 2.4 and is the wanted one.
  const double across = TWDot(TWMathTransformVector(toCorner, TWMathMakeVector(0, 0, 1)), toward);
  const auto own = [&](QZ_tag_t record) { return SideOfRecord(record) * across > 0; };
  if (own(records[0])) return TW_OK;
  int first = -1;
  for (int i = 1; i < records.count() && first < 0; ++i)
    if (own(records[i])) first = i;
  if (first < 0) return TW_OK;  // no record of this side: the first stands, as before
  // Moving the leading records in order keeps their relative order: with A, B, C and C the wanted
  // one, A goes back to give B, C, A, then B to give C, A, B. A failure halfway leaves the edge
  // partly reordered.
  for (int i = 0; i < first; ++i)
    if (!MoveRecordToBack(edge, records[i])) return TW_E_FAIL;
  return TW_OK;
}

// Gathers the faces that end the new bend piece at this corner. The old loop tells by role which
// edges belong to the corner, the map gives their new edges, and the face across each from h is
// added. The two edge outputs are filled only while they are zero, so the caller must zero them
// first; they receive the first match met from c.
int TWSMCollectCornerTreatmentFaces(const TWTagPairArray *map, const TAG_LIST &bendEdges, int face, int h, int e,
                                    int c, TAG_LIST *faces, int *sideEdge, int *treatmentEdge) {
  std::vector<int> met;
  int reached = 0;
  if (WalkCornerLoop(face, c, e, bendEdges, &met, &reached) != 0) return TW_E_FAIL;
  std::vector<int> collected;
  for (int edge : met) {
    const int role = RoleOf(edge);
    if (IsSideRole(role)) {
      if (!*sideEdge) *sideEdge = edge;
      collected.push_back(edge);
    } else if (IsTreatmentRole(role)) {
      if (!*treatmentEdge) *treatmentEdge = edge;
      collected.push_back(edge);
    }
  }
  // The map is searched rather than the collected edges, so an old edge that was split into
  // several new ones adds a face for every pair. A collected edge without a pair adds nothing.
  for (int i = 0; i < map->size; ++i) {
    const TWIntPair *pair = map->ElementAt(i);
    if (std::find(collected.begin(), collected.end(), pair->first) == collected.end()) continue;
    int across = 0;
    if (!TWSMFindOtherFaceAcrossEdge(h, pair->second, &across)) return TW_E_FAIL;
    if (faces->find(across) < 0) faces->add(across);
  }
  return 0;
}

// Renews the map after the corner has been cut, since the cut may have replaced the edges it
// pointed to. The old loop is walked from c to the next bend edge and its edges are grouped by
// role; the new loop is then walked between the images of the same two bend edges, and edges of
// equal role are paired in the order met.
int TWSMRemapCornerEdges(TWTagPairArray *map, const TAG_LIST &bendEdges, int face, int newFace, int otherNew, int e,
                         int c) {
  std::vector<int> met;
  int reached = 0;
  if (WalkCornerLoop(face, c, e, bendEdges, &met, &reached) != 0) return TW_E_FAIL;
  std::vector<int> byRole[3];
  for (int edge : met) {
    const int role = RoleOf(edge);
    if (role == TWSMCornerRoleFirstSideEdge) byRole[0].push_back(edge);
    else if (role == TWSMCornerRoleSecondSideEdge) byRole[1].push_back(edge);
    else if (IsTreatmentRole(role)) byRole[2].push_back(edge);
  }
  const int i = TWPairArrayFindByFirst(map, e), j = reached ? TWPairArrayFindByFirst(map, reached) : -1;
  // Without two different mapped bend edges there is no stretch of the new loop to compare, and
  // the map stays as it is. The indices are equal when the old walk ran round to e itself.
  if (i < 0 || j < 0 || i == j) return 0;
  const int last = map->ElementAt(j)->second;
  QZ_logical_t alive = QZ_LOGICAL_false;
  // The cut may have deleted the edge that would end the walk; this counts as nothing to remap,
  // not as a failure.
  if (!last || QZ_ENTITY_is(last, &alive) || !alive) return 0;
  int fin = 0;
  if (TWSMGetFinOfEdgeOnFace(map->ElementAt(i)->second, newFace, &fin) != 0) return TW_E_FAIL;
  // The loop of the new face runs from the new bend edge; it is walked towards the corner, the
  // side on which the old edge lies.
  QZ_range_o_t options{};
  options.o_t_version = 3;
  options.opt_level = QZ_range_opt_minimum_c;
  options.bound_type = QZ_range_bound_none_c;
  QZ_range_r_t range{};
  // The walk goes backwards only if the old bend edge is measured to lie off the new face by more
  // than the point tolerance. A range query that fails or finds nothing means forwards.
  const bool reverse = QZ_TOPOL_range(e, newFace, &options, &range) == QZ_ERROR_no_errors &&
                       range.result == QZ_range_result_found_c && range.distance > tw::kPointTolerance;
  size_t used[3] = {0, 0, 0};
  QZ_tag_t at = fin;
  for (int guard = 0; guard < 10000; ++guard) {
    QZ_tag_t step = 0, edge = 0;
    if ((reverse ? QZ_FIN_ask_previous_in_loop(at, &step) : QZ_FIN_ask_next_in_loop(at, &step)) ||
        QZ_FIN_ask_edge(step, &edge))
      return TW_E_FAIL;
    if (step == fin || edge == last) break;
    at = step;
    const int role = RoleOf(edge);
    const int k = role == TWSMCornerRoleFirstSideEdge    ? 0
                  : role == TWSMCornerRoleSecondSideEdge ? 1
                  : IsTreatmentRole(role)                ? 2
                                                         : -1;
    if (k >= 0) {
      // Pairing is by rank within a role. With old edges 11, 12 and new edges 21, 22, 23 of one
      // role, 11 gets 21, 12 gets 22 and 23 is left out. With fewer new edges than old, the
      // remaining pairs keep their former target.
      if (used[k] < byRole[k].size()) {
        const int p = TWPairArrayFindByFirst(map, byRole[k][used[k]++]);
        if (p >= 0) map->ElementAt(p)->second = edge;
      }
      continue;
    }
    if (role) continue;
    // An edge without a role may still be the image of an old edge that had one, for instance
    // where the attribute was not carried over. It inherits the attribute, and so does the
    // matching edge on otherNew, so that both faces can be recognised at the next rebuild.
    const int p = TWPairArrayFindBySecond(map, static_cast<int>(edge));
    if (p < 0 || !RoleOf(map->ElementAt(p)->first)) continue;
    const int source = map->ElementAt(p)->first;
    if (!TWSMCopyCloseCornerAttribute(source, edge)) return TW_E_FAIL;
    int across = 0, common = 0;
    if (TWSMFindOtherFaceAcrossEdge(newFace, edge, &across) && otherNew &&
        TWSMFindCommonEdgeOfFaces(across, otherNew, &common) == 0 && !TWSMCopyCloseCornerAttribute(source, common))
      return TW_E_FAIL;
  }
  return 0;
}

// Hands the attribute of source to the edges that the newly cut faces share with faceA and faceB.
// With setRole the role is chosen afresh for each face and the value set to 0; otherwise the
// copied role stands. It reports no failure: at the first one it stops, and the faces after it
// stay unmarked.
void TWSMCopyCornerAttributeToCommonEdges(int source, int faceA, int faceB, const TAG_LIST &faces, int setRole,
                                          TWPoint3 m) {
  int version = 0;
  const bool hasVersion = TWSMGetCloseCornerVersion(source, &version);
  for (int face : faces.to_vector()) {
    double distance = 0;
    if (setRole) {
      TWPoint3 q{};
      if (ProjectOnPlane(face, m, &q) != 0) return;
      distance = TWMathLength(Diff(q, m));
    }
    for (int side : {faceA, faceB}) {
      int edge = 0;
      if (!side || TWSMFindCommonEdgeOfFaces(face, side, &edge) != 0) continue;
      if (!TWSMCopyCloseCornerAttribute(source, edge)) return;
      if (!setRole) continue;
      // The role tells whether m lies in the plane of the cut face: at distance 0 the edge gets 1,
      // at distance 2 it gets 2.
      if (TWSMSetCloseCornerRoleAndValue(edge, distance >= tw::kPointTolerance ? 2 : 1, 0) != 0) return;
      if (hasVersion && TWSMSetCloseCornerVersion(edge, version) != 0) return;
    }
  }
}

// Finds where the corner point p lies on the new part and gives the transform that carries the old
// corner frame there. The matrix is written only when moved comes back as 1. Moved is set before
// the last steps that can fail, so test the status first.
int TWSMComputeCornerMoveTransform(TWPoint3 p, TWVector3 dx, TWVector3 dy, int edge, int cornerEdge, double s, int face,
                                   TWTmat *out, int *moved) {
  *moved = 0;
  TWPoint3 x1{}, x2{};
  if (!EdgeEnds(edge, &x1, &x2)) return TW_E_FAIL;
  TWVector3 d = Unit(Diff(x2, x1));
  TWPoint3 q = p;
  int vertex = 0, status = 0;
  // Without a corner edge, or if it shares no vertex with the bend edge, q stays at p and the
  // result is no move.
  if (cornerEdge && TWFindVertexSharedByEdges(edge, cornerEdge, &vertex)) {
    TWPoint3 v{};
    if (!VertexPoint(vertex, &v)) return TW_E_FAIL;
    // Makes d point out of the edge at the shared vertex. For an edge from x = 0 to 10 and s = 2,
    // the vertex at 10 gives a guess at 12 and the vertex at 0 gives one at -2. The caller places
    // its corner point on the old edge by the same rule, so the two match.
    if (Same(v, x1)) d = Scaled(d, -1);
    const TWPoint3 guess = At(v, Scaled(d, s));
    QZ_tag_t surface = 0;
    if (QZ_FACE_ask_surf(face, &surface) || !surface) return TW_E_FAIL;
    double on[3];
    if ((status = TWSMProjectPointOnEntity(surface, guess.x, guess.y, guess.z, on)) < 0) return status;
    q = Pt(on);
  }
  if (Same(q, p)) return 0;
  *moved = 1;
  const double at[3] = {q.x, q.y, q.z};
  double n[3];
  if (TWGetFaceNormalAtPoint(face, at, n) != 1) return TW_E_FAIL;
  if (!TWSMCreateFrameToFrameTransform(p, dx, dy, q, d, Vec(n), out)) return TW_E_FAIL;
  // A status above zero from the projection is passed on and is no failure; callers test for less
  // than zero.
  return status;
}

// Cuts a relief out of a flat piece: the profile at p is extruded both ways along v2 and
// subtracted, keeping the piece nearest oldEdge. Negative is a failure; zero also covers a
// treatment type that gives no profile, where nothing is cut and made is unchanged.
int TWSMRecutCornerTreatmentFlat(unsigned type, TWPoint3 p, TWVector3 v1, TWVector3 v2, double r, double a, double b,
                                 int h, int oldEdge, TAG_LIST *made) {
  int wire = 0;
  if (const int status = TWSMMakeCornerTreatmentProfile(type, p, v1, v2, r, a, b, &wire); status < 0) return status;
  if (!wire) return 0;
  int tool = 0;
  const int status = TWSMExtrudeProfileWire(wire, v2, -kToolReach, kToolReach, &tool);
  TWDeleteScratch(wire);
  if (status < 0 || !tool) return status;
  // The tool is deleted on return unless the subtraction has succeeded and taken it over;
  // releasing it on a failed cut would leave a stray body behind.
  CTWScratchBody owned(tool);
  const int cut = TWSMCutKeepingPieceNearest(BodyOf(h), tool, oldEdge, h, made);
  if (cut >= 0) owned.Release();  // consumed by the subtraction
  return cut;
}

// The counterpart of the flat re-cut for a refolded bend: the same profile is wrapped round the
// bend before it is subtracted. A missing profile or tool is not an error unless its status is
// negative.
int TWSMRecutCornerTreatmentOnBend(const TWSMRecutOnBendArgs &a, TAG_LIST *made) {
  double thickness = 0;
  if (TWSMGetPartThickness(BodyOf(a.bend), &thickness) != 0) return TW_E_FAIL;
  int wire = 0;
  if (const int status = TWSMMakeCornerTreatmentProfile(a.type, a.centre, a.v1, a.v2, a.r, a.a, a.b, &wire);
      status < 0)
    return status;
  if (!wire) return 0;
  CTWScratchEntity ownedWire(wire);
  // The bend lies flat by now: the tool wraps on the refolded face, whose layer the flat bend's
  // marks tell.
  int props = 0;
  // Properties that cannot be read count as not outer. The wrap face is outer when sameLayer and
  // bendOuter agree: a face on the same layer as an outer bend, or on the opposite layer to an
  // inner one.
  const bool bendOuter = TWSMGetSMProps(a.bend, &props) >= 0 && (props & 0x4);
  int tool = 0;
  const TWSMBendToolArgs args{.extrusion = a.v2,
                              .axis = a.axis,
                              .edge = a.oldEdge,
                              .bend = a.bend,
                              .a = a.cornerPoint,
                              .b = At(a.cornerPoint, Scaled(Unit(a.v1), kToolReach)),
                              .wire = wire,
                              .thickness = thickness,
                              .featureType = a.featureType,
                              .version = a.version,
                              .wrapFace = a.h,
                              .wrapFaceOuter = a.sameLayer == bendOuter};
  if (const int status = TWSMMakeBendReliefToolFromProfile(args, &tool); status < 0 || !tool) return status;
  CTWScratchBody owned(tool);
  // As when the corner was first cut: a wrapped tool whose far face the kernel cannot push on
  // still cuts the whole relief within the bend.
  (void)TWSMTranslateCornerBodyFaces(tool, Scaled(Unit(a.axis), a.r));
  const int cut = TWSMCutKeepingPieceNearest(BodyOf(a.h), tool, a.oldEdge, a.h, made);
  if (cut >= 0) owned.Release();  // consumed by the subtraction
  return cut;
}

// Goes through both ends of the bend's neighbour edges, and for each closed corner found moves the
// new body back to the old position, cuts, renews the map and moves the body forward again. The
// old bend must still exist, because the corner frame is read from it. FaceA and faceB are in-out:
// a cut can replace the face on the other side from the new edge. Mode 1 is the refold, where a
// failed cut fails the whole call.
int TWSMRecreateClosedCornersOfFace(int bend, int *faceA, int *faceB, TWTagPairArray *map, int mode, int featureType,
                                    unsigned version) {
  TAG_LIST bendEdges;
  int result = TWSMGetSMNeighbourEdgesOfFace(bend, &bendEdges);
  for (int e : bendEdges.to_vector()) {
    int vertices[2] = {0, 0}, faces[2] = {0, 0};
    if (!EdgeVertices(e, vertices)) return TW_E_FAIL;
    TWKernelArray<QZ_tag_t> edgeFaces;
    if (QZ_EDGE_ask_faces(e, edgeFaces.count_out(), edgeFaces.out())) return TW_E_FAIL;
    if (edgeFaces.count() != 2) continue;
    faces[0] = edgeFaces[0];
    faces[1] = edgeFaces[1];
    for (int v : vertices) {
      if (!v) continue;
      TAG_LIST vertexEdges;
      if (!Related(v, TWEdgeClass, &vertexEdges)) return TW_E_FAIL;
      int r = 0, p = 0, q = 0;
      for (int edge : vertexEdges.to_vector()) {
        if (edge == e || (!TWSMIsFaceOfEdge(edge, faces[0]) && !TWSMIsFaceOfEdge(edge, faces[1]))) continue;
        const int role = RoleOf(edge);
        if (role == TWSMCornerRoleFirstSideEdge && !r) r = edge;
        else if (IsTreatmentRole(role) && !p) p = edge;
        else if (role == TWSMCornerRoleClosingEdge && !q) q = edge;
        // A first side edge is enough to fix the corner. Otherwise the search goes on until it has
        // both a treatment edge and a closing edge, or runs out of edges.
        if (r || (p && q)) break;
      }
      double d = 0;
      // With no side edge at the vertex, the corner is taken only if its treatment edge stores a
      // nonzero distance, which then says how far the corner point lies beyond the vertex.
      if (!r && !(p && TWSMGetCloseCornerDistance(p, &d) && d != 0)) continue;
      if (!map || map->size == 0) continue;
      if (r) d = 0;
      const int c = r ? r : p;
      const int n = NewOf(map, e), n2 = NewOf(map, c);
      if (!n) continue;
      const bool onA = TWSMIsFaceOfEdge(n, *faceA) != 0;
      const int h = onA ? *faceA : *faceB;
      int o = onA ? *faceB : *faceA;
      // The edge g shares with the opposite face is noted before the cut, so that this face can be
      // found again afterwards. Zero means there is none and the face is kept.
      int g = 0, common = 0;
      if (!TWSMFindOtherFaceAcrossEdge(h, n, &g)) return TW_E_FAIL;
      if (TWSMFindCommonEdgeOfFaces(g, o, &common) != 0) common = 0;
      TAG_LIST treated;
      int sideEdge = 0, treatmentEdge = 0;
      if (TWSMCollectCornerTreatmentFaces(map, bendEdges, bend, h, e, c, &treated, &sideEdge, &treatmentEdge) != 0)
        return TW_E_FAIL;

      TWPoint3 vp{}, x1{}, x2{};
      if (!VertexPoint(v, &vp) || !EdgeEnds(e, &x1, &x2)) return TW_E_FAIL;
      TWVector3 dir = Unit(Diff(x2, x1));
      if (Same(x1, vp)) dir = Scaled(dir, -1);
      // The direction points out of the edge at this vertex, so for an edge from x = 0 to 10 with
      // d = 2 the corner point is x = 12 at one end and x = -2 at the other. With a side edge d is
      // 0 and it is the vertex.
      const TWPoint3 m = At(vp, Scaled(dir, d));
      int flange = 0;
      if (!TWSMFindOtherFaceAcrossEdge(bend, e, &flange)) return TW_E_FAIL;
      const double at[3] = {m.x, m.y, m.z};
      double nn[3];
      if (TWGetFaceNormalAtPoint(flange, at, nn) != 1) return TW_E_FAIL;
      const TWVector3 normal = Vec(nn);
      TWTmat toCorner{};
      // The frame has its first axis along the bend edge and its second along the flange normal,
      // so the third runs across the bend edge. Vectors stored with the corner are relative to it
      // and pass through this matrix to reach the model.
      if (!TWSMCreateFrameToFrameTransform(TWMathMakePoint(0, 0, 0), TWMathMakeVector(1, 0, 0),
                                           TWMathMakeVector(0, 1, 0), m, dir, normal, &toCorner))
        return TW_E_FAIL;
      TWTmat back{};
      int moved = 0;
      if (TWSMComputeCornerMoveTransform(m, dir, normal, n, n2, d, *faceA, &back, &moved) < 0) return TW_E_FAIL;
      if (moved) {
        // The new body is brought to the old corner, so everything below can work with the old
        // flange, bend and corner point. The later forward move must use the matrix computed here.
        TWTmat undo{};
        if (TWMathTmatInverse(back, &undo) != 0 || TWTransformBodyByTmat(BodyOf(*faceA), undo) != 0)
          return TW_E_FAIL;
      }
      TAG_LIST section;
      // Stays true when there is no side edge, so a corner made by a treatment alone is still cut.
      bool cut = true;
      if (sideEdge) {
        TWPoint3 c1{}, c2{};
        if (!EdgeEnds(c, &c1, &c2) || TWSMBringOwnCornerRecordFirst(sideEdge, toCorner, Diff(Same(c1, vp) ? c2 : c1, vp)) != 0)
          return TW_E_FAIL;
        TWVector3 v1{}, v2{};
        if (!TWSMGetCloseCornerVectors(sideEdge, &v1, &v2)) return TW_E_FAIL;
        const TWSMCornerSectionArgs args{.baseFace = flange,
                                         .bend = bend,
                                         .bendEnds = &treated,
                                         .direction = TWMathMakeDirection(dir.x, dir.y, dir.z),
                                         .cornerPoint = m,
                                         .p1 = At(m, TWMathTransformVector(toCorner, v1)),
                                         .p2 = At(m, TWMathTransformVector(toCorner, v2)),
                                         .featureType = featureType,
                                         .version = version,
                                         .mode = mode};
        if (TWSMRecreateCornerSection(args, &section) < 0) {
          // Nothing after a refold cuts the corner again: left uncut, the part would come back
          // with the corner open under a success.
          if (mode == 1) {
            if (moved) (void)TWTransformBodyByTmat(BodyOf(*faceA), back);  // the piece is dropped anyway
            return TW_E_FAIL;
          }
          // Outside the refold a missed section is tolerated: the treatment is skipped as well,
          // but the edges are still remapped.
          cut = false;
        } else {
          int across = 0;
          if (common && TWSMFindOtherFaceAcrossEdge(g, common, &across)) {
            // After the section another face may lie beyond the noted edge. It replaces the
            // opposite face here and in the caller's variable, so the attribute copy and the remap
            // below use the current one.
            o = across;
            (onA ? *faceB : *faceA) = across;
          }
          TWSMCopyCornerAttributeToCommonEdges(sideEdge, *faceA, *faceB, section, 1, m);
        }
      }
      if (cut && treatmentEdge) {
        TWPoint3 centre{};
        TWVector3 opening{};
        double s1 = 0, s2 = 0, s3 = 0;
        if (TWSMGetCloseCornerAttributeExtended(treatmentEdge, &centre, &opening, &s1, &s2, &s3)) {
          // The centre is stored as an offset in the corner frame. With the corner point at x = 12
          // and the bend direction along x, a stored centre of (1, 0, 0) lands at x = 13.
          const TWPoint3 pc = At(m, TWMathTransformVector(toCorner, Diff(centre, TWMathMakePoint(0, 0, 0))));
          const TWVector3 u = Unit(TWMathTransformVector(toCorner, opening));
          const unsigned type = static_cast<unsigned>(RoleOf(treatmentEdge));
          // Drops the faces of the sheet cut, which already have their attributes, so that the
          // treatment's attribute goes only to faces of the relief.
          section.purge();
          // The re-cut is a finish of the corner: a profile that misses leaves it as the sheet cut it.
          if (mode == 1) {
            // The first stored size is a full width and the profile takes half of it: 4 becomes r
            // = 2.
            const TWSMRecutOnBendArgs args{.type = type,
                                           .centre = pc,
                                           .cornerPoint = m,
                                           .v1 = u,
                                           .v2 = normal,
                                           .axis = dir,
                                           .r = s1 / 2,
                                           .a = s2,
                                           .b = s3,
                                           .h = h,
                                           .bend = bend,
                                           .oldEdge = e,
                                           .featureType = featureType,
                                           .version = version,
                                           .sameLayer = onA};
            // A relief that cannot be cut again would come back filled under a success.
            if (TWSMRecutCornerTreatmentOnBend(args, &section) < 0) {
              if (moved) (void)TWTransformBodyByTmat(BodyOf(*faceA), back);  // the piece is dropped anyway
              return TW_E_FAIL;
            }
          } else if (TWSMRecutCornerTreatmentFlat(type, pc, u, normal, s1 / 2, s2, s3, h, e, &section) < 0) {
            section.purge();
          }
          TWSMCopyCornerAttributeToCommonEdges(treatmentEdge, *faceA, *faceB, section, 0, m);
        }
      }
      // Runs after the cuts, because it looks for the edges they have made, and also where no cut
      // succeeded.
      result = TWSMRemapCornerEdges(map, bendEdges, bend, h, o, e, c);
      // The body is moved forward before the remap result is tested, so a failed remap does not
      // leave it at the old corner.
      if (moved && TWTransformBodyByTmat(BodyOf(*faceA), back) != 0) return TW_E_FAIL;
      if (result < 0) return result;
    }
  }
  // With no corner handled this is the status of the neighbour edge query, otherwise that of the
  // last remap.
  return result;
}
