/*
 * Has the kernel draw a set of entities as lines and stores what it reports as 3D curves cut into
 * segments with visibility flags. Entities and their instance transforms are queued first; Render
 * then puts three output functions into the session for the length of one kernel call. Those
 * functions find the renderer through a global pointer, and it passes each event to the item being
 * drawn and on to that item's open line. A line must get its curve before its visibility output,
 * because the segments are cut on that curve. Afterwards the stored curves can be projected into a
 * view plane.
 */
#include "flatpattern/hidden_line.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "featurecore/curve_fitting.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// The kernel's output functions get no context argument, so they find their renderer here. The
// pointer does not own it. The first renderer constructed takes the place and keeps it until its
// destructor; one constructed in the meantime does not replace it.
CVHLRenderer *g_current = nullptr;

// Render sets or clears this from the number of queued render entities. It changes how
// SegmentFlags translates the two hidden codes.
constexpr uint32_t kSeveralEntities = 1;  // renderer flags bit 0
// With this bit the line data itself adds one visible segment over the whole curve, without
// waiting for visibility output.
constexpr uint32_t kWholeCurveSegments = 2;

// These types carry curve geometry. Opening and closing a line react to them alone, so entity and
// visibility events pass through without starting or ending a line.
bool IsLineData(int type) {
  return type == TWVHL_SEGMENT_EDGE_LINE || type == TWVHL_SEGMENT_SILHOUETTE || type == TWVHL_SEGMENT_OTHER_LINE;
}

// With several entities a line hidden by its own entity gets the separate MULTI flag, and plain
// HIDDEN means hidden by another one. With a single entity, hidden by itself is plain HIDDEN and
// the other code gives 0. An unknown code also gives 0, which AllSegmentsHidden counts as not
// hidden.
uint16_t SegmentFlags(int code, bool several) {
  switch (code) {
    case TWVHL_VISIBLE: return TWVHL_SEG_VISIBLE;
    case TWVHL_HIDDEN_BY_SELF: return several ? TWVHL_SEG_HIDDEN_MULTI : TWVHL_SEG_HIDDEN;
    case TWVHL_HIDDEN_BY_OTHER: return several ? TWVHL_SEG_HIDDEN : 0;
    case TWVHL_INVISIBLE: return TWVHL_SEG_INVISIBLE;
    default: return 0;
  }
}

TWPoint3 PointOf(const double p[3]) { return TWPoint3{p[0], p[1], p[2]}; }

// A record the geometry library owns, handed to the holder.
template <class T>
int Hold(T *record, int32_t kind, TWG3DCurveHolder *curve) {
  // Ownership of the record passes to the holder. Whatever the holder had before is overwritten
  // without release, so it must be empty on entry.
  curve->curve = record;
  curve->kind = kind;
  return 0;
}

// Any perpendicular of the axis: a complete circle has no start of its own.
void Perpendicular(const double axis[3], double out[3]) {
  // The helper direction must not be nearly parallel to the axis, or the cross product would
  // shrink towards zero. Axis (0,0,1) picks (1,0,0) and gives (0,1,0); axis (1,0,0) picks (0,1,0)
  // and gives (0,0,1). The 0.9 limit assumes a unit axis.
  const double pick[3] = {std::fabs(axis[0]) < 0.9 ? 1.0 : 0.0, std::fabs(axis[0]) < 0.9 ? 0.0 : 1.0, 0.0};
  double c[3] = {axis[1] * pick[2] - axis[2] * pick[1], axis[2] * pick[0] - axis[0] * pick[2],
                 axis[0] * pick[1] - axis[1] * pick[0]};
  TWNormaliseVector(out, c);
}

// Circle data: centre, axis, radius[, start, end]; ellipse data: centre, axis, major direction,
// major radius, minor radius[, start, end].
int ConvertConic(const TWVHLOutput &out, bool ellipse, bool arc, TWG3DCurveHolder *curve) {
  // Doubles needed: 7 for a circle, 13 for its arc, 11 for an ellipse, 17 for its arc. The test
  // comes before any read because the later offsets rely on it.
  const int need = (ellipse ? 11 : 7) + (arc ? 6 : 0);
  if (out.geometryCount < need) return TW_E_INVALIDARG;
  const double *g = out.geometry;
  double axis[3], xaxis[3];
  TWNormaliseVector(axis, g + 3);
  const double radius = ellipse ? g[9] : g[6];
  // Minor over major radius, so radii 10 and 4 give 0.4. A circle has ratio 1, and the test on the
  // major radius avoids a division by zero.
  const double ratio = ellipse && g[9] > 0 ? g[10] / g[9] : 1.0;
  const double *ends = g + (ellipse ? 11 : 7);
  if (ellipse)
    TWNormaliseVector(xaxis, g + 6);
  else if (arc) {
    // A circular arc brings no reference direction of its own, so the direction from the centre to
    // its start point serves as one.
    double d[3] = {ends[0] - g[0], ends[1] - g[1], ends[2] - g[2]};
    TWNormaliseVector(xaxis, d);
  } else
    Perpendicular(axis, xaxis);
  auto *conic = new (std::nothrow) TWGConic{};
  if (!conic) return TW_E_OUTOFMEMORY;
  const int err = arc ? TWGMakeConicArc(g, axis, xaxis, radius, ratio, ends, ends + 3, conic)
                      : TWGMakeClosedConic(g, axis, xaxis, radius, ratio, conic);
  // The record has not reached the holder yet, so it must be deleted here; the holder stays empty.
  if (err != TWG_OK) {
    delete conic;
    return TW_E_INVALIDARG;
  }
  return Hold(conic, arc ? TWG_CURVE_CONIC_ARC : TWG_CURVE_CLOSED_CONIC, curve);
}

