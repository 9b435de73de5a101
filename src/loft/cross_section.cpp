/*
 * Builds loft cross sections from a vertex, edges or a ready body, and handles them as a set along
 * a spine curve. A section holds a wire body and, when its closed edges enclose faces, also a
 * sheet body; GetBody picks the one in use, and vertex walks and curve building follow that pick.
 * A section is first filled, then given a start vertex, then walked from vertex to vertex. The set
 * takes a given spine or makes one through the section centres, and compares normals with its
 * tangents, or start points of neighbouring sections, to decide which sections to reverse.
 */
#include "loft/cross_section.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/services.h"
#include "featurecore/curve_fitting.h"
#include "featurecore/edge_chains.h"
#include "featurecore/whole_body_operations.h"
#include "geomlib/geomlib_strings.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/curve_through_points.h"
#include "loft/fin_chains.h"
#include "loft/loft_profile.h"
#include "loft/naming_transfer.h"
#include "loft/naming_tables.h"
#include "loft/path_ends.h"
#include "loft/position_queries.h"
#include "loft/section_bcurves.h"
#include "loft/wire_edges.h"
#include "math/tolerances.h"
#include "moniker/moniker_table.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr double kSectionCurveTolerance = 0.001;  // section curves as the geometry library holds them
// Init puts this into the start and centre points. A failed ComputeCentre does not write its
// result, so on a fresh section the centre can still hold this value after a successful build.
constexpr double kUnset = 1e30;

QZ_class_t ClassOf(int entity) {
  QZ_class_t cls = 0;
  return QZ_ENTITY_ask_class(entity, &cls) ? 0 : cls;
}

// Answers 0 for no body and for a failed query alike. Callers compare the result with the types
// they handle, so an unusable body falls through to their last branch instead of raising an error.
int BodyTypeOf(int body) {
  int type = 0;
  return body && QZ_BODY_ask_type(body, &type) == 0 ? type : 0;
}

bool PointOfVertex(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (!vertex || TWGetVertexPointChecked(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

// Edges at the vertex, each with whether it leaves the vertex (the vertex is its start).
struct AtVertex {
  std::vector<int> edges;
  std::vector<bool> leaves;
};
// Appends to the record without clearing it, so a record that is used again must be emptied first.
// The two arrays run in parallel: leaves[i] belongs to edges[i].
int EdgesAt(int vertex, AtVertex *out) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> leaves;
  const int err = QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), leaves.out());
  if (err) return err;
  for (int i = 0; i < edges.count(); ++i) {
    out->edges.push_back(edges[i]);
    out->leaves.push_back(leaves[i] != 0);
  }
  return TW_OK;
}

// A whole ellipse as the geometry library's closed conic, starting where the edge starts and
// running its way; false when the curve is no ellipse or the edge not all of it.
bool WholeEllipse(QZ_tag_t curve, QZ_class_t cls, const QZ_INTERVAL_t &interval, bool forward,
                  TWG3DCurveHolder *holder) {
  QZ_ELLIPSE_sf_t sf{};
  // The parameter is an angle, so a whole ellipse spans 2 pi, wherever it begins. An arc from 0 to
  // pi misses that by pi and is refused here; EdgeCurve then makes a B-curve of it.
  if (cls != QZ_CLASS_ellipse || std::fabs(interval.value[1] - interval.value[0] - 2 * tw::kPi) > tw::kLinearTolerance ||
      QZ_ELLIPSE_ask(curve, &sf) || !(sf.R1 > 0) || !(sf.R2 > 0))
    return false;
  // Turned round by its axis: the point at t is then the ellipse's own point at -t.
  const double sign = forward ? 1.0 : -1.0;
  double centre[3], axis[3], xaxis[3];
  TWWrite(sf.basis_set.location, centre);
  TWWrite(sf.basis_set.ref_direction, xaxis);
  for (int k = 0; k < 3; ++k) axis[k] = sign * sf.basis_set.axis.coord[k];
  auto *conic = new (std::nothrow) TWGConic{};
  // A failure here is not an error of the section: EdgeCurve goes on to the B-curve. Deleting a
  // null conic is allowed, so one branch serves both a failed allocation and a refused ellipse.
  if (!conic || TWGMakeClosedConic(centre, axis, xaxis, sf.R1, sf.R2 / sf.R1, conic)) {
    delete conic;
    return false;
  }
  // The start angle changes sign together with the axis. An edge over 0.5 to 0.5 + 2 pi that runs
  // backwards gets t0 = -0.5 about the turned axis, which is the ellipse's own point at 0.5, where
  // the edge closes.
  conic->t0 = sign * interval.value[0];
  conic->t1 = conic->t0 + 2 * tw::kPi;
  holder->curve = conic;
  holder->kind = TWG_CURVE_CLOSED_CONIC;
  return true;
}

// The edge's curve as a B-curve of the geometry library (a whole ellipse as a closed conic, so
// that its axis ratio can be read), turned to run with the edge (and reversed again when asked).
int EdgeCurve(int edge, bool reversed, double tolerance, TWG3DCurveHolder *holder) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  if (QZ_EDGE_ask_geometry(edge, 1, &curve, &cls, ends, &interval, &sense) || !curve) return TW_E_FAIL;
  // Forward means that the curve already runs the wanted way: sense set and no reversal asked, or
  // sense clear and a reversal asked, since the two then cancel. The B-curve branch below reverses
  // on exactly the opposite test.
  if (WholeEllipse(curve, cls, interval, (sense == 0) == reversed, holder)) return TW_OK;
  CTWScratchBody bcurve;
  QZ_logical_t exact = 0;
  if (QZ_CURVE_make_bcurve(curve, &interval, 1, 1, tolerance, bcurve.Out(), &exact)) return TW_E_FAIL;
  auto *b = new (std::nothrow) TWGBCurve{};
  if (!b) return TW_E_OUTOFMEMORY;
  // The order inside the condition matters: the reversal works on the data just read, so it must
  // not run when the read failed. In either failure b is still owned here and has to be deleted
  // before returning.
  if (TWReadKernelBCurve(bcurve.Get(), b) || (((sense == 0) != reversed) && TWGReverseBCurve(b))) {
    delete b;
    return TW_E_FAIL;
  }
  holder->curve = b;
  holder->kind = TWG_CURVE_BCURVE;
  return TW_OK;
}

// Marks put on model entities while a section is built from them, taken off on every exit.
class CSectionMarks {
 public:
  ~CSectionMarks() {
    const int mark = TW_get_mark_attribute_definition(), table = KrMMonikerTableGetAttribDef();
    int n = 0;
    for (int e : edges_)
      if (mark) (void)QZ_ENTITY_delete_attribs(e, mark, &n);  // an entity gone took its mark along
    for (int f : faces_)
      if (table) (void)QZ_ENTITY_delete_attribs(f, table, &n);
  }
  void Edge(int e) { edges_.push_back(e); }
  void Face(int f) { faces_.push_back(f); }

 private:
  // The lists are kept apart because their entities carry different attributes: edges the mark
  // definition, faces the moniker table definition. The destructor deletes by the definition that
  // belongs to each list.
  std::vector<int> edges_, faces_;
};

// Whether two entities occupy the same box (a face and its copy).
bool SameBox(int a, int b) {
  QZ_BOX_t x{}, y{};
  // A box that cannot be found counts as different, so a failed query does not pair a face with a
  // copy it may not belong to.
  if (QZ_TOPOL_find_box(a, &x) || QZ_TOPOL_find_box(b, &y)) return false;
  for (int i = 0; i < 6; ++i)
    if (std::fabs(x.coord[i] - y.coord[i]) > tw::kPointTolerance) return false;
  return true;
}

// With n = 0 the attribute stays empty and its mere presence is the information; that is how edges
// are marked. Faces are given two integers.
int PutIntAttribute(int entity, int def, int n, const int *values) {
  QZ_tag_t attrib = 0;
  if (QZ_ATTRIB_create_empty(entity, def, &attrib)) return TW_E_FAIL;
  if (n > 0 && QZ_ATTRIB_set_ints(attrib, 0, n, values)) return TW_E_FAIL;
  return TW_OK;
}

}  // namespace

int KrMPropagateEdgeOrientation(int edge) { return QZ_EDGE_propagate_orientation(edge); }

