/*
 * Moves pieces so that a side face of each meets a side face of the target body along a pair of
 * edges. The marks on a piece's edges name the partner edges; the first usable pair decides the
 * position. For that pair the code settles which ends belong together, builds a frame on each side
 * face, makes both faces planar and transforms the piece from its frame to the target's. The
 * target is not moved, though its side face may receive a new surface. The vertex walk that gives
 * a frame its third point also drives the separate loop collection.
 */
#include "unfold/piece_alignment.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "unfold/boundary_edge_indices.h"
#include "unfold/kernel_transform.h"

namespace {

// Wraps the array so that vector results can be returned by value and nested in one expression.
struct Vec {
  double v[3];
};
Vec Sub(const double a[3], const double b[3]) { return Vec{{a[0] - b[0], a[1] - b[1], a[2] - b[2]}}; }
Vec Cross(const double a[3], const double b[3]) {
  return Vec{{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}
Vec Unit(Vec a) {
  Vec u{};
  TWNormaliseVector(u.v, a.v);
  return u;
}

// Turns the status, 0 for success, into a truth value so that point reads can be chained with ||.
bool VertexPoint(int vertex, double p[3]) { return TWGetVertexPoint(vertex, p) == 0; }

// The integers of the entity's first temporary index mark (none when it has no mark); false when
// the marks or the first one's integers cannot be read, or it holds none.
bool FirstMark(int entity, std::vector<int> *ints) {
  // Emptied first, so an entity without a mark answers true with no integers and nothing is left
  // from an earlier call.
  ints->clear();
  TWKernelArray<QZ_tag_t> attributes;
  if (QZ_ENTITY_ask_attribs(entity, TWGetTemporarySMIndexAttributeDef(), attributes.count_out(), attributes.out()))
    return false;
  if (attributes.count() < 1) return true;
  TWKernelArray<int> values;
  if (QZ_ATTRIB_ask_ints(attributes[0], 0, values.count_out(), values.out()) || values.count() < 1) return false;
  *ints = values.take();
  return true;
}

// Of the edge's two faces, the side face (no face or bend attribute) and the layer of the other
// one, accepted by `layerFace`; false when the edge has not two faces or not one of each.
enum class Sides { Found, Skip, Failed, Gone };
template <typename LayerTest>
Sides SideOf(int edge, LayerTest layerFace, int *side, int *layer) {
  TWKernelArray<QZ_tag_t> faces;
  const int err = QZ_EDGE_ask_faces(edge, faces.count_out(), faces.out());
  // Gone is kept apart from Failed because the caller passes over a partner edge that answers so,
  // but stops at a real failure.
  if (err == 10 || err == 22) return Sides::Gone;
  if (err || faces.count() != 2) return Sides::Failed;
  const bool a = layerFace(faces[0]), b = layerFace(faces[1]);
  // Equal answers mean that both faces are layer faces or neither is, so there is no side face to
  // pick. If only faces[1] passes, the side is faces[0] and the layer is read from faces[1].
  if (a == b) return Sides::Skip;
  *side = a ? faces[1] : faces[0];
  return TWSMGetSMLayer(a ? faces[0] : faces[1], layer) < 0 ? Sides::Failed : Sides::Found;
}

// The axes are unit vectors at right angles. Taken in this order they are left-handed, but both
// frames of an alignment are built the same way, so the motion between them contains no
// reflection.
struct Frame {
  double origin[3];
  double axes[3][3];  // along the cut, normal to the side face, completing
};
// The frame of the side face at `from`, its first axis towards `to`, its normal from the face's
// boundary turning on from `from`.
bool MakeFrame(int face, int from, int to, Frame *f) {
  int next = 0, edge = 0;
  double a[3], b[3], x[3];
  // The third point is the neighbour of `from` on the face other than `to`; without one the face
  // gives no normal and the frame fails.
  if (!VertexPoint(from, a) || !VertexPoint(to, b) || TWSMGetNextVertexOnFace(face, to, from, &next, &edge) || !next ||
      !VertexPoint(next, x))
    return false;
  const Vec axis = Unit(Sub(b, a));
  // With from (0,0,0), to (2,0,0) and next (0,3,0), the axis is (1,0,0), the normal (0,0,1) and
  // the third axis (0,1,0). Starting at the other end of the edge, with next (2,3,0), turns the
  // normal to (0,0,-1), so the end chosen as origin matters.
  const Vec normal = Unit(Cross(axis.v, Sub(x, a).v));
  const Vec third = Cross(normal.v, axis.v);
  TWAssignXYZ(f->origin, a);
  TWAssignXYZ(f->axes[0], axis.v);
  TWAssignXYZ(f->axes[1], normal.v);
  TWAssignXYZ(f->axes[2], third.v);
  return true;
}


}  // namespace

// Looks through the edges at the vertex for the first that borders the face and does not lead back
// to `avoid`. When there is none it still returns TW_OK and leaves *next and *edge as they were,
// so callers set next to 0 beforehand and test it afterwards.
int TWSMGetNextVertexOnFace(int face, int avoid, int vertex, int *next, int *edge) {
  if (!next || !edge) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> orients;
  if (QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), orients.out())) return TW_E_FAIL;
  for (int i = 0; i < n; ++i) {
    const int e = edges[static_cast<std::size_t>(i)];
    QZ_tag_t ends[2] = {0, 0};
    // An edge whose vertices cannot be read is passed over like one of another face.
    if (!TWSMIsFaceOfEdge(e, face) || QZ_EDGE_ask_vertices(e, ends)) continue;
    const int other = ends[0] == vertex ? ends[1] : ends[0];
    if (other == avoid) continue;
    *next = other;
    *edge = e;
    return TW_OK;
  }
  return TW_OK;
}

