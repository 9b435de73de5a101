/*
 * Flattens a sheet-metal body and moves the flat into a given placement frame. Two entry points do
 * the work, one led by a reference edge and a vertex, the other by a stationary face or edge. Both
 * open a partition mark, read thickness and bends, call the unbend driver, place the result, write
 * centre lines and may strip the attributes. The first path marks edges with attributes before the
 * unbend and finds the flat's frame from those marks; the second finds its face again by SMID.
 * Status conventions are mixed: some functions return 1 or 0, others 0 or an error code.
 */
#include "flatpattern/flat_pattern.h"

#include <qz/qz.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "closecorner/corner_vectors.h"
#include "sheetmetal/edge_curve_queries.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/test_input_file.h"
#include "sheetmetal/flange_topology_queries.h"
#include "flatpattern/centre_line_info.h"
#include "sheetmetal/edge_face_predicates.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "moniker/added_geometry.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/flat_pattern_marker.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "moniker/sm_transforms.h"
#include "kernelaccess/model_checks.h"
#include "sheetmetal/bend_edge_convexity.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/strike_point_moves.h"
#include "unfold/unbend_driver.h"
#include "unfold/unfold_pass.h"

namespace {

// Returned where a step on added geometry fails without an error code of its own; it is positive,
// so callers must test for non-zero and not for negative.
constexpr int kAddedGeometryFailed = 900;

// The tags are copied out, so the vector outlives the kernel's array. An empty vector alone does
// not tell a failed enquiry from an entity that has none; only *ok does.
std::vector<int> Listed(QZ_error_t (*enquiry)(QZ_tag_t, int *, QZ_tag_t **), int entity, bool *ok) {
  TWKernelArray<QZ_tag_t> items;
  *ok = enquiry(entity, items.count_out(), items.out()) == QZ_ERROR_no_errors;
  return std::vector<int>(items.get(), items.get() + items.count());
}

// -1 stands for an edge without the attribute, so the result can be compared directly with the
// marker constants.
int Marker(int edge) {
  int value = -1;
  return TWSMHasFlatPatternAttribute(edge, &value) ? value : -1;
}

bool IsSheetFace(int face) { return TWSMHasSMLayerFaceAttribute(face, nullptr) != 0; }

// A vector no longer than the linear tolerance comes back unchanged, which avoids dividing by
// almost nothing; the result is therefore not always of length 1.
TWVector3 Unit(const TWVector3 &v) {
  const double l = TWMathLength(v);
  return l > tw::kLinearTolerance ? TWMathMakeVector(v.x / l, v.y / l, v.z / l) : v;
}
// Opposite directions count as parallel because of the absolute value: (0,0,2) and (0,0,-5) give a
// dot product of -1, and 1 - 1 = 0 passes. A zero vector gives 1 - 0 = 1 and does not.
bool Parallel(const TWVector3 &a, const TWVector3 &b) {
  return 1.0 - std::fabs(TWDot(Unit(a), Unit(b))) < tw::kParallelTolerance;
}

// The first face of the body with the id, 0 when none.
int FirstFaceWithId(int body, const TWSMID &id) {
  TAG_LIST faces;
  // A null id is turned away before the search, so callers may pass the id of an edge or face that
  // had none and simply get 0.
  if (TWSMIsSMIDNull(id) || !TWSMConvertIDtoFace(body, id, &faces) || !faces.valid_count()) return 0;
  return faces.to_vector().front();
}

// Moves the body, its added geometry and its strike lines' points by the kernel transform; 0 or
// the failing status.
int MoveBody(int body, int transform) {
  // The strike points are collected before the kernel moves the body and are moved by Apply
  // afterwards. A failure in a later step leaves the body already moved, so a caller needs a mark
  // to undo it, as the two flattening functions have.
  TWSMStrikePointMoves strikePoints;
  QZ_TRANSF_sf_t sf;
  TWTmat move;
  if (strikePoints.Collect(body) || QZ_TRANSF_ask(transform, &sf) || TWToMerrowTransf(&sf, &move)) return TW_E_FAIL;
  if (int err = QZ_BODY_transform(body, transform, tw::kLinearTolerance)) return err;
  strikePoints.NoteWholeBody(move);
  if (strikePoints.Apply(body)) return TW_E_FAIL;
  // Added geometry hangs on the faces as separate entities, so it is moved in its own pass; its
  // status becomes the result.
  return TransformAddedGeometry(body, transform);
}

// The kernel transform of a transform record; 0 when it cannot be made.
int KernelTransform(const TWTmat &t) {
  // The caller owns the new transform and has to delete it.
  QZ_TRANSF_sf_t sf;
  QZ_tag_t transform = 0;
  if (TWToCorvexTransf(&t, &sf) || QZ_TRANSF_create(&sf, &transform)) return 0;
  return transform;
}

// Every face-and-bend attribute of the body carries its transform and then this one.
int ApplyToAttributeTransforms(int body, int transform) {
  QZ_TRANSF_sf_t sf;
  TWTmat placement;
  // The attributes take a transform record and not a kernel tag, hence the conversion back.
  if (QZ_TRANSF_ask(transform, &sf) || TWToMerrowTransf(&sf, &placement)) return TW_E_FAIL;
  return TWSMApplyTmatOnEntireModel(body, &placement);
}

// The vertex of a that b shares, 0 when none.
int SharedVertex(int a, int b) {
  int vertex = 0;
  // Zero tags are accepted and give 0, so the results of earlier lookups can be passed straight
  // in.
  return a && b && TWFindVertexSharedByEdges(a, b, &vertex) ? vertex : 0;
}

bool VertexPoint(int vertex, TWPoint3 *p) {
  QZ_tag_t point = 0;
  QZ_POINT_sf_t sf;
  if (!vertex || QZ_VERTEX_ask_point(vertex, &point) || QZ_POINT_ask(point, &sf)) return false;
  *p = TWPointFrom(sf.position.coord);
  return true;
}

// The fin of the loop next to (forward) or before the edge's fin on the face, and its edge.
int StepEdge(int edge, int face, bool forward) {
  // An edge shared by two faces has a fin on each, and the loops may pass it in different
  // directions, so the face decides what next and previous mean here.
  int fin = 0;
  QZ_tag_t other = 0, otherEdge = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin)) return 0;
  if ((forward ? QZ_FIN_ask_next_in_loop(fin, &other) : QZ_FIN_ask_previous_in_loop(fin, &other)) ||
      QZ_FIN_ask_edge(other, &otherEdge))
    return 0;
  return otherEdge;
}

