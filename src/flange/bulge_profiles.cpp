#include "flange/bulge_profiles.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/whole_body_operations.h"
#include "sheetmetal/planar_sheets.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/monikers.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/points_lines_arcs.h"
#include "diagnostics/services.h"

namespace {

constexpr double kTwoPi = 2.0 * tw::kPi;
// A sheet tilted by less than this off a principal plane is laid onto it.
constexpr double kSlightTilt = 10 * tw::kLinearTolerance;
// The precision the kernel gives edges and vertices that need no more.
constexpr double kPlainPrecision = 1e-7;
// The kernel rounds a precision it recomputes up by a part in ten thousand: a sheet whose curves
// meet to 1e-14 comes back at 1.0001e-7, which bridges no gap the imprint would close.
constexpr double kRoundedPlainPrecision = 1.001 * kPlainPrecision;


// The normal of the polygon through the points (sum of the corner cross products), for callers
// that pass no usable normal.
void PolygonNormal(int count, const TWPoint3 points[], double out[3]) {
  double sum[3] = {0, 0, 0};
  for (int i = 0; i < count; ++i) {
    const TWPoint3 &a = points[i], &b = points[(i + 1) % count];
    sum[0] += (a.y - b.y) * (a.z + b.z);
    sum[1] += (a.z - b.z) * (a.x + b.x);
    sum[2] += (a.x - b.x) * (a.y + b.y);
  }
  TWNormaliseVector(out, sum);
}

// The curve of one segment and its interval from the start point to the end point.
int MakeSegmentCurve(const TWVector3 &normal, const TWPoint3 &start, const TWPoint3 &end, double bulge, int *curve,
                     QZ_INTERVAL_t *interval) {
  if (TWDistance(end, start) < tw::kLinearTolerance) return TW_SEGMENT_TOO_SHORT;
  QZ_CIRCLE_sf_t circle{};
  if (!TWComputeBulgeCircle(normal, start, end, bulge, true, &circle))
    return TWMakeSnappedLineSegment(start, end, curve, interval);
  CTWScratchEntity arc;
  int err = QZ_CIRCLE_create(&circle, arc.Out());
  if (err) return err;
  const QZ_VECTOR_t a = TWToKernel(start), b = TWToKernel(end);
  double t0 = 0, t1 = 0;
  if ((err = QZ_CURVE_parameterise_vector(arc.Get(), &a, &t0)) || (err = QZ_CURVE_parameterise_vector(arc.Get(), &b, &t1)))
    return err;
  if (std::fabs(t0 - kTwoPi) < tw::kParallelTolerance) {
    t0 = 0;
    if (t1 > kTwoPi) t1 -= kTwoPi;
  }
  if (std::fabs(t1 - kTwoPi) < tw::kParallelTolerance) {
    t1 = 0;
    if (t0 > kTwoPi) t0 -= kTwoPi;
  }
  // The arc runs forward about its axis; an end parameter read below the start wraps once.
  if (t1 <= t0) t1 += kTwoPi;
  interval->value[0] = t0;
  interval->value[1] = t1;
  *curve = arc.Release();
  return 0;
}

// The edge of the body that runs between the two points through the mid point; 0 when none.
int FindEdgeLike(int body, const double a[3], const double b[3], const double mid[3]) {
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(body, &n, edges.out())) return 0;
  int found = 0;
  for (int i = 0; i < n && !found; ++i) {
    double ends[6], m[3];
    if (!TWSMGetEdgeEndPoints(edges[i], ends) || TWSMGetEdgeMidPoint(edges[i], m)) continue;
    const TWPoint3 s{ends[0], ends[1], ends[2]}, e{ends[3], ends[4], ends[5]};
    const TWPoint3 pa{a[0], a[1], a[2]}, pb{b[0], b[1], b[2]}, pm{mid[0], mid[1], mid[2]};
    const bool endsMatch = (TWSMArePointsCoincident(s, pa) && TWSMArePointsCoincident(e, pb)) ||
                           (TWSMArePointsCoincident(s, pb) && TWSMArePointsCoincident(e, pa));
    if (endsMatch && TWSMArePointsCoincident(TWPoint3{m[0], m[1], m[2]}, pm)) found = edges[i];
  }
  return found;
}

// How many of one kind of topology the entity has; -1 when the kernel cannot say.
int CountOf(QZ_error_t (*ask)(QZ_tag_t, int *, QZ_tag_t **), int entity) {
  int n = 0;
  return ask(entity, &n, nullptr) ? -1 : n;
}

