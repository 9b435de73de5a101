// The hidden-line renderer's clip plane: lines behind it, seen along the view, are drawn
// invisible; a line crossing it is cut where it crosses.
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "flatpattern/hidden_line.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"

namespace {

// Behind the plane: the offset along the view direction is at most this.
constexpr double kBehindPlane = tw::kParallelTolerance;

QZ_VECTOR_t V(const double p[3]) { return QZ_VECTOR_t{{p[0], p[1], p[2]}}; }

// The kernel curve of a geometry-library curve; 0 for a kind without one.
int KernelCurveOf(const TWG3DCurveHolder &holder) {
  QZ_tag_t curve = 0;
  switch (holder.kind) {
    case TWG_CURVE_LINE: {
      const auto *c = static_cast<const TWGCurve *>(holder.curve);
      const TWVector3 d{c->end[0] - c->start[0], c->end[1] - c->start[1], c->end[2] - c->start[2]};
      const double length = TWLength(d);
      if (!(length > tw::kLinearTolerance)) return 0;
      const QZ_LINE_sf_t sf{{V(c->start), TWToKernel(d / length)}};
      return QZ_LINE_create(&sf, &curve) == QZ_ERROR_no_errors ? curve : 0;
    }
    case TWG_CURVE_CLOSED_CONIC:
    case TWG_CURVE_CONIC_ARC: {
      const auto *c = static_cast<const TWGConic *>(holder.curve);
      const QZ_AXIS2_sf_t frame{V(c->centre), V(c->axis), V(c->xaxis)};
      if (std::fabs(c->ratio - 1.0) <= tw::kLinearTolerance) {
        const QZ_CIRCLE_sf_t sf{frame, c->radius};
        return QZ_CIRCLE_create(&sf, &curve) == QZ_ERROR_no_errors ? curve : 0;
      }
      const QZ_ELLIPSE_sf_t sf{frame, c->radius, c->radius * c->ratio};
      return QZ_ELLIPSE_create(&sf, &curve) == QZ_ERROR_no_errors ? curve : 0;
    }
    case TWG_CURVE_BCURVE: {
      const auto *b = static_cast<const TWGBCurve *>(holder.curve);
      const bool rational = !b->weights.empty();
      const int n = b->count();
      std::vector<double> vertices;
      for (int i = 0; i < n; ++i) {
        const double w = rational ? b->weights[static_cast<size_t>(i)] : 1.0;
        for (int k = 0; k < 3; ++k) vertices.push_back(b->points[static_cast<size_t>(3 * i + k)] * w);
        if (rational) vertices.push_back(w);
      }
      std::vector<double> knots;
      std::vector<int> mults;
      for (double k : b->knots) {
        if (!knots.empty() && std::fabs(k - knots.back()) <= tw::kParameterTolerance) {
          ++mults.back();
        } else {
          knots.push_back(k);
          mults.push_back(1);
        }
      }
      QZ_BCURVE_sf_t sf{};
      sf.degree = b->order - 1;
      sf.n_vertices = n;
      sf.vertex_dim = rational ? 4 : 3;
      sf.is_rational = rational ? QZ_LOGICAL_true : QZ_LOGICAL_false;
      sf.vertex = vertices.data();
      sf.n_knots = static_cast<int>(knots.size());
      sf.knot_mult = mults.data();
      sf.knot = knots.data();
      return QZ_BCURVE_create(&sf, &curve) == QZ_ERROR_no_errors ? curve : 0;
    }
    default:
      return 0;
  }
}

// The segment's parameter interval on the curve; on a periodic curve the end lies above the start.
bool SegmentInterval(int curve, const CVHLSegment &s, QZ_INTERVAL_t *out) {
  const QZ_VECTOR_t a = TWToKernel(s.start), b = TWToKernel(s.end);
  if (QZ_CURVE_find_vector_interval(curve, &a, &b, out) == QZ_ERROR_no_errors) return true;
  int n = 0;
  TWKernelArray<QZ_range_r_t> ra, rb;
  if (QZ_GEOM_range_local_vector(curve, &a, nullptr, &n, ra.out()) != QZ_ERROR_no_errors || n < 1) return false;
  if (QZ_GEOM_range_local_vector(curve, &b, nullptr, &n, rb.out()) != QZ_ERROR_no_errors || n < 1) return false;
  double t0 = ra[0].end[0].parameters[0], t1 = rb[0].end[0].parameters[0];
  QZ_INTERVAL_t whole{};
  QZ_PARAM_sf_t param{};
  if (QZ_CURVE_ask_param(curve, &param) == QZ_ERROR_no_errors && param.periodic != QZ_PARAM_periodic_no_c &&
      QZ_CURVE_ask_interval(curve, &whole) == QZ_ERROR_no_errors) {
    const double period = whole.value[1] - whole.value[0];
    while (period > 0 && t1 <= t0) t1 += period;
  }
  *out = QZ_INTERVAL_t{{t0, t1}};
  return true;
}

// True when the position lies behind the clip face along the direction.
bool Behind(const TWVHLClip &clip, const QZ_VECTOR_t &p, const TWVector3 &d, bool *behind) {
  QZ_range_r_t range{};
  if (QZ_TOPOL_range_vector(clip.face, &p, nullptr, &range) != QZ_ERROR_no_errors ||
      range.result != QZ_range_result_found_c)
    return false;
  const TWVector3 off{p.coord[0] - range.end[0].vector.coord[0], p.coord[1] - range.end[0].vector.coord[1],
                      p.coord[2] - range.end[0].vector.coord[2]};
  *behind = TWDot(off, d) <= kBehindPlane;
  return true;
}

bool OnFace(const TWVHLClip &clip, const QZ_VECTOR_t &p, bool *on) {
  const QZ_FACE_contains_vectors_o_t options{2, 0.0};
  TWKernelArray<QZ_tag_t> topols;
  if (QZ_FACE_contains_vectors(clip.face, &options, 1, &p, topols.out()) != QZ_ERROR_no_errors) return false;
  *on = topols[0] != 0;
  return true;
}

}  // namespace