// Degree in line-type entry 8, control points in entry 9; the points (three doubles, or four with
// the weight) and then the full knot vector.
int ConvertBCurve(const TWVHLOutput &out, bool rational, TWG3DCurveHolder *curve) {
  // Entries 8 and 9 are read next, so ten entries are the minimum.
  if (out.lineTypeCount < 10) return TW_E_FAIL;
  const int degree = out.lineTypes[8], n = out.lineTypes[9], dim = rational ? 4 : 3;
  // The upper bounds protect the size computed next: a damaged count is refused before it can lead
  // to a huge allocation. A curve also needs at least degree + 1 control points.
  if (degree < 1 || degree > 25 || n < degree + 1 || n > (1 << 20)) return TW_E_FAIL;
  // Points plus n + degree + 1 knots. A rational cubic with 4 points needs 16 + 8 = 24 doubles.
  const long need = static_cast<long>(dim) * n + n + degree + 1;
  if (out.geometryCount < need) return TW_E_FAIL;
  auto *b = new (std::nothrow) TWGBCurve{};
  if (!b) return TW_E_OUTOFMEMORY;
  b->order = degree + 1;
  for (int i = 0; i < n; ++i) {
    const double *p = out.geometry + dim * i;
    // The stream interleaves coordinates and weights, while our record keeps them in separate
    // arrays. The coordinates are copied as they come, not divided by the weight.
    b->points.insert(b->points.end(), p, p + 3);
    if (rational) b->weights.push_back(p[3]);
  }
  b->knots.assign(out.geometry + dim * n, out.geometry + need);
  // The counts fit by now, but the knot values are still whatever the stream held; a curve that
  // fails the check never reaches the holder.
  if (TWGCheckBCurve(*b) != TWG_OK) {
    delete b;
    return TW_E_FAIL;
  }
  return Hold(b, TWG_CURVE_BCURVE, curve);
}

// The exact curve of an edge, as a B-curve within the tolerance, moved by the instance transform.
int ConvertEdgeCurve(int edge, double tolerance, int instanceTransform, TWG3DCurveHolder *curve) {
  // The holder is written only on the last line, so a caller can try another way after a failure
  // without cleaning up.
  QZ_tag_t kcurve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &kcurve, &cls, ends, &interval, &sense) != QZ_ERROR_no_errors ||
      !kcurve)
    return TW_E_FAIL;
  CTWScratchBody bcurve;  // a free curve read into our own B-curve
  QZ_logical_t exact = QZ_LOGICAL_false;
  // The interval limits the B-curve to the part of the kernel curve that the edge uses.
  if (QZ_CURVE_make_bcurve(kcurve, &interval, QZ_LOGICAL_true, QZ_LOGICAL_true, tolerance, bcurve.Out(), &exact) !=
      QZ_ERROR_no_errors)
    return TW_E_FAIL;
  auto *b = new (std::nothrow) TWGBCurve{};
  if (!b) return TW_E_OUTOFMEMORY;
  int err = TWReadKernelBCurve(bcurve.Get(), b);
  bcurve.Reset();
  QZ_TRANSF_sf_t t{};
  // The transform is read before any point is changed, and both possible errors share the one
  // clean-up below.
  if (!err && instanceTransform && QZ_TRANSF_ask(instanceTransform, &t) != QZ_ERROR_no_errors) err = TW_E_FAIL;
  if (err) {
    delete b;
    return TW_E_FAIL;
  }
  if (instanceTransform) {
    // An affine map applied to the control points moves the whole B-curve, so the knots stay as
    // they are. The points lie flat as x, y, z triples. The old values are copied to p first,
    // because each new coordinate depends on all three of them.
    for (size_t i = 0; i + 2 < b->points.size(); i += 3) {
      const double p[3] = {b->points[i], b->points[i + 1], b->points[i + 2]};
      for (int r = 0; r < 3; ++r)
        b->points[i + r] = t.matrix[r][0] * p[0] + t.matrix[r][1] * p[1] + t.matrix[r][2] * p[2] + t.matrix[r][3];
    }
  }
  return Hold(b, TWG_CURVE_BCURVE, curve);
}