// The largest precision of the body's edges and vertices: one that grew bridges a gap the
// imprint closes exactly. Infinite when the kernel cannot say.
double LargestPrecision(int body) {
  using Ask = QZ_error_t (*)(QZ_tag_t, int *, QZ_tag_t **);
  using Precision = QZ_error_t (*)(QZ_tag_t, double *);
  double largest = 0;
  const auto widen = [body, &largest](Ask ask, Precision precisionOf) {
    int n = 0;
    TWKernelArray<QZ_tag_t> items;
    if (ask(body, &n, items.out())) return false;
    for (int i = 0; i < n; ++i) {
      double precision = 0;
      if (precisionOf(items[i], &precision)) return false;
      largest = std::max(largest, precision);
    }
    return true;
  };
  if (!widen(QZ_BODY_ask_edges, QZ_EDGE_ask_precision) || !widen(QZ_BODY_ask_vertices, QZ_VERTEX_ask_precision))
    return HUGE_VAL;
  return largest;
}

// Brings every edge and vertex of the body down to the plain precision; false when the kernel
// finds the geometry needs more.
bool SetPlainPrecision(int body) {
  int n = 0;
  TWKernelArray<QZ_tag_t> items;
  if (QZ_BODY_ask_edges(body, &n, items.out())) return false;
  for (int i = 0; i < n; ++i)
    if (QZ_EDGE_set_precision(items[i], kPlainPrecision, nullptr, nullptr)) return false;
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_BODY_ask_vertices(body, &n, vertices.out())) return false;
  for (int i = 0; i < n; ++i)
    if (QZ_VERTEX_set_precision(vertices[i], kPlainPrecision)) return false;
  return LargestPrecision(body) <= kPlainPrecision;
}

// Whether the sheet keeps the kernel's plain precision. One the kernel only rounded up is brought
// back down, as a shortcut: switched off, the imprint makes the sheet afresh.
bool AtPlainPrecision(int body) {
  const double largest = LargestPrecision(body);
  if (largest <= kPlainPrecision) return true;
  if (largest > kRoundedPlainPrecision || !TWLibraryShortcutsOn() || !SetPlainPrecision(body)) return false;
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::PlaneFillRoundedPrecision);
  return true;
}

// The one-face sheet straight on the plane, bounded by the wire's curves. A sheet of one loop of
// as many edges as the wire is the face the imprint would leave; anything else (no sheet, holes,
// a loop the kernel had to mend, a refusal) is none of ours: 0 then.
int FillOnPlane(const QZ_AXIS2_sf_t &basis, const std::vector<QZ_tag_t> &edges) {
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> intervals;
  for (QZ_tag_t e : edges) {
    int curve = 0, klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 0;
    if (QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) return 0;
    curves.push_back(curve);
    intervals.push_back(interval);
  }
  const QZ_PLANE_sf_t sf{basis};
  CTWScratchEntity plane;
  if (QZ_PLANE_create(&sf, plane.Out())) return 0;
  CTWScratchBody made;
  int status = 0;
  if (QZ_SURF_make_sheet_trimmed(plane.Get(), static_cast<int>(curves.size()), curves.data(), intervals.data(), 0.0,
                                 made.Out(), &status) ||
      status != QZ_SURF_trim_ok_c || !made.Get())
    return 0;
  if (CountOf(QZ_BODY_ask_faces, made.Get()) != 1 || CountOf(QZ_BODY_ask_loops, made.Get()) != 1 ||
      CountOf(QZ_BODY_ask_edges, made.Get()) != static_cast<int>(edges.size()) || !AtPlainPrecision(made.Get()))
    return 0;
  return made.Release();
}

