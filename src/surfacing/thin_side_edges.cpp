/*
 * Works out how far the side edges of an offset sheet, those meeting its open boundary, must run
 * to reach the cap faces. The edges are gathered with their boundary vertices, turned into records
 * holding curve, interval and sense, intersected with the caps, and then cut down to one hit per
 * record. Trace intervals and extension lengths read the first hit, so they need that sequence to
 * be complete, and fall back on a ray where no hit is left. The same reach sizes the box that a
 * free-form boundary surface would have to cover. The last functions swap edge curves and keep
 * their direction in step with the edge.
 */
#include "surfacing/thin_side_edges.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/face_normals.h"
#include "surfacing/thin_attributes.h"

namespace {

// How far past a side edge's reach a surface is grown: three times the reach.
constexpr double kGrowthFactor = 3.0;
// Sample fractions along an open edge whose outward rays size a surface's growth.
constexpr double kSampleFractions[] = {0.0, 0.33, 0.66};
// A hit this near the ray's start counts as at the start.
constexpr double kRayStartTolerance = tw::kLinearTolerance;

int EdgeVertices(int edge, int vertices[2]) { return QZ_EDGE_ask_vertices(edge, vertices); }

}  // namespace

// Counts a curve as periodic only if it is both closed and periodic, and takes the length of its
// parameter range as the period, so a range from 0 to 6.28 gives 6.28. When the result is false,
// including on a failed query, the period is not written, so callers must test the result first.
bool KrMCurvePeriod(int curve, double *period) {
  QZ_PARAM_sf_t param{};
  if (QZ_CURVE_ask_param(curve, &param) != QZ_ERROR_no_errors) return false;
  if (param.closure != QZ_PARAM_closed_c || param.periodic != QZ_PARAM_periodic_yes_c) return false;
  *period = param.range.value[1] - param.range.value[0];
  return true;
}

// Looks from each vertex of the open boundary for edges lying between two offset faces. The vertex
// list filled here is what later tells the boundary end of a side edge from its far end, so the
// same list must be handed on.
int KrMCollectSideEdges(int sheet, TAG_LIST *sideEdges, TAG_LIST *openEdges, TAG_LIST *vertices) {
  int err = KrMGetOpenBoundaryEdges(sheet, openEdges);
  if (err) return err;
  for (int edge : openEdges->to_vector()) {
    int ends[2] = {0, 0};
    if ((err = EdgeVertices(edge, ends))) return err;
    for (int k = 0; k < 2; ++k) {
      // An edge without vertices gives zeros and is passed over, and a closed edge with the same
      // vertex at both ends is examined once.
      if (!ends[k] || (k == 1 && ends[1] == ends[0])) continue;
      std::vector<int> atVertex;
      TWKernelArray<QZ_logical_t> orients;
      TWKernelArray<QZ_tag_t> edges;
      if ((err = QZ_VERTEX_ask_oriented_edges(ends[k], edges.count_out(), edges.out(), orients.out()))) return err;
      for (int e : edges)
        if (KrMIsEdgeBetweenOffsetFaces(e)) {
          sideEdges->add(e);
          vertices->add(ends[k]);
        }
    }
  }
  // A side edge with both ends on the boundary is split, so that every one reaches it once.
  std::vector<int> added;
  // The loop walks a copy, so edges can be removed from the list and split while it runs.
  for (int edge : sideEdges->to_vector()) {
    int ends[2] = {0, 0};
    if ((err = EdgeVertices(edge, ends))) return err;
    if (vertices->find(ends[0]) < 0 || vertices->find(ends[1]) < 0) continue;
    double mid[3];
    if ((err = TWGetEdgeMidPoint(edge, mid))) return err;
    const QZ_POINT_sf_t sf{TWToKernel(mid)};
    QZ_tag_t point = 0, newVertex = 0, newEdge = 0;
    if ((err = QZ_POINT_create(&sf, &point))) return err;
    // The new midpoint vertex is deliberately kept out of the vertex list. An edge from A to B
    // with both on the boundary becomes A to M and M to B, each with one boundary end and M as its
    // far end. The old tag stays with one half, which is why both tags are added again below.
    if ((err = QZ_EDGE_imprint_point(edge, point, &newVertex, &newEdge))) return err;
    sideEdges->remove(edge);
    added.push_back(edge);
    added.push_back(newEdge);
  }
  // The list is rebuilt without the holes the split edges left.
  std::vector<int> kept = sideEdges->to_vector();
  kept.insert(kept.end(), added.begin(), added.end());
  *sideEdges = TAG_LIST();
  sideEdges->add(kept.data(), static_cast<int>(kept.size()));
  return 0;
}

