/*
 * Answers yes or no on whether tags, points and directions suit the work a caller asks for. The
 * checks build on each other: an entity's class is tested first, then its owning body, and the
 * array forms repeat that for each entry and stop at the first misfit. The geometric checks reduce
 * a profile to sample points and compare measured distances and unit-vector products with
 * tolerances. No state is held between calls.
 */
#include "api/export_checks.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/kernel_array.h"
#include "grl/grl.h"
#include "base/tw_vectors.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/edge_face_geometry.h"

bool TWIsBodyTag(int tag) { return TWIsEntityOfClass(tag, QZ_CLASS_body) != 0; }

// A non-null array with a count of 0 passes here, while TWAreTagsOfClass and TWAreTopolsOfBody
// refuse an empty one.
bool TWAreBodyTags(const int *tags, int count) {
  if (!tags) return false;
  for (int i = 0; i < count; ++i)
    if (!TWIsBodyTag(tags[i])) return false;
  return true;
}

bool TWIsTopolOfBody(int tag, int klass, int body) {
  if (!TWIsEntityOfClass(tag, klass)) return false;
  QZ_tag_t owner = 0;
  // Starting from an error makes a class other than face, edge or vertex answer false, since no
  // query replaces it.
  QZ_error_t error = QZ_ERROR_bad_argument;
  if (klass == QZ_CLASS_face) error = QZ_FACE_ask_body(tag, &owner);
  else if (klass == QZ_CLASS_edge) error = QZ_EDGE_ask_body(tag, &owner);
  else if (klass == QZ_CLASS_vertex) error = QZ_VERTEX_ask_body(tag, &owner);
  return error == QZ_ERROR_no_errors && owner == body;
}

bool TWIsStationaryOfBody(int tag, int body) {
  return TWIsBodyTag(body) && (TWIsTopolOfBody(tag, QZ_CLASS_face, body) || TWIsTopolOfBody(tag, QZ_CLASS_edge, body));
}

namespace {

// The entity of the topology nearest the point and its distance; false when the kernel finds none.
bool Nearest(int topol, const TWPoint3 &point, double *distance, int *entity) {
  double at[3];
  TWWrite(point, at);
  int found = 0;
  // A query can succeed and still find nothing, so both results are tested; callers read the
  // distance only after true.
  return TWRangeTopologyToPosition(topol, at, &found, nullptr, nullptr, distance, entity) == 0 && found;
}

}  // namespace

bool TWIsPointOnTopol(int topol, const TWPoint3 &point) {
  double distance = 0;
  // The order matters: a dead tag or a non-finite point is turned away before the kernel measures
  // anything.
  return TWIsLiveEntity(topol) && TWIsFinite(point) && Nearest(topol, point, &distance, nullptr) &&
         distance <= tw::kPointTolerance;
}

bool TWIsSquareToSheetAt(int body, int profile, const TWVector3 &direction) {
  if (!TWIsBodyTag(body) || !TWIsBodyTag(profile) || !TWIsDirectionValue(direction)) return false;
  double at[3] = {0, 0, 0};
  const std::vector<int> edges = TWAskKernelList(QZ_BODY_ask_edges, profile);
  const std::vector<int> vertices = TWAskKernelList(QZ_BODY_ask_vertices, profile);
  // The conditional binds looser than ||: with edges, only a failed midpoint refuses the profile;
  // without edges, a missing or unreadable first vertex does.
  if (!edges.empty() ? TWSMGetEdgeMidPoint(edges.front(), at) != 0
                     : vertices.empty() || TWGetVertexPoint(vertices.front(), at) != 0)
    return false;
  double distance = 0;
  int face = 0;
  if (!Nearest(body, TWPointFrom(at), &distance, &face) || distance > tw::kPointTolerance ||
      !TWIsEntityOfClass(face, QZ_CLASS_face))
    return true;
  // Stays false unless the call below sets it, and a face not known to be planar passes.
  bool planar = false;
  TWDirection3 normal{};
  TWGetPlanarFaceNormal(&normal, face, &planar);
  // The inner fabs accepts both senses of the normal: products of 1 and -1 both deviate by 0,
  // while a direction 60 degrees off gives 0.5 and deviates by 0.5.
  return !planar || std::fabs(std::fabs(TWDot(normal, TWUnit(direction))) - 1) <= tw::kMeasuredDirectionTolerance;
}

namespace {

// Folds every failure into 0, which no live body uses, so callers need only compare the result.
int ToolkitFeatureBody(int interaction, int feature) {
  if (!interaction || !feature) return 0;
  GRL::ResultType r = GRL::kResultOk;
  const int body = GRL::GetBody(interaction, feature, &r);
  return r == GRL::kResultOk && TWIsBodyTag(body) ? body : 0;
}

}  // namespace

