// OpenCASCADE geometry behind geometry tags: free geometry owns its handle, attached geometry
// is read from its face, edge or vertex in world space each time it is asked for.
#pragma once

#include "kernel_internal.h"
#include "topo_view.h"

#include <Geom2d_Curve.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pnt.hxx>

namespace qzk {

int curve_class(const Handle(Geom_Curve) &c);
int surf_class(const Handle(Geom_Surface) &s);
int geometry_class_of_face(const TopoView &v, int face);
int geometry_class_of_edge(const TopoView &v, int edge);

QZ_error_t get_curve(const Session &s, QZ_tag_t tag, Handle(Geom_Curve) *curve);
QZ_error_t get_surface(const Session &s, QZ_tag_t tag, Handle(Geom_Surface) *surf);
QZ_error_t get_point(const Session &s, QZ_tag_t tag, gp_Pnt *point);
QZ_error_t get_transf(const Session &s, QZ_tag_t tag, gp_Trsf *trsf);

Handle(Geom_Geometry) make_point(const gp_Pnt &p);

// A free geometry entity in the current partition. A trimmed curve is of its basis curve's class
// unless keep_trimmed (the trimmed curves the caller makes and their copies).
QZ_tag_t add_geometry(Session &s, const Handle(Geom_Geometry) &g, bool keep_trimmed = false);

// The 2-D curve and the surface of an SP-curve; false when the tag is not one.
bool spcurve_parts(const Session &s, QZ_tag_t spcurve, Handle(Geom2d_Curve) *pcurve, Handle(Geom_Surface) *surface);
// A copy of a free SP-curve (0 when the tag is not one).
QZ_tag_t copy_spcurve(Session &s, QZ_tag_t spcurve);

// Basis sets: QZ_ERROR_bad_basis for zero or non-unit directions (when checking arguments),
// QZ_ERROR_not_perpendicular when the reference direction is not square to the axis.
QZ_error_t to_ax2(const Session &s, const QZ_AXIS2_sf_t *b, gp_Ax2 *ax);
QZ_AXIS2_sf_t from_ax3(const gp_Ax3 &ax);
QZ_VECTOR_t vec(const gp_XYZ &p);
gp_Pnt pnt(const QZ_VECTOR_t &v);

// Curve parameter ranges with infinite ends clamped to the kernel's size box.
void clamp_range(double &a, double &b);

}  // namespace qzk