// Gives one face per open edge that has fins: the first one carrying the offset mark, or the face
// of the last fin when none does.
int KrMGetBoundaryOffsetFaces(int sheet, TAG_LIST *faces) {
  TAG_LIST open;
  int err = KrMGetOpenBoundaryEdges(sheet, &open);
  if (err) return err;
  for (int edge : open.to_vector()) {
    std::vector<int> fins;
    if ((err = TWAskKernelList(QZ_EDGE_ask_fins, edge, &fins))) return err;
    for (int fin : fins) {
      int face = 0;
      if ((err = QZ_FIN_ask_face(fin, &face))) return err;
      if (KrMHasThinfeatOffsetMark(face) || fin == fins.back()) {
        faces->add(face);
        break;
      }
    }
  }
  return 0;
}

// Fills at most n records in list order, stopping early if there are fewer edges. The boundary
// vertex is the first end found in the vertex list, else the second, else 0.
int KrMPrepareSideEdgeRecords(TAG_LIST *sideEdges, TAG_LIST *vertices, int n, KrMThinEdgeRecord *records, int) {
  const std::vector<int> edges = sideEdges->to_vector();
  for (int i = 0; i < n && i < static_cast<int>(edges.size()); ++i) {
    KrMThinEdgeRecord &r = records[i];
    r.edge = edges[static_cast<size_t>(i)];
    int ends[2] = {0, 0};
    int err = EdgeVertices(r.edge, ends);
    if (err) return err;
    r.boundaryVertex = vertices->find(ends[0]) >= 0 ? ends[0] : (vertices->find(ends[1]) >= 0 ? ends[1] : 0);
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t at[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    if ((err = QZ_EDGE_ask_geometry(r.edge, QZ_LOGICAL_true, &curve, &klass, at, &interval, &sense))) return err;
    r.curveClass = klass;
    // Start and end follow the curve, not the edge. This flag says whether the edge's first vertex
    // lies at start (true) or at end (false), and all later choices of side depend on it.
    r.sameSense = sense != QZ_LOGICAL_false;
    r.start = interval.value[0];
    r.end = interval.value[1];
    r.curve = curve;
    // A trimmed curve is extended along its basis, in the basis's parameters.
    if (klass == QZ_CLASS_trcurve) {
      QZ_TRCURVE_sf_t sf{};
      if ((err = QZ_TRCURVE_ask(curve, &sf))) return err;
      r.curve = sf.basis_curve;
    }
  }
  return 0;
}

// Only B-surfaces, offset and swept surfaces qualify. A plane or cylinder gives 0, and so does a
// surface whose class cannot be read.
int KrMIsExtensionCandidateSurface(int surface) {
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(surface, &klass) != QZ_ERROR_no_errors) return 0;
  return klass == QZ_CLASS_bsurf || klass == QZ_CLASS_offset || klass == QZ_CLASS_swept ? 1 : 0;
}

// The edge tangent runs from first to second vertex, so it already leaves the edge at the second
// vertex and is negated at the first. A missing tangent gives KrMThinfeatValueMissing instead of
// the underlying code.
int KrMGetOutwardTangentAtVertex(int vertex, TWVector3 *direction, int edge) {
  double tangent[3];
  if (TWGetEdgeTangentAtVertex(edge, vertex, tangent) != 0) return KrMThinfeatValueMissing;
  int ends[2] = {0, 0};
  const int err = EdgeVertices(edge, ends);
  if (err) return err;
  *direction = ends[0] == vertex ? -TWVectorFrom(tangent) : TWVectorFrom(tangent);
  return 0;
}