// Two points become a line. With more, an edge is first tried through its exact kernel curve;
// failing that, or for a line that is no edge, a B-curve is built from the points. An incomplete
// last triple is dropped by the division.
int TWVHLMakePolylineCurve(const TWVHLOutput &out, const CVHLLine &line, const TWVHLRenderContext &context,
                      TWG3DCurveHolder *curve) {
  const int n = out.geometryCount / 3;
  if (n < 2) return TW_E_INVALIDARG;
  const auto *points = reinterpret_cast<const double(*)[3]>(out.geometry);
  if (n == 2) {
    auto *c = new (std::nothrow) TWGCurve{};
    if (!c) return TW_E_OUTOFMEMORY;
    if (TWGMakeLine(points[0], points[1], c) != TWG_OK) {
      delete c;
      return TW_E_INVALIDARG;
    }
    return Hold(c, TWG_CURVE_LINE, curve);
  }
  // With fewer than 10 points the tolerance is a tenth of the point tolerance. The tolerance given
  // to Render can tighten this value but never loosen it.
  double t = tw::kPointTolerance * (n < 10 ? 0.1 : 1.0);
  if (context.curveTolerance > 0 && context.curveTolerance < t) t = context.curveTolerance;
  // The line's tag is used as an edge tag here, hence the test of the segment type. A failure is
  // not reported: the points below still give a curve.
  if (out.segmentType == TWVHL_SEGMENT_EDGE_LINE &&
      ConvertEdgeCurve(line.tag, t, context.instanceTransform, curve) == 0)
    return 0;
  std::vector<TWPoint3> at(n);
  for (int i = 0; i < n; ++i) at[i] = TWPointFrom(points[i]);
  auto *b = new (std::nothrow) TWGBCurve{};
  if (!b) return TW_E_OUTOFMEMORY;
  int err = 0;
  // Up to 100 points the curve is interpolated through them; above that it is fitted within a
  // tolerance, so that it need not follow each point.
  if (n <= 100) {
    err = TWInterpolateBCurve(n, at.data(), b);
  } else {
    // The size of the point set: the diagonal of its box.
    double lo[3] = {points[0][0], points[0][1], points[0][2]}, hi[3] = {lo[0], lo[1], lo[2]};
    for (int i = 1; i < n; ++i)
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], points[i][k]), hi[k] = std::max(hi[k], points[i][k]);
    // A thousandth of the diagonal caps the fitting tolerance, so a small curve keeps its shape: a
    // diagonal of 0.5 allows at most 0.0005.
    const double size = std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
    err = TWFitBCurve(n, at.data(), std::min(t, size / 1000.0), b);
  }
  if (err) {
    delete b;
    return TW_E_FAIL;
  }
  return Hold(b, TWG_CURVE_BCURVE, curve);
}

}  // namespace

CVHLRenderer *TWVHLCurrentRenderer() { return g_current; }

// Entry 1 of the line types selects the conversion. A result of 0 does not promise a curve:
// missing line types, an unknown kind or a straight line with too few values return 0 with the
// holder empty, so callers must look at the curve as well.
int TWVHLConvertLineGeometry(const TWVHLOutput &out, const CVHLLine &line, const TWVHLRenderContext &context,
                             TWG3DCurveHolder *curve) {
  if (!curve) return TW_E_INVALIDARG;
  curve->curve = nullptr;
  curve->kind = TWG_CURVE_NONE;
  if (out.lineTypeCount < 2 || !out.lineTypes) return 0;
  if (out.geometryCount > 0 && !out.geometry) return TW_E_INVALIDARG;
  switch (out.lineTypes[1]) {
    case TWVHL_LINE_STRAIGHT: {
      // A line needs six doubles, the start and the end point.
      if (out.geometryCount <= 5) return 0;
      auto *c = new (std::nothrow) TWGCurve{};
      if (!c) return TW_E_OUTOFMEMORY;
      if (TWGMakeLine(out.geometry, out.geometry + 3, c) != TWG_OK) {
        delete c;
        return TW_E_INVALIDARG;
      }
      return Hold(c, TWG_CURVE_LINE, curve);
    }
    case TWVHL_LINE_CIRCLE_ARC: return ConvertConic(out, false, true, curve);
    case TWVHL_LINE_CIRCLE: return ConvertConic(out, false, false, curve);
    case TWVHL_LINE_ELLIPSE_ARC: return ConvertConic(out, true, true, curve);
    case TWVHL_LINE_ELLIPSE: return ConvertConic(out, true, false, curve);
    case TWVHL_LINE_POLYLINE: return TWVHLMakePolylineCurve(out, line, context, curve);
    case TWVHL_LINE_BCURVE: return ConvertBCurve(out, false, curve);
    case TWVHL_LINE_RATIONAL_BCURVE: return ConvertBCurve(out, true, curve);
    default: return 0;
  }
}

// Returns 0 for a usable projection, 1 when the curve was projected but reported as degenerate,
// and a negative code on failure. The degenerate value is also left in the caller's variable.
int TWVHLProjectCurveToView(const TWG3DCurveHolder &curve, const TWVHLViewRecord *view, TWG2DCurveHolder *out,
                            int *degenerate, int /*mode*/) {
  // A parallel projection carries every kind over exactly, so no mode needs a general one.
  if (!curve.curve || !view || !out || !degenerate) return static_cast<int>(0x80004003u);
  if (TWGProject3DCurveTo2D(curve, *view, out, degenerate) != TWG_OK) return TW_E_FAIL;
  return *degenerate ? 1 : 0;
}