// On a wire the first edge is turned before its direction is passed on to the others; in the other
// order the remaining edges would keep following the old direction. Bodies that are neither wire
// nor sheet are left alone and reported as a success.
int KrMReverseBodyDirection(int body) {
  const int type = BodyTypeOf(body);
  if (type == QZ_BODY_type_wire_c) {
    QZ_tag_t first = 0;
    int err = QZ_BODY_ask_first_edge(body, &first);
    if (!err) err = QZ_EDGE_reverse(first);
    if (!err) err = KrMPropagateEdgeOrientation(first);
    return err;
  }
  if (type == QZ_BODY_type_sheet_c) return QZ_BODY_reverse_orientation(body);
  return TW_OK;
}

// Looks at the loops on all sides of an edge through its fins, and stops at the first edge that
// touches an inner loop. A loop the kernel calls only likely inner counts as inner too. On an
// error the flag does not give a full answer.
int KrMHasInnerLoop(const TAG_LIST *edges, bool *flag) {
  *flag = false;
  int err = TW_OK;
  for (int i = 0; i < edges->count() && !*flag; ++i) {
    TWKernelArray<QZ_tag_t> fins;
    if ((err = QZ_EDGE_ask_fins((*edges)[i], fins.count_out(), fins.out()))) return err;
    for (QZ_tag_t fin : fins) {
      QZ_tag_t loop = 0;
      int type = 0;
      if ((err = QZ_FIN_ask_loop(fin, &loop)) || (err = QZ_LOOP_ask_type(loop, &type))) return err;
      if (type == QZ_LOOP_type_inner_c || type == QZ_LOOP_type_likely_inner_c) *flag = true;
    }
  }
  return err;
}

// Remembers the first body found and compares the rest with it: bodies 7, 7, 9 give true at the
// third edge. Empty entries and edges whose body cannot be asked are passed over, and an empty
// list gives false.
bool KrMEdgesSpanSeveralBodies(const TAG_LIST *edges) {
  int first = 0;
  for (int i = 0; i < edges->count(); ++i) {
    if (!(*edges)[i]) continue;
    QZ_tag_t body = 0;
    if (QZ_EDGE_ask_body((*edges)[i], &body)) continue;
    if (!first) first = body;
    else if (static_cast<int>(body) != first) return true;
  }
  return false;
}

// Takes chains off a private copy of the list until one touches no inner loop. If a hole's 4 edges
// come out first and 6 outer edges remain, the hole is dropped, changed is set and the 6 are kept.
// The last chain left is kept without a test, so a lone hole stays usable. The flag is only ever
// raised here, so the caller must clear it beforehand.
int GetValidEdges(bool *changed, TAG_LIST *edges, TAG_LIST *valid) {
  TAG_LIST rest = *edges, chain;
  TWOrderEdgesIntoChain(&rest, &chain, true, tw::kLinearTolerance);
  while (rest.valid_count() > 0) {
    bool inner = false;
    if (int err = KrMHasInnerLoop(&chain, &inner)) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "GetValidEdges");
      return err;
    }
    if (!inner) break;
    TAG_LIST next;
    TWOrderEdgesIntoChain(&rest, &next, true, tw::kLinearTolerance);
    chain = next;
    *changed = true;
  }
  valid->add(chain);
  return TW_OK;
}

// Writes the starting values without freeing anything, so a section that already holds bodies has
// to go through Reset first. useSheet may be 1 with no sheet present, because GetBody and
// GetStartVertex test sheetBody as well.
void KrMLoftCrossSection::Init() {
  keepIdAttributes = 1;
  wireBody = sheetBody = 0;
  startVertex = sheetStartVertex = outerFin = startFin = 0;
  tangencyEnabled = 1;
  reversed = freeSeam = pointSection = 0;
  startPoint = centrePoint = TWPoint3{kUnset, kUnset, kUnset};
  normal = TWVector3{0, 0, 0};
  useSheet = 1;
  ownsTangentFaceBodies = 1;
}

// Releases the bodies, the edge chain and the tangency data. Points, start vertices and flags are
// not put back to their defaults; that is done by Init.
int KrMLoftCrossSection::Reset() {
  edges.purge();
  finArray.clear();
  ReleaseTangencyData();
  TWDeleteScratch(wireBody);
  TWDeleteScratch(sheetBody);
  wireBody = sheetBody = 0;
  return TW_OK;
}

// GetStartVertex uses the same condition as GetBody, so the vertex it gives belongs to the body
// GetBody gives. Change both together, or walks would look for a vertex of one body on the other.
int KrMLoftCrossSection::GetBody() const { return sheetBody && useSheet ? sheetBody : wireBody; }
int KrMLoftCrossSection::GetStartVertex() const { return sheetBody && useSheet ? sheetStartVertex : startVertex; }
int KrMLoftCrossSection::BodyType() const { return BodyTypeOf(GetBody()); }

// With a sheet the stored chain is returned, not the edges of the sheet itself, which may include
// edges between its faces that are no part of the section outline. This holds even while useSheet
// is 0. The result is non-zero on success.
int KrMLoftCrossSection::GetEdges(TAG_LIST *out) const {
  if (sheetBody && edges.count() > 0) {
    out->purge();
    out->add(edges);
    return 1;
  }
  return query_topology(wireBody, TWEdgeClass, out);
}

void KrMLoftCrossSection::Reverse() {
  normal = -normal;
  reversed = 1;
  if (pointSection) return;
  // The section's own direction changed either way; a body that would not turn is left as it is.
  if (wireBody && KrMReverseBodyDirection(wireBody)) return;
  // The sheet is turned only once the wire has turned, so that the two bodies keep running the
  // same way.
  if (sheetBody) (void)KrMReverseBodyDirection(sheetBody);
}

// Returns 1 on success, not a kernel code. Bodies other than wires need no orientation here. An
// open wire must have a start vertex to tell which way it runs, while a closed one without a start
// vertex is accepted as it stands.
int KrMLoftCrossSection::OrientFromStartVertex() {
  int type = 0;
  if (QZ_BODY_ask_type(GetBody(), &type)) return 0;
  if (type != QZ_BODY_type_wire_c) return 1;
  int open = 0, a = 0, b = 0;
  if (TWisOpenWire(GetBody(), &open, &a, &b)) return 0;
  const int start = GetStartVertex();
  if (!start) return open ? 0 : 1;
  AtVertex around;
  if (EdgesAt(start, &around) || around.edges.empty()) return 0;
  if (open) {
    // More than one edge at the start vertex means that it is not an end of the open wire, so no
    // direction can be taken from it.
    if (around.edges.size() != 1) return 0;
    if (!around.leaves[0] && QZ_EDGE_reverse(around.edges[0])) return 0;
    return KrMPropagateEdgeOrientation(around.edges[0]) == 0;
  }
  // Picks an edge that can lead away from the start. If the first arrives and the second leaves,
  // the second is taken as it is; if both arrive, the second is reversed first. The direction of
  // that edge is then spread over the wire.
  const int from = around.leaves[0] || around.edges.size() < 2 ? around.edges[0] : around.edges[1];
  if (!around.leaves[0] && around.edges.size() >= 2 && !around.leaves[1] && QZ_EDGE_reverse(from)) return 0;
  return KrMPropagateEdgeOrientation(from) == 0;
}

// Returns the next vertex along the section, or 0 where there is none. A sheet is walked along its
// fin chain from startFin; a wire through an edge that leaves v, so its edges must already run one
// way round. The fin output is filled for sheets only.
int KrMLoftCrossSection::GetNextVertex(int v, int *edge, int *fin) const {
  if (edge) *edge = 0;
  if (fin) *fin = 0;
  const int type = BodyType();
  if (type == QZ_BODY_type_sheet_c) {
    TAG_LIST chain;
    if (KrMCollectFinChain(&edges, startFin, &chain)) return 0;
    for (int i = 0; i < chain.count(); ++i) {
      int s = 0, e = 0;
      if (!KrMFinVertices(chain[i], &s, &e) || s != v) continue;
      QZ_tag_t on = 0;
      if (edge && QZ_FIN_ask_edge(chain[i], &on) == 0) *edge = on;
      if (fin) *fin = chain[i];
      return e;
    }
    return 0;
  }
  if (type == QZ_BODY_type_wire_c) {
    AtVertex around;
    if (!v || EdgesAt(v, &around)) return 0;
    for (size_t i = 0; i < around.edges.size(); ++i) {
      if (!around.leaves[i]) continue;
      if (edge) *edge = around.edges[i];
      return KrMGetEdgeSecondVertex(around.edges[i]);
    }
    return 0;
  }
  // A point section leads back to its own vertex, whatever vertex is passed. Callers that walk on
  // must stop by a count or by noticing the repeat.
  if (type == QZ_BODY_type_minimum_c) return startVertex;
  return 0;
}