int TWSMMakeSideFacePlanar(const TWSMPlanarSideFaceArgs &args) {
  QZ_tag_t surface = 0;
  if (QZ_FACE_ask_surf(args.face, &surface) || !surface) return TW_E_FAIL;
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(surface, &klass)) return TW_E_FAIL;
  // A face that is already planar keeps its surface, and the frame passed in is not compared with
  // it.
  if (klass == QZ_CLASS_plane) return TW_OK;
  double own[3];
  // Read before the surface is exchanged, because the sense of the new plane is judged against the
  // face's present normal.
  if (!TWGetFaceNormalAtPoint(args.face, args.origin, own)) return TW_E_FAIL;
  const QZ_PLANE_sf_t sf{{{{args.origin[0], args.origin[1], args.origin[2]}},
                          {{args.frame[1][0], args.frame[1][1], args.frame[1][2]}},
                          {{args.frame[0][0], args.frame[0][1], args.frame[0][2]}}}};
  QZ_tag_t plane = 0;
  // Keeps the face pointing the way it did: an own normal of (0,0,1) against a frame normal of
  // (0,0,-1) gives -1, so the plane is attached reversed.
  const QZ_logical_t sense = TWDotProductXYZ(own, args.frame[1]) < 0 ? QZ_LOGICAL_false : QZ_LOGICAL_true;
  const QZ_FACE_replace_surfs_o_t options{.o_t_version = 6,
                                          .check_fa_fa = 18341,
                                          .tokens = {22660, 22300, 22651, 24330, 23280},
                                          .n_edge_data = 0,
                                          .edge_data_edges = nullptr,
                                          .edge_data_curves = nullptr,
                                          .edge_data_tolerances = nullptr};
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;  // not read
  // The chain stops at the first error, so no replacement is tried without a plane.
  const int err = QZ_PLANE_create(&sf, &plane) ||
                  QZ_FACE_replace_surfs_2(1, &args.face, &plane, &sense, args.tolerance, &options, tracking.Out());
  return err ? TW_E_FAIL : TW_OK;
}