bool FaceArea(int face, double *area) {
  const QZ_tag_t topol = face;
  // Only the amount is asked for; mass, centre of gravity, inertia and periphery are switched off,
  // and their outputs can be null.
  QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  return QZ_TOPOL_eval_mass_props(1, &topol, 0.99, &o, area, nullptr, nullptr, nullptr, nullptr) ==
         QZ_ERROR_no_errors;
}

void DeleteTransforms(std::initializer_list<int> transforms) {
  for (int t : transforms) TWDeleteScratch(t);
}

}  // namespace

std::array<double, 9> TWSMFlatPlacementFrame(const TWSMFlatPlacement *p) {
  if (!p) return {};
  // The nine numbers are the root point at 0 to 2, the normal at 3 to 5 and the u direction at 6
  // to 8. A null placement gives nine zeros.
  return {p->root_pt.x, p->root_pt.y, p->root_pt.z, p->normal.x,      p->normal.y,
          p->normal.z,  p->u_direction.x, p->u_direction.y, p->u_direction.z};
}

// Versions 0 to 2 give 1, 3 to 12 give 2, and 13 upwards give 4. Only the reference-edge path
// asks; the stationary-entity path passes 1 to the driver itself.
unsigned TWSMFlatPatternUnbendSelector(unsigned version) {
  if (version < 3) return 1;
  if (version <= 12) return 2;
  return 4;
}

int TWSMGetAllBends(int body, TAG_LIST *bends) {
  bool ok = false;
  const std::vector<int> faces = Listed(QZ_BODY_ask_faces, body, &ok);
  if (!ok) return 0;
  // Ordinary and deform bends both count. Faces are added to whatever the list already holds.
  for (int f : faces)
    if (TWSMHasSMBendAttribute(f, nullptr) || TWSMHasSMDeformBendAttribute(f, nullptr)) bends->add(f);
  return 1;
}

int TWSMCollectFoldedBends(TAG_LIST *folded, TAG_LIST *bends) {
  for (int b : bends->to_vector()) {
    int unfolded = 0;
    // Only a negative answer is a failure; the list may then be filled in part.
    if (TWSMIsBendUnfolded(b, &unfolded) < 0) return 0;
    if (!unfolded) folded->add(b);
  }
  return 1;
}

namespace {

// On every face with the id and more than one face-and-bend attribute, deletes those whose Id
// is not the id.
int KeepAttributesOfId(int body, const TWSMID &id, int def) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) return TW_E_FAIL;
  for (int f : faces.to_vector()) {
    TWKernelArray<QZ_tag_t> attributes;
    if (QZ_ENTITY_ask_attribs(f, def, attributes.count_out(), attributes.out())) return TW_E_FAIL;
    // A face with a single attribute is left alone, so this pass cannot take away the only one.
    if (attributes.count() < 2) continue;
    for (int i = 0; i < attributes.count(); ++i) {
      // The getters want the address of a tag, so a copy is passed and the array entry stays as it
      // was for the deletion below.
      int a = attributes[i];
      TWSMID own{};
      if (TWSMFABAttrGetId(&a, &own)) return TW_E_FAIL;
      // Both words must agree. An attribute with a null id counts as no match and is deleted.
      if (!TWSMIsSMIDNull(own) && own.word0 == id.word0 && own.word1 == id.word1) continue;
      if (QZ_ENTITY_delete(1, &attributes[i])) return TW_E_FAIL;
    }
  }
  return TW_OK;
}

}  // namespace

int TWSMRemoveRepeatedFABAttributes(int body) {
  const int def = TWGetSMFABAttributeDef();
  bool ok = false;
  const std::vector<int> faces = Listed(QZ_BODY_ask_faces, body, &ok);
  if (!def || !ok) return TW_E_FAIL;
  for (int f : faces) {
    if (!IsSheetFace(f)) continue;
    TWKernelArray<QZ_tag_t> attributes;
    // The attributes are asked for afresh on each face, because KeepAttributesOfId may already
    // have thinned them out while an earlier face was handled.
    if (QZ_ENTITY_ask_attribs(f, def, attributes.count_out(), attributes.out())) return TW_E_FAIL;
    if (attributes.count() < 2) continue;
    // The first attribute wins on this face. With A, B and C on it, B and C go; then faces that
    // carry A's id, and those that carry its other id, lose the extra attributes that disagree
    // with that id.
    int first = attributes[0];
    for (int i = 1; i < attributes.count(); ++i)
      if (QZ_ENTITY_delete(1, &attributes[i])) return TW_E_FAIL;
    TWSMID id{}, otherId{};
    if (TWSMFABAttrGetId(&first, &id) || TWSMFABAttrGetOtherId(&first, &otherId)) return TW_E_FAIL;
    if (KeepAttributesOfId(body, id, def) || KeepAttributesOfId(body, otherId, def)) return TW_E_FAIL;
  }
  return TW_OK;
}

bool TWSMIsPointOnEdgeCurve(const double point[3], int edge) {
  QZ_tag_t curve = 0;
  // The test is made against the whole curve under the edge, so a point on the line beyond an end
  // vertex of a straight edge still counts as lying on it.
  if (QZ_EDGE_ask_curve(edge, &curve) || !curve) return false;
  const QZ_VECTOR_t v{{point[0], point[1], point[2]}};
  QZ_range_r_t range{};
  if (QZ_GEOM_range_vector(curve, &v, nullptr, &range) || range.result != QZ_range_result_found_c) return false;
  return range.distance < tw::kLinearTolerance;
}