int KrMLoftCrossSection::GetOrderedVertices(std::vector<int> *vertices) const {
  vertices->clear();
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_vertices(GetBody(), all.count_out(), all.out())) return TW_E_FAIL;
  const int n = all.count();
  if (n == 0) return TW_OK;
  int v = useSheet ? (sheetBody ? sheetStartVertex : startVertex) : startVertex;
  // Nothing leaves the last vertex of an open wire, so a start placed there would give a list of
  // one. For vertices A, B, C with the start at C, the walk begins at the other end and yields A,
  // B, C.
  if (!useSheet && v && !GetNextVertex(v, nullptr, nullptr)) {
    int open = 0, a = 0, b = 0;
    if (TWisOpenWire(wireBody, &open, &a, &b) == 0) v = a == v ? b : a;
  }
  // The count of the body's vertices bounds the walk, so it ends even if the path runs into a loop
  // that misses its first vertex. Without a start vertex the list stays empty and the call still
  // succeeds.
  while (v && static_cast<int>(vertices->size()) < n) {
    vertices->push_back(v);
    v = GetNextVertex(v, nullptr, nullptr);
    if (useSheet && v == vertices->front()) break;
  }
  return TW_OK;
}

// Start and centre coincide for a point, so both are set here; ComputeCentre gives no answer for
// point sections.
void KrMLoftCrossSection::SetPointSection(int vertex, const TWPoint3 &at) {
  startPoint = centrePoint = at;
  pointSection = freeSeam = 1;
  startVertex = vertex;
}

// Without copy the section takes over the body and deletes it at the next Reset. Reset runs before
// the copy is made, so the body passed in must not be one this section already holds. A zero body
// leaves the section unchanged and counts as success.
int KrMLoftCrossSection::SetCrossSectionFromBody(int body, bool copy, unsigned, unsigned) {
  if (!body) return TW_OK;
  (void)Reset();  // a reset answers 0
  if (copy) {
    QZ_tag_t made = 0;
    if (QZ_ENTITY_copy(body, &made)) return TW_E_FAIL;
    body = made;
  }
  // This member holds whichever body was given, also a point body or a sheet; the type decides
  // below how it is read.
  wireBody = body;
  const int type = BodyTypeOf(body);
  int result = TW_OK;
  if (type == QZ_BODY_type_minimum_c) {
    TWKernelArray<QZ_tag_t> vertices;
    TWPoint3 at;
    if (QZ_BODY_ask_vertices(body, vertices.count_out(), vertices.out()) || vertices.count() != 1 ||
        !PointOfVertex(vertices[0], &at))
      result = TW_E_FAIL;
    else
      SetPointSection(vertices[0], at);
  } else {
    // A face that waits for its surface is no failure of the section: its wire is what counts.
    (void)TWAttachMissingFaceSurfaces(body);
    QZ_tag_t first = 0, fin = 0;
    if (QZ_BODY_ask_first_edge(body, &first) || !first) return TW_E_FAIL;
    if (QZ_EDGE_ask_first_fin(first, &fin) == 0) startFin = fin;
    if (type == QZ_BODY_type_wire_c && KrMPropagateEdgeOrientation(first)) return TW_E_FAIL;
    TAG_LIST all;
    if (!query_topology(body, TWEdgeClass, &all)) return TW_E_FAIL;
    TWOrderEdgesIntoChain(&all, &edges, true, tw::kLinearTolerance);
    if (!GetFirstEdgeStartPoint(&startPoint)) return TW_E_FAIL;
    (void)ComputeCentre(&centrePoint);  // a section without a centre still lofts
    int open = 0, a = 0, b = 0;
    if (TWisOpenWire(body, &open, &a, &b)) return TW_E_FAIL;
    // Only a closed body can have a free seam. The flag later lets ImprintPoint remove the body's
    // single old vertex, and IntersectRay answers nothing without it.
    freeSeam = !open && KrMIsSinglePeriodicCurveBody(body) == 0;
    // No sheet exists on this path, so GetBody still gives the wire. What the flag does here is
    // tell GetOrderedVertices whether to stop on coming back to its first vertex.
    useSheet = open ? 0 : 1;
  }
  TW_BODY_save_to_file(wireBody, "scs_wire.brep");
  return result;
}

// Passes copy as false, so the wire becomes the section's own and the caller must not delete it.
int KrMLoftCrossSection::FinishWire(int wire, unsigned version, unsigned featureType) {
  return SetCrossSectionFromBody(wire, false, version, featureType);
}

// Sorts the input into three kinds. A single vertex becomes a point section. Edges without fins,
// edges from several bodies, a periodic edge of the sheet-section feature, and open chains become
// a wire. What remains, a closed chain on one body, becomes a sheet with a wire along its border.
// A null list changes nothing and succeeds; an empty one fails after the old contents have been
// released.
int KrMLoftCrossSection::SetCrossSection(const TAG_LIST *entities, unsigned version, unsigned featureType,
                                         bool neighbourFaces) {
  if (!entities) return TW_OK;
  (void)Reset();  // a reset answers 0
  if (entities->valid_count() == 0) return TW_E_FAIL;
  TAG_LIST set;
  for (int tag : entities->to_vector()) set.add_no_check(tag);
  if (set.count() == 1 && ClassOf(set[0]) == QZ_CLASS_vertex) {
    TWPoint3 at;
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    if (!PointOfVertex(set[0], &at)) {
      TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "KrMLoftCrossSection::SetCrossSection");
      return TW_E_FAIL;
    }
    sf.position = TWToKernel(at);
    // The section gets a new body at the vertex's position instead of the model vertex, so that it
    // can delete its body without touching the model.
    if (QZ_POINT_create(&sf, &point) || QZ_POINT_make_minimum_body(point, &wireBody)) return TW_E_FAIL;
    TWKernelArray<QZ_tag_t> vertices;
    if (QZ_BODY_ask_vertices(wireBody, vertices.count_out(), vertices.out()) || vertices.count() != 1) return TW_E_FAIL;
    SetPointSection(vertices[0], at);
    return TW_OK;
  }
  bool allWire = true;
  for (int i = 0; i < set.count() && allWire; ++i) {
    QZ_tag_t fin = 0;
    // An edge of a wire body has no fins, since no face uses it. One edge with a fin is enough to
    // end the loop and send the set through the other tests.
    allWire = QZ_EDGE_ask_first_fin(set[i], &fin) != 0 || !fin;
  }
  int wire = 0;
  bool useWire = allWire;
  if (!useWire) {
    bool periodic = false;
    if (HasASinglePeriodicEdge(&set, &periodic)) return TW_E_FAIL;
    useWire = (featureType == KrMSheetSectionFeature && periodic) || KrMEdgesSpanSeveralBodies(&set);
  }
  if (!useWire) {
    // An open chain's wire is the section; a closed chain goes on to the faces it bounds.
    if (IsEdgeSetOpen(&set, &wire) == KrMLoftBadInput) return TW_E_FAIL;
    useWire = wire != 0;
  }
  int result = TW_OK;
  if (useWire) {
    // The open-chain test has already built a wire when it found one, and that wire is used as it
    // is. The other reasons for using a wire arrive here with none.
    if (!wire) {
      TAG_LIST copies = set;
      if (TWMakeWireFromEdges(&copies, TWWireFromEdgesOptions{}, &wire) < 0) return TW_E_FAIL;
    }
    result = FinishWire(wire, version, featureType);
  } else {
    result = FromEdgesEnclosingFaces(set, version, featureType, neighbourFaces);
  }
  // A build that stops halfway may have stored bodies already; they are released, so a failed
  // section does not look like a usable one.
  if (result) (void)Reset();
  return result;
}

// Builds a trial wire from a copy of the list and asks whether it is open. An open wire is handed
// over to the caller, who then owns it; a closed one is deleted and the output stays 0. Callers
// must therefore look at the output as well as at the returned code.
int IsEdgeSetOpen(const TAG_LIST *edges, int *wire) {
  *wire = 0;
  TAG_LIST copies = *edges;
  int made = 0;
  if (TWMakeWireFromEdges(&copies, TWWireFromEdgesOptions{}, &made) || !made) return KrMLoftBadInput;
  int open = 0, a = 0, b = 0;
  const int err = KrMOpenWire(made, &open, &a, &b);
  if (err == 0 && open) {
    *wire = made;
  } else {
    TWDeleteScratch(made);
  }
  return err;
}