// The kernel grows wire bodies edge by edge but does not close them into faces, so a closed
// planar wire is filled here. The face is made on the plane straight from the wire's curves;
// where that is refused, the curves are imprinted on a planar sheet larger than the wire and
// every face touching the sheet's outer boundary is taken out. Both ways give the face on the
// same plane, pointing along the normal. *sheet is the new one-face sheet; 999 when the wire
// bounds more than one face.
int FillClosedPlanarWire(int wire, const double normal[3], int *sheet) {
  QZ_BOX_t box{};
  int err = QZ_TOPOL_find_box(wire, &box);
  if (err) return err;
  const double diagonal[3] = {box.coord[3] - box.coord[0], box.coord[4] - box.coord[1], box.coord[5] - box.coord[2]};
  const double size = 4.0 * TWVectorLength(diagonal) + 1.0;
  double centre[3] = {(box.coord[0] + box.coord[3]) / 2, (box.coord[1] + box.coord[4]) / 2,
                      (box.coord[2] + box.coord[5]) / 2};

  std::vector<QZ_tag_t> edges;
  {
    int n = 0;
    TWKernelArray<QZ_tag_t> list;
    if ((err = QZ_BODY_ask_edges(wire, &n, list.out()))) return err;
    edges.assign(list.get(), list.get() + n);
  }
  if (edges.empty()) return QZ_ERROR_bad_argument;
  // The sheet's plane passes through the wire: the box centre moved onto it along the normal.
  double onWire[3];
  if ((err = TWSMGetEdgeMidPoint(edges[0], onWire))) return err;
  const double off[3] = {centre[0] - onWire[0], centre[1] - onWire[1], centre[2] - onWire[2]};
  const double h = TWDotProductXYZ(off, normal);
  for (int i = 0; i < 3; ++i) centre[i] -= h * normal[i];

  QZ_AXIS2_sf_t basis{};
  for (int i = 0; i < 3; ++i) {
    basis.location.coord[i] = centre[i];
    basis.axis.coord[i] = normal[i];
  }
  if ((err = QZ_VECTOR_perpendicular(&basis.axis, nullptr, &basis.ref_direction))) return err;
  if ((*sheet = FillOnPlane(basis, edges))) return 0;
  CTWScratchBody filled;
  if ((err = QZ_BODY_create_sheet_rectangle(size, size, &basis, filled.Out()))) return err;

  std::vector<QZ_tag_t> boundary;
  {
    int n = 0;
    TWKernelArray<QZ_tag_t> list;
    if ((err = QZ_BODY_ask_edges(filled.Get(), &n, list.out()))) return err;
    boundary.assign(list.get(), list.get() + n);
  }
  for (QZ_tag_t e : edges) {
    int curve = 0, klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 0;
    if ((err = QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense))) break;
    QZ_tag_t copy = 0;
    if ((err = QZ_ENTITY_copy(curve, &copy))) break;
    if ((err = QZ_BODY_imprint_curve(filled.Get(), copy, interval.value[0], interval.value[1], nullptr, nullptr, nullptr,
                                     nullptr)))
      break;
  }
  std::vector<QZ_tag_t> outside;
  for (QZ_tag_t b : boundary) {
    if (err) break;
    int n = 0;
    TWKernelArray<QZ_tag_t> faces;
    if ((err = QZ_EDGE_ask_faces(b, &n, faces.out()))) break;
    for (int i = 0; i < n; ++i)
      if (std::find(outside.begin(), outside.end(), faces[i]) == outside.end()) outside.push_back(faces[i]);
  }
  if (!err) err = TWDeleteSheetFaces(static_cast<int>(outside.size()), outside.data(), false);
  int faceCount = 0;
  if (!err) err = QZ_BODY_ask_faces(filled.Get(), &faceCount, nullptr);
  if (!err && faceCount != 1) err = TW_IMPRINT_NOT_ONE_PIECE;
  if (err) return err;
  *sheet = filled.Release();
  return 0;
}

// Turns the sheet over so that its face does not point against the direction; without one, a
// face pointing to +Z that runs against its surface.
int OrientFace(int body, int face, const double *direction) {
  bool planar = true;
  TWDirection3 normal{};
  TWGetPlanarFaceNormal(&normal, face, &planar);
  if (!planar) {
    TWPrintMessage("Error: failed QZ_BODY_imprint_curve in %s: %d\n", __FILE__, __LINE__);
    return TW_E_FAIL;
  }
  QZ_tag_t surf = 0;
  QZ_logical_t agrees = QZ_LOGICAL_true;
  int err = QZ_FACE_ask_oriented_surf(face, &surf, &agrees);
  if (err) {
    TWPrintMessage("Problem getting surface of face");
    return err;
  }
  const double n[3] = {normal.x, normal.y, normal.z};
  const bool reverse = direction ? TWDotProductXYZ(direction, n) < 0 : (n[2] > 0 && !agrees);
  if (reverse && (err = QZ_BODY_reverse_orientation(body)))
    TWPrintMessage("Error: failed QZ_BODY_reverse_orientation in %s: %d\n", __FILE__, __LINE__);
  return err;
}