namespace {

// Of the bend's straight outer-loop edges at whose ends the bend turns the same way: the only
// one, or the first whose neighbours off the bend are all convex; 0 when none. *ok false when a
// query fails.
int OuterLoopStationaryEdge(int bend, bool *ok) {
  TWKernelArray<QZ_tag_t> loops;
  *ok = QZ_FACE_ask_loops(bend, loops.count_out(), loops.out()) == QZ_ERROR_no_errors;
  std::vector<int> candidates;
  for (int i = 0; *ok && i < loops.count(); ++i) {
    int type = 0;
    if (QZ_LOOP_ask_type(loops[i], &type)) return *ok = false, 0;
    // Edges of holes in the bend are no candidates.
    if (type != QZ_LOOP_type_outer_c) continue;
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_LOOP_ask_edges(loops[i], edges.count_out(), edges.out())) return *ok = false, 0;
    for (int k = 0; k < edges.count(); ++k)
      if (TWVYIsLinearEdge(edges[k]) && TWSMIsBendEdgeConvexAtBothEnds(edges[k], bend)) candidates.push_back(edges[k]);
  }
  if (!*ok || candidates.empty()) return 0;
  // A lone candidate is taken as it is; the convexity of its neighbours matters only for choosing
  // between several.
  if (candidates.size() == 1) return candidates.front();
  for (int e : candidates) {
    TAG_LIST neighbours;
    if (!query_topology(e, TWEdgeClass, &neighbours)) return *ok = false, 0;
    bool convex = true;
    for (int n : neighbours.to_vector()) {
      // Neighbours that bound the bend itself say nothing about what lies beyond it and are passed
      // over.
      if (TWSMIsFaceOfEdge(n, bend)) continue;
      int kind = TWConvexityUnknown;
      // An unknown convexity, or a query that fails, counts against the edge but does not stop the
      // search.
      if (TWFindEdgeConvexity(n, &kind) || kind != TWConvexityConvex) convex = false;
    }
    if (convex) return e;
  }
  return 0;
}

// The stationary edge of a layer-1 bend for the reference edge, 0 for the bend itself.
int BendStationaryEdge(int bend, int referenceEdge, int *status) {
  // Candidates are tried in order of weight: an edge next to a reference-thickness face, then the
  // reference edge or its twin on the other layer, then a mould edge, then one from the outer
  // loop. Whatever is chosen must still pass the box test at the end.
  bool ok = false;
  const std::vector<int> edges = Listed(QZ_FACE_ask_edges, bend, &ok);
  if (!ok) return *status = TW_E_FAIL, 0;
  int candidate = 0;
  // Set only for an edge next to a reference-thickness face. A mould edge leaves it false, so a
  // straight reference edge on this bend can still replace it.
  bool outright = false;
  for (int e : edges) {
    // The first edge of either kind ends the loop, so the order of the bend's edges decides when
    // it has both.
    if (TWSMIsMoldEdge(e)) {
      candidate = e;
      break;
    }
    int has = 0;
    const int other = TWSMGetOtherFaceOfEdge(e, bend);
    if (other && !TWSMHasRefThkFaceAttribute(other, &has)) return *status = TW_E_FAIL, 0;
    if (other && has) {
      candidate = e;
      outright = true;
      break;
    }
  }
  if (!outright && TWVYIsLinearEdge(referenceEdge)) {
    if (TWSMIsFaceOfEdge(referenceEdge, bend)) {
      candidate = referenceEdge;
    } else {
      int twin = 0;
      // No twin, or a failed search for one, is no error here; the earlier candidate stays.
      if (TWSMFindCorrespondingEdgeOnOtherLayer(referenceEdge, &twin) >= 0 && twin && TWSMIsFaceOfEdge(twin, bend) &&
          TWVYIsLinearEdge(twin))
        candidate = twin;
    }
  }
  if (!candidate) candidate = OuterLoopStationaryEdge(bend, &ok);
  if (!ok) return *status = TW_E_FAIL, 0;
  // A cylinder or cone short of a full turn: the edge must run through a corner of its box.
  QZ_tag_t surface = 0;
  QZ_class_t klass = 0;
  QZ_UVBOX_t box{};
  // The span in u is compared with a full turn: a quarter bend has pi/2, which differs by 3pi/2,
  // so it is tested, while a closed cylinder differs by 0 and is not. If a query in this chain
  // fails, the candidate is kept untested.
  if (candidate && !QZ_FACE_ask_surf(bend, &surface) && !QZ_ENTITY_ask_class(surface, &klass) &&
      (klass == QZ_CLASS_cyl || klass == QZ_CLASS_cone) && !QZ_FACE_find_uvbox(bend, &box) &&
      std::fabs(box.param[2] - box.param[0] - 2 * tw::kPi) >= tw::kLinearTolerance) {
    QZ_VECTOR_t low{}, high{};
    // The two opposite corners of the parameter box, lowest u and v and highest u and v. An edge
    // whose curve passes through either one is kept; otherwise 0 makes the caller use the bend
    // face.
    const QZ_UV_t a{{box.param[0], box.param[1]}}, b{{box.param[2], box.param[3]}};
    if (!QZ_SURF_eval(surface, a, 0, 0, QZ_LOGICAL_false, &low) && !QZ_SURF_eval(surface, b, 0, 0, QZ_LOGICAL_false, &high) &&
        !TWSMIsPointOnEdgeCurve(low.coord, candidate) && !TWSMIsPointOnEdgeCurve(high.coord, candidate))
      candidate = 0;
  }
  return candidate;
}

}  // namespace