// Marks the outline edges and the enclosed faces, makes a sheet body from copies of the faces, and
// finds the outline again on the sheet through the marks that came across. The wire is then built
// from the sheet's edges, not the model's. The order matters: marks put on after the copy would
// not be on the sheet.
int KrMLoftCrossSection::FromEdgesEnclosingFaces(const TAG_LIST &edgeSet, unsigned version, unsigned featureType,
                                                 bool neighbourFaces) {
  (void)version;
  bool changed = false;
  TAG_LIST given = edgeSet, valid;
  if (GetValidEdges(&changed, &given, &valid)) {
    TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "KrMLoftCrossSection::SetCrossSection");
    return TW_E_FAIL;
  }
  const int mark = TW_get_mark_attribute_definition(), table = KrMMonikerTableGetAttribDef();
  if (!mark || !table) return TW_E_FAIL;
  CSectionMarks marks;
  TAG_LIST inside, faces;
  bool periodic = false;
  // Finding no enclosed faces is not yet a failure, because neighbour faces may still be added
  // below. The region is reported as leaking only if the list is empty after both.
  if (KrMGetFacesInsideEdgeList(&valid, &inside, &periodic, static_cast<int>(featureType)) == TW_OK) faces.add(inside);
  for (int i = 0; i < valid.count(); ++i) {
    if (PutIntAttribute(valid[i], mark, 0, nullptr)) return TW_E_FAIL;
    marks.Edge(valid[i]);
    if (!neighbourFaces) continue;
    TWKernelArray<QZ_tag_t> adjacent;
    if (QZ_EDGE_ask_faces(valid[i], adjacent.count_out(), adjacent.out())) return TW_E_FAIL;
    for (QZ_tag_t f : adjacent) faces.add(f);
  }
  std::vector<QZ_tag_t> faceArray;
  for (int i = 0; i < faces.count(); ++i) {
    faceArray.push_back(faces[i]);
    // Neighbour faces go into the sheet but get no table attribute. This is how the enclosed faces
    // are told from them once everything has been copied.
    if (inside.find(faces[i]) < 0) continue;
    const int values[2] = {faces[i], 0};
    if (PutIntAttribute(faces[i], table, 2, values)) return TW_E_FAIL;
    marks.Face(faces[i]);
  }
  if (faceArray.empty()) return KrMRegionLeaks;
  int err = QZ_FACE_make_sheet_body(static_cast<int>(faceArray.size()), faceArray.data(), &sheetBody);
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMLoftCrossSection::SetCrossSection");
    return TW_E_FAIL;
  }
  bool deletedLoop = false;
  if (TWDeleteHoleLoopsFromSheetBody(sheetBody, &deletedLoop) == 0 && deletedLoop) changed = true;
  TAG_LIST sheetFaceList;
  if (!query_topology(sheetBody, TWFaceClass, &sheetFaceList)) return TW_E_FAIL;
  for (int i = 0; i < sheetFaceList.count(); ++i) {
    int token = 0, model = 0;
    if (KrMGetMonikerTableAttribute(sheetFaceList[i], &token, &model) != 0) {
      // A copy that did not carry the attribute is known by its place: the inside face it covers.
      model = 0;
      for (int k = 0; k < inside.count() && !model; ++k)
        if (SameBox(inside[k], sheetFaceList[i])) model = inside[k];
      // A sheet face that matches no enclosed face is a neighbour's copy and is left out. That
      // keeps sheetFaces to the enclosed region, which the choice of the start fin below relies
      // on.
      if (!model) continue;
    }
    sourceFaces.add(model);
    sheetFaces.add(sheetFaceList[i]);
    int n = 0;
    if (!keepIdAttributes) (void)QZ_ENTITY_delete_attribs(sheetFaceList[i], table, &n);
  }
  TAG_LIST sheetEdges, marked;
  if (!query_topology(sheetBody, TWEdgeClass, &sheetEdges)) return TW_E_FAIL;
  for (int i = 0; i < sheetEdges.count(); ++i) {
    QZ_tag_t attrib = 0;
    if (QZ_ENTITY_ask_first_attrib(sheetEdges[i], mark, &attrib) || !attrib) continue;
    marked.add(sheetEdges[i]);
    int n = 0;
    (void)QZ_ENTITY_delete_attribs(sheetEdges[i], mark, &n);  // the copy's mark has served
  }
  // When no mark came across with the copy, edges are matched by place instead. The break after a
  // match keeps a sheet edge from being added again for a second model edge.
  if (marked.count() == 0)
    for (int i = 0; i < sheetEdges.count(); ++i)
      for (int k = 0; k < valid.count(); ++k)
        if (KrMEdgesLieTogether(valid[k], sheetEdges[i])) {
          marked.add(sheetEdges[i]);
          break;
        }
  TWOrderEdgesIntoChain(&marked, &edges, true, tw::kLinearTolerance);
  if (edges.count() == 0) return TW_E_FAIL;
  // Loops or chains were dropped and no enclosed face was recognised on the sheet, so the
  // remaining chain is tested again. If it bounds no faces, the region is reported as leaking.
  if (changed && sheetFaces.count() == 0) {
    TAG_LIST again;
    if (KrMGetFacesInsideEdgeList(&edges, &again, &periodic, 0)) return KrMRegionLeaks;
  }
  QZ_tag_t first = 0, partner = 0;
  if (QZ_EDGE_ask_first_fin(edges[0], &first) || QZ_FIN_ask_next_of_edge(first, &partner)) return TW_E_FAIL;
  QZ_tag_t loop = 0, face = 0;
  // An edge may have a fin on either side of the outline. The one whose face belongs to the
  // section becomes startFin and its partner outerFin, so the walk runs along the section's side.
  // With no recognised faces, any face will do.
  const bool firstOnSheet = QZ_FIN_ask_loop(first, &loop) == 0 && QZ_LOOP_ask_face(loop, &face) == 0 &&
                            (sheetFaces.count() == 0 || sheetFaces.find(face) >= 0);
  startFin = firstOnSheet ? first : partner;
  outerFin = firstOnSheet ? partner : first;
  // If the chain cannot be followed from the chosen fin, it is tried once more from the partner
  // before the error is returned.
  if (KrMCollectFinChain(&edges, startFin, &orderedFins)) {
    startFin = outerFin = partner;
    if ((err = KrMCollectFinChain(&edges, startFin, &orderedFins))) return err;
  }
  std::vector<int> chain;
  for (int i = 0; i < edges.count(); ++i) chain.push_back(edges[i]);
  // Disjoint results are refused: the outline has to form one connected wire, because later walks
  // go from edge to edge through shared vertices.
  const QZ_EDGE_make_wire_body_o_t options{.o_t_version = 1, .allow_disjoint = 0, .tolerance = tw::kOperationTolerance};
  TWKernelArray<QZ_tag_t> made;
  if (TW_QZ_EDGE_make_wire_body(static_cast<int>(chain.size()), chain.data(), &options, &wireBody, made.count_out(),
                                made.out()))
    return TW_E_FAIL;
  TW_BODY_save_to_file(wireBody, "aftermakewirebody.brep");
  QZ_tag_t wireFirst = 0;
  if (QZ_BODY_ask_first_edge(wireBody, &wireFirst) || KrMPropagateEdgeOrientation(wireFirst)) return TW_E_FAIL;
  TW_BODY_save_to_file(wireBody, "afteredgeproporient.brep");
  if (!GetFirstEdgeStartPoint(&startPoint)) return TW_E_FAIL;
  (void)ComputeCentre(&centrePoint);  // a section without a centre still lofts
  freeSeam = KrMIsSinglePeriodicCurveBody(wireBody) == 0;
  int e1 = 0, e2 = 0;
  // A chain for which end vertices are reported is lofted as a wire, although the sheet and its
  // edges stay stored.
  useSheet = KrMGetOpenChainEndVertices(&edges, &e1, &e2) ? 0 : 1;
  TW_BODY_save_to_file(wireBody, "scs_edges.brep");
  return TW_OK;
}

int KrMLoftCrossSection::GetFirstEdgeStartPoint(TWPoint3 *point) const {
  QZ_tag_t edge = 0, curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  if (QZ_BODY_ask_first_edge(wireBody, &edge) || !edge ||
      QZ_EDGE_ask_geometry(edge, 1, &curve, &cls, ends, &interval, &sense))
    return 0;
  *point = TWPointFrom(ends[0]);
  return 1;
}

