// Sheets of one face on a surface bounded by curves: the bounds become edges on the surface,
// close into loops and the loops bound the face.
#include "geometry_access.h"
#include "history_rebind.h"
#include "input_checks.h"
#include "surface_project.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <ShapeFix_Face.hxx>
#include <TopExp.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>

using namespace qzk;

namespace {

constexpr int kSamples = 16;             // points of a bound checked against the surface
constexpr double kTraceAllowance = 1e-5; // an SP-curve's 3-D form may stray this far from its surface

// Whether the curve over [a, b] stays within tol of the surface.
bool lies_on(const Handle(Geom_Curve) &c, double a, double b, const Handle(Geom_Surface) &f, double tol) {
  for (int i = 0; i <= kSamples; ++i) {
    const gp_Pnt p = c->Value(a + (b - a) * i / kSamples);
    SurfaceFoot foot;
    if (!nearest_on_surface(f, p, &foot) || foot.distance > tol) return false;
  }
  return true;
}

// The edge of one bound on the surface; null when the bound is off the surface.
TopoDS_Edge bound_edge(const Session &s, QZ_tag_t bound, const QZ_INTERVAL_t &iv, const Handle(Geom_Surface) &f,
                       double tol, QZ_error_t *code) {
  *code = QZ_ERROR_no_errors;
  const double a = iv.value[0], b = iv.value[1];
  Handle(Geom_Curve) c;
  if ((*code = get_curve(s, bound, &c))) return {};
  Handle(Geom2d_Curve) pcurve;
  Handle(Geom_Surface) own;
  const bool sp = spcurve_parts(s, bound, &pcurve, &own);
  if (!lies_on(c, a, b, f, sp ? std::max(tol, kTraceAllowance) : tol)) return {};
  if (!sp) {
    BRepBuilderAPI_MakeEdge me(c, a, b);
    return me.IsDone() ? me.Edge() : TopoDS_Edge();
  }
  BRepBuilderAPI_MakeEdge me(pcurve, f, a, b);
  if (!me.IsDone()) return {};
  TopoDS_Edge e = me.Edge();
  BRepLib::BuildCurve3d(e, std::max(tol, Precision::Confusion()));
  return e;
}

bool closed(const TopoDS_Wire &w) {
  TopoDS_Vertex v1, v2;
  TopExp::Vertices(w, v1, v2);
  return !v1.IsNull() && v1.IsSame(v2);
}

double signed_area(const TopoDS_Face &face) {
  GProp_GProps g;
  BRepGProp::SurfaceProperties(face, g);
  return g.Mass();
}

double area_of(const TopoDS_Face &face) { return std::fabs(signed_area(face)); }

// The face on the surface inside the outer wire (as given) and outside the others, its loops
// oriented and mended; null when it cannot be made.
TopoDS_Face face_in(const Handle(Geom_Surface) &f, const TopoDS_Wire &outer_wire, const std::vector<TopoDS_Wire> &wires,
                    size_t outer, double tol) {
  BRepBuilderAPI_MakeFace mf(f, outer_wire, Standard_True);
  if (!mf.IsDone()) return {};
  for (size_t i = 0; i < wires.size(); ++i)
    if (i != outer) mf.Add(wires[i]);
  if (!mf.IsDone()) return {};
  ShapeFix_Face fix(mf.Face());
  fix.SetPrecision(std::max(tol, Precision::Confusion()));
  fix.Perform();
  TopoDS_Shape fixed = fix.Face();
  return fixed.IsNull() || fixed.ShapeType() != TopAbs_FACE ? TopoDS_Face() : TopoDS::Face(fixed);
}

// The face inside the outer wire. Bounds may come in either sense: an outer loop that runs
// clockwise on the surface bounds the rest of a closed surface (a negative area, no valid face),
// so it is run the other way round.
TopoDS_Face face_of(const Handle(Geom_Surface) &f, const std::vector<TopoDS_Wire> &wires, size_t outer, double tol) {
  const TopoDS_Face face = face_in(f, wires[outer], wires, outer, tol);
  if (!face.IsNull() && signed_area(face) > 0) return face;
  const TopoDS_Face turned = face_in(f, TopoDS::Wire(wires[outer].Reversed()), wires, outer, tol);
  return !turned.IsNull() && signed_area(turned) > 0 ? turned : face;
}

}  // namespace

extern "C" QZ_error_t QZ_SURF_make_sheet_trimmed(QZ_tag_t surf, int n_bounds, const QZ_tag_t *bounds,
                                                 const QZ_INTERVAL_t *intervals, double tolerance, QZ_tag_t *body,
                                                 int *status) {
  if (!good_tolerance(tolerance)) return refuse(__func__, QZ_ERROR_bad_argument);
  for (int i = 0; intervals && i < n_bounds; ++i)
    if (!all_finite(2, intervals[i].value)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!body || !status || n_bounds < 1 || !bounds || !intervals) return QZ_ERROR_bad_argument;
    *body = 0;
    *status = QZ_SURF_trim_invalid_c;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    f = Handle(Geom_Surface)::DownCast(f->Copy());
    const double tol = std::max(tolerance, kSessionPrecision);
    Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape();
    for (int i = 0; i < n_bounds; ++i) {
      if (!(intervals[i].value[1] > intervals[i].value[0])) return QZ_ERROR_bad_argument;
      if (QZ_error_t e = need(s, bounds[i], QZ_CLASS_curve, nullptr)) return e;
      QZ_error_t code;
      TopoDS_Edge e = bound_edge(s, bounds[i], intervals[i], f, tol, &code);
      if (code) return code;
      if (e.IsNull()) {
        *status = QZ_SURF_trim_not_on_surf_c;
        return QZ_ERROR_no_errors;
      }
      edges->Append(e);
    }
    Handle(TopTools_HSequenceOfShape) wire_seq;
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, std::max(tol, Precision::Confusion()), Standard_False,
                                                  wire_seq);
    std::vector<TopoDS_Wire> wires;
    for (int i = 1; !wire_seq.IsNull() && i <= wire_seq->Length(); ++i) {
      TopoDS_Wire w = TopoDS::Wire(wire_seq->Value(i));
      if (!closed(w)) {
        *status = QZ_SURF_trim_not_closed_c;
        return QZ_ERROR_no_errors;
      }
      wires.push_back(w);
    }
    if (wires.empty()) {
      *status = QZ_SURF_trim_not_closed_c;
      return QZ_ERROR_no_errors;
    }
    // The outer loop bounds the largest face of the loops taken one at a time.
    size_t outer = 0;
    double largest = -1;
    for (size_t i = 0; i < wires.size() && wires.size() > 1; ++i) {
      TopoDS_Face alone = face_of(f, {wires[i]}, 0, tol);
      const double a = alone.IsNull() ? -1 : area_of(alone);
      if (a > largest) largest = a, outer = i;
    }
    TopoDS_Face face = face_of(f, wires, outer, tol);
    if (face.IsNull() || !BRepCheck_Analyzer(face).IsValid() || area_of(face) <= tol * tol) return QZ_ERROR_no_errors;
    *body = make_body(s, face);
    *status = QZ_SURF_trim_ok_c;
    return QZ_ERROR_no_errors;
  });
}