int CVHLRenderer::SetClipPlane(const TWPoint3 &point, const TWVector3 &axis, const TWVector3 &reference) {
  const QZ_PLANE_sf_t sf{{TWToKernel(point), TWToKernel(TWUnitVector(axis)), TWToKernel(TWUnitVector(reference))}};
  QZ_tag_t plane = 0;
  QZ_UVBOX_t uv{};
  CTWScratchBody sheet;
  QZ_BOX_t box{};
  if (QZ_PLANE_create(&sf, &plane) != QZ_ERROR_no_errors) return 0;
  if (QZ_SURF_ask_uvbox(plane, &uv) != QZ_ERROR_no_errors || QZ_SURF_make_sheet_body(plane, &uv, sheet.Out()) ||
      QZ_TOPOL_find_box(sheet.Get(), &box) != QZ_ERROR_no_errors) {
    TWDeleteScratch(plane);
    return 0;
  }
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(sheet.Get(), faces.count_out(), faces.out()) != QZ_ERROR_no_errors || faces.count() < 1)
    return 0;
  if (clip.sheet) TWDeleteScratch(clip.sheet);
  clip.face = faces[0];
  std::copy(box.coord, box.coord + 6, clip.box);
  clip.location = point;
  clip.sheet = sheet.Release();
  return 0;
}

