// The helix wire: a straight line in the parameters of a cylinder, with its 3-D curve built from
// that line on the surface.
#include "input_checks.h"
#include "entities.h"
#include "geometry_access.h"
#include "history_rebind.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS_Wire.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <gp_Ax3.hxx>

#include <cmath>

using namespace qzk;

extern "C" QZ_error_t QZ_BODY_create_wire_helix(const QZ_HELIX_sf_t *sf, QZ_tag_t *body) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!sf || !body) return QZ_ERROR_bad_argument;
    *body = 0;
    if (!good_vector(sf->axis.location) || !good_length(sf->radius) || !good_length(sf->pitch) ||
        !good_length(sf->height))
      return QZ_ERROR_bad_size;
    QZ_AXIS2_sf_t basis{sf->axis.location, sf->axis.axis, sf->start_direction};
    gp_Ax2 ax;
    if (QZ_error_t e = to_ax2(s, &basis, &ax)) return e;
    // u is the angle about the axis from the start direction, v the height along it.
    Handle(Geom_CylindricalSurface) cyl = new Geom_CylindricalSurface(gp_Ax3(ax), sf->radius);
    const double turn = 2 * M_PI * sf->height / sf->pitch;  // radians swept
    const double du = sf->right_handed ? 1.0 : -1.0, dv = sf->pitch / (2 * M_PI);
    const double len = std::hypot(du, dv);
    Handle(Geom2d_Line) line = new Geom2d_Line(gp_Pnt2d(0, 0), gp_Dir2d(du / len, dv / len));
    BRepBuilderAPI_MakeEdge me(line, cyl, 0, turn * len);
    if (!me.IsDone()) return QZ_ERROR_modelling_failure;
    TopoDS_Edge edge = me.Edge();
    if (!BRepLib::BuildCurve3d(edge, 1.0e-9, GeomAbs_C2, 14, 200)) return QZ_ERROR_modelling_failure;
    double a, b;
    if (BRep_Tool::Curve(edge, a, b).IsNull()) return QZ_ERROR_modelling_failure;
    BRepBuilderAPI_MakeWire mw(edge);
    if (!mw.IsDone()) return QZ_ERROR_modelling_failure;
    *body = make_body(s, mw.Wire());
    return QZ_ERROR_no_errors;
  });
}