int KrMRayDistanceToFaces(TWPoint3 point, TWVector3 direction, TAG_LIST *faces, double *length) {
  *length = 0.0;
  // With a unit direction, parameter differences along the line are true distances.
  const TWDirection3 unit = TWUnit(direction);
  const QZ_LINE_sf_t sf{{TWToKernel(point), TWToKernel(unit)}};
  QZ_tag_t line = 0;
  int err = QZ_LINE_create(&sf, &line);
  if (err) return err;
  QZ_INTERVAL_t range{};
  if ((err = QZ_CURVE_ask_interval(line, &range))) return err;
  const QZ_VECTOR_t at = TWToKernel(point);
  double t0 = 0.0;
  if ((err = QZ_CURVE_parameterise_vector(line, &at, &t0))) return err;
  double best = std::numeric_limits<double>::infinity();
  const QZ_intersect_o_t options{.o_t_version = 1, .tolerance = 0.0};
  for (int face : faces->to_vector()) {
    TWKernelArray<QZ_VECTOR_t> points;
    TWKernelArray<double> params;
    int n = 0;
    err = QZ_FACE_intersect_curve(face, line, &range, &options, &n, points.out(), nullptr, params.out(), nullptr);
    if (err) continue;
    double candidate = -1.0;
    for (int i = 0; i < n; ++i) {
      double t = params[static_cast<size_t>(i)];
      // Rounding could put a hit at the start slightly behind it, say at -1e-12, and the test
      // below would drop it. Snapped to zero it counts as distance 0.
      if (std::fabs(t) < kRayStartTolerance) t = 0.0;
      if (t >= t0) candidate = t - t0;
    }
    if (candidate >= 0.0) best = std::min(best, candidate);
  }
  QZ_tag_t dead[] = {line};
  (void)QZ_ENTITY_delete(1, dead);  // a scratch line: nothing reads it again
  // A length of 0 means either no hit ahead or a hit at the start itself, so callers treat only a
  // positive length as a reach.
  if (std::isfinite(best)) *length = best;
  return err;
}

// Needs KrMKeepNearestHit to have run, since only hit 0 is read. With the boundary vertex at the
// curve's start, an interval of 0 to 10 and a hit at -3, the trace is -3 to 10. With the vertex at
// the end and a hit at 13, it is 0 to 13.
int KrMGetTraceInterval(const KrMThinEdgeRecord *record, double interval[2]) {
  if (record->hits.GetSize() < 1) return KrMThinfeatValueMissing;
  const double hit = record->hits.GetAt(0).t;
  int ends[2] = {0, 0};
  const int err = EdgeVertices(record->edge, ends);
  if (err) return err;
  const bool atFirst = record->boundaryVertex == ends[0];
  // The trace runs from the far end of the edge to the hit.
  if (atFirst == record->sameSense) {
    interval[0] = hit;
    interval[1] = record->end;
  } else {
    interval[0] = record->start;
    interval[1] = hit;
  }
  double period = 0.0;
  // A trace crossing the seam comes out backwards. From 6.0 to 1.0 with period 6.28 becomes 6.0 to
  // 7.28, an ascending range that the length query can use.
  if (interval[1] < interval[0] && KrMCurvePeriod(record->curve, &period)) interval[1] += period;
  return 0;
}

// With a hit, the length is the arc length of the whole trace from the far end, the edge itself
// included. Without one, it is the straight distance from the boundary vertex along the outward
// tangent, and KrMThinNoExtension if that ray reaches no cap.
int KrMGetSideEdgeExtension(KrMThinEdgeRecord *record, TAG_LIST *caps, double *length, TWPoint3 *point,
                            TWVector3 *direction) {
  *length = 0.0;
  int err = KrMGetOutwardTangentAtVertex(record->boundaryVertex, direction, record->edge);
  if (err) return err;
  double at[3];
  if ((err = TWGetVertexPoint(record->boundaryVertex, at))) return err;
  *point = TWPointFrom(at);
  if (record->hits.GetSize() > 0) {
    double interval[2];
    if ((err = KrMGetTraceInterval(record, interval))) return err;
    const QZ_INTERVAL_t range{{interval[0], interval[1]}};
    return QZ_CURVE_find_length(record->curve, &range, length);
  }
  double reach = 0.0;
  err = KrMRayDistanceToFaces(*point, *direction, caps, &reach);
  if (err) return err;
  if (!(reach > 0.0)) return KrMThinNoExtension;
  *length = reach;
  return 0;
}

