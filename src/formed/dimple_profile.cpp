/*
 * Rounds the marked corners of a profile, strips doubled names from the resulting arcs, tests the
 * sheet and points against a face, and splits and turns a side wall of the drawn tool. The
 * corner-arc attribute links the first steps: blending puts it on each arc and both name cleaners
 * find arcs by it, so blending has to come first. The vertex point query supplies the points from
 * which the tool step finds its pivot edges. Return values differ: the cleaners and the tool step
 * give 1 for done and 0 for failure, while the sheet check and the point query give 0 for success.
 */
#include "formed/dimple_profile.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/patch_face_split.h"
#include "sheetmetal/sm_queries.h"

namespace {

// The name attributes of the entity, in kernel order.
std::vector<int> NamesOf(int entity) {
  TWKernelArray<int> names;
  // A failed read looks the same as an entity without names, so such an arc is passed over instead
  // of stopping the clean-up.
  if (QZ_ENTITY_ask_attribs(entity, KrMGetMonikerAttributeDef(), names.count_out(), names.out())) return {};
  return std::vector<int>(names.begin(), names.end());
}

// The name's identifier: its values, equal for attributes of the same name.
std::vector<int> IdentifierOf(int name) {
  TWKernelArray<int> values;
  if (QZ_ATTRIB_ask_ints(name, 0, values.count_out(), values.out())) return {};
  return std::vector<int>(values.begin(), values.end());
}

// The profile's corner arcs that carry exactly two names.
int TreatedArcs(int profile, std::vector<int> *arcs) {
  TWKernelArray<int> edges;
  if (QZ_BODY_ask_edges(profile, edges.count_out(), edges.out())) return 0;
  // The count of two also makes a repeated clean-up harmless: an arc that has lost one name no
  // longer qualifies and keeps its last one.
  for (int e : edges)
    if (!TWVYIsLinearEdge(e) && KrMSMHasAttributeValue(e, kKrMProfileCornerArc) && NamesOf(e).size() == 2)
      arcs->push_back(e);
  return 1;
}

bool Deleted(int name) { return QZ_ENTITY_delete(1, &name) == 0; }

}  // namespace

// With a side flag the thickness is added at outer corners, without it at inner ones. For radius 2
// and thickness 1, outer and inner arcs get 3 and 2 with the flag, 2 and 3 without. Unmarked
// vertices stay sharp. A failure returns at once and leaves the corners already blended as they
// are.
PartOutcome KrMBlendProfileCorners(PartOutcome *outcome, int profile, double radius, double thickness, int sideFlag,
                                   int *firstArc, int *lastArc) {
  PartOutcome local;
  PartOutcome &result = outcome ? *outcome : local;
  TAG_LIST vertices;
  if (!query_topology(profile, QZ_CLASS_vertex, &vertices)) return KrMSetOutcome(&result, TW_E_INVALIDARG);
  const double r = radius > tw::kLinearTolerance ? radius : TWSMClampToMinimumLength(radius);
  KrMSetOutcome(&result, TW_OK);
  // The vertices were gathered before the first blend, so the end points of new arcs are not
  // visited.
  for (int v : vertices.to_vector()) {
    int kind = 0;
    if (!KrMSMGetAttribute(v, &kind)) continue;
    double at = 0.0;
    if (kind == kKrMProfileCornerOuter) at = sideFlag ? r + thickness : r;
    else if (kind == kKrMProfileCornerInner) at = sideFlag ? r : r + thickness;
    else continue;
    QZ_tag_t arc = 0;
    if (QZ_VERTEX_make_blend(v, at, 1, &arc) || !arc) return KrMSetOutcome(&result, TW_E_FAIL);
    if (int status = KrMSMRemoveAttribute(arc)) return KrMSetOutcome(&result, status);
    // Here only a negative status is a failure, whereas the removal above stops on any nonzero
    // one.
    if (int status = KrMSMPutAttribute(arc, kKrMProfileCornerArc); status < 0) return KrMSetOutcome(&result, status);
    // The caller must set the first arc to zero beforehand, or it is not filled in. The last arc
    // is overwritten each time, so with one rounded corner both name the same arc.
    if (firstArc && !*firstArc) *firstArc = arc;
    if (lastArc) *lastArc = arc;
  }
  return result;
}

