/*
 * Turns the kernel's tracking of a sweep into a table from new faces to the source edges they came
 * from, and prepares the scalar laws handed to a sweep. The table is built first; a second step
 * then renames its entries for body faces that carry two or more parent faces, so it must run on
 * the same record. When caps are classified, faces grown from source faces go to the start or end
 * cap list instead of the table, by the tangency test at the end, which rests on the small
 * distance, normal and fin helpers. Laws are held as splines with distinct knots, and a linear law
 * passes through the same conversion as any other curve.
 */
#include "surfacing/sweep_tracking.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/common.h"
#include "geomlib/geomlib_curves.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/parent_faces.h"
#include "loft/position_queries.h"
#include "loft/track_record.h"
#include "math/tolerances.h"
#include "taglist/tag_list.h"

namespace {

// Entities of a face lying against another face are this close, and their normals this parallel.
constexpr double kTouchTolerance = tw::kPointTolerance;

bool IsEdge(const QZ_TOPOL_track_record_t &r, int k) { return r.original_classes[k] == QZ_CLASS_edge; }
bool IsFace(const QZ_TOPOL_track_record_t &r, int k) { return r.original_classes[k] == QZ_CLASS_face; }

// Appends an entry {face, origins} to the record; false when memory runs out.
bool Append(KrMLoftSweepTrackRecord *record, int face, const std::vector<int> &origins) {
  // At least one element is allocated, so an entry without origins still has an array of its own.
  int *copy = new (std::nothrow) int[origins.empty() ? 1 : origins.size()]();
  if (!copy) return false;
  for (size_t k = 0; k < origins.size(); ++k) copy[k] = origins[k];
  // There is no bounds check here: the record must have been created with room for every product
  // that will be appended.
  const int i = record->count++;
  record->newFaces[i] = face;
  record->originCounts[i] = static_cast<int>(origins.size());
  record->origins[i] = copy;
  return true;
}

// A count of zero still asks the kernel for one element, so the request is never for zero bytes.
template <class T>
int Alloc(TWKernelArray<T> *array, int count) {
  return QZ_MEMORY_alloc(sizeof(T) * static_cast<size_t>(count > 0 ? count : 1), reinterpret_cast<void **>(array->out()));
}

}  // namespace

int TW_SWEEP_build_dependency_list(const QZ_TOPOL_track_r_t &tracking, KrMLoftSweepTrackRecord **record,
                                   bool classifyCaps) {
  // The sum over all records is an upper bound for the table, since each product is appended at
  // most once and classified caps not at all.
  int products = 0;
  for (int i = 0; i < tracking.n_track_records; ++i) products += tracking.track_records[i].n_product_topols;
  // A record handed in keeps its cap lists; its entries start again.
  TAG_LIST startCaps, endCaps;
  // The cap lists are copied out before the old record is freed, because they live inside it.
  if (*record) {
    startCaps = (*record)->startCaps;
    endCaps = (*record)->endCaps;
    KrMFreeLoftSweepTrackRecord(record);
  }
  *record = KrMNewLoftSweepTrackRecord(products);
  if (!*record) return TW_E_OUTOFMEMORY;
  KrMLoftSweepTrackRecord *r = *record;
  r->startCaps = startCaps;
  r->endCaps = endCaps;
  // Every failure after this point frees the partly filled record, so the caller must not go on
  // using one it passed in.
  auto fail = [record](int code) {
    KrMFreeLoftSweepTrackRecord(record);
    return code;
  };
  for (int i = 0; i < tracking.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &t = tracking.track_records[i];
    if (t.n_original_topols < 1) return fail(TW_E_FAIL);
    // The first non-null face or edge among the originals decides how the whole record is read.
    // For example, originals {vertex, edge, edge} give the edge kind and two origins, while a
    // record of vertices alone fails the build.
    int kind = 0;
    for (int k = 0; k < t.n_original_topols && !kind; ++k)
      if (t.original_topols[k] && (IsFace(t, k) || IsEdge(t, k))) kind = t.original_classes[k];
    if (!kind) return fail(TW_E_FAIL);
    std::vector<int> origins;
    if (kind == QZ_CLASS_edge) {
      for (int k = 0; k < t.n_original_topols; ++k) {
        // Vertices among the sources stand for no face side; anything else must be an edge.
        if (!t.original_topols[k] || t.original_classes[k] == QZ_CLASS_vertex) continue;
        if (!IsEdge(t, k)) return fail(TW_E_FAIL);
        origins.push_back(t.original_topols[k]);
      }
    } else if (classifyCaps) {
      // A product tangent to the source face, in the sense of the test below, is an end cap; any
      // other is a start cap. These products get no table entry.
      for (int k = 0; k < t.n_original_topols; ++k) {
        if (!t.original_topols[k] || !IsFace(t, k)) continue;
        for (int p = 0; p < t.n_product_topols; ++p) {
          const int product = t.product_topols[p];
          (KrMIsFaceTangentToEntityAtVertex(product, t.original_topols[k]) ? r->endCaps : r->startCaps)
              .add_no_check(product);
        }
      }
      continue;
    } else {
      // Without classification a face made from a source face is recorded against all the edges of
      // that source face, so origins are edges in either case.
      for (int k = 0; k < t.n_original_topols; ++k) {
        if (!t.original_topols[k] || !IsFace(t, k)) continue;
        TWKernelArray<QZ_tag_t> edges;
        if (QZ_FACE_ask_edges(t.original_topols[k], edges.count_out(), edges.out())) return fail(TW_E_FAIL);
        for (QZ_tag_t e : edges) origins.push_back(e);
      }
    }
    // Each product receives its own copy of the origins, so entries can be released independently.
    for (int p = 0; p < t.n_product_topols; ++p)
      if (!Append(r, t.product_topols[p], origins)) return fail(TW_E_OUTOFMEMORY);
  }
  return TW_OK;
}