bool TWIsToolkitFeatureOfBody(int interaction, int feature, int body) {
  // The body is tested first because a feature without a usable body yields 0, which would
  // otherwise match a body argument of 0.
  return TWIsBodyTag(body) && ToolkitFeatureBody(interaction, feature) == body;
}

bool TWIsToolkitFeature(int interaction, int feature) { return ToolkitFeatureBody(interaction, feature) != 0; }

bool TWIsToolkitMappingData(int operation, int mappingData) {
  if (!operation || !mappingData) return false;
  GRL::ResultType r = GRL::kResultOk;
  GRL::Array<int> planes, faces;
  // The entries are fetched only to learn whether the toolkit accepts the pair; their content is
  // not used.
  GRL::MappingDataGetEntries(operation, mappingData, planes, faces, &r);
  return r == GRL::kResultOk;
}

bool TWIsLiveEntity(int tag) { return tag != 0 && TWEntityExists(tag) != 0; }

bool TWAreTagsOfClass(const int32_t *ids, int32_t count, int klass) {
  if (!ids || count <= 0) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!TWIsEntityOfClass(ids[i], klass)) return false;
  return true;
}

bool TWAreTopolsOfBody(const int32_t *ids, uint32_t count, int klass, int body) {
  if (!ids || count == 0 || !TWIsBodyTag(body)) return false;
  for (uint32_t i = 0; i < count; ++i)
    if (!TWIsTopolOfBody(ids[i], klass, body)) return false;
  return true;
}

namespace {

// Points along every edge of the wire: its ends and a few between, enough to tell a bent arc
// or a spline from a plane.
constexpr int kPlaneSamplesPerEdge = 8;

// Each edge gives nine points, both ends included: an interval from 2 to 6 is sampled at 2, 2.5, 3
// and so on up to 6. Neighbouring edges repeat their shared end, which doesn't affect the distance
// tests. A wire without edges gives false.
bool WireSamples(int wire, std::vector<TWPoint3> *points) {
  for (int edge : TWAskKernelList(QZ_BODY_ask_edges, wire)) {
    TWSMEdgeCurve g;
    if (TWSMAskEdgeCurve(edge, &g) != 0 || !g.curve) return false;
    for (int i = 0; i <= kPlaneSamplesPerEdge; ++i) {
      const double t = g.interval.value[0] + (g.interval.value[1] - g.interval.value[0]) * i / kPlaneSamplesPerEdge;
      QZ_VECTOR_t p{};
      if (QZ_CURVE_eval(g.curve, t, 0, &p) != QZ_ERROR_no_errors) return false;
      points->push_back(TWPointFrom(p));
    }
  }
  return !points->empty();
}

}  // namespace

bool TWIsProfileSquareTo(int wire, double x, double y, double z) {
  int type = 0;
  const TWVector3 run{x, y, z};
  if (!TWIsBodyTag(wire) || QZ_BODY_ask_type(wire, &type) != QZ_ERROR_no_errors || type != QZ_BODY_type_wire_c ||
      !TWIsFinite(run) || TWLength(run) <= tw::kLinearTolerance)
    return false;
  // The length test above comes first because a run of no length has no unit vector.
  const TWDirection3 d = TWUnit(run);
  std::vector<TWPoint3> points;
  if (!WireSamples(wire, &points)) return false;
  // The line through the first point and the one farthest from it, then the plane through them
  // and the point farthest from that line.
  const TWPoint3 p0 = points.front();
  // Taking the farthest sample rather than the last one keeps a closed wire usable, since its last
  // sample can coincide with its first.
  TWPoint3 p1 = p0;
  for (const TWPoint3 &p : points)
    if (TWDistance(p, p0) > TWDistance(p1, p0)) p1 = p;
  if (TWDistance(p1, p0) <= tw::kPointTolerance) return false;
  const TWDirection3 along = TWUnit(p1 - p0);
  TWVector3 normal{0, 0, 0};
  for (const TWPoint3 &p : points) {
    // As along has unit length, the length of this product is the sample's distance from the line.
    // With along (1, 0, 0) and an offset of (3, 2, 0) it is (0, 0, 2), so the longest product also
    // gives the steadiest plane normal.
    const TWVector3 n = TWCross(TWAsVector(along), p - p0);
    if (TWLength(n) > TWLength(normal)) normal = n;
  }
  // A straight profile lies in many planes, so it only has to be perpendicular to the run: a
  // product near 0 here, against one near 1 or -1 with the plane normal below.
  if (TWLength(normal) <= tw::kPointTolerance) return std::fabs(TWDot(d, along)) <= tw::kPointTolerance;
  const TWDirection3 unit = TWUnit(normal);
  // The product with the unit normal is the sample's height above the plane, so one sample out of
  // tolerance refuses the wire.
  for (const TWPoint3 &p : points)
    if (std::fabs(TWDot(unit, p - p0)) > tw::kPointTolerance) return false;
  return std::fabs(std::fabs(TWDot(d, unit)) - 1) <= tw::kPointTolerance;
}