// Walks the wire edge by edge until it meets the one with the given segment id, and moves the
// start point there: to the vertex where the walk enters that edge for the one feature type named
// here, to the vertex where it leaves for the others. Returns 1 on success and 0 when the id is
// not found.
int KrMLoftCrossSection::SetOriginFromSegmentId(int segmentId, int featureType) {
  constexpr int kStartAtOriginType = 29;
  if (KrMIsSinglePeriodicCurveBody(wireBody) == 0) return 1;
  int open = 0, a = 0, b = 0;
  if (TWisOpenWire(wireBody, &open, &a, &b)) return 0;
  int v = open ? a : startVertex;
  if (!v) {
    TWKernelArray<QZ_tag_t> all;
    if (QZ_BODY_ask_vertices(wireBody, all.count_out(), all.out()) || all.count() == 0) return 0;
    v = all[0];
  }
  const int first = v;
  // The test stands at the end because the walk begins at the vertex that also stops it. A closed
  // wire is thus covered once, and an open one ends at the vertex no edge leaves.
  do {
    int edge = 0;
    const int next = GetNextVertex(v, &edge, nullptr);
    if (!edge) break;
    int id = 0;
    const int found = KrMGetSegmentIdOfEntity(edge, &id);
    if (found < 0) return 0;
    if (found == 0 && id == segmentId) {
      const int at = featureType == kStartAtOriginType ? v : next;
      TWPoint3 p;
      if (!PointOfVertex(at, &p)) return 0;
      startPoint = p;
      QZ_tag_t fin = 0;
      if (QZ_EDGE_ask_first_fin(edge, &fin) == 0 && fin) startFin = fin;
      return 1;
    }
    v = next;
  } while (v && v != first);
  TWPrintMessage("ERROR: origin not on wire - %s: %d\n", "krmcrssec", __LINE__);
  return 0;
}

// Looks for a vertex at the point first and splits an edge only when there is none. On a circle
// with one vertex S, a new vertex P gives two edges; removing S afterwards leaves one edge that
// starts and ends at P. S is removed after P exists, so the curve keeps a vertex throughout. The
// edge list is read again, since splitting and merging change the edges.
int KrMLoftCrossSection::ImprintPoint(const TWPoint3 &p, bool keepSeam, int *vertex, bool seamRemoval,
                                      bool nearestPoint, double tolerance) {
  const int body = GetBody();
  TAG_LIST list = edges;
  int seam = 0;
  if (!keepSeam && freeSeam && seamRemoval) {
    TWKernelArray<QZ_tag_t> vertices;
    if (QZ_BODY_ask_vertices(body, vertices.count_out(), vertices.out()) == 0 && vertices.count() == 1)
      seam = vertices[0];
  }
  *vertex = 0;
  int err = KrMGetVertexOnBody(body, p, vertex, &tolerance);
  if (err) return err;
  int newEdge = 0;
  if (!*vertex) {
    bool existed = false;
    err = KrMGetOrImprintVertexOnBody(body, p, vertex, nearestPoint, &existed, &tolerance);
    if (err) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMLoftCrossSection::ImprintPoint");
      return err;
    }
    newEdge = !existed;
  }
  if (newEdge) {
    TAG_LIST all;
    if (query_topology(body, TWEdgeClass, &all)) list = all;
    if (seam && *vertex != seam) {
      if ((err = QZ_TOPOL_delete_redundant(seam))) {
        TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMLoftCrossSection::ImprintPoint");
        return err;
      }
      TAG_LIST left;
      if (query_topology(body, TWEdgeClass, &left)) list = left;
    }
    if (sheetBody && GetBody() == sheetBody) {
      edges = list;
      OrderEdgeList();
    } else {
      edges.purge();
      TAG_LIST rest = list;
      TWOrderEdgesIntoChain(&rest, &edges, true, tw::kLinearTolerance);
    }
  }
  if (*vertex && sheetBody && GetBody() == sheetBody && wireBody) {
    // The wire follows the sheet; its vertex there is found again when it is needed.
    int onWire = 0;
    (void)KrMGetOrImprintVertexOnBody(wireBody, p, &onWire, true);
  }
  return TW_OK;
}

// Edges that do not join the chain are added after it instead of being lost: of five edges with
// four in a chain, the fifth comes last. Entries already taken are zero in the remaining list and
// are skipped.
void KrMLoftCrossSection::OrderEdgeList() {
  TAG_LIST rest = edges, ordered;
  TWOrderEdgesIntoChain(&rest, &ordered, true, tw::kLinearTolerance);
  for (int i = 0; i < rest.count(); ++i)
    if (rest[i]) ordered.add(rest[i]);
  edges = ordered;
}

// Makes p the section's start, with a vertex there where one is needed. Where no vertex is needed,
// just the point is recorded. Start vertices and start point are written at the end, so a failure
// leaves the earlier ones in place. Without a tolerance the linear tolerance is used.
int KrMLoftCrossSection::PlaceStartVertex(const TWPoint3 &p, bool keep, const double *tolerance) {
  const double within = tolerance ? *tolerance : tw::kLinearTolerance;
  if (pointSection || (!keep && KrMIsSinglePeriodicCurveBody(wireBody) == 0)) {
    startPoint = p;
    return 1;
  }
  int onWire = 0, onSheet = 0;
  if (KrMGetVertexOnBody(wireBody, p, &onWire, &within)) return 0;
  if (sheetBody && KrMGetVertexOnBody(sheetBody, p, &onSheet, &within)) return 0;
  if (!onWire) {
    int made = 0;
    if (ImprintPoint(p, !freeSeam || keep, &made, true, false, tw::kLinearTolerance)) return 0;
    // ImprintPoint returns a vertex of the body in use and ignores a failure on the wire that
    // follows it. Both bodies are therefore searched again, so that each start vertex belongs to
    // its own body.
    if (KrMGetVertexOnBody(wireBody, p, &onWire) || (sheetBody && KrMGetVertexOnBody(sheetBody, p, &onSheet)))
      return 0;
    if (!keep) freeSeam = 0;
  }
  startVertex = onWire;
  sheetStartVertex = onSheet;
  startPoint = p;
  return 1;
}

// Fills the string with the section's curves, each turned to run along the walk. On success the
// caller releases the string; on failure it is already released. A point section succeeds with an
// empty string and the point flag set, so callers have to test the flag before using the curves.
int KrMLoftCrossSection::MakeSectionCurve(TWGCurveString *string, bool *point) const {
  *point = false;
  TWGReleaseCurveString(string);
  const int type = BodyType();
  if (type == QZ_BODY_type_minimum_c) {
    *point = true;
    return 1;
  }
  auto fail = [&]() {
    TWGReleaseCurveString(string);
    return 0;
  };
  auto add = [&](int edge, bool reversedCurve) {
    TWG3DCurveHolder h;
    if (EdgeCurve(edge, reversedCurve, kSectionCurveTolerance, &h)) return false;
    string->curves.push_back(h);
    return true;
  };
  if (type == QZ_BODY_type_sheet_c && edges.count() > 0) {
    TAG_LIST chain;
    if (KrMCollectFinChain(&edges, startFin, &chain)) return fail();
    int fin = KrMGetNextFinInChain(0, &chain);
    for (int i = 0; i < chain.count(); ++i) {
      QZ_tag_t edge = 0;
      QZ_logical_t positive = 1;
      // A fin that is not positive runs against its edge, so the edge's curve is reversed to make
      // neighbouring curves join end to start.
      if (!fin || QZ_FIN_ask_edge(fin, &edge) || QZ_FIN_is_positive(fin, &positive) || !add(edge, !positive))
        return fail();
      fin = KrMGetNextFinInChain(fin, &chain);
    }
  } else {
    const int body = type == QZ_BODY_type_sheet_c ? wireBody : GetBody();
    int open = 0, a = 0, b = 0, start = 0;
    if (TWisOpenWire(body, &open, &a, &b)) return fail();
    TWKernelArray<QZ_tag_t> all;
    if (QZ_BODY_ask_edges(body, all.count_out(), all.out()) || all.count() == 0) return fail();
    if (open) {
      // The record is emptied after an end that does not fit. After one that fits it keeps its
      // edge, so the second end would bring the number to two and cannot replace the start already
      // found.
      AtVertex around;
      for (int v : {a, b})
        if (v && EdgesAt(v, &around) == 0 && around.leaves.size() == 1 && around.leaves[0]) start = v;
        else around = AtVertex{};
    } else {
      TWKernelArray<QZ_tag_t> vertices;
      if (QZ_BODY_ask_vertices(body, vertices.count_out(), vertices.out()) == 0 && vertices.count() > 0)
        start = vertices[0];
    }
    if (!start) {
      // Without a start there is nothing to walk from, so a single edge is the one case accepted,
      // for example a ring without vertices.
      if (all.count() != 1 || !add(all[0], false)) return fail();
    } else {
      int v = start;
      for (int i = 0; i < all.count(); ++i) {
        AtVertex around;
        if (EdgesAt(v, &around)) return fail();
        int edge = 0;
        for (size_t k = 0; k < around.edges.size() && !edge; ++k)
          if (around.leaves[k]) edge = around.edges[k];
        if (!edge) break;
        if (!add(edge, false)) return fail();
        v = KrMGetEdgeSecondVertex(edge);
        if (v == start) break;
      }
    }
  }
  if (TWGFinishCurveString(string, kSectionCurveTolerance)) return fail();
  return 1;
}

