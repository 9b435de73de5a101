// Twist and scale laws of sweeps along a path. A law is read over the path's length; a twist is
// made by a guide wire that runs round the path and turns about it as the law says, so that the
// sweep's frame (its normal pointing at the guide) turns with it.
#include "sweep_laws.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLProp_CLProps.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Law_BSpline.hxx>
#include <Law_BSpFunc.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax1.hxx>

#include <algorithm>
#include <cmath>

namespace qzk {
namespace {

double edge_length(const TopoDS_Edge &e) {
  BRepAdaptor_Curve c(e);
  return GCPnts_AbscissaPoint::Length(c);
}

// Largest turn of the guide between two of its samples, and the bounds of its samples per edge.
constexpr double kGuideStep = M_PI / 48;
constexpr int kGuideSamplesLeast = 24, kGuideSamplesMost = 2000;
// The guide's fit, far inside the sweep's own tolerance.
constexpr double kGuideFit = 1e-8;
// Edges of a path meeting at a larger angle meet at a corner.
constexpr double kCornerAngle = 1e-6;

// The rotation taking direction a onto direction b about their common normal (none for equal or
// opposite directions).
gp_Vec turned(const gp_Vec &v, const gp_Vec &a, const gp_Vec &b) {
  gp_Vec axis = a.Crossed(b);
  const double s = axis.Magnitude();
  if (s < 1e-14) return v;
  const double angle = std::atan2(s, a.Dot(b));
  return v.Rotated(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(axis)), angle);
}

// A unit vector square to t: n carried over, made square again; any one when n runs along t.
gp_Vec square_to(const gp_Vec &t, const gp_Vec &n) {
  gp_Vec m = n - t * n.Dot(t);
  if (m.Magnitude() > 1e-9) return m.Normalized();
  gp_Vec any = std::fabs(t.X()) < 0.9 ? gp_Vec(1, 0, 0) : gp_Vec(0, 1, 0);
  return (any - t * any.Dot(t)).Normalized();
}

}  // namespace

std::vector<double> length_fractions(const Chain &path) {
  const TopoView &v = *path.bd->view;
  std::vector<double> at{0.0};
  for (int e : path.edges) at.push_back(at.back() + edge_length(v.edge_shapes[e]));
  const double total = at.back();
  for (double &x : at) x = total > 0 ? x / total : 0.0;
  return at;
}

double PathLaw::at(double f) const {
  if (!function_.IsNull()) return function_->Value(first_ + std::clamp(f, 0.0, 1.0) * (last_ - first_));
  if (points_.empty()) return 0.0;
  if (f <= points_.front().first) return points_.front().second;
  if (f >= points_.back().first) return points_.back().second;
  auto hi = std::upper_bound(points_.begin(), points_.end(), f,
                             [](double x, const std::pair<double, double> &p) { return x < p.first; });
  auto lo = hi - 1;
  const double span = hi->first - lo->first;
  return span > 0 ? lo->second + (hi->second - lo->second) * (f - lo->first) / span : hi->second;
}

double PathLaw::least() const {
  if (!function_.IsNull()) return least_;
  double m = points_.empty() ? 0.0 : points_.front().second;
  for (const auto &p : points_) m = std::min(m, p.second);
  return m;
}