// Used for a face that has no side edge of its own. A sample that cannot be evaluated or whose ray
// meets no cap is skipped, so the box may come back unchanged with success.
int KrMEnlargeBoxAlongOpenEdges(int face, TAG_LIST *caps, double box[6]) {
  std::vector<int> edges;
  int err = TWAskKernelList(QZ_FACE_ask_edges, face, &edges);
  if (err) return err;
  for (int edge : edges) {
    if (!KrMIsOpenOffsetEdge(edge)) continue;
    int fin = 0;
    if (TWFindFinOfEdgeOnFace(edge, face, &fin) != 0) continue;
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (QZ_FIN_ask_geometry(fin, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) != 0) continue;
    const double t0 = interval.value[0], t1 = interval.value[1];
    for (double f : kSampleFractions) {
      QZ_VECTOR_t p, t;
      if (QZ_CURVE_eval_with_tangent(curve, t0 + f * (t1 - t0), 0, &p, &t) != 0) continue;
      TWVector3 tangent = TWVectorFrom(t);
      // The tangent must follow the fin, because its cross product with the face normal points out
      // of the face only in that direction. Unturned, the ray would run back across the face.
      if (!sense) tangent = -tangent;
      double normal[3];
      double at[3];
      TWWrite(p, at);
      if (TWGetFaceNormalAtPosition(face, at, normal) != 0) continue;
      const TWVector3 out = TWCross(tangent, TWVectorFrom(normal));
      if (TWLength(out) < tw::kParallelTolerance) continue;
      const TWDirection3 d = TWUnit(out);
      double reach = 0.0;
      if (KrMRayDistanceToFaces(TWPointFrom(p), TWAsVector(d), caps, &reach) != 0 || !(reach > 0.0)) continue;
      const TWPoint3 far = TWPointFrom(p) + kGrowthFactor * reach * d;
      // The point is written as a box of zero size, lowest corner then highest, so uniting only
      // ever enlarges. A reach of 2 places it 6 from the edge.
      const double reached[6] = {far.x, far.y, far.z, far.x, far.y, far.z};
      if ((err = TWUniteBoxes(box, reached, box))) return err;
    }
  }
  return 0;
}

int KrMExtendBoundaryFaceSurfaces(TAG_LIST *faces, int n, KrMThinEdgeRecord *records, TAG_LIST *caps, int *replaced) {
  *replaced = 0;
  int last = 0;
  for (int face : faces->to_vector()) {
    QZ_tag_t surf = 0;
    QZ_logical_t orientation = QZ_LOGICAL_true;
    if ((last = QZ_FACE_ask_oriented_surf(face, &surf, &orientation))) continue;
    if (!KrMIsExtensionCandidateSurface(surf)) continue;
    QZ_BOX_t found{};
    if ((last = QZ_TOPOL_find_box(face, &found))) continue;
    double box[6];
    std::copy(found.coord, found.coord + 6, box);
    // One counter holds the side edges lying on this face, the other those that gave an extension.
    // With none on the face, the open edges size the box instead; with some on it but none
    // extended, the face is left as it is.
    int own = 0, grown = 0;
    for (int i = 0; i < n; ++i) {
      int fin = 0;
      if (TWFindFinOfEdgeOnFace(records[i].edge, face, &fin) != 0) continue;
      ++own;
      double length = 0.0;
      TWPoint3 point{};
      TWVector3 direction{};
      if (KrMGetSideEdgeExtension(&records[i], caps, &length, &point, &direction) != 0) continue;
      const TWPoint3 far = point + kGrowthFactor * length * TWUnit(direction);
      const double reached[6] = {far.x, far.y, far.z, far.x, far.y, far.z};
      if ((last = TWUniteBoxes(box, reached, box))) return last;
      ++grown;
    }
    if (own == 0 && (last = KrMEnlargeBoxAlongOpenEdges(face, caps, box))) continue;
    if (own > 0 && grown == 0) continue;
    // Growing a free-form surface to cover a box is not offered by the kernel yet: the face
    // fails its extension rather than going on with a surface too small for the trace.
    last = TW_E_FAIL;
  }
  return last;
}

// Intersects over the curve's full range and not just the edge's interval, so hits beyond either
// end are found too. Hits are appended to what a record already holds, so a second call would
// double them. Records without a curve are passed over.
int KrMIntersectSideEdgesWithCaps(int n, KrMThinEdgeRecord *records, TAG_LIST *caps) {
  const QZ_intersect_o_t options{.o_t_version = 1, .tolerance = 0.0};
  for (int i = 0; i < n; ++i) {
    KrMThinEdgeRecord &r = records[i];
    if (!r.curve) continue;
    QZ_INTERVAL_t range{};
    int err = QZ_CURVE_ask_interval(r.curve, &range);
    if (err) return err;
    for (int face : caps->to_vector()) {
      TWKernelArray<QZ_VECTOR_t> points;
      TWKernelArray<QZ_UV_t> uvs;
      TWKernelArray<double> params;
      TWKernelArray<int> types;
      int count = 0;
      if ((err = QZ_FACE_intersect_curve(face, r.curve, &range, &options, &count, points.out(), uvs.out(),
                                         params.out(), types.out())))
        return err;
      for (int k = 0; k < count; ++k) {
        const size_t j = static_cast<size_t>(k);
        KrMThinEdgeHit hit{.edge = r.edge,
                           .face = face,
                           .point = {points[j].coord[0], points[j].coord[1], points[j].coord[2]},
                           .uv = {uvs[j].param[0], uvs[j].param[1]},
                           .t = params[j],
                           .kind = types[j],
                           .valid = 1};
        r.hits.Add(hit);
      }
    }
  }
  return 0;
}