int KrMQueryEdgeCurveChain(const TAG_LIST *edges) {
  TWGCurveString s;
  for (int i = 0; i < edges->count(); ++i) {
    TWG3DCurveHolder h;
    if (EdgeCurve((*edges)[i], false, kSectionCurveTolerance, &h)) {
      TWGReleaseCurveString(&s);
      return TW_E_FAIL;
    }
    s.curves.push_back(h);
  }
  const int err = TWGFinishCurveString(&s, kSectionCurveTolerance);
  // Planarity has to be read before the string is released. The answer is 0 for planar curves and
  // 1 for others, so a non-zero result other than TW_E_FAIL is not an error.
  const int planar = s.planarity == TWG_STRING_PLANAR;
  TWGReleaseCurveString(&s);
  if (err) return TW_E_FAIL;
  return planar ? 0 : 1;
}

int KrMLoftCrossSection::ComputeCentre(TWPoint3 *centre) const {
  TWGCurveString s;
  bool point = false;
  if (!MakeSectionCurve(&s, &point)) return 0;
  double c[3];
  const int err = point ? TWG_BAD_INPUT : TWGCurveStringCentre(s, c);
  TWGReleaseCurveString(&s);
  if (err) return 0;
  *centre = TWPointFrom(c);
  return 1;
}

// A point section returns 1 but leaves the output as it was. With a direction, a curve string that
// is not planar is first flattened, on the string's own data, so the bodies do not change. The
// direction must have unit length and centrePoint must be set, as both define the plane.
int KrMLoftCrossSection::ComputeNormal(TWVector3 *out, const TWDirection3 *direction) const {
  TWGCurveString s;
  bool point = false;
  if (!MakeSectionCurve(&s, &point)) return 0;
  if (point) return 1;
  double n[3];
  int err = TWG_OK;
  if (direction && s.planarity == TWG_STRING_NOT_PLANAR) {
    // Flattened along the direction: every curve's control points dropped into the plane.
    const TWVector3 axis = TWAsVector(*direction);
    for (TWG3DCurveHolder &h : s.curves) {
      if (h.kind != TWG_CURVE_BCURVE) continue;  // a whole ellipse is planar: never flattened
      auto *b = static_cast<TWGBCurve *>(h.curve);
      for (size_t i = 0; i + 2 < b->points.size(); i += 3) {
        const TWPoint3 p{b->points[i], b->points[i + 1], b->points[i + 2]};
        // Removes the part of p that lies along the axis, measured from the centre. With the
        // centre at the origin and the axis along z, (2, 3, 5) becomes (2, 3, 0).
        const TWPoint3 q = p - TWDot(p - centrePoint, axis) * axis;
        b->points[i] = q.x, b->points[i + 1] = q.y, b->points[i + 2] = q.z;
      }
    }
  }
  err = TWGCurveStringNormal(s, n);
  TWGReleaseCurveString(&s);
  if (err) return 0;
  *out = TWVectorFrom(n);
  return 1;
}

// Shoots a ray from the centre and answers with the point where it meets the section. The first
// curve that is hit decides: one hit is a result, several hits are ambiguous and give 0, and later
// curves are not looked at.
int KrMLoftCrossSection::IntersectRay(const TWVector3 &direction, TWPoint3 *point) const {
  if (!freeSeam) return 0;
  TWGCurveString s;
  bool isPoint = false;
  if (!MakeSectionCurve(&s, &isPoint) || isPoint) return 0;
  double o[3], d[3], n[3];
  TWWrite(centrePoint, o);
  TWWrite(direction, d);
  TWWrite(normal, n);
  int result = 0;
  for (const TWG3DCurveHolder &h : s.curves) {
    int count = 0;
    double t = 0, at[3];
    if (TWGIntersectRayWithCurve(h, o, d, n, &count, &t, at)) break;
    if (count == 0) continue;
    if (count == 1) {
      *point = TWPointFrom(at);
      result = 1;
    }
    break;
  }
  TWGReleaseCurveString(&s);
  return result;
}

// Measures along the curve of the wire's first edge, so it suits sections made of one edge. A
// failure gives 0.0, which cannot be told from a point at the start.
double KrMLoftCrossSection::GetSignedDistanceFromStart(const TWPoint3 &q) const {
  TWKernelArray<QZ_tag_t> all;
  if (!wireBody || QZ_BODY_ask_edges(wireBody, all.count_out(), all.out()) || all.count() == 0) return 0.0;
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  if (QZ_EDGE_ask_geometry(all[0], 1, &curve, &cls, ends, &interval, &sense) || !curve) return 0.0;
  const QZ_VECTOR_t at = TWToKernel(q), start = TWToKernel(startPoint);
  double tq = 0.0, ts = 0.0, length = 0.0;
  if (QZ_CURVE_parameterise_vector(curve, &at, &tq) || QZ_CURVE_parameterise_vector(curve, &start, &ts) ||
      KrMGetCurveLengthBetweenPositions(q, startPoint, curve, &length))
    return 0.0;
  // Positive ahead of the start in the edge's own direction, negative behind it.
  const bool ahead = (tq >= ts) == (sense != 0);
  // With q at parameter 2, the start at 5 and an edge that runs against its curve, q lies ahead
  // and the length is positive. With the same parameters and an edge that runs with its curve, it
  // is negative.
  return ahead ? length : -length;
}

double KrMLoftCrossSection::GetLength() const {
  TWKernelArray<QZ_tag_t> all;
  if (!wireBody || QZ_BODY_ask_edges(wireBody, all.count_out(), all.out())) return 0.0;
  double total = 0.0;
  for (QZ_tag_t e : all) {
    double l = 0.0;
    // One edge that cannot be measured makes the whole length 0, so no partial sum is taken for
    // the section's length.
    if (KrMGetEdgeLength(e, &l)) return 0.0;
    total += std::fabs(l);
  }
  return total;
}

// A point gives the same position twice. A fin is replaced by its edge, and the positions are then
// the edge's own, not swapped for a fin that runs the other way.
int GetPositionsForGivenEntity(TWPoint3 *start, int entity, TWPoint3 *end, int classToken) {
  if (classToken == QZ_CLASS_point) {
    QZ_POINT_sf_t sf{};
    if (QZ_POINT_ask(entity, &sf)) {
      TWPrintMessage("failed in QZ_POINT_ask %s: %d\n", "krmcrssec", __LINE__);
      return TW_E_FAIL;
    }
    *start = *end = TWPointFrom(sf.position);
    return TW_OK;
  }
  int edge = entity;
  if (classToken == QZ_CLASS_fin) {
    QZ_tag_t e = 0;
    if (QZ_FIN_ask_edge(entity, &e)) {
      TWPrintMessage("failed in QZ_FIN_ask_edge %s: %d\n", "krmcrssec", __LINE__);
      return TW_E_FAIL;
    }
    edge = e;
  } else if (classToken != QZ_CLASS_edge) {
    TWPrintMessage("unhandled entity class found %s: %d\n", "krmcrssec", __LINE__);
    return TW_E_FAIL;
  }
  TWEdgeEndPointsArgs args{.edge = edge, .vertexMode = false, .start = {}, .end = {}};
  if (TWGetEdgeEndPoints(&args)) return TW_E_FAIL;
  *start = TWPointFrom(args.start);
  *end = TWPointFrom(args.end);
  return TW_OK;
}

