// Shared pieces of the calls in qz/qz_ext.h: kept out of the kernel's widely included private
// headers so that adding them rebuilds only the units that use them.
#pragma once

#include <BRepTools_History.hxx>
#include <Geom_Curve.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace qzk {

// Whether the two curves are one point set within the tolerance, whatever their sense.
bool same_curves(const Handle(Geom_Curve) &a, const Handle(Geom_Curve) &b, double tol);

// The free-form faces of the shape (or of only_faces) that are cylinders, cones, spheres or tori
// within 1e-7 on those surfaces, its free-form edges that are straight or circular on lines and
// circles; null when
// there are none or the shape cannot be rebuilt around them. changed gets the faces and edges.
TopoDS_Shape analytic_shape(const TopoDS_Shape &shape, const std::vector<TopoDS_Shape> *only_faces,
                            Handle(BRepTools_History) *history, std::vector<TopoDS_Shape> *changed);

// The failure the current call is about to report may be passed over by its caller.
void mark_failure_passable();

}  // namespace qzk