// Each component is compared within the linear tolerance, and nothing is normalised, so the
// direction must come in as a unit vector: (0,2,0) matches no entry although it points along the y
// axis.
const char *TWVHLSnapViewDirection(TWVector3 *d) {
  struct Named {
    double x, y, z;
    const char *name;
    bool snap;
  };
  constexpr double k = 0.57735026918966, m = 0.57735026918956;
  static const Named table[] = {
      {0, 1, 0, "FRONT View", true},          {0, -1, 0, "BACK View", true},
      {-1, 0, 0, "RIGHT View", true},         {1, 0, 0, "LEFT View", true},
      {0, 0, -1, "TOP View", true},           {0, 0, 1, "BOTTOM View", true},
      {k, k, -m, "TOP/LEFT Iso View", false}, {-k, k, -m, "TOP/RIGHT Iso View", false},
      {k, k, m, "BOTTOM/LEFT Iso View", false}, {-k, k, m, "BOTTOM/RIGHT Iso View", false},
  };
  if (!d) return "Non-standard View";
  const double t = tw::kLinearTolerance;
  for (const Named &n : table) {
    if (std::fabs(d->x - n.x) < t && std::fabs(d->y - n.y) < t && std::fabs(d->z - n.z) < t) {
      // Axis views are overwritten with exact components, which removes rounding noise. Isometric
      // views are only named, and their direction stays as given.
      if (n.snap) *d = TWVector3{n.x, n.y, n.z};
      return n.name;
    }
  }
  return "Non-standard View";
}

// ---- segments and lines ----

CVHLSegment::CVHLSegment() {
  // Both ends start as unset points and stay so if a single segment finds no curve to take its
  // ends from.
  TWMakeUnsetPoint(&start);
  TWMakeUnsetPoint(&end);
}

// Fills segment i of n. A single segment takes its ends from the whole curve. Several segments
// share a chain of n + 1 points: for n = 3 the last one, i = 2, uses points 2 and 3 and needs 3 *
// (2 + 2) = 12 doubles.
int CVHLSegment::SetFromOutput(const TWVHLOutput &out, int i, int n, const TWG3DCurveHolder &curve,
                               bool severalEntities) {
  if (n == 1) {
    double s[3], e[3];
    if (curve.curve && TWG3DCurveEnds(curve, s, e) == TWG_OK) {
      start = PointOf(s);
      end = PointOf(e);
    }
  } else {
    // Points i and i + 1 must both be there: a short stream must not be read past its end.
    if (!out.geometry || out.geometryCount < 3 * (i + 2)) return TW_E_INVALIDARG;
    start = PointOf(out.geometry + 3 * i);
    end = PointOf(out.geometry + 3 * (i + 1));
  }
  flags = SegmentFlags(out.lineTypes[i], severalEntities);
  return 0;
}

// The parameters are input as well as output: with several segments only a value of -1.0 is
// computed, and any other is kept as already known. A single segment gets the full range of the
// curve, whatever was passed in.
int CVHLSegment::GetProjectedParameters(const TWVHLViewRecord *view, const TWG2DCurveHolder &curve,
                                        int segmentCount, double *t0, double *t1) const {
  if (!view || !t0 || !t1) return TW_E_FAIL;
  if (segmentCount == 1) return TWG2DCurveRange(curve, t0, t1) == TWG_OK ? 0 : TW_E_FAIL;
  TWPlaneFrame plane = *view;
  double xdir[3], ydir[3], n[3];
  TWNormaliseVector(n, plane.normal);
  TWNormaliseVector(xdir, plane.xdir);
  // The second axis is normal × x direction, so the plane coordinates form a right-handed frame.
  ydir[0] = n[1] * xdir[2] - n[2] * xdir[1];
  ydir[1] = n[2] * xdir[0] - n[0] * xdir[2];
  ydir[2] = n[0] * xdir[1] - n[1] * xdir[0];
  auto param = [&](const TWPoint3 &p, double *t) {
    if (*t != -1.0) return true;
    // Taking the offset from the origin along the two axes drops the depth, which gives the
    // point's position in the view plane.
    const double d[3] = {p.x - plane.origin[0], p.y - plane.origin[1], p.z - plane.origin[2]};
    const double q[2] = {TWDotProductXYZ(d, xdir), TWDotProductXYZ(d, ydir)};
    return TWG2DCurveParameter(curve, q, t) == TWG_OK;
  };
  // The start comes first; if it fails, t1 is left untouched.
  return param(start, t0) && param(end, t1) ? 0 : TW_E_FAIL;
}

CVHLLine::CVHLLine(CVHLLineKey key) : tag(key.tag), index(key.index) {}

CVHLLine::~CVHLLine() { TWGRelease3DCurve(&curve); }

// An empty list counts as all hidden, so a line that never received a segment is dropped together
// with the hidden ones.
bool CVHLLine::AllSegmentsHidden() const {
  return std::all_of(segments.begin(), segments.end(), [](const auto &s) {
    return (s->flags & (TWVHL_SEG_HIDDEN | TWVHL_SEG_HIDDEN_MULTI | TWVHL_SEG_INVISIBLE)) != 0;
  });
}

// For a line with bad geometry this returns 0 without writing to either output, so a caller must
// set them beforehand or test the flag.
int CVHLLine::ProjectToView(const TWVHLViewRecord *view, TWG2DCurveHolder *out, int *degenerate, int mode) const {
  if (flags & TWVHL_LINE_BAD_GEOMETRY) return 0;
  return TWVHLProjectCurveToView(curve, view, out, degenerate, mode);
}

