/*
 * Chooses which face sets of the tool lie between two boundaries, by testing points taken on their
 * edges. The boundary records must be built first: KrMGetFaceSetBoundaryCurves turns the target
 * face sets around an attributed face into curves with intervals. KrMSelectFaceSetsBySamples then
 * samples the candidate sets, tests the points against the profile when add is set, and shoots
 * lines along w at the records. The mark, keep and delete attributes are read here and not set, so
 * they must already be in place.
 */
#include "material/fromto_samples.h"

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/from_to_tool.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/kernel_lists.h"
#include "material/protrusion_records.h"
#include "moniker/sm_attribute_defs.h"

namespace {

// Inner fractions keep the samples off the ends of an edge, where neighbouring edges meet. An
// interval of 2 to 10 gives the parameters 4, 6 and 8.
constexpr double kFractions[3] = {0.25, 0.5, 0.75};

// The target's face sets: the kernel keeps or drops them by the function, and a from or a to
// face may lie in either.
std::vector<const QZ_faceset_t *> TargetSets(const QZ_BODY_identify_facesets_r_t &sets) {
  std::vector<const QZ_faceset_t *> out;
  for (int s = 0; s < sets.n_target_kept; ++s) out.push_back(&sets.target_kept[s]);
  for (int s = 0; s < sets.n_target_dropped; ++s) out.push_back(&sets.target_dropped[s]);
  return out;
}

bool HasAny(const QZ_faceset_t &set, int definition, int *status) {
  int found = 0;
  *status = TWDoEntitiesHaveAttribute(set.faces, set.n_faces, definition, &found);
  return found != 0;
}

// Three samples on each edge, into the buffer (grown, never shrunk).
int SampleEdges(const std::vector<int> &edges, std::vector<double> *buffer) {
  // An edge takes nine doubles, three points of three coordinates, so 4 edges need 36. A later set
  // with 2 edges overwrites the first 18 and leaves old values behind them; readers must count by
  // edges, not by buffer size.
  if (buffer->size() < edges.size() * 9) buffer->resize(edges.size() * 9);
  double *out = buffer->data();
  for (int edge : edges) {
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t interval{};
    int status = QZ_EDGE_ask_curve(edge, &curve);
    if (!status) status = QZ_EDGE_find_interval(edge, &interval);
    if (status) return status;
    for (double f : kFractions) {
      QZ_VECTOR_t p{};
      status = QZ_CURVE_eval(curve, interval.value[0] + (interval.value[1] - interval.value[0]) * f, 0, &p);
      if (status) return status;
      for (int k = 0; k < 3; ++k) *out++ = p.coord[k];
    }
  }
  return 0;
}

}  // namespace

int TWAddFaceEdgesToList(int count, const int *faces, TAG_LIST *edges) {
  for (int i = 0; i < count; ++i) {
    int status = 0;
    const std::vector<int> faceEdges = KrMAskTags(QZ_FACE_ask_edges, faces[i], &status);
    if (status) return status;
    for (int e : faceEdges) edges->add(e);
  }
  return 0;
}

int KrMGetFaceSetBoundaryCurves(const QZ_BODY_identify_facesets_r_t &sets, int definition, const double w[3],
                                KrMBoundaryCurves *record) {
  TAG_LIST working;
  for (const QZ_faceset_t *set : TargetSets(sets)) {
    int first = 0;
    int status = TWFindFirstEntityWithAttribute(set->n_faces, set->faces, definition, &first);
    if (status) return status;
    if (!first) continue;
    status = TWAddFaceEdgesToList(1, &first, &working);
    double point[3], normal[3];
    if (!status) status = TWGetFaceMidPointAndNormal(first, point, normal);
    if (status) return status;
    // The sense lets one comparison serve both orientations. With w = (0,0,1) and a first normal
    // of (0,0,-1) it is -1: a face whose product with w is -0.5 gives 0.5 and joins, one with 0.5
    // gives -0.5 and stays out. A first face parallel to w, product 0, also takes -1.
    const double sense = TWDotProductXYZ(normal, w) > tw::kParallelTolerance ? 1.0 : -1.0;
    for (int i = 0; i < set->n_faces; ++i) {
      const int g = set->faces[i];
      if (g == first) continue;
      double gPoint[3], gNormal[3];
      status = TWGetFaceMidPointAndNormal(g, gPoint, gNormal);
      if (status) return status;
      if (sense * TWDotProductXYZ(gNormal, w) >= tw::kParallelTolerance) status = TWAddFaceEdgesToList(1, &g, &working);
      if (status) return status;
    }
  }
  for (int i = 0; i < sets.n_target_coincident; ++i)
    if (working.find(sets.target_coincident[i]) >= 0) record->edges.add(sets.target_coincident[i]);
  // Curves and intervals are rebuilt from the whole edge list, which is not cleared, so edges from
  // an earlier call on the same record still count. Both vectors must keep one order and length,
  // since KrMIntersectLineWithCurves reads them by a common index.
  record->curves.clear();
  record->intervals.clear();
  for (int edge : record->edges.to_vector()) {
    if (!edge) continue;
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t interval{};
    int status = QZ_EDGE_ask_curve(edge, &curve);
    if (!status) status = QZ_EDGE_find_interval(edge, &interval);
    if (status) return status;
    record->curves.push_back(curve);
    record->intervals.push_back(interval);
  }
  return 0;
}