// Which name goes is decided by kernel order alone: the first is deleted and the second stays. The
// two kept arcs retain both names.
int KrMCleanProfileBlendMonikers(int profile, int keepArcA, int keepArcB) {
  std::vector<int> arcs;
  if (!TreatedArcs(profile, &arcs)) return 0;
  for (int arc : arcs)
    if (arc != keepArcA && arc != keepArcB) (void)Deleted(NamesOf(arc).front());  // a name left doubled only reads twice
  return 1;
}

// Decides by comparing the arc's two names with those of the edges on either side. Whatever their
// order on the arc, the name shared with the positive neighbour is deleted and the one shared with
// the negative neighbour remains. Arcs that fit neither pattern are left untouched.
int KrMCleanProfileBlendMonikersByNeighbours(int profile) {
  std::vector<int> arcs;
  if (!TreatedArcs(profile, &arcs)) return 0;
  for (int arc : arcs) {
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(arc, ends)) continue;
    int positive = 0, negative = 0;
    bool usable = true;
    for (QZ_tag_t v : ends) {
      TWKernelArray<QZ_tag_t> edges;
      TWKernelArray<QZ_logical_t> senses;
      // An end with more or fewer than two edges has no single neighbour, so the arc is skipped.
      if (QZ_VERTEX_ask_oriented_edges(v, edges.count_out(), edges.out(), senses.out()) || edges.count() != 2)
        usable = false;
      for (int i = 0; usable && i < edges.count(); ++i)
        if (edges[i] != arc) (senses[i] ? positive : negative) = edges[i];
    }
    // Neighbours that both have the same sense fill only one of the two slots, so the arc is
    // skipped here too.
    if (!usable || !positive || !negative) continue;
    const std::vector<int> own = NamesOf(arc), n1 = NamesOf(positive), n2 = NamesOf(negative);
    if (n1.empty() || n2.empty()) continue;
    const std::vector<int> b = IdentifierOf(n1.front()), c = IdentifierOf(n2.front());
    const std::vector<int> d = IdentifierOf(own[0]), e = IdentifierOf(own[1]);
    // A name that stays doubled only reads twice; the profile is still whole.
    if (b == d && c == e) (void)Deleted(own[0]);
    else if (b == e && c == d) (void)Deleted(own[1]);
  }
  return 1;
}

// Refuses a sheet that has an edge with both end points on one mold edge of the entry face.
// Touching a mold edge with a single end is accepted. An edge whose end points can't be read is
// refused as well, but only if the face has a mold edge to test against.
int KrMValidateDimpleSheet(int sheet, int entryFace) {
  TAG_LIST faceEdges;
  if (!query_topology(entryFace, QZ_CLASS_edge, &faceEdges)) return TW_E_FAIL;
  TWKernelArray<int> sheetEdges;
  const int read = QZ_BODY_ask_edges(sheet, sheetEdges.count_out(), sheetEdges.out());
  if (read) return read;
  for (int mold : faceEdges.to_vector()) {
    if (!TWSMIsMoldEdge(mold)) continue;
    for (int e : sheetEdges) {
      double a[3], b[3];
      if (!TW_EDGE_ask_end_points(e, a, b)) return kKrMDimpleRegionRefused;
      if (TWSMEdgeContainsPoint(a[0], a[1], a[2], mold) && TWSMEdgeContainsPoint(b[0], b[1], b[2], mold))
        return kKrMDimpleRegionRefused;
    }
  }
  return 0;
}