// Line data sets the curve, visibility data appends segments. Running out of memory is the one
// error passed to the kernel through the failure code.
int CVHLLine::AddOutput(const TWVHLOutput &out, const TWVHLRenderContext &context, int *failure) {
  const bool several = (context.flags & kSeveralEntities) != 0;
  if (IsLineData(out.segmentType)) {
    // The line can receive line data more than once; the old curve must go first, because the
    // conversion blanks the holder.
    TWGRelease3DCurve(&curve);
    int result = TWVHLConvertLineGeometry(out, *this, context, &curve);
    if (result == TW_E_OUTOFMEMORY) {
      *failure = TWVHL_CALLBACK_NO_MEMORY;
      return result;
    }
    // Geometry that cannot be converted spoils this line only: it is flagged, its later visibility
    // output is skipped, and the render goes on.
    if (result != 0 && result != 1) {
      flags |= TWVHL_LINE_BAD_GEOMETRY;
      return 1;
    }
    if (context.flags & kWholeCurveSegments) {
      auto seg = std::unique_ptr<CVHLSegment>(new (std::nothrow) CVHLSegment);
      if (!seg) {
        *failure = TWVHL_CALLBACK_NO_MEMORY;
        return TW_E_OUTOFMEMORY;
      }
      double s[3], e[3];
      if (TWG3DCurveEnds(curve, s, e) == TWG_OK) seg->start = PointOf(s), seg->end = PointOf(e);
      seg->flags = TWVHL_SEG_VISIBLE;
      segments.push_back(std::move(seg));
    }
    if (out.segmentType != TWVHL_SEGMENT_EDGE_LINE) flags |= TWVHL_LINE_NON_EDGE;
    return result;
  }
  if (out.segmentType != TWVHL_SEGMENT_VISIBILITY || (flags & TWVHL_LINE_BAD_GEOMETRY)) return 0;
  // n segments come with n entries and n more of the second half.
  if (!out.lineTypes || out.lineTypeCount < 2) return 0;
  // The first half holds the visibility codes, the second half the marks. Six entries make three
  // segments, with codes in 0 to 2 and marks in 3 to 5; an odd last entry is ignored.
  const int n = out.lineTypeCount / 2;
  // Earlier output may already have left segments here, so the marks are applied relative to this
  // index. With two old segments and n = 3, entry 4 belongs to segment 2 + 1 = 3.
  const size_t first = segments.size();
  for (int i = 0; i < n; ++i) {
    auto seg = std::unique_ptr<CVHLSegment>(new (std::nothrow) CVHLSegment);
    if (!seg) {
      *failure = TWVHL_CALLBACK_NO_MEMORY;
      return TW_E_OUTOFMEMORY;
    }
    // The segments added before a failing one stay in the list, without their marks.
    if (seg->SetFromOutput(out, i, n, curve, several) != 0) return TW_E_INVALIDARG;
    segments.push_back(std::move(seg));
  }
  for (int i = n; i < 2 * n; ++i)
    if (out.lineTypes[i] == TWVHL_SECOND_HALF_MARK) segments[first + (i - n)]->flags |= TWVHL_SEG_MARK;
  return 0;
}

// ---- items ----

void CVHLEntityItem::OpenLine(const TWVHLOutput &out, int *failure) {
  if (!IsLineData(out.segmentType)) return;
  if (!currentLine) {
    CVHLLineKey key{out.tagCount > 0 && out.tags ? out.tags[0] : 0, 0};
    if (out.segmentType != TWVHL_SEGMENT_EDGE_LINE) {
      // Several silhouettes can come with the same tag, so lines that are no edges are numbered
      // from 1: two of them with tag 50 get the keys (50,1) and (50,2). Index 0 is kept for the
      // edge itself.
      key.index = 1;
      while (lines.count(key) && key.index < UINT16_MAX) ++key.index;
    }
    auto line = std::unique_ptr<CVHLLine>(new (std::nothrow) CVHLLine(key));
    if (!line) {
      *failure = TWVHL_CALLBACK_NO_MEMORY;
      return;
    }
    currentLine = line.get();
    // The map owns the line. An edge drawn again under the same key replaces its earlier line, and
    // pointers to that one become invalid.
    lines[key] = std::move(line);
  }
  // A reused line also starts without flags; an old bad-geometry flag would make it ignore its new
  // visibility output.
  currentLine->flags = 0;
}

void CVHLEntityItem::AddOutput(const TWVHLOutput &out, const TWVHLRenderContext &context, int *failure) {
  // Line data normally goes to the line made by OpenLine. This branch adds one under index 0 if
  // none is open, or if whole-curve segments are wanted, provided the key is still free.
  if (IsLineData(out.segmentType) &&
      ((!currentLine && out.tagCount >= 1 && out.tags) || (context.flags & kWholeCurveSegments))) {
    const CVHLLineKey key{out.tagCount >= 1 && out.tags ? out.tags[0] : 0, 0};
    if (!lines.count(key)) {
      auto line = std::unique_ptr<CVHLLine>(new (std::nothrow) CVHLLine(key));
      if (!line) {
        *failure = TWVHL_CALLBACK_NO_MEMORY;
        return;
      }
      currentLine = line.get();
      lines[key] = std::move(line);
    }
  }
  if (currentLine) {
    // The renderer's context carries no transform. The item adds its own in a copy, so that exact
    // edge curves end up where the instance stands.
    TWVHLRenderContext c = context;
    c.instanceTransform = instanceTransform;
    (void)currentLine->AddOutput(out, c, failure);  // a failed line carries its flag; the failure code says the rest
  }
}