// Leaves each record with the first hit met when walking from the edge's far end towards the
// boundary and beyond, or with no hit at all.
void KrMKeepNearestHit(int n, KrMThinEdgeRecord *records, TAG_LIST *vertices) {
  for (int i = 0; i < n; ++i) {
    KrMThinEdgeRecord &r = records[i];
    double period = 0.0;
    const bool periodic = KrMCurvePeriod(r.curve, &period);
    int ends[2] = {0, 0};
    if (EdgeVertices(r.edge, ends) != 0) ends[0] = 0;
    const bool firstNotBoundary = vertices->find(ends[0]) < 0;
    // The reference is the edge's far end, in the curve's parameters.
    const bool flip = r.sameSense != firstNotBoundary;
    const double d = flip ? r.end : r.start;
    int best = -1;
    double nearest = std::numeric_limits<double>::infinity();
    for (int k = 0; k < r.hits.GetSize(); ++k) {
      double h = flip ? d - r.hits.GetAt(k).t : r.hits.GetAt(k).t - d;
      // On a periodic curve a hit behind the reference is reached by going round: reference 5, hit
      // 1 and period 6.28 give 2.28. On other curves it stays negative and is rejected, as is a
      // hit exactly on the far end. From 0, hits at -3, 4 and 12 keep 4.
      if (h < 0.0 && periodic) h += period;
      if (h > 0.0 && h < nearest) {
        nearest = h;
        best = k;
      }
    }
    if (best < 0) {
      (void)r.hits.SetSize(0);  // emptying never fails
      continue;
    }
    const KrMThinEdgeHit kept = r.hits.GetAt(best);
    (void)r.hits.SetSize(0);
    r.hits.Add(kept);
  }
}

// The curve's tag has to be read before detaching, as the edge no longer leads to it afterwards.
int KrMDetachEdgeGeometry(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  int err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_false, &curve, &klass, ends, &interval, &sense);
  if (err) return err;
  const QZ_tag_t topols[] = {edge};
  if ((err = QZ_TOPOL_detach_geom(1, topols))) return err;
  if (curve) {
    QZ_tag_t dead[] = {curve};
    (void)QZ_ENTITY_delete(1, dead);  // a detached curve may still be shared; it then stays
  }
  return 0;
}

int KrMReverseEdgeCurve(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  int err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_false, &curve, &klass, ends, &interval, &sense);
  if (err) return err;
  // An edge without a curve has nothing to reverse and is reported with this code, leaving it
  // unchanged.
  if (!curve) return 986;
  QZ_tag_t reversed = 0;
  // The reversed copy is made first, because detaching may delete the original curve. It also
  // means that a failure here leaves the edge with its old curve.
  if ((err = QZ_CURVE_make_curve_reversed(curve, &reversed))) return err;
  if ((err = KrMDetachEdgeGeometry(edge))) return err;
  return QZ_EDGE_attach_curves(1, &edge, &reversed);
}

// Whether the attached curve runs against the edge: its parameter at the edge's second vertex
// lies below that at the first (an open curve only; a closed one cannot say).
static bool CurveRunsAgainstEdge(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) != 0 || !curve) return false;
  double period = 0.0;
  if (KrMCurvePeriod(curve, &period)) return false;
  int v[2] = {0, 0};
  double p0[3], p1[3];
  if (EdgeVertices(edge, v) != 0 || !v[0] || !v[1] || v[0] == v[1]) return false;
  if (TWGetVertexPoint(v[0], p0) != 0 || TWGetVertexPoint(v[1], p1) != 0) return false;
  double t0 = 0.0, t1 = 0.0;
  const QZ_VECTOR_t a = TWToKernel(p0), b = TWToKernel(p1);
  if (QZ_CURVE_parameterise_vector(curve, &a, &t0) != 0 || QZ_CURVE_parameterise_vector(curve, &b, &t1) != 0)
    return false;
  // Parameters 5 at the first vertex and 2 at the second give true. Every case that cannot be
  // decided has already returned false, so such an edge keeps its curve as attached.
  return t1 < t0;
}

// All curves are attached before any is checked, since the check reads the curve back from its
// edge. A failure while reversing returns at once and leaves the other curves attached.
int KrMAttachEdgeCurvesAndCheck(const int *edges, int n, const int *curves) {
  int err = QZ_EDGE_attach_curves(n, edges, curves);
  if (err) return err;
  for (int i = 0; i < n; ++i)
    if (CurveRunsAgainstEdge(edges[i]) && (err = KrMReverseEdgeCurve(edges[i]))) return err;
  return 0;
}