// A vertex goes to the front only if it lies strictly on the side the direction points to; one in
// the plane goes to the back. The vertex to keep goes to the front untested. For the plane z = 0
// looking up, z = 3 is front and z = -1 is back.
void KrMSplitVerticesByPlane(int keep, const TWPoint3 &origin, int entity, const TWVector3 &direction, TAG_LIST *front,
                             TAG_LIST *back) {
  TAG_LIST vertices;
  if (!query_topology(entity, TWVertexClass, &vertices)) return;
  const TWDirection3 d = TWUnit(direction);
  for (int i = 0; i < vertices.count(); ++i) {
    TWPoint3 p;
    if (vertices[i] == keep) {
      front->add(vertices[i]);
    } else if (PointOfVertex(vertices[i], &p)) {
      (TWDot(TWUnit(p - origin), d) > 0 ? front : back)->add(vertices[i]);
    }
  }
}

// For the reference 10, 20, 30 the ids 10, 30 are in order, while 30, 10 give positions 2 and 0
// and break it. Ids not in the reference are ignored, and a repeated id does not break the order.
int KrMIsOrderBroken(const int *reference, int referenceCount, int n, const int *ids) {
  int previous = 0;
  for (int i = 0; i < n; ++i) {
    const int *at = std::find(reference, reference + referenceCount, ids[i]);
    if (at == reference + referenceCount) continue;
    const int position = static_cast<int>(at - reference);
    if (position < previous) return 1;
    previous = position;
  }
  return 0;
}

int KrMFitPlaneToBodyEdges(int body, KrMFittedPlane *plane) {
  constexpr double kFitTolerance = tw::kKernelFitTolerance;
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_edges(body, all.count_out(), all.out()) || all.count() == 0) return KrMLoftNoCrossing;
  TWGCurveString s;
  for (QZ_tag_t e : all) {
    TWG3DCurveHolder h;
    if (EdgeCurve(e, false, kFitTolerance, &h)) {
      TWGReleaseCurveString(&s);
      return KrMLoftNoCrossing;
    }
    s.curves.push_back(h);
  }
  double p[3], n[3];
  const int err = TWGFitPlaneToCurveString(s, p, n);
  TWGReleaseCurveString(&s);
  if (err) return KrMLoftNoCrossing;
  plane->point = TWPointFrom(p);
  plane->normal = TWVectorFrom(n);
  plane->unitNormal = TWUnit(plane->normal);
  return TW_OK;
}

// Joins the wire's edges into one B-curve that the caller owns, or returns 0. The walk goes by
// shared vertices, not by edge direction: with edges B to A and B to C and the start at A, the
// first is reversed and the second is not, giving one curve from A to C. Edges already used are
// remembered, since the one just left touches the same vertex as the next.
int KrMCombineWireEdgesToBCurve(int wire, int startVertex) {
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_edges(wire, all.count_out(), all.out()) || all.count() == 0) return 0;
  int vertex = startVertex ? startVertex : KrMGetEdgeFirstVertex(all[0]);
  std::vector<int> used;
  // Deletes the piece curves however the function is left, so the early returns below need no
  // clean-up of their own.
  struct Curves {
    std::vector<QZ_tag_t> tags;
    ~Curves() {
      for (QZ_tag_t t : tags) TWDeleteScratch(t);
    }
  } pieces;
  for (int i = 0; i < all.count(); ++i) {
    int edge = 0;
    for (QZ_tag_t e : all)
      if (std::find(used.begin(), used.end(), static_cast<int>(e)) == used.end() &&
          (KrMGetEdgeFirstVertex(e) == vertex || KrMGetEdgeSecondVertex(e) == vertex)) {
        edge = e;
        break;
      }
    if (!edge) return 0;
    used.push_back(edge);
    const bool forward = KrMGetEdgeFirstVertex(edge) == vertex;
    vertex = forward ? KrMGetEdgeSecondVertex(edge) : KrMGetEdgeFirstVertex(edge);
    int curve = 0, exact = 0;
    if (KrMMakeEdgeBCurveThroughVertices(edge, !forward, &curve, &exact, false)) return 0;
    pieces.tags.push_back(curve);
  }
  QZ_tag_t out = 0;
  if (pieces.tags.size() == 1) {
    // The piece is deleted when the function returns, so a wire of one edge must hand out a copy.
    if (QZ_ENTITY_copy(pieces.tags[0], &out)) return 0;
    return out;
  }
  QZ_INTERVAL_t interval{};
  if (QZ_BCURVE_join(static_cast<int>(pieces.tags.size()), pieces.tags.data(), &out, &interval)) return 0;
  return out;
}

// ---- the set ----

void KrMLoftCrossSections::Init() {
  count_ = 0;
  sections_ = nullptr;
  closed = 0;
  spineGiven = 0;
  openClosedJoin = singleMapMatches = 0;
  spine_ = 0;
  guide_ = 0;
  bodies_.clear();
  startVertices_.clear();
}

void KrMLoftCrossSections::Clear() {
  vertexMaps.clear();
  delete[] sections_;
  sections_ = nullptr;
  count_ = 0;
  TWDeleteScratch(guide_);
  TWDeleteScratch(spine_);
  spine_ = guide_ = 0;
  bodies_.clear();
  startVertices_.clear();
}

int KrMLoftCrossSections::SetSpineFromWire(int wire) {
  int open = 0, a = 0, b = 0;
  if (TWisOpenWire(wire, &open, &a, &b)) {
    spine_ = 0;
    return 0;
  }
  // The earlier spine is the set's own: it goes before the new one takes its place.
  TWDeleteScratch(spine_);
  spine_ = KrMCombineWireEdgesToBCurve(wire, open ? a : 0);
  // From here on the spine is treated as one that need not pass through the section centres: the
  // set looks for the points where it crosses the section planes.
  spineGiven = 1;
  return spine_ != 0;
}

int KrMLoftCrossSections::SetGuideFromWire(int wire) {
  int open = 0, a = 0, b = 0;
  if (TWisOpenWire(wire, &open, &a, &b)) {
    guide_ = 0;
    return 0;
  }
  TWDeleteScratch(guide_);
  guide_ = KrMCombineWireEdgesToBCurve(wire, open ? a : 0);
  return guide_ != 0;
}

int KrMLoftCrossSections::GetDistanceAlongSpine(int a, int b, double *distance) {
  KrMLoftCrossSection *sa = GetSection(a), *sb = GetSection(b);
  if (!sa || !sb || !spine_) return 0;
  TWPoint3 pa = sa->centrePoint, pb = sb->centrePoint;
  // A spine made through the centres can be measured from centre to centre. On a given one the
  // centres may lie beside the curve, so each is replaced by the crossing with its section's
  // plane; both normals must be set by then.
  if (spineGiven && (KrMIntersectCurveWithPlane(spine_, sa->normal, pa, &pa) ||
                     KrMIntersectCurveWithPlane(spine_, sb->normal, pb, &pb)))
    return 0;
  return KrMGetCurveLengthBetweenPositions(pa, pb, spine_, distance) == TW_OK;
}

// Clears the set first, which also deletes the spine and the guide, so those have to be given
// after the size. One element more than asked is allocated, but count_ stays n and GetSection does
// not hand out the extra one. A size of zero or less leaves an empty set and succeeds.
int KrMLoftCrossSections::SetSize(int n) {
  Clear();
  if (n <= 0) return 1;
  sections_ = new (std::nothrow) KrMLoftCrossSection[static_cast<size_t>(n) + 1];
  if (!sections_) return 0;
  count_ = n;
  return 1;
}

// Index -1 means the last section. In a closed set of 3, index 3 wraps to section 0, so a loop
// over neighbouring pairs can take in the closing pair. Other indices out of range give null.
KrMLoftCrossSection *KrMLoftCrossSections::GetSection(int index) {
  if (!sections_) return nullptr;
  if (index == -1) return &sections_[count_ - 1];
  if (index == count_ && closed) return &sections_[0];
  if (index < 0 || index >= count_) return nullptr;
  return &sections_[index];
}

// The list is built on the first call and kept until the set is cleared, so a later change of a
// section's body or of useSheet does not show in it. Building it also alters sheets: faces without
// a surface are deleted from them.
const int *KrMLoftCrossSections::GetBodies() {
  if (!bodies_.empty() || count_ == 0) return bodies_.data();
  for (int i = 0; i < count_; ++i) {
    const int body = sections_[i].GetBody();
    bodies_.push_back(body);
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) continue;
    for (QZ_tag_t f : faces) {
      QZ_tag_t surf = 0;
      if (QZ_FACE_ask_surf(f, &surf) || !surf) (void)QZ_FACE_delete_from_sheet_body(f);  // the loft takes none
    }
  }
  return bodies_.data();
}