void PathLaw::set_points(std::vector<std::pair<double, double>> points) {
  std::stable_sort(points.begin(), points.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  points_ = std::move(points);
  function_.Nullify();
}

void PathLaw::set_function(Handle(Law_Function) f, double first, double last, double least) {
  points_.clear();
  function_ = f;
  first_ = first, last_ = last, least_ = least;
}

Handle(Law_Function) PathLaw::function() const {
  // The law as a B-spline over [0, 1]: straight between the points, or the function's own
  // B-spline with its knots brought to [0, 1].
  if (!function_.IsNull()) {
    Handle(Law_BSpFunc) f = Handle(Law_BSpFunc)::DownCast(function_);
    if (f.IsNull()) return function_;
    Handle(Law_BSpline) c = f->Curve()->Copy();
    TColStd_Array1OfReal knots(1, c->NbKnots());
    c->Knots(knots);
    for (int i = knots.Lower(); i <= knots.Upper(); ++i) knots(i) = (knots(i) - first_) / (last_ - first_);
    c->SetKnots(knots);
    return new Law_BSpFunc(c, 0.0, 1.0);
  }
  std::vector<std::pair<double, double>> p = points_;
  if (p.empty()) p.push_back({0.0, 1.0});
  if (p.front().first > 0) p.insert(p.begin(), {0.0, p.front().second});
  if (p.back().first < 1) p.push_back({1.0, p.back().second});
  // Points at one fraction: the last of them holds from there.
  std::vector<std::pair<double, double>> q;
  for (const auto &x : p) {
    if (!q.empty() && x.first - q.back().first < 1e-12) q.back() = x;
    else q.push_back(x);
  }
  if (q.size() < 2) q.push_back({1.0, q.back().second}), q.front().first = 0.0;
  const int n = static_cast<int>(q.size());
  TColStd_Array1OfReal poles(1, n), knots(1, n);
  TColStd_Array1OfInteger mults(1, n);
  for (int i = 0; i < n; ++i) poles(i + 1) = q[i].second, knots(i + 1) = q[i].first, mults(i + 1) = 1;
  mults(1) = mults(n) = 2;
  Handle(Law_BSpline) c = new Law_BSpline(poles, knots, mults, 1);
  return new Law_BSpFunc(c, 0.0, 1.0);
}

QZ_error_t read_law(const QZ_sweep_law_t &law, const Chain &path, const std::vector<double> &fractions, PathLaw *out,
                    QZ_tag_t *stray) {
  *out = PathLaw{};
  if (law.law_type == 0 || law.law_type == QZ_sweep_law_none_c) return QZ_ERROR_no_errors;
  if (law.law_type == QZ_sweep_law_at_vertices_c) {
    if (law.n_vertices < 1 || !law.vertices || !law.values) return QZ_ERROR_bad_argument;
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < law.n_vertices; ++i) {
      if (!std::isfinite(law.values[i])) return QZ_ERROR_bad_argument;
      const int k = path.position_of(law.vertices[i]);
      if (k < 0) {
        *stray = law.vertices[i];
        return QZ_ERROR_no_errors;
      }
      points.push_back({fractions[k], law.values[i]});
      // The first vertex of a closed path is also its end.
      if (path.closed && k == 0) points.push_back({1.0, law.values[i]});
    }
    out->set_points(std::move(points));
    return QZ_ERROR_no_errors;
  }
  if (law.law_type != QZ_sweep_law_function_c) return QZ_ERROR_bad_argument;
  const int degree = law.degree, n = law.n_law_values, dim = std::max(law.dimension, 1), nk = law.n_knots;
  if (degree < 1 || degree > 25 || n < degree + 1 || nk < 2 || !law.law_values || !law.knots || !law.knot_mult)
    return QZ_ERROR_bad_argument;
  int total = 0;
  TColStd_Array1OfReal poles(1, n), knots(1, nk);
  TColStd_Array1OfInteger mults(1, nk);
  double least = law.law_values[0];
  for (int i = 0; i < n; ++i) {
    const double x = law.law_values[static_cast<size_t>(i) * dim];
    if (!std::isfinite(x)) return QZ_ERROR_bad_argument;
    poles(i + 1) = x;
    least = std::min(least, x);
  }
  for (int i = 0; i < nk; ++i) {
    if (!std::isfinite(law.knots[i]) || (i > 0 && !(law.knots[i] > law.knots[i - 1])) || law.knot_mult[i] < 1 ||
        law.knot_mult[i] > degree + 1)
      return QZ_ERROR_bad_argument;
    knots(i + 1) = law.knots[i], mults(i + 1) = law.knot_mult[i];
    total += law.knot_mult[i];
  }
  if (total != n + degree + 1) return QZ_ERROR_bad_argument;
  try {
    Handle(Law_BSpline) c = new Law_BSpline(poles, knots, mults, degree);
    out->set_function(new Law_BSpFunc(c, knots(1), knots(nk)), knots(1), knots(nk), least);
  } catch (const Standard_Failure &) {
    return QZ_ERROR_bad_argument;
  }
  return QZ_ERROR_no_errors;
}

bool path_has_corner(const Chain &path) {
  const TopoView &v = *path.bd->view;
  const size_t n = path.edges.size();
  for (size_t k = 0; k < n; ++k) {
    if (k + 1 == n && !path.closed) break;
    const size_t j = (k + 1) % n;
    auto tangent = [&](size_t e, bool at_end) {
      BRepAdaptor_Curve c(v.edge_shapes[path.edges[e]]);
      const bool last = path.forward[e] == at_end;
      gp_Pnt p;
      gp_Vec t;
      c.D1(last ? c.LastParameter() : c.FirstParameter(), p, t);
      if (!path.forward[e]) t.Reverse();
      return t;
    };
    const gp_Vec a = tangent(k, true), b = tangent(j, false);
    if (a.Magnitude() < 1e-12 || b.Magnitude() < 1e-12 || a.Angle(b) > kCornerAngle) return true;
  }
  return false;
}