// Retargets table entries and cap lists from parent faces to the body face that now stands for
// them. If faces 12 and 15 are the parents of face 12, entries for both end up naming 12; the
// entries stay separate, each with its own origins.
int KrMReArrangeTrackingInformation(KrMLoftSweepTrackRecord **record, int body) {
  if (!record || !*record) return TW_E_FAIL;
  KrMLoftSweepTrackRecord *r = *record;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return TW_E_FAIL;
  for (QZ_tag_t face : faces) {
    TAG_LIST parents;
    if (KrMGetParentFaceTagFromTempAttrib(face, parents)) return TW_E_FAIL;
    // With fewer than two parents nothing was joined, and the entries are left as they are.
    if (parents.valid_count() < 2) continue;
    for (int parent : parents.to_vector()) {
      for (int i = 0; i < r->count; ++i)
        if (r->newFaces[i] == parent) r->newFaces[i] = face;
      for (TAG_LIST *caps : {&r->startCaps, &r->endCaps})
        if (caps->remove(parent) > 0) caps->add(face);
    }
  }
  return TW_OK;
}

// The returned struct borrows the law's arrays, so the law must outlive it and keep its arrays
// unchanged while it is in use.
QZ_sweep_law_t KrMSweepLaw::View() const {
  return QZ_sweep_law_t{
      .law_type = kind,
      .n_vertices = vertexCount,
      .vertices = vertices.get(),
      .values = vertexValues.get(),
      .degree = degree,
      .n_law_values = valueCount,
      .dimension = dimension,
      .law_flag = 0,
      .law_values = values.get(),
      .n_knots = knotCount,
      .knot_mult = knotMultiplicities.get(),
      .knots = knots.get(),
      .knot_type = knotType,
      .closed = 0,
      .periodic = 0,
  };
}