// Whether the closed polyline is a convex polygon of straight sides about the normal: its
// sides can cross nowhere but at their shared corners.
bool ConvexStraightLoop(const double normal[3], int count, const TWPoint3 points[], const double bulges[]) {
  const int corners = count - 1;  // the last point closes onto the first
  if (corners < 3) return false;
  for (int i = 0; bulges && i < corners; ++i)
    if (bulges[i] != 0) return false;
  const TWVector3 n = TWVectorFrom(normal);
  int turn = 0;
  double winding = 0;
  for (int i = 0; i < corners; ++i) {
    const TWPoint3 &a = points[i], &b = points[(i + 1) % corners], &c = points[(i + 2) % corners];
    const TWVector3 ab = TWMathPointDifference(b, a), bc = TWMathPointDifference(c, b);
    const double lengths = TWMathLength(ab) * TWMathLength(bc);
    if (lengths <= 0) return false;
    const double sine = TWDot(TWCross(ab, bc), n) / lengths;
    const int here = sine > tw::kParallelTolerance ? 1 : (sine < -tw::kParallelTolerance ? -1 : 0);
    if (here == 0 || (turn != 0 && here != turn)) return false;
    turn = here;
    winding += std::atan2(sine, TWDot(ab, bc) / lengths);
  }
  // Turning one way at every corner, a loop that goes round once is a convex polygon.
  return std::fabs(std::fabs(winding) - kTwoPi) < tw::kParallelTolerance;
}

// The closed wire of a convex polygon's sides made in one call. Imprinting the sides one by one
// onto the growing wire, the general way below, makes the kernel test each side against every
// edge made so far for crossings that such a polygon cannot have; the sides, their curves and
// the order of the wire's edges are the same either way. 1 when made, 0 when the general way must build it
// (nothing made), else the error.
int ConvexLoopWireAtOnce(const double normal[3], int count, const TWPoint3 points[], const double bulges[],
                         int *body, int *firstEdge) {
  if (!TWLibraryShortcutsOn() || !ConvexStraightLoop(normal, count, points, bulges)) return 0;
  struct Segments {
    std::vector<QZ_tag_t> curves;
    ~Segments() { TWDeleteScratch(static_cast<int>(curves.size()), curves.data()); }
  } segments;
  std::vector<QZ_INTERVAL_t> intervals;
  for (int i = 0; i + 1 < count; ++i) {
    const TWPoint3 &end = i + 2 == count ? points[0] : points[i + 1];
    int curve = 0;
    QZ_INTERVAL_t interval{};
    if (const int err = MakeSegmentCurve(TWVectorFrom(normal), points[i], end, 0.0, &curve, &interval)) return err;
    segments.curves.push_back(curve);
    intervals.push_back(interval);
  }
  // The general way's closing side leads its wire's edges, and the sheet filled from the wire
  // takes them in that order.
  std::rotate(segments.curves.rbegin(), segments.curves.rbegin() + 1, segments.curves.rend());
  std::rotate(intervals.rbegin(), intervals.rbegin() + 1, intervals.rend());
  QZ_CURVE_make_wire_body_o_t options{.o_t_version = 2, .tolerance = tw::kLinearTolerance, .allow_disjoint = QZ_LOGICAL_false};
  CTWScratchBody wire;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<int> index;
  int made = 0;
  if (TW_QZ_CURVE_make_wire_body_2(static_cast<int>(segments.curves.size()), segments.curves.data(), intervals.data(),
                                   &options, wire.Out(), &made, edges.out(), index.out()) ||
      !wire || made != static_cast<int>(segments.curves.size()))
    return 0;
  *firstEdge = 0;
  for (int k = 0; k < made; ++k)
    if (index[static_cast<std::size_t>(k)] == 1) *firstEdge = edges[static_cast<std::size_t>(k)];  // the first side
  *body = wire.Release();
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::PolygonWireAtOnce);
  return 1;
}