void CVHLEntityItem::CloseLine(const TWVHLOutput &out) {
  if (!IsLineData(out.segmentType) || !currentLine) return;
  // Erasing deletes the line that currentLine points to, so the pointer must be cleared right
  // after. The test can only run here, once all the segments have arrived.
  if (keepHidden == 0 && currentLine->AllSegmentsHidden()) lines.erase(currentLine->Key());
  currentLine = nullptr;
}

// ---- the renderer ----

CVHLRenderer::CVHLRenderer() {
  TWInitIdentityTmat(&viewTransform);
  if (!g_current) g_current = this;
}

CVHLRenderer::~CVHLRenderer() {
  (void)Clear();  // nothing to report to from a destructor
  // The place is given up only by the renderer that holds it; destroying another one must not cut
  // off the output.
  if (g_current == this) g_current = nullptr;
}

int CVHLRenderer::Reset(int capacity) {
  // A fifth is added as reserve: 10 entities reserve 12 places. A capacity of 0, as passed by
  // Clear, reserves nothing.
  if (capacity > 0) tagIndex.reserve(capacity == 1 ? 1 : static_cast<size_t>(1.2 * capacity));
  tagIndex.clear();
  // This pointer and the tag index refer to items without owning them, so both are emptied before
  // the items are deleted.
  currentItem = nullptr;
  // Items still held are deleted: emptying the list alone would lose them.
  items.clear();
  for (auto *v : {&selectionValues, &renderEntities, &filterPositions, &overlapPositions1, &overlapPositions2,
                  &dropPositions})
    v->clear();
  for (int t : instanceTransforms) TWDeleteScratch(t);  // the renderer made them; nothing else holds them
  instanceTransforms.clear();
  return 0;
}

// Returns the zero-based position for GetItem and GetSelectionValue, or -1 with nothing queued.
// Two pairs of lists must stay in step: items with selection values, and render entities with
// instance transforms.
int CVHLRenderer::AddEntity(int tag, int selectionValue, const TWTmat *transform, TAG_LIST *tags, int inFilter,
                            int inOverlap1, int inOverlap2, int dropHidden) {
  CTWScratchBody ktransform;  // made for this item only
  if (transform) {
    TWTmat identity;
    TWInitIdentityTmat(&identity);
    // An identity needs no kernel transform. The matrix is compared bit by bit, so a -0.0 in it
    // counts as different and merely leads to a transform that moves nothing.
    bool same = std::memcmp(transform->matrix.m, identity.matrix.m, sizeof identity.matrix.m) == 0 &&
                transform->translation[0] == 0 && transform->translation[1] == 0 && transform->translation[2] == 0;
    if (!same) {
      QZ_TRANSF_sf_t sf{};
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) sf.matrix[r][c] = transform->matrix.m[r][c];
        // The kernel matrix holds the translation in its fourth column, the same layout that
        // ConvertEdgeCurve reads back.
        sf.matrix[r][3] = transform->translation[r];
      }
      sf.matrix[3][3] = 1.0;
      if (QZ_TRANSF_create(&sf, ktransform.Out()) != QZ_ERROR_no_errors) return -1;
    }
  }
  auto item = std::unique_ptr<CVHLEntityItem>(new (std::nothrow) CVHLEntityItem(tag));
  if (!item) return -1;
  // Released only once the item exists, so the early returns above leave the transform with its
  // scratch holder.
  const int kept = ktransform.Release();  // the renderer's lists hold it from here
  item->instanceTransform = kept;
  // The meaning is reversed here: CloseLine deletes fully hidden lines when keepHidden is 0.
  item->keepHidden = dropHidden == 0 ? 1 : 0;
  CVHLEntityItem *raw = item.get();
  items.push_back(std::move(item));
  selectionValues.push_back(selectionValue);
  const int position = static_cast<int>(items.size()) - 1;
  // With a tag list the listed entities are drawn in place of the item's own tag, all under the
  // same transform, and none of them enters the position lists below.
  if (tags && tags->count() > 0) {
    tagIndex[tag] = raw;
    for (int i = 0; i < tags->count(); ++i) {
      if (!(*tags)[i]) continue;  // a hole of the list
      renderEntities.push_back((*tags)[i]);
      instanceTransforms.push_back(kept);
    }
    return position;
  }
  renderEntities.push_back(tag);
  instanceTransforms.push_back(kept);
  // The lists below count render entities, not items. After an item with three listed tags, a
  // plain entity has item position 1 but render position 3.
  const int at = static_cast<int>(renderEntities.size()) - 1;
  if (inFilter) filterPositions.push_back(at);
  if (inOverlap1) overlapPositions1.push_back(at);
  if (inOverlap2) overlapPositions2.push_back(at);
  if (dropHidden) dropPositions.push_back(at);
  return position;
}