// The count is in points, not doubles: two vertices give a count of 2 and six doubles. On an error
// neither output is written.
int KrMGetFaceVertexPoints(int face, int *count, double **points) {
  if (!count || !points) return TW_E_INVALIDARG;
  TWKernelArray<int> vertices;
  if (int err = QZ_FACE_ask_vertices(face, vertices.count_out(), vertices.out())) return err;
  std::vector<double> values;
  if (vertices.count() > 0) {
    for (int v : vertices) {
      double p[3];
      if (int err = TWGetVertexPointChecked(v, p)) return err;
      values.insert(values.end(), p, p + 3);
    }
  } else {
    // A face bounded by closed rings, such as a full disc, has edges but no vertices. Points along
    // the curve of its first edge stand in for them; further rings are not sampled.
    TAG_LIST edges;
    if (!query_topology(face, QZ_CLASS_edge, &edges)) return TW_E_FAIL;
    if (edges.valid_count() == 0) {
      // A face without edges has no points: the caller is told so rather than left to guess.
      *count = 0;
      *points = nullptr;
      return 0;
    }
    const int edge = edges.to_vector().front();
    QZ_tag_t curve = 0;
    if (QZ_EDGE_ask_curve(edge, &curve) || !curve) {
      TWKernelArray<int> fins;
      if (QZ_EDGE_ask_fins(edge, fins.count_out(), fins.out()) == 0 && fins.count() > 0)
        (void)QZ_FIN_ask_geometry(fins[0], QZ_LOGICAL_false, &curve, nullptr, nullptr, nullptr, nullptr);  // no curve either way is answered below
    }
    if (!curve) return kKrMDimpleRegionRefused;
    QZ_INTERVAL_t interval{};
    if (int err = QZ_CURVE_ask_interval(curve, &interval)) return err;
    TWKernelArray<QZ_VECTOR_t> along;
    if (int err = QZ_CURVE_output_vectors(curve, &interval, nullptr, along.count_out(), along.out(), nullptr))
      return err;
    for (const QZ_VECTOR_t &p : along) values.insert(values.end(), p.coord, p.coord + 3);
  }
  void *memory = nullptr;
  // The block comes from the kernel's allocator because the caller takes it over, as the tool step
  // below does with a kernel array.
  if (QZ_MEMORY_alloc(values.size() * sizeof(double), &memory) || !memory) return kKrMDimpleRegionRefused;
  std::copy(values.begin(), values.end(), static_cast<double *>(memory));
  *count = static_cast<int>(values.size() / 3);
  *points = static_cast<double *>(memory);
  return 0;
}

// A point counts only if it lies on an edge of the face. Points in the interior, outside or
// exactly on a vertex give false, as does a face with fewer than two loops.
bool KrMIsPointOnInnerLoopOfFace(int face, TWPoint3 point) {
  TWKernelArray<int> loops;
  if (QZ_FACE_ask_loops(face, loops.count_out(), loops.out()) || loops.count() < 2) return false;
  const QZ_VECTOR_t v = TWToKernel(point);
  TWKernelArray<QZ_tag_t> held;
  if (QZ_FACE_contains_vectors(face, nullptr, 1, &v, held.out()) || !held.get()) return false;
  const int edge = held[0];
  QZ_class_t klass = 0;
  if (!edge || QZ_ENTITY_ask_class(edge, &klass) || klass != QZ_CLASS_edge) return false;
  TWKernelArray<int> fins;
  // The edge's two fins may belong to different faces, so their loops are matched with this face's
  // own loops below to pick the right side.
  if (QZ_EDGE_ask_fins(edge, fins.count_out(), fins.out()) || fins.count() != 2) return false;
  QZ_tag_t finLoops[2] = {0, 0};
  for (int i = 0; i < 2; ++i)
    if (QZ_FIN_ask_loop(fins[i], &finLoops[i])) return false;
  for (int loop : loops) {
    if (loop != finLoops[0] && loop != finLoops[1]) continue;
    int type = 0;
    return QZ_LOOP_ask_type(loop, &type) == 0 && (type == QZ_LOOP_type_inner_c || type == QZ_LOOP_type_likely_inner_c);
  }
  return false;
}

namespace {

int BodyOfFace(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) ? 0 : body;
}

// The face normal at the face's middle.
// The cap edge C through one of the entry face's vertex points (W: that vertex of the part) and
// the side edge K, both at the tool vertex V.
struct PivotEdges {
  int cap = 0, side = 0, partVertex = 0;
};
// The side edge is the first edge at the vertex that is not on the start cap.
bool FindPivotEdges(int part, int vertex, int startCap, const std::vector<TWPoint3> &entryPoints, PivotEdges *out) {
  TAG_LIST edges;
  if (!query_topology(vertex, QZ_CLASS_edge, &edges)) return false;
  for (int e : edges.to_vector()) {
    if (out->cap && out->side) break;
    if (!TWSMIsFaceOfEdge(e, startCap)) {
      if (!out->side) out->side = e;
      continue;
    }
    if (out->cap) continue;
    for (const TWPoint3 &p : entryPoints) {
      const QZ_VECTOR_t v = TWToKernel(p);
      QZ_tag_t held = 0;
      // The edge itself must hold the point. A point at one of its end vertices is reported as
      // that vertex and does not count.
      if (QZ_EDGE_contains_vector(e, &v, &held) || held != e) continue;
      int w = 0;
      if (KrMFindVertexAtPoint(part, p, &w) || !w) return false;
      out->cap = e, out->partVertex = w;
      break;
    }
  }
  return out->cap && out->side;
}

}  // namespace

