// The flat-pattern curves a host gets from ZB_api_get_flat_pattern_curves, measured and drawn:
// lengths, the outline's box and enclosed area, and an SVG picture with one style per line kind
// and curve code. The curves lie in the plane z = 0 of the flat's own 2-D system; the picture
// keeps that system, y up.
#pragma once

#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace flatsvg {

// Line kinds and curve codes of the export.
constexpr int kVisible = 9, kHidden = 10, kBendCentre = 18;
constexpr int kBendUp = 1, kBendDown = 2, kFormedBottom = 3, kFormedTop = 4, kOutline = 5, kInnerLoop = 6;

struct Curve {
  QZ_tag_t curve = 0;
  double t0 = 0, t1 = 0;
  int kind = 0, code = 0;
};

using Point = std::array<double, 2>;

struct Box {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void Add(const Point &p) {
    x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]);
    x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
  }
  bool Empty() const { return x1 < x0; }
};

// The export's arrays as one list; the host still frees the arrays.
inline std::vector<Curve> FromArrays(int count, const int32_t *curves, const double *intervals, const int32_t *kinds,
                                     const int32_t *codes) {
  std::vector<Curve> out;
  for (int i = 0; i < count; ++i)
    out.push_back({curves[i], intervals[2 * i], intervals[2 * i + 1], kinds[i], codes[i]});
  return out;
}

// Position and first derivative at t; false when the kernel cannot evaluate.
inline bool Eval(const Curve &c, double t, Point *p, Point *d = nullptr) {
  QZ_VECTOR_t v[2];
  if (QZ_CURVE_eval(c.curve, t, 1, v)) return false;
  *p = {v[0].coord[0], v[0].coord[1]};
  if (d) *d = {v[1].coord[0], v[1].coord[1]};
  return true;
}

// Gauss-Legendre over equal pieces of the interval: exact for lines and circles, far below a
// drawing's resolution for the rest.
template <class F>
double Integrate(const Curve &c, F &&f) {
  static const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                              0.9061798459386640};
  static const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                              0.2369268850561891};
  constexpr int kPieces = 16;
  const double h = (c.t1 - c.t0) / kPieces;
  double sum = 0;
  for (int k = 0; k < kPieces; ++k)
    for (int i = 0; i < 5; ++i) {
      Point p, d;
      if (!Eval(c, c.t0 + h * (k + 0.5 + 0.5 * x[i]), &p, &d)) return std::nan("");
      sum += w[i] * 0.5 * h * f(p, d);
    }
  return sum;
}

inline double Length(const Curve &c) {
  return Integrate(c, [](const Point &, const Point &d) { return std::hypot(d[0], d[1]); });
}

// Points along the curve: the two ends of a line, else the kernel's chords.
inline std::vector<Point> Sample(const Curve &c) {
  QZ_class_t cls = 0;
  QZ_ENTITY_ask_class(c.curve, &cls);
  Point a, b;
  if (cls == QZ_CLASS_line) {
    if (!Eval(c, c.t0, &a) || !Eval(c, c.t1, &b)) return {};
    return {a, b};
  }
  QZ_CURVE_output_vectors_o_t options{};
  options.chord_tolerance = 0.01;
  const QZ_INTERVAL_t interval{{c.t0, c.t1}};
  int n = 0;
  QZ_VECTOR_t *vectors = nullptr;
  double *params = nullptr;
  std::vector<Point> out;
  if (QZ_CURVE_output_vectors(c.curve, &interval, &options, &n, &vectors, &params) == 0)
    for (int i = 0; i < n; ++i) out.push_back({vectors[i].coord[0], vectors[i].coord[1]});
  QZ_MEMORY_free(vectors);
  QZ_MEMORY_free(params);
  return out;
}