// Only the x coordinate of each control point becomes a law value. The old values and knots are
// dropped first, so a failed call leaves the law with zero counts rather than its former data.
int ConvertGBspCurveToLawCurve(KrMSweepLaw *law, const TWGBCurve &spline) {
  law->valueCount = law->knotCount = 0;
  (void)law->values.reset();
  (void)law->knots.reset();
  (void)law->knotMultiplicities.reset();
  if (spline.order < 1 || TWGCheckBCurve(spline)) return TW_E_INVALIDARG;
  // Distinct knots and their multiplicities, from the full knot vector.
  std::vector<double> distinct;
  std::vector<int> mults;
  // Knots within tolerance of the group's first value count as repeats: 0, 0, 1, 1 becomes the
  // distinct knots 0, 1 with multiplicities 2, 2.
  for (double k : spline.knots) {
    if (!distinct.empty() && std::fabs(k - distinct.back()) <= tw::kParameterTolerance) {
      ++mults.back();
    } else {
      distinct.push_back(k);
      mults.push_back(1);
    }
  }
  const int n = spline.count();
  const int nk = static_cast<int>(distinct.size());
  // The arrays are filled as locals and moved into the law only once all three allocations have
  // succeeded.
  TWKernelArray<double> values, knots;
  TWKernelArray<int> multiplicities;
  int err = Alloc(&values, n);
  if (!err) err = Alloc(&knots, nk);
  if (!err) err = Alloc(&multiplicities, nk);
  if (err) return err;
  for (int i = 0; i < n; ++i) values[i] = spline.points[3 * i];
  for (int i = 0; i < nk; ++i) knots[i] = distinct[i], multiplicities[i] = mults[i];
  law->degree = spline.order - 1;
  law->dimension = 1;
  law->valueCount = n;
  law->values = std::move(values);
  law->knotCount = nk;
  law->knots = std::move(knots);
  law->knotMultiplicities = std::move(multiplicities);
  return TW_OK;
}

// Builds a law running from start to end by way of a spline through two points whose x values are
// the two ends. In the fallback, start 2 and end 5 give law values 2, 5 at degree 1. Equal ends
// make the two points coincide.
int KrMMakeLinearLaw(KrMSweepLaw *law, double start, double end) {
  QZ_VECTOR_t points[2] = {{{start, start, 0.0}}, {{end, end, 0.0}}};
  const QZ_BCURVE_splinewise_o_t options{.o_t_version = 1,
                                         .n_positions = 2,
                                         .positions = points,
                                         .start_condition = QZ_BCURVE_end_open_c,
                                         .end_condition = QZ_BCURVE_end_open_c,
                                         .fit = QZ_BCURVE_fit_interpolate_c};
  TWGBCurve spline;
  QZ_tag_t bcurve = 0;
  if (QZ_BCURVE_create_splinewise(&options, &bcurve) == 0 && bcurve) {
    CTWScratchEntity owner(bcurve);
    QZ_BCURVE_sf_t sf{};
    const int err = QZ_BCURVE_ask(bcurve, &sf);
    if (err) return err;
    TWKernelArray<double> vertex(sf.vertex), knot(sf.knot);
    TWKernelArray<int> mult(sf.knot_mult);
    spline.order = sf.degree + 1;
    // The step between vertices is the kernel's own dimension, but three coordinates are kept for
    // each, as the conversion expects.
    for (int i = 0; i < sf.n_vertices; ++i)
      for (int c = 0; c < 3; ++c) spline.points.push_back(vertex[sf.vertex_dim * i + c]);
    // Knots are repeated by multiplicity because the conversion takes the full knot vector and
    // groups it again.
    for (int i = 0; i < sf.n_knots; ++i)
      for (int m = 0; m < mult[i]; ++m) spline.knots.push_back(knot[i]);
  } else {
    // Refused: the straight spline through the two points.
    spline.order = 2;
    spline.points = {start, start, 0.0, end, end, 0.0};
    spline.knots = {0.0, 0.0, 1.0, 1.0};
  }
  return ConvertGBspCurveToLawCurve(law, spline);
}

// ---- face and edge tests --------------------------------------------------------------------