// Alters the given tool in place: a side face is split along a sheet edge's curve, and one piece
// is turned by the angle between the two sheet faces meeting there. A 0 returned after the imprint
// leaves the tool with its face already split.
int KrMCreateDrawnToolBody(int entryFace, int startCap, TWPoint3 pivot) {
  const int part = BodyOfFace(entryFace), tool = BodyOfFace(startCap);
  int v = 0;
  if (!part || !tool || KrMFindVertexAtPoint(tool, pivot, &v) || !v) return 0;
  TWKernelArray<double> raw;
  if (KrMGetFaceVertexPoints(entryFace, raw.count_out(), raw.out())) return 0;
  std::vector<TWPoint3> entryPoints;
  for (int i = 0; i < raw.count(); ++i) entryPoints.push_back(TWPointFrom(raw.get() + 3 * i));
  PivotEdges pe;
  if (!FindPivotEdges(part, v, startCap, entryPoints, &pe)) return 0;

  int sideFace = 0;
  if (!TWSMFindOtherFaceAcrossEdge(startCap, pe.cap, &sideFace) || !sideFace) return 0;
  TAG_LIST wEdges, entryEdges;
  if (!query_topology(pe.partVertex, QZ_CLASS_edge, &wEdges) || !query_topology(entryFace, QZ_CLASS_edge, &entryEdges))
    return 0;
  int sheetEdge = 0;
  // Takes the edge that leaves the entry face at this vertex; where three edges meet, two bound
  // the face and the third is wanted.
  for (int e : wEdges.to_vector())
    if (entryEdges.find(e) < 0) {
      sheetEdge = e;
      break;
    }
  if (!sheetEdge) return 0;

  QZ_tag_t curve = 0;
  if (QZ_EDGE_ask_geometry(sheetEdge, QZ_LOGICAL_false, &curve, nullptr, nullptr, nullptr, nullptr) || !curve) return 0;
  TWKernelArray<QZ_tag_t> newEdges, newFaces;
  if (QZ_FACE_imprint_curve(sideFace, curve, -1000.0, 1000.0, newEdges.count_out(), newEdges.out(),
                            newFaces.count_out(), newFaces.out()) ||
      newEdges.count() != 1 || newFaces.count() != 1)
    return 0;
  TW_BODY_save_to_file(tool, "drawntoolbody");
  // Of the two pieces, the one holding the side edge K turns about the new edge.
  const int pieces[2] = {sideFace, newFaces[0]};
  const int moving = TWSMIsFaceOfEdge(pe.side, pieces[0]) ? pieces[0] : pieces[1];
  const int staying = moving == pieces[0] ? pieces[1] : pieces[0];

  TWKernelArray<int> sheetFaces;
  if (QZ_EDGE_ask_faces(sheetEdge, sheetFaces.count_out(), sheetFaces.out()) || sheetFaces.count() != 2) return 0;
  TWVector3 na{}, nb{}, n{}, ns{};
  if (!TWGetFaceUnitNormal(sheetFaces[0], &na) || !TWGetFaceUnitNormal(sheetFaces[1], &nb) ||
      !TWGetFaceUnitNormal(entryFace, &n) || !TWGetFaceUnitNormal(staying, &ns))
    return 0;
  // The arccosine gives only a size from 0 to pi, for example a right angle for perpendicular
  // normals. The sign is set below from the sheet normal the staying piece shares and from the
  // side of the entry face the axis points to.
  double angle = TWSafeAcos(TWDot(na, nb));
  const TWVector3 axis = TWUnitVector(TWCross(na, nb));
  double from[3], to[3];
  if (!TW_EDGE_ask_end_points(newEdges[0], from, to)) return 0;
  const bool stayingAlongA = TWLength(ns - na) < tw::kPointTolerance;
  if ((stayingAlongA && TWDot(axis, n) < 0) || (!stayingAlongA && TWDot(axis, n) > 0)) angle = -angle;

  const QZ_VECTOR_t at = TWToKernel(TWPointFrom(from)), about = TWToKernel(axis);
  CTWScratchEntity turn;
  if (QZ_TRANSF_create_rotation(&at, &about, angle, turn.Out())) return 0;
  const QZ_tag_t faces[1] = {moving}, turns[1] = {turn.Get()};
  if (QZ_FACE_transform(1, faces, turns, tw::kLinearTolerance, QZ_LOGICAL_false)) return 0;
  TW_BODY_save_to_file(tool, "drawntoolbody");
  return 1;
}