// Works in three stages: match the ends of the two edges, first by the target's mark, then by the
// piece's, then by geometry; make both side faces planar where they stand; move the piece. A
// failure in the last stage can therefore leave surfaces already replaced.
int TWSMAlignPieceAtEdgePair(int /*target*/, int piece, int targetSideFace, int pieceSideFace, int targetEdge,
                             int pieceEdge) {
  // The target stays where it is; its faces give the frame.
  QZ_tag_t v[2] = {0, 0}, w[2] = {0, 0};
  double pv[2][3], pw[2][3];
  if (QZ_EDGE_ask_vertices(targetEdge, v) || QZ_EDGE_ask_vertices(pieceEdge, w) || !VertexPoint(v[0], pv[0]) ||
      !VertexPoint(v[1], pv[1]) || !VertexPoint(w[0], pw[0]) || !VertexPoint(w[1], pw[1]))
    return TW_E_FAIL;
  int index = -1;
  bool swap = false;
  // Only the developed pieces' edges carry marks: a flange or the base met at an unmarked edge is
  // matched from the piece's mark, or by the edges' run.
  std::vector<int> marks;
  if (!FirstMark(targetEdge, &marks)) return TW_E_FAIL;
  // A slot beyond the end of a mark reads as 0, so short or absent marks simply fail to match the
  // vertices below.
  const auto slot = [](const std::vector<int> &m, std::size_t i) { return m.size() > i ? m[i] : 0; };
  // Slot 1 names the piece vertex that belongs at v[0], slot 2 the one at v[1]. `index` is the end
  // where both frames start, and `swap` says that the piece's ends run the other way. With w =
  // {70, 71} and slots 1 and 2 holding 71 and 70, the second test gives index 1 with a swap; w
  // becomes {71, 70} and vertex 70 meets v[1].
  if (slot(marks, 1) == w[0])
    index = 0;
  else if (slot(marks, 2) == w[0])
    index = 1, swap = true;
  else if (slot(marks, 1) == w[1])
    index = 0, swap = true;
  else if (slot(marks, 2) == w[1])
    index = 1;
  std::vector<int> pieceMarks;
  if (index < 0 && !FirstMark(pieceEdge, &pieceMarks)) return TW_E_FAIL;
  if (index < 0) {
    // The same matching seen from the piece: slot 1 names the target vertex for w[0], slot 2 the
    // one for w[1].
    if (slot(pieceMarks, 1) == v[0])
      index = 0;
    else if (slot(pieceMarks, 2) == v[0])
      index = 0, swap = true;
    else if (slot(pieceMarks, 1) == v[1])
      index = 1, swap = true;
    else if (slot(pieceMarks, 2) == v[1])
      index = 1;
  }
  if (index < 0) {
    double nF[3], nG[3], nE[3], nH[3];
    const int g = TWSMGetLayerFaceOfEdge(targetEdge), h = TWSMGetLayerFaceOfEdge(pieceEdge);
    if (!TWGetFaceNormalAtPoint(targetSideFace, pv[0], nF) || !TWGetFaceNormalAtPoint(g, pv[0], nG) ||
        !TWGetFaceNormalAtPoint(pieceSideFace, pw[0], nE) || !TWGetFaceNormalAtPoint(h, pw[0], nH))
      return TW_E_FAIL;
    const Vec s = Sub(pv[1], pv[0]), t = Sub(pw[1], pw[0]);
    // Only the sign matters. Take a target edge along +x, side normal +y and layer normal +z: the
    // first factor is positive. A piece facing it has side normal -y, so its edge along +x gives a
    // negative factor and no swap, while an edge along -x gives a positive product and its ends
    // are exchanged.
    swap = TWDotProductXYZ(Cross(s.v, nF).v, nG) * TWDotProductXYZ(Cross(t.v, nE).v, nH) > 0;
    index = 0;
  }
  // From here on w[i] is the vertex that has to land on v[i], whichever way the match was found.
  if (swap) std::swap(w[0], w[1]);
  Frame onTarget{}, onPiece{};
  // Each frame starts at the matched end and points to the other one, 1 - index.
  if (!MakeFrame(targetSideFace, v[index], v[1 - index], &onTarget) ||
      !MakeFrame(pieceSideFace, w[index], w[1 - index], &onPiece))
    return TW_E_FAIL;
  TWSMPlanarSideFaceArgs planar{targetSideFace, {}, {}, tw::kPointTolerance};
  TWAssignXYZ(planar.origin, onTarget.origin);
  for (int i = 0; i < 3; ++i) TWAssignXYZ(planar.frame[i], onTarget.axes[i]);
  int status = TWSMMakeSideFacePlanar(planar);
  if (status < 0) return status;
  // The piece has not moved yet, so its face is replaced using its own frame and not the target's.
  planar.face = pieceSideFace;
  TWAssignXYZ(planar.origin, onPiece.origin);
  for (int i = 0; i < 3; ++i) TWAssignXYZ(planar.frame[i], onPiece.axes[i]);
  status = TWSMMakeSideFacePlanar(planar);
  if (status < 0) return status;
  const TWVector3 from[3] = {TWVectorFrom(onPiece.axes[0]), TWVectorFrom(onPiece.axes[1]), TWVectorFrom(onPiece.axes[2])};
  const TWVector3 to[3] = {TWVectorFrom(onTarget.axes[0]), TWVectorFrom(onTarget.axes[1]), TWVectorFrom(onTarget.axes[2])};
  const TWPoint3 p{onPiece.origin[0], onPiece.origin[1], onPiece.origin[2]};
  const TWPoint3 q{onTarget.origin[0], onTarget.origin[1], onTarget.origin[2]};
  TWTmat move;
  TWKernelTransform transform;
  // The two helpers report differently: the frame computation answers zero on failure, Make
  // answers non-zero.
  if (!TWSMComputeFrameToFrameTransform(&p, from, &q, to, &move) || transform.Make(move) ||
      QZ_BODY_transform(piece, transform.tag(), tw::kPointTolerance))
    return TW_E_FAIL;
  return status;
}