// On entry *entity is the reference edge and on return the entity to hold still. If the body has
// no layer-1 face or bend, the reference edge stays there and the result is still success.
int TWSMFindFlatStationaryEntity(int body, int *entity) {
  const int referenceEdge = *entity;
  bool ok = false;
  const std::vector<int> faces = Listed(QZ_BODY_ask_faces, body, &ok);
  if (!ok) return TW_E_FAIL;
  int fallback = 0;
  for (int f : faces) {
    int layer = 0;
    if (!TWSMHasSMFaceAttribute(f, nullptr)) continue;
    if (TWSMGetSMLayer(f, &layer) < 0) return TW_E_FAIL;
    if (layer != 1) continue;
    if (TWSMIsFaceOfEdge(referenceEdge, f)) return *entity = f, TW_OK;
    int twin = 0;
    // A reference edge on the other layer selects the layer-1 face opposite to it, so the result
    // is on layer 1 whichever side the edge was picked on.
    if (TWSMFindCorrespondingFaceOnOtherLayer(f, &twin) >= 0 && twin) {
      if (TWSMIsFaceOfEdge(referenceEdge, twin)) return *entity = f, TW_OK;
    } else if (!fallback) {
      // Only a layer-1 face without a partner on the other layer can become the fallback, and the
      // first such face is kept. It is used once no face has matched the edge.
      fallback = f;
    }
  }
  if (fallback) return *entity = fallback, TW_OK;
  for (int f : faces) {
    int layer = 0;
    // Reached only when no flange face would do. The first layer-1 bend settles the result; later
    // bends are not looked at.
    if (!TWSMHasSMBendAttribute(f, nullptr) || TWSMGetSMLayer(f, &layer) < 0 || layer != 1) continue;
    int status = TW_OK;
    const int edge = BendStationaryEdge(f, referenceEdge, &status);
    if (status) return status;
    *entity = edge ? edge : f;
    return TW_OK;
  }
  return TW_OK;
}

// Leaves attributes on the reference edge and on its neighbour at the reference vertex, so that
// TWSMPlaceFlatByReferenceEdge can find both after the unbend. *flag is 0 when the marks were
// chosen on a bend and 1 otherwise.
int TWSMMarkFlatReferenceEdges(int referenceEdge, int referenceVertex, int *flag) {
  bool ok = false;
  const std::vector<int> faces = Listed(QZ_EDGE_ask_faces, referenceEdge, &ok);
  if (!ok || faces.size() != 2) return TW_E_FAIL;
  int face = 0;
  *flag = 1;
  // A flange face is preferred to a bend, and a bend to the larger of two unmarked faces; each
  // later choice applies only while face is still 0.
  for (int f : faces)
    if (!face && TWSMHasSMFaceAttribute(f, nullptr)) face = f;
  for (int f : faces)
    if (!face && TWSMHasSMBendAttribute(f, nullptr)) face = f, *flag = 0;
  if (!face) {
    double a = 0, b = 0;
    if (!FaceArea(faces[0], &a) || !FaceArea(faces[1], &b)) return TW_E_FAIL;
    face = a > b ? faces[0] : faces[1];  // the second on a tie
  }
  int previous = 0, next = 0;
  if (TWGetAdjacentEdgesInFaceLoop(referenceEdge, face, &previous, &next)) return TW_E_FAIL;
  // The edge must meet both loop neighbours at a vertex, or there is no corner to mark.
  const int atNext = SharedVertex(next, referenceEdge), atPrevious = SharedVertex(previous, referenceEdge);
  if (!atNext || !atPrevious) return TW_E_FAIL;
  // The previous edge is also taken when the reference vertex is at neither end, so a wrong vertex
  // is not reported.
  const int neighbour = atNext == referenceVertex ? next : previous;
  // Records on which side of the reference edge the neighbour lies, so that placing knows which
  // way to step round the loop to get back.
  const int neighbourMarker = neighbour == previous ? TWSM_FLAT_BEND_PREVIOUS : TWSM_FLAT_BEND_NEXT;
  if (*flag) {
    if (TWSMPutFlatPatternAttribute(referenceEdge, TWSM_FLAT_REF_EDGE) ||
        TWSMPutFlatPatternAttribute(neighbour, TWSM_FLAT_REF_NEIGHBOUR))
      return TW_E_FAIL;
    return TW_OK;
  }
  int props = 0;
  if (int err = TWSMGetSMProps(face, &props)) return err;
  int edge = referenceEdge, other = neighbour;
  // For a bend face on the inner side the marks go on the matching edges of the other layer. The
  // marker value stays the one worked out on this face.
  if (props & TWSMFABPropInner) {
    if (TWSMFindCorrespondingEdgeOnOtherLayer(referenceEdge, &edge) < 0 ||
        TWSMFindCorrespondingEdgeOnOtherLayer(neighbour, &other) < 0)
      return TW_E_FAIL;
  }
  if (TWSMPutFlatPatternAttribute(edge, TWSM_FLAT_BEND_REF_EDGE) || TWSMPutFlatPatternAttribute(other, neighbourMarker))
    return TW_E_FAIL;
  return TW_OK;
}

int TransformAddedGeometry(int body, int transform) {
  bool ok = false;
  const std::vector<int> faces = Listed(QZ_BODY_ask_faces, body, &ok);
  if (!ok) return kAddedGeometryFailed;
  for (int f : faces) {
    int *sources = nullptr, *inputs = nullptr, *stored = nullptr, *layers = nullptr, count = 0;
    double *intervals = nullptr;
    if (const int err = KrMGetAddedGeometry(f, &sources, &inputs, &stored, &intervals, &layers, &count)) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TransformAddedGeometry");
      return err;
    }
    // The status is held back until the arrays are freed, so a failure does not skip the clean-up.
    int status = TW_OK;
    if (count > 0) {
      int *moved = nullptr;
      // New entities are made from the stored ones by the transform, and the face's record is then
      // switched over to them with its intervals unchanged.
      if (TWSMTransformGeometryList(transform, count, stored, &moved) < 0) {
        status = kAddedGeometryFailed;
      } else if (const int err = KrMUpdateAddedGeometry(f, count, stored, moved, intervals)) {
        TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TransformAddedGeometry");
        status = err;
      }
      // This list is released with delete[] and the five below with free; the two must not be
      // mixed.
      delete[] moved;
    }
    std::free(sources);
    std::free(inputs);
    std::free(stored);
    std::free(intervals);
    std::free(layers);
    if (status) return status;
  }
  return TW_OK;
}