// The points of a circular arc farthest along x and y, where the chords fall short of them.
inline void AddArcExtremes(const Curve &c, Box *box) {
  QZ_CIRCLE_sf_t sf{};
  if (QZ_CIRCLE_ask(c.curve, &sf)) return;
  const double *X = sf.basis_set.ref_direction.coord, *Z = sf.basis_set.axis.coord;
  const double Y[2] = {Z[1] * X[2] - Z[2] * X[1], Z[2] * X[0] - Z[0] * X[2]};
  for (int axis = 0; axis < 2; ++axis) {
    const double theta = std::atan2(Y[axis], X[axis]);
    for (double t : {theta, theta + M_PI}) {
      // The angle's turn that falls inside the interval, if any.
      t += 2 * M_PI * std::ceil((c.t0 - t) / (2 * M_PI));
      Point p;
      if (t <= c.t1 && Eval(c, t, &p)) box->Add(p);
    }
  }
}

template <class Keep>
Box BoxOf(const std::vector<Curve> &curves, Keep &&keep) {
  Box box;
  for (const Curve &c : curves) {
    if (!keep(c)) continue;
    for (const Point &p : Sample(c)) box.Add(p);
    QZ_class_t cls = 0;
    if (QZ_ENTITY_ask_class(c.curve, &cls) == 0 && cls == QZ_CLASS_circle) AddArcExtremes(c, &box);
  }
  return box;
}

inline bool IsOutline(const Curve &c) { return c.kind == kVisible && c.code == kOutline; }

// The area the visible outline encloses: its pieces chained end to end into loops, each loop's
// area the integral of x dy along it (a piece run backwards counts negative), loops added.
// NaN when a piece has no partner at one of its ends.
inline double OutlineArea(const std::vector<Curve> &curves, double tolerance = 1e-6) {
  struct Piece {
    Point s, e;
    double xdy;
    bool used;
  };
  std::vector<Piece> pieces;
  for (const Curve &c : curves) {
    if (!IsOutline(c)) continue;
    Piece p{};
    if (!Eval(c, c.t0, &p.s) || !Eval(c, c.t1, &p.e)) return std::nan("");
    p.xdy = Integrate(c, [](const Point &q, const Point &d) { return q[0] * d[1]; });
    pieces.push_back(p);
  }
  auto near = [&](const Point &a, const Point &b) { return std::hypot(a[0] - b[0], a[1] - b[1]) <= tolerance; };
  double total = 0;
  for (size_t first = 0; first < pieces.size(); ++first) {
    if (pieces[first].used) continue;
    pieces[first].used = true;
    double loop = pieces[first].xdy;
    const Point start = pieces[first].s;
    Point at = pieces[first].e;
    while (!near(at, start)) {
      bool found = false;
      for (Piece &p : pieces) {
        if (p.used) continue;
        if (near(p.s, at)) {
          loop += p.xdy, at = p.e;
        } else if (near(p.e, at)) {
          loop -= p.xdy, at = p.s;
        } else {
          continue;
        }
        p.used = found = true;
        break;
      }
      if (!found) return std::nan("");
    }
    total += std::fabs(loop);
  }
  return total;
}

// The CSS class of a curve: bend centre lines by direction, hidden lines, then by code.
inline const char *StyleOf(const Curve &c) {
  if (c.kind == kBendCentre) return c.code == kBendDown ? "bend-down" : "bend-up";
  if (c.kind == kHidden) return "hidden";
  switch (c.code) {
    case kOutline: return "outline";
    case kInnerLoop: return "inner";
    case kFormedBottom:
    case kFormedTop: return "formed";
    case kBendUp:
    case kBendDown: return "bend-up";
    default: return "plain";
  }
}