int KrMIntersectLineWithCurves(int line, const QZ_INTERVAL_t &interval, const KrMBoundaryCurves &record, bool *hit,
                               double range[2]) {
  *hit = false;
  // The range starts inverted so that the first hit replaces both ends. For a line from -100 to
  // 100 it starts as {100, -100}, and hits at -3 and 7 leave {-3, 7}. Without a hit it stays
  // inverted, so callers must check hit first.
  range[0] = interval.value[1];
  range[1] = interval.value[0];
  for (std::size_t i = 0; i < record.curves.size(); ++i) {
    int n = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    TWKernelArray<double> lineParams, curveParams;
    TWKernelArray<int> types;
    const QZ_intersect_o_t options{1, 0.0};
    const int status = QZ_CURVE_intersect_curve(line, &interval, record.curves[i], &record.intervals[i], &options, &n,
                                                points.out(), lineParams.out(), curveParams.out(), types.out());
    if (status) return status;
    if (n < 1) continue;
    double t = lineParams[0];
    // A sample lying on the boundary meets it at a tiny parameter of either sign. Snapped to 0,
    // that hit counts as neither ahead nor behind in KrMSamplesCrossBoundaries.
    if (std::fabs(t) < tw::kLinearTolerance) t = 0.0;
    *hit = true;
    range[0] = std::min(range[0], t);
    range[1] = std::max(range[1], t);
  }
  return 0;
}

int KrMSamplesCrossBoundaries(int count, const double (*samples)[3], const KrMBoundaryCurves *from,
                              const KrMBoundaryCurves &to, const double w[3], bool *cross) {
  *cross = false;
  const bool withFrom = from && from->Present();
  for (int i = 0; i < count && !*cross; ++i) {
    CTWScratchEntity line;
    QZ_INTERVAL_t interval{};
    int status = TW_LINE_create(samples[i], w, line.Out(), &interval);
    if (status) return status;
    bool fromHit = false, toHit = false;
    double fromRange[2], toRange[2];
    if (withFrom) {
      status = KrMIntersectLineWithCurves(line.Get(), interval, *from, &fromHit, fromRange);
      if (status) return status;
      if (!fromHit) continue;
    }
    status = KrMIntersectLineWithCurves(line.Get(), interval, to, &toHit, toRange);
    if (status) return status;
    // The greatest to parameter and the least from parameter decide. With to hits reaching 8 and
    // from hits starting at -3 the product is -24 and the sample lies between; with from starting
    // at 2 it is 16 and the next sample is tried. Without from, the 8 alone is enough.
    if (!toHit) continue;
    *cross = withFrom ? toRange[1] * fromRange[0] < 0.0 : toRange[1] > 0.0;
  }
  return 0;
}

