// The pieces of a line or an arc lying on plane faces, found in closed form: where the curve crosses
// the faces' edges and which of the stretches between lie inside. The modeller's common of an edge
// with the faces gives the same pieces for many times the work.
#include "check_plane_face.h"
#include "explore.h"
#include "imprint_support.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Tool.hxx>
#include <ElCLib.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace qzk {

namespace {

// Nearer a surface than kOn all along, a curve lies on it; a curve that strays farther than kOff
// from it, or crosses it, has at most points on it. Between the two the modeller decides.
constexpr double kOn = 1e-9, kOff = 1e-6;

enum class Lies { on, off, unsure };

// The curve: a line (point, unit direction) or a circle, and the parameters of its ends.
struct Curve {
  bool arc = false;
  gp_Lin line;
  gp_Circ circ;
  double first = 0, last = 0;
  gp_Pnt at(double t) const { return arc ? ElCLib::Value(t, circ) : ElCLib::Value(t, line); }
};

Lies on_plane(const Curve &c, const gp_Pln &pl) {
  const gp_XYZ n = pl.Axis().Direction().XYZ(), o = pl.Location().XYZ();
  if (!c.arc) {
    const double d0 = (c.at(c.first).XYZ() - o).Dot(n), d1 = (c.at(c.last).XYZ() - o).Dot(n);
    if (std::abs(d0) <= kOn && std::abs(d1) <= kOn) return Lies::on;
    if (std::abs(d0 - d1) > kOff || std::min(std::abs(d0), std::abs(d1)) > kOff) return Lies::off;
    return Lies::unsure;
  }
  const double tilt = c.circ.Axis().Direction().XYZ().Crossed(n).Modulus() * c.circ.Radius();
  const double off = std::abs((c.circ.Location().XYZ() - o).Dot(n));
  if (tilt + off <= kOn) return Lies::on;
  if (tilt > kOff || off > kOff + tilt) return Lies::off;
  return Lies::unsure;
}

Lies on_cylinder(const Curve &c, const gp_Cylinder &cyl) {
  const gp_Lin axis(cyl.Axis());
  if (!c.arc) {
    if (c.line.Direction().XYZ().Crossed(axis.Direction().XYZ()).Modulus() > kOff) return Lies::off;
    return std::abs(axis.Distance(c.line.Location()) - cyl.Radius()) > kOff ? Lies::off : Lies::unsure;
  }
  if (c.circ.Axis().Direction().XYZ().Crossed(axis.Direction().XYZ()).Modulus() > kOff) return Lies::off;
  if (axis.Distance(c.circ.Location()) > kOff || std::abs(c.circ.Radius() - cyl.Radius()) > kOff) return Lies::off;
  return Lies::unsure;
}

// The curve's pieces inside one plane face it lies on, as parameter ranges; false when the curve
// runs along an edge, passes through a vertex or touches an edge: the modeller's business.
bool ranges_in_face(const Curve &c, const TopoDS_Face &face, std::vector<std::pair<double, double>> *out) {
  PlaneLoops loops;
  if (!read_plane_face(face, &loops, true)) return false;
  const PlaneFrame frame(loops.plane);
  const double near = std::max(1e-7, 10 * loops.margin);
  PlanePiece cp;
  if (c.arc) frame.arc(c.circ, c.first, c.last, &cp);
  cp.a = frame.uv(c.at(c.first));
  cp.b = frame.uv(c.at(c.last));
  const double turn = cp.sweep < 0 ? -1 : 1;
  // The curve's parameter at a point of it.
  auto param = [&](const gp_XY &x) {
    if (!c.arc) return c.first + (x - cp.a).Dot((cp.b - cp.a).Normalized());
    double rel = (std::atan2(x.Y() - cp.c.Y(), x.X() - cp.c.X()) - cp.t0) * turn;
    rel = std::fmod(rel, 2 * M_PI);
    if (rel < 0) rel += 2 * M_PI;
    return c.first + rel;
  };
  std::vector<double> cuts{c.first, c.last};
  std::vector<gp_XY> points;
  for (const PlanePiece &e : loops.pieces) {
    points.clear();
    if (!crossings(cp, e, loops.margin, &points)) return false;
    const bool touching = (cp.arc || e.arc) && points.size() == 1;
    for (const gp_XY &x : points) {
      if (!on_piece(cp, x, near) || !on_piece(e, x, near)) continue;
      if (touching) return false;
      // A curve ending on an edge (at a corner too) ends there: its end is the cut.
      if ((x - cp.a).Modulus() <= near || (x - cp.b).Modulus() <= near) continue;
      if (!on_piece(cp, x, -near) || !on_piece(e, x, -near)) return false;
      cuts.push_back(param(x));
    }
  }
  std::sort(cuts.begin(), cuts.end());
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (cuts[i + 1] - cuts[i] <= near / (c.arc ? c.circ.Radius() : 1)) return false;
    const gp_XY mid = frame.uv(c.at(0.5 * (cuts[i] + cuts[i + 1])));
    int holders = 0;
    for (size_t k = 0; k + 1 < loops.loop_start.size(); ++k) {
      const int in = inside(loops.pieces, loops.loop_start[k], loops.loop_start[k + 1], mid, near);
      if (in < 0) return false;
      holders += in;
    }
    if (holders % 2) out->emplace_back(cuts[i], cuts[i + 1]);
  }
  return true;
}

}  // namespace

bool edges_on_in_closed_form(const TopoDS_Edge &e, const TopoDS_Shape &faces, std::vector<TopoDS_Shape> *out) {
  if (general_paths_only() || !e.Location().IsIdentity()) return false;
  Curve c;
  const Handle(Geom_Curve) curve = BRep_Tool::Curve(e, c.first, c.last);
  if (curve.IsNull() || !(c.last > c.first)) return false;
  if (const Handle(Geom_Line) l = Handle(Geom_Line)::DownCast(curve)) {
    c.line = l->Lin();
  } else if (const Handle(Geom_Circle) ci = Handle(Geom_Circle)::DownCast(curve)) {
    c.arc = true;
    c.circ = ci->Circ();
    if (c.last - c.first >= 2 * M_PI - 1e-9) return false;
  } else {
    return false;
  }
  std::vector<std::pair<double, double>> ranges;
  for (Explorer f(faces, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face &face = TopoDS::Face(f.Current());
    const BRepAdaptor_Surface s(face, false);
    Lies lies = Lies::unsure;
    if (s.GetType() == GeomAbs_Plane) lies = on_plane(c, s.Plane());
    else if (s.GetType() == GeomAbs_Cylinder) lies = on_cylinder(c, s.Cylinder());
    if (lies == Lies::unsure) return false;
    if (lies == Lies::on && !ranges_in_face(c, face, &ranges)) return false;
  }
  std::sort(ranges.begin(), ranges.end());
  out->clear();
  for (const auto &[a, b] : ranges) {
    BRepBuilderAPI_MakeEdge me(curve, a, b);
    if (!me.IsDone()) return false;
    out->push_back(me.Edge());
  }
  return true;
}

}  // namespace qzk