int BuildPolyline(const double normal[3], int count, const TWPoint3 points[], const double bulges[], bool closed,
                  const CTWGeneralTopology *general, int *body, int *firstEdge) {
  if (closed) {
    const int once = ConvexLoopWireAtOnce(normal, count, points, bulges, body, firstEdge);
    // The general way closes its loop with general topology off, and the filling that follows
    // runs so.
    if (once == 1) return general->Set(QZ_LOGICAL_false);
    if (once != 0) return once;
  }
  int err = 0;
  {
    QZ_POINT_sf_t sf{{{points[0].x, points[0].y, points[0].z}}};
    int point = 0;
    if ((err = QZ_POINT_create(&sf, &point)) || (err = QZ_POINT_make_minimum_body(point, body))) return err;
  }
  for (int i = 0; i + 1 < count; ++i) {
    const bool last = closed && i + 2 == count;
    // The closing segment ends on the first point itself, not on its near twin.
    const TWPoint3 &end = last ? points[0] : points[i + 1];
    if (last && (err = general->Set(QZ_LOGICAL_false))) return err;
    int curve = 0;
    QZ_INTERVAL_t interval{};
    if ((err = MakeSegmentCurve(TWVectorFrom(normal), points[i], end, bulges ? bulges[i] : 0.0, &curve, &interval)))
      return err;
    int nEdges = 0;
    TWKernelArray<QZ_tag_t> edges;
    err = QZ_BODY_imprint_curve(*body, curve, interval.value[0], interval.value[1], &nEdges, edges.out(), nullptr,
                                nullptr);
    if (!err && nEdges > 1) err = TW_IMPRINT_NOT_ONE_PIECE;
    if (!err && i == 0 && nEdges > 0) *firstEdge = edges[0];
    if (err) return err;
  }
  return 0;
}

// p moved along the unit normal into the plane through origin.
void OntoPlane(const double p[3], const double origin[3], const double n[3], double out[3]) {
  const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
  const double h = TWDotProductXYZ(d, n);
  for (int i = 0; i < 3; ++i) out[i] = p[i] - h * n[i];
}

// The edge's curve projected along n onto the plane, bounded between the projected ends.
int ProjectEdgeCurve(int edge, const double origin[3], const double n[3], int *curve, QZ_INTERVAL_t *interval) {
  TWSMEdgeCurve g;
  int err = TWSMAskEdgeCurve(edge, &g);
  if (err) return err;
  if (!g.curve) return QZ_ERROR_bad_argument;
  double a[3], b[3];
  OntoPlane(g.ends[0].coord, origin, n, a);
  OntoPlane(g.ends[1].coord, origin, n, b);
  if (g.klass == QZ_CLASS_line) {
    const double run[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    QZ_LINE_sf_t sf{};
    TWAssignXYZ(sf.basis_set.location.coord, a);
    TWNormaliseVector(sf.basis_set.axis.coord, run);
    interval->value[0] = 0.0;
    interval->value[1] = TWVectorLength(run);
    return QZ_LINE_create(&sf, curve);
  }
  if (g.klass != QZ_CLASS_circle) return TW_E_NOTIMPL;
  QZ_CIRCLE_sf_t sf{};
  if ((err = QZ_CIRCLE_ask(g.curve, &sf))) return err;
  // A tilt below 1e-7 changes the radius only in the 14th digit: the projection stays a circle.
  QZ_VECTOR_t &axis = sf.basis_set.axis, &ref = sf.basis_set.ref_direction;
  OntoPlane(sf.basis_set.location.coord, origin, n, sf.basis_set.location.coord);
  const double side = TWDotProductXYZ(axis.coord, n) < 0 ? -1.0 : 1.0;
  for (int i = 0; i < 3; ++i) axis.coord[i] = side * n[i];
  const double along = TWDotProductXYZ(ref.coord, n);
  for (int i = 0; i < 3; ++i) ref.coord[i] -= along * n[i];
  TWNormaliseVector(ref.coord, ref.coord);
  CTWScratchEntity arc;
  if ((err = QZ_CIRCLE_create(&sf, arc.Out()))) return err;
  const QZ_VECTOR_t from{{a[0], a[1], a[2]}}, to{{b[0], b[1], b[2]}};
  double t0 = 0, t1 = 0;
  if ((err = QZ_CURVE_parameterise_vector(arc.Get(), &from, &t0)) ||
      (err = QZ_CURVE_parameterise_vector(arc.Get(), &to, &t1)))
    return err;
  if (t1 <= t0) t1 += kTwoPi;
  interval->value[0] = t0;
  interval->value[1] = t1;
  *curve = arc.Release();
  return 0;
}

// The edge's vertex points and mid point moved onto the plane, to find its projection by.
bool ProjectedEdgePoints(int edge, const double origin[3], const double n[3], double ends[6], double mid[3]) {
  if (!TWSMGetEdgeEndPoints(edge, ends) || TWSMGetEdgeMidPoint(edge, mid)) return false;
  OntoPlane(ends, origin, n, ends);
  OntoPlane(ends + 3, origin, n, ends + 3);
  OntoPlane(mid, origin, n, mid);
  return true;
}

// A component within 1e-11 of a unit axis while another is off zero by more than 1e-11 but
// less than 1e-7: the sheet lies a hair off a principal plane.
bool IsSlightlyOffPrincipalPlane(const double n[3]) {
  bool onAxis = false, slightlyOff = false;
  for (int i = 0; i < 3; ++i) {
    const double c = std::fabs(n[i]);
    if (std::fabs(c - 1.0) < tw::kParallelTolerance) onAxis = true;
    if (c > tw::kParallelTolerance && c < kSlightTilt) slightlyOff = true;
  }
  return onAxis && slightlyOff;
}

// The profile closed by the line, as a new wire of copies: the closing edge first and then the
// profile's edges, the order the line's imprint on the profile leaves, without the imprint. 0
// when the copies do not join into one wire.
QZ_tag_t ClosedCopy(int profile, int line, const QZ_INTERVAL_t &interval) {
  const QZ_tag_t curve = line;
  CTWScratchBody closer;
  std::vector<QZ_tag_t> edges;
  {
    int n = 0;
    TWKernelArray<QZ_tag_t> list;
    if (QZ_CURVE_make_wire_body(1, &curve, &interval, closer.Out()) || QZ_BODY_ask_edges(closer.Get(), &n, list.out()) ||
        n != 1)
      return 0;
    edges.push_back(list[0]);
  }
  {
    int n = 0;
    TWKernelArray<QZ_tag_t> list;
    if (QZ_BODY_ask_edges(profile, &n, list.out())) return 0;
    edges.insert(edges.end(), list.get(), list.get() + n);
  }
  const QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_false, 0.0};
  QZ_tag_t closed = 0;
  if (QZ_EDGE_make_wire_body(static_cast<int>(edges.size()), edges.data(), &options, &closed, nullptr, nullptr))
    return 0;
  return closed;
}