// One SVG element for the curve, y turned down as SVG wants it; empty when it cannot be read.
inline std::string Element(const Curve &c) {
  char buf[256];
  QZ_class_t cls = 0;
  QZ_ENTITY_ask_class(c.curve, &cls);
  const char *style = StyleOf(c);
  Point a, b;
  if (cls == QZ_CLASS_line) {
    if (!Eval(c, c.t0, &a) || !Eval(c, c.t1, &b)) return "";
    std::snprintf(buf, sizeof buf, "<line class=\"%s\" x1=\"%.6f\" y1=\"%.6f\" x2=\"%.6f\" y2=\"%.6f\"/>\n", style,
                  a[0], -a[1], b[0], -b[1]);
    return buf;
  }
  QZ_CIRCLE_sf_t circle{};
  if (cls == QZ_CLASS_circle && QZ_CIRCLE_ask(c.curve, &circle) == 0) {
    const double *o = circle.basis_set.location.coord, r = circle.radius, sweep = c.t1 - c.t0;
    if (sweep >= 2 * M_PI - 1e-9) {
      std::snprintf(buf, sizeof buf, "<circle class=\"%s\" cx=\"%.6f\" cy=\"%.6f\" r=\"%.6f\"/>\n", style, o[0], -o[1],
                    r);
      return buf;
    }
    if (!Eval(c, c.t0, &a) || !Eval(c, c.t1, &b)) return "";
    // Counter-clockwise about +z is clockwise once y points down: SVG's positive sweep.
    const int positive = circle.basis_set.axis.coord[2] > 0 ? 1 : 0;
    std::snprintf(buf, sizeof buf, "<path class=\"%s\" d=\"M %.6f %.6f A %.6f %.6f 0 %d %d %.6f %.6f\"/>\n", style,
                  a[0], -a[1], r, r, sweep > M_PI ? 1 : 0, positive, b[0], -b[1]);
    return buf;
  }
  const std::vector<Point> points = Sample(c);
  if (points.size() < 2) return "";
  std::string out = std::string("<polyline class=\"") + style + "\" points=\"";
  for (const Point &p : points) {
    std::snprintf(buf, sizeof buf, "%.6f,%.6f ", p[0], -p[1]);
    out += buf;
  }
  out.back() = '"';
  return out + "/>\n";
}

// The whole picture, framed on the curves' box with a margin of a twentieth of its larger side.
inline std::string Picture(const std::vector<Curve> &curves) {
  const Box box = BoxOf(curves, [](const Curve &) { return true; });
  const double w = box.Empty() ? 1 : box.x1 - box.x0, h = box.Empty() ? 1 : box.y1 - box.y0;
  const double m = std::max(w, h) / 20, x = box.Empty() ? 0 : box.x0, y = box.Empty() ? 0 : box.y1;
  char head[512];
  std::snprintf(head, sizeof head,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%.6f %.6f %.6f %.6f\" "
                "width=\"%.0fmm\" height=\"%.0fmm\">\n",
                x - m, -y - m, w + 2 * m, h + 2 * m, w + 2 * m, h + 2 * m);
  std::string out = head;
  out +=
      "<style>\n"
      "line, path, circle, polyline { fill: none; stroke-width: 0.35; vector-effect: non-scaling-stroke; }\n"
      ".outline { stroke: black; }\n"
      ".inner { stroke: #1f4fbf; }\n"
      ".formed { stroke: #b86e00; }\n"
      ".plain { stroke: #555555; }\n"
      ".hidden { stroke: #999999; stroke-dasharray: 2 1; }\n"
      ".bend-up { stroke: #c0201a; stroke-dasharray: 6 2 1 2; }\n"
      ".bend-down { stroke: #1a8a2a; stroke-dasharray: 6 2 1 2; }\n"
      "</style>\n";
  // Hidden lines first, so that a visible line over its hidden twin shows.
  for (const Curve &c : curves)
    if (c.kind == kHidden) out += Element(c);
  for (const Curve &c : curves)
    if (c.kind != kHidden) out += Element(c);
  return out + "</svg>\n";
}

// Writes the picture to the file; 0 on success.
inline int Write(const std::string &path, const std::vector<Curve> &curves) {
  std::FILE *f = std::fopen(path.c_str(), "w");
  if (!f) return 1;
  const std::string text = Picture(curves);
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}

}  // namespace flatsvg