int CVHLLine::ClipAgainstPlane(const TWVHLClip &clip, const TWVHLViewRecord &view) {
  if (!clip.face || segments.empty()) return 0;
  const TWVector3 d = TWVectorFrom(view.normal);
  double tolerance = tw::kLinearTolerance;
  QZ_class_t klass = 0;
  double precision = 0.0;
  if (QZ_ENTITY_ask_class(tag, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_edge &&
      QZ_EDGE_ask_precision(tag, &precision) == QZ_ERROR_no_errors)
    tolerance = std::max(tolerance, precision);

  const QZ_tag_t curve = KernelCurveOf(this->curve);
  if (!curve) return TW_E_FAIL;
  struct Release {
    QZ_tag_t c;
    ~Release() { TWDeleteScratch(c); }
  } release{curve};

  // The box of the line, from its segments' ends and points along the curve between them.
  double box[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  auto grow = [&](const double p[3]) {
    for (int k = 0; k < 3; ++k) {
      box[k] = std::min(box[k], p[k] - tolerance);
      box[k + 3] = std::max(box[k + 3], p[k] + tolerance);
    }
  };
  std::vector<QZ_INTERVAL_t> intervals;
  for (const auto &s : segments) {
    QZ_INTERVAL_t t{};
    if (!SegmentInterval(curve, *s, &t)) return TW_E_FAIL;
    intervals.push_back(t);
    constexpr int kSamples = 16;
    for (int i = 0; i <= kSamples; ++i) {
      QZ_VECTOR_t p{};
      if (QZ_CURVE_eval(curve, t.value[0] + (t.value[1] - t.value[0]) * i / kSamples, 0, &p) != QZ_ERROR_no_errors)
        return TW_E_FAIL;
      grow(p.coord);
    }
  }
  bool meets = true;
  for (int k = 0; k < 3; ++k) meets = meets && box[k] <= clip.box[k + 3] && box[k + 3] >= clip.box[k];
  if (!meets) {
    const TWVector3 off = segments.front()->start - clip.location;
    if (TWDot(off, d) <= kBehindPlane)
      for (auto &s : segments) s->flags |= TWVHL_SEG_INVISIBLE;
    return 0;
  }

  std::vector<std::unique_ptr<CVHLSegment>> kept;
  for (size_t i = 0; i < segments.size(); ++i) {
    const CVHLSegment &s = *segments[i];
    const QZ_INTERVAL_t t = intervals[i];
    const QZ_intersect_o_t options{1, 0.0};
    int n = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    TWKernelArray<double> params;
    if (QZ_FACE_intersect_curve(clip.face, curve, &t, &options, &n, points.out(), nullptr, params.out(), nullptr) !=
        QZ_ERROR_no_errors)
      return TW_E_FAIL;
    std::vector<double> cuts;
    for (int k = 0; k < n; ++k)
      if (params[k] > t.value[0] + tw::kParameterTolerance && params[k] < t.value[1] - tw::kParameterTolerance)
        cuts.push_back(params[k]);
    std::sort(cuts.begin(), cuts.end());
    if (n == 0 || cuts.empty()) {
      auto copy = std::unique_ptr<CVHLSegment>(new (std::nothrow) CVHLSegment(s));
      if (!copy) return TW_E_OUTOFMEMORY;
      bool behind = false;
      QZ_VECTOR_t mid{};
      // Without a cut the whole segment lies on one side: its middle says which.
      if (QZ_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &mid) != QZ_ERROR_no_errors ||
          !Behind(clip, n == 0 ? TWToKernel(s.start) : mid, d, &behind))
        return TW_E_FAIL;
      if (behind) copy->flags |= TWVHL_SEG_INVISIBLE;
      kept.push_back(std::move(copy));
      continue;
    }
    std::vector<double> ends{t.value[0]};
    ends.insert(ends.end(), cuts.begin(), cuts.end());
    ends.push_back(t.value[1]);
    for (size_t k = 0; k + 1 < ends.size(); ++k) {
      if (ends[k + 1] - ends[k] <= tw::kParameterTolerance) continue;
      auto piece = std::unique_ptr<CVHLSegment>(new (std::nothrow) CVHLSegment(s));
      if (!piece) return TW_E_OUTOFMEMORY;
      QZ_VECTOR_t a{}, b{}, mid{};
      if (QZ_CURVE_eval(curve, ends[k], 0, &a) || QZ_CURVE_eval(curve, ends[k + 1], 0, &b) ||
          QZ_CURVE_eval(curve, 0.5 * (ends[k] + ends[k + 1]), 0, &mid))
        return TW_E_FAIL;
      piece->start = TWPoint3{a.coord[0], a.coord[1], a.coord[2]};
      piece->end = TWPoint3{b.coord[0], b.coord[1], b.coord[2]};
      bool on = false, behind = false;
      if (!OnFace(clip, mid, &on) || (!on && !Behind(clip, mid, d, &behind))) return TW_E_FAIL;
      if (on || behind) piece->flags |= TWVHL_SEG_INVISIBLE;
      kept.push_back(std::move(piece));
    }
  }
  segments = std::move(kept);
  return 0;
}