// The closing of TWCloseProfileToSheet with general topology on; the caller restores it.
int CloseProfile(int profile, const double *orientDirection, const CTWGeneralTopology *general, int *newEdge,
                 int *newFace) {
  int open = 0, v1 = 0, v2 = 0;
  double p1[3], p2[3];
  if (TWisOpenWire(profile, &open, &v1, &v2) || !open || !v1 || !v2 || TWGetVertexPoint(v1, p1) ||
      TWGetVertexPoint(v2, p2))
    return TW_E_FAIL;
  if (general->Set(QZ_LOGICAL_true)) return TW_E_FAIL;
  const double back[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
  double u[3];
  TWNormaliseVector(u, back);
  int line = 0;
  QZ_INTERVAL_t interval{};
  const QZ_VECTOR_t from{{p2[0], p2[1], p2[2]}}, to{{p1[0], p1[1], p1[2]}};
  if (TW_LINE_create(p2, u, &line, &interval) || QZ_CURVE_find_vector_interval(line, &from, &to, &interval))
    return TW_E_FAIL;
  const CTWScratchBody closedCopy(ClosedCopy(profile, line, interval));
  if (!closedCopy.Get()) {
    int nEdges = 0;
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_BODY_imprint_curve(profile, line, interval.value[0], interval.value[1], &nEdges, edges.out(), nullptr,
                              nullptr))
      return TW_E_FAIL;
    if (nEdges != 1) return TW_E_FAIL;
  }
  const int closed = closedCopy.Get() ? static_cast<int>(closedCopy.Get()) : profile;

  // The kernel leaves the closed wire without a face: it is filled into a new sheet.
  double n[3], mid[3];
  const double middle[3] = {(p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2, (p1[2] + p2[2]) / 2};
  TWAssignXYZ(mid, middle);
  CTWScratchBody sheet;
  if (TWSMGetWireBodyPlaneNormal(closed, n) || FillClosedPlanarWire(closed, n, sheet.Out())) return TW_E_FAIL;
  int edge = FindEdgeLike(sheet.Get(), p2, p1, mid), face = 0;
  if (!edge || QZ_BODY_ask_first_face(sheet.Get(), &face)) return TW_E_FAIL;
  const CTWScratchBody closedWire(profile);  // the filled sheet replaces it

  bool planar = true;
  TWDirection3 normal{};
  TWGetPlanarFaceNormal(&normal, face, &planar);
  if (!planar) {
    TWPrintMessage("Error: failed QZ_BODY_imprint_curve in %s: %d\n", __FILE__, __LINE__);
    return TW_E_FAIL;
  }
  double fn[3] = {normal.x, normal.y, normal.z};
  if (IsSlightlyOffPrincipalPlane(fn)) {
    TWSMSnappedUnitXYZ(fn, fn);
    double ref[3];
    TWAssignXYZ(ref, u);
    if (std::fabs(TWDotProductXYZ(ref, fn)) > tw::kParallelTolerance) TWSMSnappedUnitXYZ(ref, ref);
    const TWSheetFrame frame{{p1[0], p1[1], p1[2]}, {fn[0], fn[1], fn[2]}, {ref[0], ref[1], ref[2]}};
    if (TWProjectSheetOntoPlane(sheet.InPlace(), &edge, frame) || QZ_BODY_ask_first_face(sheet.Get(), &face)) {
      TWPrintMessage("Problem projecting sheet");
      return TW_E_FAIL;
    }
  }
  if (OrientFace(sheet.Get(), face, orientDirection)) return TW_E_FAIL;
  TW_BODY_save_to_file(sheet.Get(), "SheetBody");
  if (newEdge) *newEdge = edge;
  if (newFace) *newFace = face;
  sheet.Release();  // the caller finds the new sheet through its face
  return 0;
}

}  // namespace