void CVHLRenderer::FillRenderOptions(int overlapMode, int switchA, int switchB, int switchC, int indexCount,
                                     int *indices, uint8_t switchD, double c, double d,
                                     TWVHLRenderOptions *o) const {
  *o = TWVHLRenderOptions{};
  o->o_t_version = 16;
  const bool several = renderEntities.size() > 1;
  const int32_t switches[16] = {20101, 20122, 20140, 20160, 20180, 20200,
                                switchA ? 20305 : 20300, switchC ? 20322 : 20320, 20340, 20360, 20382, 20400,
                                indexCount > 0 ? 20422 : 20420, switchB ? 20441 : 20440, switchB ? 20451 : 20450,
                                switchB && several ? 20461 : 20460};
  std::memcpy(o->switches, switches, sizeof switches);
  // A tolerance of zero or less is switched off by this flag, although its value is still stored.
  o->has_curve_tolerance = c > 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  o->curve_tolerance = c;
  std::fill(std::begin(o->bounds), std::end(o->bounds), -1e36);
  o->viewport = 21820;
  o->overlap = overlapMode == 1   ? QZ_render_overlap_yes_c
               : overlapMode == 2 ? 21873
               : overlapMode == 3 ? 21874
                                  : QZ_render_overlap_no_c;
  o->smoothness = 22160;
  o->has_precision = QZ_LOGICAL_true;
  // Zero asks for the default precision of 0.002.
  o->precision = d == 0.0 ? 0.002 : d;
  if (indexCount > 0) {
    o->n_indices = indexCount;
    // The index array is borrowed: it must stay alive until the render has ended.
    o->indices = indices;
  }
  o->hierarchy = switchD ? 20241 : 20240;
  o->output_kind = 20243;
  o->transform_kind = 23750;
}

namespace {

// Draws the entities with the kernel's line renderer, whose output reaches the current renderer
// through our graphical-output functions for the time of the call; the session's own come back
// afterwards whatever happened. 0 or the kernel's code.
int RenderWithKernel(int count, const int *entities, const int *transforms, const double direction[3],
                     const TWVHLRenderOptions &options) {
  QZ_SESSION_callbacks_t saved{};
  if (const int err = QZ_SESSION_ask_callbacks(&saved)) return err;
  // Starting from a copy keeps the session's other callbacks in place; only the three
  // graphical-output functions change.
  QZ_SESSION_callbacks_t ours = saved;
  ours.go_open_segment = TWVHLOpenSegment;
  ours.go_output_segment = TWVHLOutputSegment;
  ours.go_close_segment = TWVHLCloseSegment;
  if (const int err = QZ_SESSION_register_callbacks(&ours)) return err;
  const QZ_VECTOR_t view{{direction[0], direction[1], direction[2]}};
  CTWScratchBody transform;  // made for this render only
  int err = QZ_VECTOR_make_view_transf(&view, transform.Out());
  if (err == 0) err = QZ_TOPOL_render_line(count, entities, transforms, transform.Get(), &options);
  transform.Reset();
  // There is no return between registering our functions and this line, so a failed render
  // restores the session too. Its error takes precedence over one from restoring.
  const int restored = QZ_SESSION_register_callbacks(&saved);
  return err ? err : restored;
}

// Puts the two overlap position lists into the options, held by first and second for the
// render's length; with either list empty the render falls back to plain overlap.
void TWVHLSetOverlapIndices(const std::vector<int32_t> &positions1, const std::vector<int32_t> &positions2,
                            std::vector<int32_t> *first, std::vector<int32_t> *second, TWVHLRenderOptions *options) {
  first->clear();
  second->clear();
  options->n_overlap_indices = 0;
  options->n_overlap_indices_2 = 0;
  if (positions1.empty() || positions2.empty()) {
    options->overlap = QZ_render_overlap_yes_c;
    return;
  }
  *first = positions1;
  *second = positions2;
  // The options point into these two vectors, which must not be changed or destroyed before the
  // render returns.
  options->overlap_indices = first->data();
  options->overlap_indices_2 = second->data();
  options->n_overlap_indices = static_cast<int32_t>(first->size());
  options->n_overlap_indices_2 = static_cast<int32_t>(second->size());
}

}  // namespace

// Returns 1 if nothing is queued, 0 on success and a negative code on failure. The lines are
// filled in during the kernel call, so they are complete once it returns.
int CVHLRenderer::Render(int overlapMode, int switchA, int switchB, int switchC, int /*reserved*/, int indexCount,
                         int *indices, uint8_t switchD, double c, double d) {
  if (renderEntities.empty()) return 1;
  // Stored in the renderer because OutputSegment, running inside the kernel call, hands it to the
  // curve conversion.
  curveTolerance = c;
  // The view looks against the frame's third axis (its plane's normal).
  TWVector3 direction{-viewTransform.matrix.m[2][0], -viewTransform.matrix.m[2][1], -viewTransform.matrix.m[2][2]};
  TWVHLSnapViewDirection(&direction);  // only the snapping matters here, not the direction's name
  // Must be settled before the render starts, since the callbacks read it for each visibility
  // segment.
  if (renderEntities.size() == 1)
    flags &= ~kSeveralEntities;
  else
    flags |= kSeveralEntities;
  TWVHLRenderOptions options;
  FillRenderOptions(overlapMode, switchA, switchB, switchC, indexCount, indices, switchD, c, d, &options);
  std::vector<int32_t> first, second;
  // Mode 2 alone uses the position lists. Both vectors are declared outside the branch so that
  // they outlive the kernel call.
  if (overlapMode == 2) TWVHLSetOverlapIndices(overlapPositions1, overlapPositions2, &first, &second, &options);
  const double dir[3] = {direction.x, direction.y, direction.z};
  const int err = RenderWithKernel(static_cast<int>(renderEntities.size()), renderEntities.data(),
                                   instanceTransforms.data(), dir, options);
  if (err == 0) return 0;
  if (err == QZ_ERROR_memory_full) return TW_E_OUTOFMEMORY;
  // Any other failure of the render leaves the lines incomplete: never a success.
  return TW_E_FAIL;
}

