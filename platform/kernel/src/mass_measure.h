// Mass properties of faces whose curves on their surfaces are fitted. OpenCASCADE integrates a
// face over the region its curves on the surface bound; where those are fitted (an ellipse on a
// cylinder, the cut of a bend by a slanted plane) the region is off by the fit, and a face's area
// came out 1e-9 of itself wrong, differently for each way of parametrising one surface. On the
// analytic surfaces the region is taken from the edges' own curves instead: each point is placed
// on the surface exactly, and the integrals over the region are turned into integrals along its
// boundary.
#pragma once

#include <GProp_GProps.hxx>
#include <gp_Pnt.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

namespace qzk {

// True for a face on a cylinder, cone, sphere or torus bounded by a line or conic that is not a
// straight line on its surface's parameters (its region is fitted), every such edge's own curve
// agreeing with its curve on the face to 1e-7 (else the edge is tolerant and the curve on the face
// is the boundary: the face is measured as OpenCASCADE measures it).
bool fitted_region(const TopoDS_Face &face);
// True when some face of the shape is so.
bool has_fitted_region(const TopoDS_Shape &shape);

// The volume properties (dim 3: the shape's faces bound solids) or surface properties (dim 2) of
// the shape: plane faces bounded by lines and conic arcs in closed form and every face with a
// fitted region along its edges' own curves (both unless the general paths are asked for), the
// others as OpenCASCADE's fixed rule measures them (adaptively to eps when eps > 0, and, when `adaptive` is
// given, only on the faces it answers true for; those faces' integrals are kept for the next
// measure of the same faces).
GProp_GProps measured_props(const TopoDS_Shape &shape, int dim, double eps,
                            bool (*adaptive)(const TopoDS_Shape &face) = nullptr);

// A plane face's share of a solid's volume, integrated about o: in closed form as above (false,
// volume untouched, when the face is not a plane of lines and conic arcs or the general paths are
// asked for).
bool plane_face_volume(const TopoDS_Face &face, const gp_Pnt &o, double *volume);

// How many plane faces have been measured in closed form in this process.
int plane_faces_in_closed_form();

}  // namespace qzk