const int *KrMLoftCrossSections::GetStartVertices() {
  // Collected once and kept, like the bodies, so start vertices have to be placed before the first
  // call.
  if (startVertices_.empty())
    for (int i = 0; i < count_; ++i) startVertices_.push_back(sections_[i].GetStartVertex());
  return startVertices_.data();
}

int KrMLoftCrossSections::OrientFromStartVertices() {
  int result = 1;
  for (int i = 0; i < count_ && result; ++i) result = sections_[i].OrientFromStartVertex();
  return result;
}

// Makes the spine when it is first needed, through the centres in section order, so all centres
// must be set by then. With fewer than two sections there is nothing to join and the result is 0
// unless a spine was given.
int KrMLoftCrossSections::GetSpineCurve() {
  if (spine_ || count_ <= 1) return spine_;
  std::vector<TWPoint3> centres;
  for (int i = 0; i < count_; ++i) centres.push_back(sections_[i].centrePoint);
  if (!KrMMakeCurveThroughPoints(count_, centres.data(), nullptr, &spine_))
    TWPrintMessage("Error: Out of memory in %s: %d\n", "krmcrssec", __LINE__);
  return spine_;
}

int KrMLoftCrossSections::GetSpineParameter(int index, TWDirection3 *tangent, double *parameter) {
  const int spine = GetSpineCurve();
  // With fewer than two sections a missing spine counts as success, but tangent and parameter are
  // left unwritten.
  if (!spine) return count_ < 2 ? 1 : 0;
  KrMLoftCrossSection *s = GetSection(index);
  if (!s) return 0;
  TWPoint3 p = s->centrePoint;
  if (spineGiven) {
    if (TWLength(s->normal) == 0.0 && !s->ComputeNormal(&s->normal)) return 0;
    if (KrMIntersectCurveWithPlane(spine, s->normal, p, &p)) return 0;
  }
  const QZ_VECTOR_t at = TWToKernel(p);
  double t = 0.0;
  int err = QZ_CURVE_parameterise_vector(spine, &at, &t);
  // The kernel refuses a point that lies off the curve. The parameter of the nearest point on the
  // curve is then used, so a centre slightly beside the spine still gets a tangent.
  if (err == QZ_ERROR_not_on_surface) {
    const QZ_range_o_t options = KrMMinimumRangeOptions();
    QZ_range_r_t range{};
    if (QZ_GEOM_range_vector(spine, &at, &options, &range) || range.result != QZ_range_result_found_c) return 0;
    t = range.end[0].parameters[0];
  } else if (err) {
    return 0;
  }
  if (parameter) *parameter = t;
  QZ_VECTOR_t d[2];
  if (QZ_CURVE_eval(spine, t, 1, d)) return 0;
  *tangent = TWUnit(TWVectorFrom(d[1]));
  return 1;
}

// Makes the spine run from the first section towards the second. Returns 1 only when it was
// reversed, so 0 covers both a spine that already ran right and one that could not be judged.
int KrMLoftCrossSections::OrientSpine() {
  const int spine = GetSpineCurve();
  if (!spine || count_ < 1 || sections_[0].pointSection) return 0;
  (void)sections_[0].ComputeNormal(&sections_[0].normal);  // the spine judges by centres
  TWDirection3 tangent{};
  double t0 = 0.0, reference = 0.0;
  if (!GetSpineParameter(0, &tangent, &t0)) t0 = 0.0;
  if (count_ == 1) {
    QZ_INTERVAL_t interval{};
    if (QZ_CURVE_ask_interval(spine, &interval)) return 0;
    // A single section is compared with the middle of the spine. On a range of 0 to 10 with the
    // section at 8, the middle 5 lies before it, so the spine is reversed to begin on the
    // section's side.
    reference = 0.5 * (interval.value[0] + interval.value[1]);
  } else {
    if (!sections_[1].pointSection) (void)sections_[1].ComputeNormal(&sections_[1].normal);
    if (!GetSpineParameter(1, &tangent, &reference)) return 0;
  }
  if (!(reference < t0)) return 0;
  QZ_tag_t reversedSpine = 0;
  if (QZ_CURVE_make_curve_reversed(spine, &reversedSpine)) return 0;
  TWDeleteScratch(spine_);
  spine_ = reversedSpine;
  return 1;
}

namespace {

// Whether the segments a0-a1 and b0-b1, lying in one plane, cross.
bool SegmentsCross(const TWPoint3 &a0, const TWPoint3 &a1, const TWPoint3 &b0, const TWPoint3 &b1) {
  // The segments cross if the ends of each lie on opposite sides of the other. Both products must
  // be below zero, so segments that merely touch at an end do not count, and nearly parallel ones
  // are dismissed beforehand because their normal is unusable.
  const TWVector3 n = TWCross(a1 - a0, b1 - b0);
  if (TWLength(n) < tw::kLinearTolerance) return false;
  auto side = [&](const TWPoint3 &p, const TWPoint3 &q, const TWPoint3 &r) { return TWDot(TWCross(q - p, r - p), n); };
  return side(a0, a1, b0) * side(a0, a1, b1) < 0 && side(b0, b1, a0) * side(b0, b1, a1) < 0;
}

}  // namespace

// Turns the sections to one direction along the spine. Without the twist check each normal is
// compared with the spine's tangent at its section; with it, neighbours are compared by the way
// they leave their start vertices. The spine is oriented first because its tangents are the
// measure, and the normals are computed next for both ways.
int KrMLoftCrossSections::OrientSections(bool twistCheck) {
  if (count_ == 0) return 1;
  (void)OrientSpine();  // a spine that cannot be judged is taken as it runs
  if (count_ == 1) return 1;
  int good = 1;
  for (int i = 0; i < count_ && good; ++i) {
    TWDirection3 e{};
    good = GetSpineParameter(i, &e, nullptr);
    KrMLoftCrossSection &s = sections_[i];
    if (!good || s.pointSection) continue;
    const TWVector3 saved = s.normal;
    // The spine's tangent serves as the direction for flattening a section that is not planar. If
    // no normal comes out, the earlier one is put back.
    if (!s.ComputeNormal(&s.normal, &e)) s.normal = saved;
  }
  if (!twistCheck) {
    for (int i = 0; i < count_ && good; ++i) {
      TWDirection3 e{};
      good = GetSpineParameter(i, &e, nullptr);
      if (!good) break;
      KrMLoftCrossSection &s = sections_[i];
      // A section whose normal is too short to judge is given the tangent itself, so the test
      // below finds it agreeing and leaves it as it runs.
      const TWVector3 n = TWLength(s.normal) < tw::kParallelTolerance ? TWAsVector(e) : s.normal;
      if (TWDot(TWUnit(n), e) < 0) s.Reverse();
    }
    return good;
  }
  constexpr double kStep = 1e-4;
  for (int i = 0; i + 1 < count_; ++i) {
    KrMLoftCrossSection &s0 = sections_[i], &s1 = sections_[i + 1];
    // The comparison needs a fixed start vertex on both sections, which points and sections with a
    // free seam do not offer.
    if (s0.pointSection || s1.pointSection || s0.freeSeam || s1.freeSeam) continue;
    TWPoint3 a0, a1, b0, b1;
    int e0 = 0, e1 = 0;
    const int v0 = s0.GetStartVertex(), v1 = s1.GetStartVertex();
    if (!PointOfVertex(v0, &a0) || !PointOfVertex(v1, &a1)) continue;
    (void)s0.GetNextVertex(v0, &e0, nullptr);
    (void)s1.GetNextVertex(v1, &e1, nullptr);
    if (!e0 || !e1 || TWGetPositionAtADistanceOnTheEdge(v0, e0, kStep, &b0) ||
        TWGetPositionAtADistanceOnTheEdge(v1, e1, kStep, &b1))
      continue;
    const TWVector3 n = TWCross(a0 - b0, a1 - b0);
    if (TWLength(n) < tw::kLinearTolerance) continue;
    const TWDirection3 u = TWUnit(n);
    // The crossing test expects all four points in one plane, so b1 is dropped into the plane
    // through a0, a1 and b0.
    const TWPoint3 b1p = b1 - TWDot(b1 - b0, u) * u;
    // Joins the two starts, and the two points a small step further on. With starts at (0, 0) and
    // (1, 0) and steps to (0, h) and (1, -h), the lines cross at (0.5, 0): the sections run
    // opposite ways and the second is reversed. Pairs are taken in order, so the next pair already
    // sees the corrected section.
    if (SegmentsCross(a0, a1, b0, b1p)) s1.Reverse();
  }
  return good;
}