// Success with *edge 0 means that the face has no such neighbour; only a result of 0 is a failure.
int TWSMFindEdgeNextToRefThkFace(int face, int *edge) {
  *edge = 0;
  bool ok = false;
  const std::vector<int> edges = Listed(QZ_FACE_ask_edges, face, &ok);
  if (!ok) return 0;
  for (int e : edges) {
    const int other = TWSMGetOtherFaceOfEdge(e, face);
    int has = 0;
    if (other && !TWSMHasRefThkFaceAttribute(other, &has)) return 0;
    if (has) {
      *edge = e;
      break;
    }
  }
  return 1;
}

// Builds a frame on the flat and carries it onto the placement. R is the edge that gives the x
// axis and M its neighbour, whose common vertex gives the origin; the normal comes from a sheet
// face at R. Marks are used first, then the face with the id, then the longest sheet edge.
int TWSMPlaceFlatByReferenceEdge(int body, const TWSMFlatPlacement *placement, const TWSMID *id) {
  const int idFace = id ? FirstFaceWithId(body, *id) : 0;
  bool ok = false;
  const std::vector<int> edges = Listed(QZ_BODY_ask_edges, body, &ok);
  if (!ok) return TW_E_FAIL;
  std::vector<int> refEdges, neighbours;
  int R = 0, M = 0, lastFace = idFace, seen = 0, seenFace = 0;
  for (int e : edges) {
    const int marker = Marker(e);
    if (marker == TWSM_FLAT_REF_EDGE) refEdges.push_back(e);
    if (marker == TWSM_FLAT_REF_NEIGHBOUR) neighbours.push_back(e);
    if (marker != TWSM_FLAT_BEND_PREVIOUS && marker != TWSM_FLAT_BEND_NEXT) continue;
    int face = 0;
    if (!TWSMGetSMFaceOrBendOfEdge(e, &face) || !face) return TW_E_FAIL;
    // A previous neighbour comes before the reference edge in the loop, so the step goes forward;
    // a next neighbour needs a step back.
    const int step = StepEdge(e, face, marker == TWSM_FLAT_BEND_PREVIOUS);
    if (!step) return TW_E_FAIL;
    seen = e;
    seenFace = lastFace = face;
    if (Marker(step) == TWSM_FLAT_BEND_REF_EDGE) R = step, M = e;
  }
  if (!R) {
    if (refEdges.empty() && neighbours.empty() && seen) {
      // The marker was chosen on one layer, but the marked edge may be on the other, where the
      // loop can run the opposite way round. So the last bend neighbour seen is tried once more in
      // the other direction.
      const int step = StepEdge(seen, seenFace, Marker(seen) != TWSM_FLAT_BEND_PREVIOUS);
      if (step && Marker(step) == TWSM_FLAT_BEND_REF_EDGE) R = step, M = seen;
    }
    if (!R && refEdges.empty() && neighbours.empty() && idFace) {
      const std::vector<int> faceEdges = Listed(QZ_FACE_ask_edges, idFace, &ok);
      if (!ok || faceEdges.empty()) return TW_E_FAIL;
      // No marks at all: any edge of the face with the id will do, and M stays 0.
      R = faceEdges.front();
    } else if (!R && (!refEdges.empty() || !neighbours.empty())) {
      for (int a : refEdges) {
        for (int b : neighbours)
          if (SharedVertex(a, b)) {
            R = a, M = b;
            break;
          }
        if (R) break;
      }
      // R and M share a vertex here, so the swap leaves the origin in place and sends the x axis
      // along the other edge, away from it.
      if (R && refEdges.size() == 4 && neighbours.size() == 1 && TWSMAreLinearEdgesCollinear(R, M)) std::swap(R, M);
      if (!R) {
        // No two marked edges meet. The first of each kind goes on, and the code below looks for a
        // twin of R that touches M.
        R = refEdges.empty() ? 0 : refEdges.front();
        M = neighbours.empty() ? 0 : neighbours.front();
      }
    }
  }
  TWPoint3 start{}, end{};
  bool haveOrigin = false;
  TWPoint3 origin{};
  TWVector3 xAxis{};
  if (!R) {
    // Nothing marked: the longest edge of the sheet, from its first vertex to its second.
    double longest = 0;
    for (int e : edges) {
      const std::vector<int> faces = Listed(QZ_EDGE_ask_faces, e, &ok);
      if (!ok || faces.size() != 2 || (!IsSheetFace(faces[0]) && !IsSheetFace(faces[1]))) continue;
      double length = 0;
      if (TWSMGetEdgeLength(e, &length) == 0 && length > longest) longest = length, R = e;
    }
    if (!R || !TWSMGetEdgeVertexPoints(R, &start, &end)) return TW_E_FAIL;
    origin = start;
    xAxis = TWMathPointDifference(end, start);
    haveOrigin = true;
  } else {
    double s[3], e[3];
    if (!TW_EDGE_ask_end_points(R, s, e)) return TW_E_FAIL;
    start = TWPointFrom(s);
    end = TWPointFrom(e);
    bool useCornerVectors = false;
    if (M) {
      int vertex = SharedVertex(M, R);
      if (!vertex) {
        int twin = 0;
        if (TWSMFindCorrespondingEdgeOnOtherLayer(R, &twin) >= 0 && twin && SharedVertex(M, twin)) {
          // R and M lay on different layers. R changes to its twin, and its end points must be
          // read again, because the origin and axis are taken from them.
          R = twin;
          vertex = SharedVertex(M, R);
          if (!TW_EDGE_ask_end_points(R, s, e)) return TW_E_FAIL;
          start = TWPointFrom(s);
          end = TWPointFrom(e);
        } else {
          useCornerVectors = true;
        }
      }
      if (!useCornerVectors) {
        if (!VertexPoint(vertex, &origin)) origin = end;
      }
    } else {
      TWVector3 a{}, b{};
      // Without a neighbour there is no vertex to choose the origin by, so close-corner vectors
      // are preferred and the end point of R is the last resort.
      useCornerVectors = TWSMGetCloseCornerVectors(R, &a, &b);
      if (!useCornerVectors) origin = end;
    }
    if (useCornerVectors) {
      TWVector3 a{}, b{};
      // A corner without its vectors leaves the flat where it is.
      if (!TWSMGetCloseCornerVectors(R, &a, &b)) return TW_OK;
      // The first vector is used as a position and the second as the x direction.
      origin = TWMathMakePoint(a.x, a.y, a.z);
      xAxis = b;
      haveOrigin = true;
    }
  }
  if (!haveOrigin || TWMathIsZeroVector(xAxis)) {
    const bool atStart = TWMathPointsEqual(origin, start);
    // The axis runs from the origin to the far end of R. With start (0,0,0), end (10,0,0) and the
    // origin at the end, it is (-10,0,0).
    xAxis = TWMathPointDifference(atStart ? end : start, origin);
  }

  int face = 0;
  const std::vector<int> faces = Listed(QZ_EDGE_ask_faces, R, &ok);
  if (!ok || faces.size() != 2) return TW_E_FAIL;
  for (int f : faces)
    if (!face && IsSheetFace(f)) face = f;
  // Neither face at R is a sheet face, so the face of the last bend mark seen, or failing that the
  // face with the id, supplies the normal.
  if (!face) face = lastFace;
  double normal[3];
  if (!face || !TWGetFaceNormalAtPoint(face, nullptr, normal)) return TW_E_FAIL;

  TWTmat placed;
  if (!TWSMCreateFrameToFrameTransform(origin, TWMathMakeVector(normal[0], normal[1], normal[2]), xAxis,
                                       placement->root_pt, TWAsVector(placement->normal), TWAsVector(placement->u_direction), &placed))
    return TW_E_FAIL;
  const int transform = KernelTransform(placed);
  if (!transform) return TW_E_FAIL;
  int status = MoveBody(body, transform) ? TW_E_FAIL : TW_OK;
  // MoveBody shifts geometry only; the transforms kept in the face and bend attributes must follow
  // by the same amount or they would describe the old position.
  if (!status && TWSMApplyTmatOnEntireModel(body, &placed)) status = TW_E_FAIL;
  DeleteTransforms({transform});
  return status;
}