int KrMSampleProjectsIntoProfile(int count, const double (*samples)[3], int profileCopy, const KrMSampleFrame &frame,
                                 bool *hit) {
  *hit = false;
  const int mark = TW_get_mark_attribute_definition(), keep = TW_get_keep_attribute_definition();
  if (!mark || !keep) return KrMTooManyMarkedEdges;
  int status = 0;
  const std::vector<int> faces = KrMAskTags(QZ_BODY_ask_faces, profileCopy, &status);
  if (status) return status;
  int kept = 0;
  status = TWFindFirstEntityWithAttribute(static_cast<int>(faces.size()), faces.data(), keep, &kept);
  if (status) return status;
  if (!kept || (faces.size() != 1 && faces.size() != 2)) return 0;
  TAG_LIST marked;
  if (faces.size() == 1) {
    for (int edge : KrMAskTags(QZ_FACE_ask_edges, kept, &status)) {
      QZ_tag_t attribute = 0;
      if (!status) status = QZ_ENTITY_ask_first_attrib(edge, mark, &attribute);
      if (!status && attribute) marked.add(edge);
    }
    if (status) return status;
  }
  // dn is the squared length, so the direction need not be a unit vector. With direction (0,0,2),
  // frame height 10 and sample height 4, 12 / 4 gives t = 3, and 4 + 3 * 2 lands on 10. A
  // near-zero direction is refused before it can be a divisor.
  const double dn = TWDotProductXYZ(frame.direction, frame.direction);
  if (dn < tw::kParallelTolerance) return KrMTooManyMarkedEdges;
  for (int i = 0; i < count && !*hit; ++i) {
    // Along the direction onto the plane through the frame's point square to it.
    double offset[3];
    for (int k = 0; k < 3; ++k) offset[k] = frame.point[k] - samples[i][k];
    const double t = TWDotProductXYZ(offset, frame.direction) / dn;
    const QZ_VECTOR_t projected{{samples[i][0] + t * frame.direction[0], samples[i][1] + t * frame.direction[1],
                                 samples[i][2] + t * frame.direction[2]}};
    const QZ_FACE_contains_vectors_o_t options{2, 0.0};
    TWKernelArray<QZ_tag_t> topols;
    status = QZ_FACE_contains_vectors(kept, &options, 1, &projected, topols.out());
    if (status) return status;
    // A null array or a 0 tag is a miss. With one face, a tag that is not among the marked edges,
    // such as the face itself, misses as well.
    const int topology = topols ? topols[0] : 0;
    *hit = faces.size() == 1 ? (topology && marked.find(topology) >= 0) : topology != 0;
  }
  return 0;
}

int KrMSelectFaceSetsBySamples(const QZ_BODY_identify_facesets_r_t &sets, int add, int profileCopy,
                               const KrMSampleFrame &frame, const KrMBoundaryCurves *from,
                               const KrMBoundaryCurves &to, const double w[3], std::vector<int> *faces) {
  const int keep = TW_get_keep_attribute_definition(), del = TW_get_delete_attribute_definition();
  if (!keep || !del) return KrMDefinitionMissing;
  std::vector<double> buffer;
  for (int s = 0; s < sets.n_tool_kept; ++s) {
    const QZ_faceset_t &set = sets.tool_kept[s];
    int status = 0;
    // A failed query may still leave found at 0, so status is tested along with the answer. Sets
    // that carry a delete or a keep attribute are passed over and add nothing to faces.
    if (HasAny(set, del, &status) || status) {
      if (status) return status;
      continue;
    }
    if (HasAny(set, keep, &status) || status) {
      if (status) return status;
      continue;
    }
    TAG_LIST edgeList;
    status = TWAddFaceEdgesToList(set.n_faces, set.faces, &edgeList);
    std::vector<int> edges;
    for (int e : edgeList.to_vector())
      if (e) edges.push_back(e);
    if (!status) status = SampleEdges(edges, &buffer);
    if (status) return status;
    const int count = static_cast<int>(edges.size() * 3);
    const auto *samples = reinterpret_cast<const double(*)[3]>(buffer.data());
    // The sample that falls on the profile and the one that crosses the boundaries may be
    // different points of the set; one of each is enough.
    if (add) {
      bool inside = false;
      status = KrMSampleProjectsIntoProfile(count, samples, profileCopy, frame, &inside);
      if (status) return status;
      if (!inside) continue;
    }
    bool cross = false;
    status = KrMSamplesCrossBoundaries(count, samples, from, to, w, &cross);
    if (status) return status;
    if (cross && set.n_faces > 0) faces->push_back(set.faces[0]);
  }
  return 0;
}