int TWImprintBulgePolylineOnBody(TWVector3 normal, int count, const TWPoint3 points[], const double bulges[],
                                 const double *orientDirection, int *body, int *firstFin, int) {
  if (!points || !body || count < 2) return QZ_ERROR_bad_argument;
  CTWGeneralTopology general(QZ_LOGICAL_true);
  if (!general.ok()) return QZ_ERROR_bad_argument;
  int err = 0;

  const bool closed = TWSMArePointsCoincident(points[count - 1], points[0]);
  double n[3] = {normal.x, normal.y, normal.z};
  if (TWVectorLength(n) <= tw::kLinearTolerance) PolygonNormal(count, points, n);
  TWNormaliseVector(n, n);

  int firstEdge = 0;
  if (closed && count < 3)
    err = TW_CLOSED_POLYLINE_TOO_SHORT;
  else
    err = BuildPolyline(n, count, points, bulges, closed, &general, body, &firstEdge);

  if (!err && closed) {
    double a[3], b[3], m[3];
    const bool haveFirst = firstEdge && TWSMGetEdgeMidPoint(firstEdge, m) == 0 &&
                           TW_EDGE_ask_end_points(firstEdge, a, b);
    int sheet = 0;
    err = FillClosedPlanarWire(*body, n, &sheet);
    if (!err) {
      const CTWScratchBody closedWire(*body);  // the filled sheet replaces it
      *body = sheet;
      firstEdge = haveFirst ? FindEdgeLike(sheet, a, b, m) : 0;
      int face = 0;
      err = QZ_BODY_ask_first_face(sheet, &face);
      if (!err) err = OrientFace(sheet, face, orientDirection);
    }
  }
  if (!err && firstEdge && firstFin) err = QZ_EDGE_ask_first_fin(firstEdge, firstFin);
  const int restored = general.Restore();
  return restored ? restored : err;
}

int TWComputeLoopNormal(int loop, double out[3]) {
  int n = 0;
  TWKernelArray<QZ_tag_t> vertices;
  int err = QZ_LOOP_ask_vertices(loop, &n, vertices.out());
  if (err) return err;
  std::vector<TWPoint3> points;
  for (int i = 0; i < n && !err; ++i) {
    double p[3];
    err = TWGetVertexPoint(vertices[i], p);
    points.push_back(TWPoint3{p[0], p[1], p[2]});
  }
  if (err) return err;

  auto unitBetween = [](const TWPoint3 &to, const TWPoint3 &from, double u[3]) {
    const double d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
    TWSMSnappedUnitXYZ(u, d);
  };
  // Fewer than three vertices give no normal from them: the edges' mid points are tried instead.
  if (points.size() >= 3) {
    double sum[3] = {0, 0, 0}, previous[3], current[3], c[3];
    unitBetween(points[1], points[0], previous);
    for (size_t i = 2; i < points.size(); ++i) {
      unitBetween(points[i], points[0], current);
      TWCrossProductXYZ(c, previous, current);
      for (int k = 0; k < 3; ++k) sum[k] += c[k];
      TWAssignXYZ(previous, current);
    }
    if (TWVectorLength(sum) >= tw::kLinearTolerance) {
      TWSMSnappedUnitXYZ(out, sum);
      return 0;
    }
  }

  int nEdges = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_LOOP_ask_edges(loop, &nEdges, edges.out())) return TW_LOOP_EDGES_UNKNOWN;
  std::vector<TWPoint3> mids;
  for (int i = 0; i < nEdges && !err; ++i) {
    double m[3];
    if (TWSMGetEdgeMidPoint(edges[i], m))
      err = TW_LOOP_MID_POINTS_FAILED;
    else
      mids.push_back(TWPoint3{m[0], m[1], m[2]});
  }
  if (err) return err;
  const size_t m = mids.size();
  for (size_t i = 0; m >= 3 && i < m; ++i) {
    double in[3], outgoing[3], c[3];
    unitBetween(mids[i], mids[(i + m - 1) % m], in);
    unitBetween(mids[(i + 1) % m], mids[i], outgoing);
    TWCrossProductXYZ(c, in, outgoing);
    if (TWVectorLength(c) > tw::kLinearTolerance) {
      TWSMSnappedUnitXYZ(out, c);
      return 0;
    }
  }
  return TW_NO_LOOP_NORMAL;
}