// Gives a frame for a straight edge with the origin at the end where the face's loop enters it.
// *edge may be 0 or dead on entry and is then replaced.
int TWSMGetEdgeFrameOnFace(int face, int *edge, TWVector3 *xAxis, TWVector3 *normal, TWPoint3 *origin) {
  if (!TWEntityExists(*edge)) {
    *edge = 0;
    TAG_LIST neighbours;
    if (!TWSMGetAdjacentFaces(face, &neighbours)) return 0;
    for (int f : neighbours.to_vector())
      if (IsSheetFace(f)) {
        int common = 0;
        if (TWSMFindCommonEdgeOfFaces(face, f, &common) == 0) *edge = common;
        // Only the first sheet neighbour is tried. If no common edge is found, *edge stays 0 and
        // the test below fails.
        break;
      }
  }
  TWPoint3 start{}, end{};
  if (!*edge || !TWVYIsLinearEdge(*edge) || !TWSMGetEdgeVertexPoints(*edge, &start, &end)) return 0;
  TWVector3 direction = Unit(TWMathPointDifference(end, start));
  *origin = start;
  int fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  if (TWSMGetFinOfEdgeOnFace(*edge, face, &fin) || QZ_FIN_is_positive(fin, &positive)) return 0;
  // A negative fin runs against the edge, so the direction is turned and the origin goes to the
  // other end. The frame then depends on the face's loop and not on how the edge happens to be
  // stored.
  if (!positive) {
    *origin = end;
    direction = TWMathMakeVector(-direction.x, -direction.y, -direction.z);
  }
  double n[3];
  const double mid[3] = {(start.x + end.x) / 2, (start.y + end.y) / 2, (start.z + end.z) / 2};
  // A curved face needs a point to have a definite normal; the edge is known to be straight here,
  // so its midpoint lies on it.
  if (!TWGetFaceNormalAtPoint(face, TWVYIsPlanar(face) ? nullptr : mid, n)) return 0;
  *normal = TWMathMakeVector(n[0], n[1], n[2]);
  *xAxis = Unit(TWCross(direction, *normal));
  return 1;
}

