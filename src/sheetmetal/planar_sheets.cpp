/*
 * Builds auxiliary sheets, wires and circles from plain points. Closed polygons go through
 * TWCreatePlanarSheetFromPoints, which derives the plane and lets the kernel bound it; the polygon
 * wire is taken from the edges of a temporary sheet. Open polylines instead start as a body
 * holding one point and grow by imprinting a bounded line for each segment. Arcs go through
 * TWComputeBulgeCircle, which turns a chord and a bulge into a circle record for the kernel.
 */
#include "sheetmetal/planar_sheets.h"

#include <cmath>
#include <cstdio>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/points_lines_arcs.h"

namespace {

void Difference(double out[3], const double a[3], const double b[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

// Imprints the polyline's segments on the body in order; the first failing kernel code.
int ImprintSegments(int count, const TWPoint3 points[], int body) {
  // One point gives no segments, so the body then stays the bare point it started as.
  for (int i = 0; i + 1 < count; ++i) {
    int line = 0;
    QZ_INTERVAL_t interval{};
    int err = TWMakeSnappedLineSegment(points[i], points[i + 1], &line, &interval);
    if (!err) err = QZ_BODY_imprint_curve(body, line, interval.value[0], interval.value[1], nullptr, nullptr,
                                          nullptr, nullptr);
    if (err) return err;
  }
  return 0;
}

// The single point gives the first imprinted segment a body to attach to.
int MakeMinimumBodyAt(const TWPoint3 &at, int *body) {
  QZ_POINT_sf_t sf{{{at.x, at.y, at.z}}};
  int point = 0;
  int err = QZ_POINT_create(&sf, &point);
  if (!err) err = QZ_POINT_make_minimum_body(point, body);
  return err;
}

}  // namespace

int TWMakeSnappedLineSegment(const TWPoint3 &from, const TWPoint3 &to, int *line, QZ_INTERVAL_t *interval) {
  const TWVector3 along = to - from;
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &along);
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = TWToKernel(from);
  sf.basis_set.axis = TWToKernel(d);
  // The scratch owner holds the line until its interval is known, so a failure there leaves no
  // stray line; only success hands it to the caller.
  CTWScratchEntity made;
  int err = QZ_LINE_create(&sf, made.Out());
  if (err) return err;
  const QZ_VECTOR_t a = TWToKernel(from), b = TWToKernel(to);
  err = QZ_CURVE_find_vector_interval(made.Get(), &a, &b, interval);
  if (err) return err;
  *line = made.Release();
  return 0;
}

int TWCreatePlanarSheetFromPoints(int count, const TWPoint3 points[], int *sheet) {
  if (!points || count < 1) return TW_TOO_FEW_POINTS;
  const TWPoint3 &p0 = points[0];
  // A repeated closing point would make the last side zero and leave the cross product below
  // without a direction. A square given as five points is reduced to four; repeats elsewhere are
  // passed on unchanged.
  if (count > 1 && TWDistance(points[count - 1], p0) < tw::kParallelTolerance) --count;
  if (count < 3) return TW_TOO_FEW_POINTS;
  if (!sheet) return QZ_ERROR_bad_argument;

  // The normal is judged by the sine between the first and last sides, not by the length of their
  // cross product: a polygon a few micrometres across (a tiny relief's profile) has a cross
  // product far below the linear tolerance and is still well formed.
  const TWVector3 first = points[1] - p0, last = points[count - 1] - p0;
  // For the square (0,0,0), (1,0,0), (1,1,0), (0,1,0) the sides are (1,0,0) and (0,1,0), giving
  // the normal (0,0,1); the reverse order gives (0,0,-1).
  const TWVector3 cross = TWCross(first, last);
  const double length = TWLength(cross);
  double normal[3] = {cross.x, cross.y, cross.z};
  // Parallel sides skip the scaling, which also avoids a division by zero; the kernel then judges
  // the unscaled vector.
  if (length > tw::kParallelTolerance * TWLength(first) * TWLength(last))
    for (double &c : normal) c /= length;

  TWKernelArray<QZ_VECTOR_t> copy;
  int err = QZ_MEMORY_alloc(sizeof(QZ_VECTOR_t) * count, reinterpret_cast<void **>(copy.out()));
  if (err) return err;
  for (int i = 0; i < count; ++i) copy[i] = TWToKernel(points[i]);
  QZ_BODY_sheet_planar_o_t options{};
  options.o_t_version = 1;
  options.plane.location = TWToKernel(p0);
  options.plane.axis = QZ_VECTOR_t{{normal[0], normal[1], normal[2]}};
  err = QZ_BODY_create_sheet_planar(count, copy.get(), &options, sheet);
  return err;
}

int TWCreatePlanarWireFromPoints(int count, const TWPoint3 points[], int *wire) {
  CTWScratchBody sheet;  // only the wire made from its edges is kept
  int err = TWCreatePlanarSheetFromPoints(count, points, sheet.Out());
  if (err) return err;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  err = QZ_BODY_ask_edges(sheet.Get(), &n, edges.out());
  if (!err) {
    QZ_EDGE_make_wire_body_o_t options{};
    options.o_t_version = 1;
    options.tolerance = tw::kPointTolerance;
    err = QZ_EDGE_make_wire_body(n, edges.get(), &options, wire, nullptr, nullptr);
  }
  return err;
}

bool TWIsBulgeSegmentStraight(double chordLength, double bulge) {
  // A chord of 2 with bulge 1 is a half circle: the value is 1, equal to its radius.
  return std::fabs(chordLength * bulge / 2.0) < tw::kLinearTolerance;
}

bool TWComputeBulgeCircle(const TWVector3 &axisNormal, const TWPoint3 &from, const TWPoint3 &to, double bulge,
                          bool snap, QZ_CIRCLE_sf_t *circle) {
  double normal[3], start[3], end[3];
  TWWrite(axisNormal, normal), TWWrite(from, start), TWWrite(to, end);
  double chord[3];
  Difference(chord, end, start);
  const double chordLength = TWVectorLength(chord);
  // A bulge of (nearly) zero is a straight segment: its circle would have an infinite radius.
  if (chordLength < tw::kLinearTolerance || TWIsBulgeSegmentStraight(chordLength, bulge)) return false;
  // Four times the arc tangent is the included angle, so this is half of it. Chord 2 and bulge 1
  // give pi/2 and a radius of 1 / sin(pi/2) = 1. The sign is dropped here because the axis carries
  // it.
  const double halfAngle = 2.0 * std::atan(std::fabs(bulge));
  const double radius = (chordLength / 2.0) / std::sin(halfAngle);
  double axis[3];
  for (int i = 0; i < 3; ++i) axis[i] = bulge < 0 ? -normal[i] : normal[i];
  TWNormaliseVector(axis, axis);
  // This points to the left of the chord seen against the axis, where the centre lies for arcs
  // under a half circle. Beyond that the cosine below turns negative and moves the centre to the
  // other side; at exactly half it is zero and the centre is the chord's midpoint.
  const TWVector3 across = TWCross(TWVector3{axis[0], axis[1], axis[2]}, TWVector3{chord[0], chord[1], chord[2]});
  double w[3] = {across.x, across.y, across.z};
  if (snap)
    TWSMSnappedUnitXYZ(w, w);
  else
    TWNormaliseVector(w, w);
  double centre[3], reference[3];
  for (int i = 0; i < 3; ++i) centre[i] = (start[i] + end[i]) / 2.0 + radius * std::cos(halfAngle) * w[i];
  // Pointing from the centre to the start puts the circle's zero angle at the start of the arc, up
  // to the snapping.
  Difference(reference, start, centre);
  if (snap)
    TWSMSnappedUnitXYZ(reference, reference);
  else
    TWNormaliseVector(reference, reference);
  for (int i = 0; i < 3; ++i) {
    circle->basis_set.location.coord[i] = centre[i];
    circle->basis_set.axis.coord[i] = axis[i];
    circle->basis_set.ref_direction.coord[i] = reference[i];
  }
  circle->radius = radius;
  return true;
}

int TWCreateCircleFromBulge(TWCircleFromBulgeArgs args) {
  if (!args.circle) return TW_E_INVALIDARG;
  QZ_CIRCLE_sf_t sf{};
  // Snapping is off, so the centre follows from the given ends without adjustment.
  if (!TWComputeBulgeCircle(args.normal, args.start, args.end, args.bulge, false, &sf)) return TW_E_INVALIDARG;
  return QZ_CIRCLE_create(&sf, args.circle);
}

int TWImprintPolylineOnSheet(int count, const TWPoint3 points[], int *body) {
  if (!points || count < 1 || !body) return QZ_ERROR_bad_argument;
  int err = MakeMinimumBodyAt(points[0], body);
  if (err) return err;
  err = ImprintSegments(count, points, *body);
  if (err) return err;
  TW_BODY_save_to_file(*body, "Sheet");
  return 0;
}

int TWCreatePolylineWire(int count, const TWPoint3 points[], int *closed, int *body) {
  if (!body || !points || count < 1) return TW_E_FAIL;
  if (closed) {
    *closed = 0;
    // A single point is compared with itself and so counts as closed. The flag is set before
    // anything is built and holds even if the build then fails.
    if (TWSMArePointsCoincident(points[0], points[count - 1])) *closed = 1;
  }
  if (MakeMinimumBodyAt(points[0], body)) return TW_E_FAIL;
  // General topology is needed only while the segments are imprinted, so it is put back before the
  // result is decided. If putting it back fails, the call fails even though the edges were made.
  CTWGeneralTopology general(QZ_LOGICAL_true);
  if (!general.ok()) return TW_E_FAIL;
  int status = ImprintSegments(count, points, *body) ? TW_E_FAIL : TW_OK;
  if (general.Restore()) status = TW_E_FAIL;
  if (status == TW_OK) TW_BODY_save_to_file(*body, "Wire");
  return status;
}