int TWOrthogonaliseFrame(TWSheetFrame *frame) {
  if (!frame) return 1;
  const TWVector3 axis = frame->axis, reference = frame->reference;
  if (std::fabs(TWDot(reference, axis)) > tw::kParallelTolerance) {
    const TWPoint3 tip = TWMathPointPlusVector(frame->origin, reference);
    double foot[3];
    TWProjectPointOntoLine(tip, frame->origin, axis, foot);
    const double d[3] = {tip.x - foot[0], tip.y - foot[1], tip.z - foot[2]};
    double u[3];
    TWNormaliseVector(u, d);
    frame->reference = TWVector3{u[0], u[1], u[2]};
  }
  return 1;
}

int TWFillClosedPlanarWire(int wire, TWVector3 normal, int *sheet) {
  if (!sheet) return QZ_ERROR_bad_argument;
  *sheet = 0;
  const double n[3] = {normal.x, normal.y, normal.z};
  CTWScratchBody filled;
  if (int err = FillClosedPlanarWire(wire, n, filled.Out())) return err;
  int face = 0;
  if (int err = QZ_BODY_ask_first_face(filled.Get(), &face)) return err;
  if (int err = OrientFace(filled.Get(), face, n)) return err;
  *sheet = filled.Release();
  return 0;
}

int TWCloseProfileToSheet(int profileWire, const double *orientDirection, int *newEdge, int *newFace) {
  CTWGeneralTopology general(QZ_LOGICAL_true);
  if (!general.ok()) return TW_E_FAIL;
  const int status = CloseProfile(profileWire, orientDirection, &general, newEdge, newFace);
  const int restored = general.Restore();
  return status || restored ? TW_E_FAIL : 0;
}

int TWProjectSheetOntoPlane(int *sheet, int *edge, TWSheetFrame frame) {
  if (!sheet) return QZ_ERROR_bad_argument;
  (void)TWOrthogonaliseFrame(&frame);  // a degenerate frame is used as given
  const double origin[3] = {frame.origin.x, frame.origin.y, frame.origin.z};
  double n[3];
  const double axis[3] = {frame.axis.x, frame.axis.y, frame.axis.z};
  TWNormaliseVector(n, axis);

  std::vector<QZ_tag_t> edges;
  {
    int count = 0;
    TWKernelArray<QZ_tag_t> list;
    if (int err = QZ_BODY_ask_edges(*sheet, &count, list.out())) return err;
    edges.assign(list.get(), list.get() + count);
  }
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> intervals;
  int err = 0;
  for (QZ_tag_t e : edges) {
    int curve = 0;
    QZ_INTERVAL_t interval{};
    if ((err = ProjectEdgeCurve(e, origin, n, &curve, &interval))) break;
    curves.push_back(curve);
    intervals.push_back(interval);
  }
  int projected = 0;
  {
    CTWScratchBody wire;  // only the sheet filled from it is kept
    if (!err) err = QZ_CURVE_make_wire_body(static_cast<int>(curves.size()), curves.data(), intervals.data(), wire.Out());
    if (!err) err = FillClosedPlanarWire(wire.Get(), n, &projected);
  }
  if (err) return err;

  // Each old edge is found again by its projected ends and mid point.
  int followed = 0;
  for (QZ_tag_t e : edges) {
    double ends[6], mid[3];
    if (!ProjectedEdgePoints(e, origin, n, ends, mid)) continue;
    const int product = FindEdgeLike(projected, ends, ends + 3, mid);
    if (!product) continue;
    if (KrMHasMoniker(e)) KrMMNKRCopyMonikerAttribsFromEntityToEntity(e, product, 0);
    if (edge && e == *edge) followed = product;
  }
  const CTWScratchBody unprojected(*sheet);  // the projected sheet replaces it
  *sheet = projected;
  if (edge) *edge = followed;
  return 0;
}