// Moves the flat in two steps: first the edge's frame onto the placement frame, then along the
// placement normal until a reference point of the body's box is in the root plane.
int TWSMPlaceFlatByEdgeFrame(int body, int referenceEdge, int face, const TWSMFlatPlacement *placement, int strip,
                             int place) {
  TWVector3 xAxis{}, normal{};
  TWPoint3 origin{};
  int edge = referenceEdge;
  if (!TWSMGetEdgeFrameOnFace(face, &edge, &xAxis, &normal, &origin)) return 0;
  int toGlobal = 0, fromGlobalInverse = 0, toPlacement = 0, placementToGlobal = 0, combined = 0, shift = 0;
  // Takes the cells by reference, so each exit deletes whatever transforms have been made by then.
  auto done = [&](int result) {
    DeleteTransforms({toGlobal, fromGlobalInverse, toPlacement, placementToGlobal, combined, shift});
    return result;
  };
  // Frame A to the global frame, then the global frame to the placement's.
  if (!TWSMCreateTransformToGlobalFrame(origin, normal, xAxis, &toGlobal, &fromGlobalInverse) ||
      !TWSMCreateTransformToGlobalFrame(placement->root_pt, TWAsVector(placement->normal), TWAsVector(placement->u_direction),
                                        &placementToGlobal, &toPlacement))
    return done(0);
  QZ_tag_t both = 0;
  // The order matters: the edge's frame goes to the global frame first and from there to the
  // placement.
  if (QZ_TRANSF_transform(toGlobal, toPlacement, &both)) return done(0);
  combined = both;
  if (MoveBody(body, combined)) return done(0);
  TW_BODY_save_to_file(body, "trans1");

  QZ_BOX_t box{};
  // The box is measured only after the first move, since the second step corrects what that move
  // left.
  if (QZ_TOPOL_find_box(body, &box)) return done(0);
  const double *b = box.coord;
  // With place set the middle of the box is brought to the root plane, otherwise its lowest
  // corner.
  const TWPoint3 reference = place ? TWMathMakePoint((b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2)
                                   : TWMathMakePoint(b[0], b[1], b[2]);
  const TWVector3 n = Unit(TWAsVector(placement->normal));
  const TWVector3 offset = TWMathPointDifference(reference, placement->root_pt);
  // Only the part along the normal is removed. With the root at the origin, normal (0,0,1) and a
  // box from z 0 to 2, the middle gives along = 1 and back = (0,0,-1), so the flat ends at z -1 to
  // 1. Its position within the plane is untouched.
  const double along = TWDot(offset, n);
  const TWPoint3 foot = TWMathPointPlusVector(placement->root_pt, TWMathMakeVector(along * n.x, along * n.y, along * n.z));
  const TWVector3 back = TWMathPointDifference(placement->root_pt, foot);
  if (!TWMathIsZeroVector(back)) {
    const QZ_VECTOR_t t{{back.x, back.y, back.z}};
    QZ_tag_t translation = 0;
    if (QZ_TRANSF_create_translation(&t, &translation)) return done(0);
    shift = translation;
    if (MoveBody(body, shift)) return done(0);
    TW_BODY_save_to_file(body, "trans2");
  }
  // When stripping is asked for, the transforms are left as they are, because the caller deletes
  // the attributes afterwards. Otherwise both moves are applied in the order the body had them.
  if (!strip && (ApplyToAttributeTransforms(body, combined) || (shift && ApplyToAttributeTransforms(body, shift))))
    return done(0);
  return done(1);
}

namespace {

// The whole flattening under one mark: a failure rolls the model back and gives the body cell
// its old body.
class FlatStep {
 public:
  // Must be made before the first change to the model, because the old tag is saved here and the
  // driver may put another body in the cell.
  explicit FlatStep(int *body) : body_(body), original_(*body), mark_(CTWPartitionMark::OnEntity(*body)) {}
  int Fail(int status) {
    *body_ = original_;  // the mark's roll-back brings the old body back under its tag
    return status;
  }
  int Succeed(int status) {
    // Commit is what keeps the changes; each successful exit has to pass through here.
    mark_.Commit();
    return status;
  }
  bool Valid() const { return mark_.Valid(); }

 private:
  int *body_;
  int original_;
  CTWPartitionMark mark_;
};

// Reads thickness and bends for an unbend; false on a failure.
bool BendsToUnbend(int body, double *thickness, TAG_LIST *bends, TAG_LIST *folded) {
  // Thickness reports success as 0 while the two list functions report it as non-zero, hence the
  // different tests.
  return TWSMGetPartThickness(body, thickness) == 0 && TWSMGetAllBends(body, bends) &&
         TWSMCollectFoldedBends(folded, bends);
}

}  // namespace

int TWSMCreateFlatPatternByReferenceEdge(int *body, int referenceEdge, int referenceVertex,
                                         const TWSMFlatPlacement *placement, int namingId, int featureType,
                                         int namingSwitch, int strip, int, int *unfoldError, unsigned version,
                                         int place) {
  // Checked before the mark is made, so a bad call changes nothing.
  if (!body || !*body || !referenceEdge || !placement) return TW_E_INVALIDARG;
  FlatStep step(body);
  if (!step.Valid()) return TW_E_FAIL;
  (void)TWSMRemoveRepeatedFABAttributes(*body);  // duplicates left behind only make later reads ambiguous

  double thickness = 0;
  TAG_LIST bends, folded;
  if (!BendsToUnbend(*body, &thickness, &bends, &folded)) return step.Fail(TW_E_FAIL);
  TWSMID id{};
  const int layerFace = TWSMGetLayerFaceOfEdge(referenceEdge);
  // An id that could not be read is cleared, which makes the placing step treat it as null and go
  // without that fallback.
  if (layerFace && TWSMGetSMID(layerFace, &id)) id = TWSMID{};

  int stationary = referenceEdge;
  // Only a negative status is fatal. The marks are set after this and before the unbend, since the
  // placing step reads them from the flat.
  if (const int err = TWSMFindFlatStationaryEntity(*body, &stationary); err < 0) return step.Fail(err);
  int onLayerFace = 0;
  (void)TWSMMarkFlatReferenceEdges(referenceEdge, referenceVertex, &onLayerFace);  // unmarked: placed by fallbacks

  const PartOutcome outcome =
      TWSMUnbendDriver(body, stationary, thickness, &bends, namingId, featureType, namingSwitch, 0, unfoldError,
                       TWSMFlatPatternUnbendSelector(version), 0, 0, 0);
  if (outcome.GetStatus()) return step.Fail(outcome.GetStatus());

  // Placing can fail half way; the flat must not stay moved with its transforms unmoved.
  if (place && TWSMPlaceFlatByReferenceEdge(*body, placement, &id)) return step.Fail(TW_E_FAIL);

  int status = TW_OK;
  // Versions 1 and 2 write centre lines from the stationary entity alone; the others, 0 included,
  // also pass the id.
  if (version == 1 || version == 2) {
    status = TWSMWriteBendCenterLines(*body, stationary);
  } else {
    // The unbend may have replaced the reference edge; an edge that carries its marker then stands
    // in for it.
    if (!TWEntityExists(referenceEdge)) {
      bool ok = false;
      for (int e : Listed(QZ_BODY_ask_edges, *body, &ok))
        if (Marker(e) == TWSM_FLAT_REF_EDGE) {
          referenceEdge = e;
          break;
        }
    }
    // The stationary face need not border the reference edge, for instance when it came from the
    // other layer, so it is changed for the edge's own sheet face if there is one.
    if (TWIsEntityOfClass(stationary, QZ_CLASS_face) && TWIsEntityOfClass(referenceEdge, QZ_CLASS_edge) &&
        !TWSMIsFaceOfEdge(referenceEdge, stationary)) {
      bool ok = false;
      for (int f : Listed(QZ_EDGE_ask_faces, referenceEdge, &ok))
        if (IsSheetFace(f)) {
          stationary = f;
          break;
        }
    }
    status = TWSMWriteBendCenterLinesWithSMID(*body, stationary, &id);
  }
  if (!status && strip && TWSMStripSMBendAndFaceAttributes(*body)) status = TW_E_FAIL;
  // Any non-zero status undoes the whole flattening here, positive ones too, unlike in the
  // stationary-entity path.
  return status ? step.Fail(status) : step.Succeed(status);
}

int TWSMCreateFlatPatternByStationaryEntity(int *body, int stationary, const TWSMFlatPlacement *placement,
                                            int namingId, int featureType, unsigned, int namingSwitch, int strip,
                                            int place, int *unfoldError) {
  if (!body || !*body || !stationary || !placement) return TW_E_INVALIDARG;
  // A debug file that cannot be written must not skip the flattening it describes.
  const std::array<double, 9> frame = TWSMFlatPlacementFrame(placement);
  (void)TWSMWriteFlatTestInputFile({.body = *body,
                                    .identifierEntity = stationary,
                                    .frame = frame.data(),
                                    .outerType = kTWSMOptionNone,
                                    .innerType = kTWSMOptionNone,
                                    .removeRipRelief = kTWSMOptionNone,
                                    .simplify = kTWSMOptionNone});
  FlatStep step(body);
  if (!step.Valid()) return TW_E_FAIL;

  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(stationary, &klass)) return step.Fail(TW_E_FAIL);
  const bool edgeGiven = klass == QZ_CLASS_edge;
  int face = 0, referenceEdge = 0;
  if (edgeGiven) {
    // An edge on a flange face also serves as the reference edge for placing. One that touches
    // only a bend leaves referenceEdge 0, and an edge is looked for after the unbend.
    face = TWSMFindSheetMetalFace(stationary);
    if (face) {
      referenceEdge = stationary;
    } else if (!TWSMFindSheetMetalBend(stationary, &face, nullptr)) {
      return step.Fail(TW_E_FAIL);
    }
    if (!face) return step.Fail(TW_E_FAIL);
  } else if (klass == QZ_CLASS_face && IsSheetFace(stationary)) {
    face = stationary;
  } else {
    TAG_LIST adjacent;
    if (!query_topology(stationary, TWFaceClass, &adjacent)) return step.Fail(TW_E_FAIL);
    // Any other entity is represented by the first sheet face next to it. If there is none, the id
    // stays null and the search for the face by id fails further down.
    for (int f : adjacent.to_vector())
      if (IsSheetFace(f)) {
        face = f;
        break;
      }
  }
  TWSMID id{};
  if (face) {
    // The id is read before the unbend because it is the link by which the face is found again in
    // the flat.
    if (const int err = TWSMGetSMID(face, &id); err < 0) return step.Fail(err);
  }

  double thickness = 0;
  TAG_LIST bends, folded;
  if (!BendsToUnbend(*body, &thickness, &bends, &folded)) return step.Fail(TW_E_FAIL);
  bool placed = false;
  // A body without folded bends skips the driver. It also skips the move when the face normal runs
  // along global z and the reference edge along global y, in either sense.
  if (folded.valid_count()) {
    const PartOutcome outcome = TWSMUnbendDriver(body, stationary, thickness, &bends, namingId, featureType,
                                                 namingSwitch, 0, unfoldError, 1, 0, 0, 0);
    if (outcome.GetStatus()) return step.Fail(outcome.GetStatus());
  } else if (place && referenceEdge) {
    const int first = FirstFaceWithId(*body, id);
    double n[3], s[3], e[3];
    if (first && TWGetFaceNormalAtPoint(first, nullptr, n) && TW_EDGE_ask_end_points(referenceEdge, s, e))
      placed = Parallel(TWMathMakeVector(n[0], n[1], n[2]), TWMathMakeVector(0, 0, 1)) &&
               Parallel(TWMathMakeVector(e[0] - s[0], e[1] - s[1], e[2] - s[2]), TWMathMakeVector(0, 1, 0));
  }

  if (!placed) {
    const int first = FirstFaceWithId(*body, id);
    double n[3];
    if (!first || !TWGetFaceNormalAtPoint(first, nullptr, n)) return step.Fail(TW_E_FAIL);
    // Parallel ignores the sense, so a normal of (0,0,-1) against a placement normal of (0,0,1) is
    // not tilted.
    const bool tilted = !Parallel(TWMathMakeVector(n[0], n[1], n[2]), TWAsVector(placement->normal));
    // Without place the flat is moved only for a given edge whose face is not yet parallel to the
    // placement plane.
    if (place || (edgeGiven && tilted)) {
      int edge = referenceEdge, onFace = first;
      if (!edge) {
        // The edge may still be 0 after a successful search; TWSMGetEdgeFrameOnFace then picks one
        // itself.
        if (!TWSMFindEdgeNextToRefThkFace(first, &edge)) return step.Fail(TW_E_FAIL);
      } else {
        TAG_LIST withId;
        if (!TWSMConvertIDtoFace(*body, id, &withId)) return step.Fail(TW_E_FAIL);
        // Several faces can carry the id after the unbend, so edge and face are chosen together to
        // make sure they belong to each other.
        if (withId.valid_count() > 1) {
          TAG_LIST oneEdge;
          oneEdge.add(edge);
          if (!TWSMPickReferenceEdgeAndFace(oneEdge, withId, &edge, &onFace)) return step.Fail(TW_E_FAIL);
        }
      }
      if (!TWSMPlaceFlatByEdgeFrame(*body, edge, onFace, placement, strip, place)) return step.Fail(TW_E_FAIL);
    }
  }

  int status = TW_OK;
  if (place) {
    // With an edge given, stationary is not a face, so the sheet or bend face found for it is
    // passed instead.
    status = TWSMWriteBendCenterLines(*body, edgeGiven ? face : stationary);
    // A positive status is no failure here: it survives the strip and is returned with the changes
    // kept.
    if (status < 0) return step.Fail(status);
  }
  if (strip && TWSMStripSMBendAndFaceAttributes(*body)) return step.Fail(TW_E_FAIL);
  TW_BODY_save_to_file(*body, "flatpart");
  return step.Succeed(status);
}