CVHLEntityItem *CVHLRenderer::GetItem(int position) const {
  return position >= 0 && position < GetItemCount() ? items[position].get() : nullptr;
}

int CVHLRenderer::GetSelectionValue(int position) const {
  return position >= 0 && position < GetItemCount() ? selectionValues[position] : 0;
}

int CVHLRenderer::Clear() {
  const int err = Reset(0);
  curveTolerance = 0.0;
  // The renderer owns the clip's sheet, so it is deleted before the record that names it is
  // blanked.
  if (clip.sheet) TWDeleteScratch(clip.sheet);
  clip = TWVHLClip{};
  return err;
}

// An entity event selects the item that receives all output up to its close. A first line-type
// entry of 1 or more is a position counted from one, so 1 means items[0]; otherwise the item is
// looked up by tag.
void CVHLRenderer::OpenSegment(const TWVHLOutput &out, int *failure) {
  if (out.segmentType == TWVHL_SEGMENT_ENTITY) {
    const int p = out.lineTypeCount > 0 && out.lineTypes ? out.lineTypes[0] : 0;
    if (p >= 1) {
      // A position out of range reads as value 0 and passes the next test, but GetItem then
      // returns null and the entity's output is ignored.
      const int v = GetSelectionValue(p - 1);
      if (v == 0 || v == 3 || v == 4) currentItem = GetItem(p - 1);
    } else {
      auto it = out.tagCount > 0 && out.tags ? tagIndex.find(out.tags[0]) : tagIndex.end();
      currentItem = it == tagIndex.end() ? nullptr : it->second;
    }
  }
  if (currentItem) currentItem->OpenLine(out, failure);
}

void CVHLRenderer::OutputSegment(const TWVHLOutput &out, int *failure) {
  if (!currentItem) return;
  TWVHLRenderContext context{flags, &view, curveTolerance, 0};
  currentItem->AddOutput(out, context, failure);
}

// Clipping comes first because CloseLine may delete the line and in any case lets go of it.
void CVHLRenderer::CloseSegment(const TWVHLOutput &out) {
  // A clip that fails leaves the line as it was drawn.
  if (clip.face && currentItem && currentItem->currentLine && IsLineData(out.segmentType))
    (void)currentItem->currentLine->ClipAgainstPlane(clip, view);
  if (currentItem) currentItem->CloseLine(out);
  // Output that arrives before the next entity event then finds no item and is dropped.
  if (out.segmentType == TWVHL_SEGMENT_ENTITY) currentItem = nullptr;
}

// ---- callbacks ----

namespace {

// Common entry of the three callbacks. The record only points at the kernel's arrays, so whatever
// must last is copied by the handlers. Without a current renderer the event is ignored and
// reported as no failure.
template <class Event>
void Dispatch(int segmentType, int tagCount, const int *tags, int geometryCount, const double *geometry,
              int lineTypeCount, const int *lineTypes, int *failure, Event event) {
  int ignored = 0;
  if (!failure) failure = &ignored;
  *failure = 0;
  if (!g_current) return;
  // Negative counts would be read as huge ones.
  const TWVHLOutput out{segmentType, std::max(tagCount, 0), tags, std::max(geometryCount, 0), geometry,
                        std::max(lineTypeCount, 0), lineTypes};
  event(*g_current, out, failure);
}

}  // namespace

void TWVHLOpenSegment(int segmentType, int tagCount, const int *tags, int geometryCount, const double *geometry,
                      int lineTypeCount, const int *lineTypes, int *failure) {
  Dispatch(segmentType, tagCount, tags, geometryCount, geometry, lineTypeCount, lineTypes, failure,
           [](CVHLRenderer &r, const TWVHLOutput &o, int *f) { r.OpenSegment(o, f); });
}

void TWVHLOutputSegment(int segmentType, int tagCount, const int *tags, int geometryCount, const double *geometry,
                        int lineTypeCount, const int *lineTypes, int *failure) {
  Dispatch(segmentType, tagCount, tags, geometryCount, geometry, lineTypeCount, lineTypes, failure,
           [](CVHLRenderer &r, const TWVHLOutput &o, int *f) { r.OutputSegment(o, f); });
}

// Closing has no failure of its own to report, so the kernel gets the 0 that Dispatch has set.
void TWVHLCloseSegment(int segmentType, int tagCount, const int *tags, int geometryCount, const double *geometry,
                       int lineTypeCount, const int *lineTypes, int *failure) {
  Dispatch(segmentType, tagCount, tags, geometryCount, geometry, lineTypeCount, lineTypes, failure,
           [](CVHLRenderer &r, const TWVHLOutput &o, int *) { r.CloseSegment(o); });
}