// A piece without a usable mark stays where it is and is no error; an empty list returns TW_OK. An
// error stops the run, and pieces aligned before it keep their new positions.
int TWSMAlignPiecesToBody(int target, TAG_LIST *pieces) {
  if (!pieces) return TW_E_FAIL;
  int status = TW_OK;
  for (int piece : pieces->to_vector()) {
    std::vector<TWSMEdgeMark> marks;
    if (TWSMReadEdgeMarks(piece, &marks)) return TW_E_FAIL;
    for (const TWSMEdgeMark &mark : marks) {
      const int owner = mark.owner, partner = mark.ints[0];
      int pieceSide = 0, pieceLayer = 0, targetSide = 0, targetLayer = 0;
      const Sides own = SideOf(
          owner, [](int f) { return TWSMHasSMFaceAttribute(f, nullptr) || TWSMHasSMDeformBendAttribute(f, nullptr); },
          &pieceSide, &pieceLayer);
      if (own == Sides::Failed || own == Sides::Gone) return TW_E_FAIL;
      // Only edges beside layer 1 are used, and the partner must lie on the same layer, so that
      // like layers meet.
      if (own == Sides::Skip || pieceLayer != 1) continue;
      const Sides across = SideOf(
          partner, [](int f) { return TWSMIsSMFaceOrBend(f) != 0; },
          &targetSide, &targetLayer);
      if (across == Sides::Failed) return TW_E_FAIL;
      if (across != Sides::Found || targetLayer != pieceLayer) continue;
      QZ_tag_t body = 0;
      // A mark may name an edge of some other body; the next mark is tried then.
      if (QZ_FACE_ask_body(targetSide, &body) || body != target) continue;
      status = TWSMAlignPieceAtEdgePair(target, piece, targetSide, pieceSide, partner, owner);
      if (status < 0) return TW_E_FAIL;
      // One pair fixes the whole position, and a further pair would move the piece again.
      break;
    }
  }
  return status;
}

// Finds the vertex of the face at q0, picks the edge leaving it towards q1 and follows the
// boundary until it returns to the start. Results are added to the lists without emptying them,
// and when no edge has that direction the answer is TW_OK with nothing added.
int TWSMCollectLoopFromPointAndDirection(int face, const double q0[3], const double q1[3], double tolerance,
                                         TAG_LIST *edges, TAG_LIST *vertices) {
  if (!q0 || !q1 || !edges || !vertices) return TW_E_FAIL;
  const QZ_VECTOR_t at{{q0[0], q0[1], q0[2]}};
  TWKernelArray<QZ_tag_t> held;
  if (QZ_FACE_contains_vectors(face, nullptr, 1, &at, held.out())) return TW_E_FAIL;
  QZ_tag_t start = held ? held[0] : 0;
  // If the point is not held by a vertex, the entity of the face nearest to it is taken instead;
  // that too must be a vertex, or the call fails.
  if (!start || !TWIsEntityOfClass(start, QZ_CLASS_vertex)) {
    const QZ_range_o_t options{.o_t_version = 2,
                               .opt_level = QZ_range_opt_minimum_c,
                               .result_kind = QZ_range_report_entities_c,
                               .opt_level_2 = 0,
                               .bound_type = 0,
                               .bound = 0,
                               .tolerance = 0,
                               .have_tolerance = QZ_LOGICAL_false};
    QZ_range_r_t range{};
    if (QZ_TOPOL_range_vector(face, &at, &options, &range)) return TW_E_FAIL;
    start = range.end[0].entity;
  }
  if (!TWIsEntityOfClass(start, QZ_CLASS_vertex)) return TW_E_FAIL;
  const Vec d = Unit(Sub(q1, q0));
  int n = 0;
  TWKernelArray<QZ_tag_t> around;
  TWKernelArray<QZ_logical_t> orients;
  if (QZ_VERTEX_ask_oriented_edges(start, &n, around.out(), orients.out())) return TW_E_FAIL;
  for (int i = 0; i < n; ++i) {
    const int e = around[static_cast<std::size_t>(i)];
    QZ_tag_t ends[2] = {0, 0};
    double a[3], b[3];
    if (!TWSMIsFaceOfEdge(e, face) || QZ_EDGE_ask_vertices(e, ends)) continue;
    const int other = ends[0] == start ? ends[1] : ends[0];
    if (!VertexPoint(start, a) || !VertexPoint(other, b)) return TW_E_FAIL;
    // Compares the cosine between the chord of the edge and the wanted direction with 1. A chord
    // (0.6,0.8,0) against (1,0,0) is off by 0.4, and an opposite one by 2.
    if (std::fabs(TWDotProductXYZ(Unit(Sub(b, a)).v, d.v) - 1.0) >= tolerance) continue;
    edges->add(e);
    vertices->add(start);
    // Each vertex goes in with the edge that leaves it. On a loop A, B, C, D started towards B,
    // the edges are AB, BC, CD, DA and the vertices A, B, C, D; reaching A again ends the walk.
    int previous = start, current = other;
    while (current != start) {
      vertices->add(current);
      int next = 0, edge = 0;
      if (TWSMGetNextVertexOnFace(face, previous, current, &next, &edge)) return TW_E_FAIL;
      // A boundary that does not lead on ends the walk and keeps what was gathered.
      if (!next) break;
      edges->add(edge);
      previous = current;
      current = next;
    }
    break;
  }
  return TW_OK;
}