namespace {

bool VertexPosition(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (TWGetVertexPointChecked(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

// On success, nearest receives the entity within the queried one where the closest point lies,
// which lets the tangency test tell a boundary hit from an interior one.
bool DistanceTo(int entity, const TWPoint3 &p, double *distance, int *nearest = nullptr) {
  const QZ_range_o_t options = KrMMinimumRangeOptions();
  QZ_range_r_t range{};
  const QZ_VECTOR_t at = TWToKernel(p);
  if (QZ_TOPOL_range_vector(entity, &at, &options, &range) || range.result != QZ_range_result_found_c) return false;
  *distance = range.distance;
  if (nearest) *nearest = range.end[0].entity;
  return true;
}

// The face's outward normal at the position; false when it cannot be had.
bool NormalAt(int face, const TWPoint3 &p, TWVector3 *n) {
  const double xyz[3] = {p.x, p.y, p.z};
  double out[3];
  if (TWGetFaceNormalAtPosition(face, xyz, out)) return false;
  *n = TWVector3{out[0], out[1], out[2]};
  // A normal of nearly zero length is refused, so callers can scale it to unit length.
  return TWLength(*n) > tw::kLinearTolerance;
}

// The fin of the edge in a loop of the face (0 when none).
int FinOnFace(int edge, int face) {
  TWKernelArray<QZ_tag_t> fins;
  if (QZ_EDGE_ask_fins(edge, fins.count_out(), fins.out())) return 0;
  for (QZ_tag_t fin : fins) {
    QZ_tag_t f = 0;
    if (QZ_FIN_ask_face(fin, &f) == 0 && f == face) return fin;
  }
  return 0;
}

// The edges at the vertex with whether each leaves it.
struct EdgesAt {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> leaves;
  // The two arrays run in parallel: leaves[i] belongs to edges[i].
  bool Ask(int vertex) { return QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), leaves.out()) == 0; }
  int LeavesOf(int edge) const {
    for (int i = 0; i < edges.count(); ++i)
      if (edges[i] == edge) return leaves[i] ? 1 : 0;
    // An edge not at the vertex gives -1, distinct from 0 for one that does not leave it.
    return -1;
  }
};

bool EdgeTangent(int edge, int vertex, TWVector3 *t) {
  double xyz[3];
  if (TWGetEdgeTangentAtVertex(edge, vertex, xyz)) return false;
  *t = TWVector3{xyz[0], xyz[1], xyz[2]};
  return true;
}

}  // namespace

// Tests whether a lies along b by sampling its start, middle and end. The test is one-sided: an
// edge from 0 to 4 lies on one from 0 to 10, but not the reverse, so callers try both orders.
// sameEnds is set when the ends also match, in either direction.
int KrMIsEdgeOnEdge(int a, int b, int *sameEnds) {
  *sameEnds = 0;
  double start[3], end[3], mid[3];
  if (!TW_EDGE_ask_end_points(a, start, end) || TWGetEdgeMidPoint(a, mid)) return 0;
  for (const double *p : {start, mid, end}) {
    double d = 0.0;
    if (!DistanceTo(b, TWPointFrom(p), &d) || d > kTouchTolerance) return 0;
  }
  double bs[3], be[3];
  if (TW_EDGE_ask_end_points(b, bs, be)) {
    const TWPoint3 as = TWPointFrom(start), ae = TWPointFrom(end), s = TWPointFrom(bs), e = TWPointFrom(be);
    if ((TWDistance(as, s) <= kTouchTolerance && TWDistance(ae, e) <= kTouchTolerance) ||
        (TWDistance(as, e) <= kTouchTolerance && TWDistance(ae, s) <= kTouchTolerance))
      *sameEnds = 1;
  }
  return 1;
}

// Works in two stages. First it looks for vertices of the face that touch the other face with
// parallel or opposed normals; none gives 0, and if none of them meets the other's boundary the
// answer is 1. Otherwise the first one that does becomes the deciding vertex, and the directions
// of the two boundaries there settle the answer.
int KrMIsFaceTangentToEntityAtVertex(int face, int other) {
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_FACE_ask_vertices(face, vertices.count_out(), vertices.out())) return 0;
  int result = 0;
  int decidingVertex = 0, recorded = 0;
  double nDot = 1.0;
  for (QZ_tag_t v : vertices) {
    TWPoint3 p;
    double d = 0.0;
    int nearest = 0;
    if (!VertexPosition(v, &p) || !DistanceTo(other, p, &d, &nearest) || d > kTouchTolerance) continue;
    TWVector3 nF, nE;
    if (!NormalAt(face, p, &nF) || !NormalAt(other, p, &nE)) continue;
    nF = TWUnitVector(nF), nE = TWUnitVector(nE);
    // The absolute value lets opposed normals through; their sign is kept in nDot and accounted
    // for at the end.
    if (1.0 - std::fabs(TWDot(nF, nE)) > kTouchTolerance) continue;
    result = 1;
    QZ_class_t cls = 0;
    if (!decidingVertex && nearest && QZ_ENTITY_ask_class(nearest, &cls) == 0 &&
        (cls == QZ_CLASS_edge || cls == QZ_CLASS_vertex)) {
      decidingVertex = v;
      recorded = nearest;
      nDot = TWDot(nF, nE);
    }
  }
  if (!result || !decidingVertex) return result;
  // The boundaries at the deciding vertex must run as two faces of one surface do.
  EdgesAt atF;
  if (!atF.Ask(decidingVertex)) return 0;
  QZ_class_t cls = 0;
  if (QZ_ENTITY_ask_class(recorded, &cls)) return 0;
  int edgeF = 0, finE = 0, leavesF = 0, leavesE = 0;
  // The vertex touches the recorded edge rather than one of its vertices, so that edge cannot be
  // looked up among the edges at a vertex; its sense is worked out from directions instead.
  if (cls == QZ_CLASS_edge) {
    for (QZ_tag_t e : atF.edges) {
      int same = 0;
      if (!FinOnFace(e, face) || !(KrMIsEdgeOnEdge(e, recorded, &same) || KrMIsEdgeOnEdge(recorded, e, &same))) continue;
      edgeF = e;
      break;
    }
    if (!edgeF) return 0;
    finE = FinOnFace(recorded, other);
    TWVector3 tF, tE;
    leavesF = atF.LeavesOf(edgeF);
    if (!EdgeTangent(edgeF, decidingVertex, &tF)) return 0;
    double start[3], end[3];
    if (!TW_EDGE_ask_end_points(recorded, start, end)) return 0;
    // The chord from start to end stands for the edge's direction. If leavesF is 1 and the chord
    // runs against the tangent, leavesE becomes 0.
    tE = TWPointFrom(end) - TWPointFrom(start);
    // The recorded edge's own sense there: F's sense when they run the same way, else flipped.
    leavesE = TWDot(tF, tE) >= 0.0 ? leavesF : 1 - leavesF;
  } else {
    // Here two vertices meet, so edges at both are paired until two coincide and each has a fin on
    // its own face.
    EdgesAt atE;
    if (!atE.Ask(recorded)) return 0;
    for (QZ_tag_t e : atF.edges) {
      for (int j = 0; j < atE.edges.count() && !edgeF; ++j) {
        int same = 0;
        const int eE = atE.edges[j];
        if (!(KrMIsEdgeOnEdge(e, eE, &same) || KrMIsEdgeOnEdge(eE, e, &same))) continue;
        if (!FinOnFace(e, face) || !FinOnFace(eE, other)) continue;
        edgeF = e;
        finE = FinOnFace(eE, other);
        leavesE = atE.leaves[j] ? 1 : 0;
      }
      if (edgeF) break;
    }
    if (!edgeF) return 0;
    leavesF = atF.LeavesOf(edgeF);
  }
  const int finF = FinOnFace(edgeF, face);
  QZ_logical_t posF = 0, posE = 0;
  if (!finF || !finE || QZ_FIN_is_positive(finF, &posF) || QZ_FIN_is_positive(finE, &posE)) return 0;
  // After the flips, a and b say whether each face's loop arrives at the vertex along the shared
  // edge. Two positive fins on edges that both leave give false and false, hence 1 when the
  // normals agree; opposed normals reverse a, hence 0.
  bool a = posF != 0, b = posE != 0;
  if (leavesF == 1) a = !a;
  if (leavesE == 1) b = !b;
  if (nDot < 0.0) a = !a;
  return a == b ? 1 : 0;
}