bool path_is_straight(const Chain &path) {
  const TopoView &v = *path.bd->view;
  std::optional<gp_Dir> along;
  for (int e : path.edges) {
    BRepAdaptor_Curve c(v.edge_shapes[e]);
    if (c.GetType() != GeomAbs_Line) return false;
    const gp_Dir d = c.Line().Direction();
    if (along && !along->IsParallel(d, 1e-9)) return false;
    along = d;
  }
  return true;
}

TopoDS_Wire twist_guide(const Chain &path, const PathLaw &twist, const std::optional<gp_Dir> &lock) {
  const TopoView &v = *path.bd->view;
  const std::vector<double> fractions = length_fractions(path);
  double total = 0, tightest = Precision::Infinite();
  std::vector<double> lengths;
  for (int e : path.edges) {
    lengths.push_back(edge_length(v.edge_shapes[e]));
    total += lengths.back();
    BRepAdaptor_Curve c(v.edge_shapes[e]);
    if (c.GetType() == GeomAbs_Line) continue;
    BRepLProp_CLProps props(c, 2, Precision::Confusion());
    for (int i = 0; i <= 32; ++i) {
      props.SetParameter(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * i / 32.0);
      if (props.Curvature() > 1e-12) tightest = std::min(tightest, 1.0 / props.Curvature());
    }
  }
  if (!(total > Precision::Confusion())) return {};
  // Round the path closer than any bend of it, so that each plane square to the path meets the
  // guide once near where the path crosses it.
  const double r = std::min(0.1 * total, 0.5 * tightest);
  try {
    BRepBuilderAPI_MakeWire wire;
    gp_Vec n;  // the frame carried along, square to the path
    bool started = false;
    gp_Vec last_tangent;
    gp_Pnt last_guide;
    for (size_t k = 0; k < path.edges.size(); ++k) {
      BRepAdaptor_Curve c(v.edge_shapes[path.edges[k]]);
      const double a = c.FirstParameter(), b = c.LastParameter();
      const double f0 = fractions[k], f1 = fractions[k + 1];
      const double turn = std::fabs(twist.at(f1) - twist.at(f0));
      const double wanted = std::max(turn / kGuideStep, c.GetType() == GeomAbs_Line ? 0.0 : 64.0);
      const int samples = std::clamp(static_cast<int>(std::ceil(wanted)), kGuideSamplesLeast, kGuideSamplesMost);
      TColgp_Array1OfPnt points(1, samples + 1);
      for (int i = 0; i <= samples; ++i) {
        const double s = static_cast<double>(i) / samples;
        const double u = path.forward[k] ? a + (b - a) * s : b - (b - a) * s;
        gp_Pnt p;
        gp_Vec t;
        c.D1(u, p, t);
        if (!path.forward[k]) t.Reverse();
        if (t.Magnitude() < 1e-12) return {};
        t.Normalize();
        const double len = i == 0         ? 0.0
                           : i == samples ? lengths[k]
                           : path.forward[k] ? GCPnts_AbscissaPoint::Length(c, a, u)
                                             : GCPnts_AbscissaPoint::Length(c, u, b);
        const double f = f0 + (f1 - f0) * (lengths[k] > 0 ? len / lengths[k] : s);
        if (lock) {
          gp_Vec bin = square_to(t, gp_Vec(*lock));
          n = bin.Crossed(t);
        } else if (!started) {
          n = square_to(t, gp_Vec(0, 0, 1).Crossed(t).Magnitude() > 1e-6 ? gp_Vec(0, 0, 1).Crossed(t) : gp_Vec(1, 0, 0));
        } else {
          n = square_to(t, turned(n, last_tangent, t));
        }
        const gp_Vec bin = t.Crossed(n);
        const double angle = twist.at(f);
        const gp_Pnt g = p.Translated(r * (std::cos(angle) * n + std::sin(angle) * bin));
        // A corner of the path would leave the guide broken there.
        if (i == 0 && started && g.Distance(last_guide) > kGuideFit) return {};
        points(i + 1) = g;
        last_tangent = t;
        started = true;
      }
      last_guide = points(samples + 1);
      GeomAPI_PointsToBSpline fit(points, 3, 8, GeomAbs_C2, kGuideFit);
      if (!fit.IsDone()) return {};
      wire.Add(BRepBuilderAPI_MakeEdge(fit.Curve()).Edge());
      if (!wire.IsDone()) return {};
    }
    return wire.Wire();
  } catch (const Standard_Failure &) {
    return {};
  }
}

}  // namespace qzk
