// Shared pieces of the calls in qz/qz_ext.h: kept out of the kernel's widely included private
// headers so that adding them rebuilds only the units that use them.
#pragma once

#include <BRepTools_History.hxx>
#include <Geom_Curve.hxx>
#include <TopoDS_Shape.hxx>
#include <qz/qz_base.h>

#include <vector>

namespace qzk {

// Whether the two curves are one point set within the tolerance, whatever their sense.
bool same_curves(const Handle(Geom_Curve) &a, const Handle(Geom_Curve) &b, double tol);

// The failure the current call is about to report may be passed over by its caller.
void mark_failure_passable();

class Session;
// The given edges and vertices of one body.
struct RedundantAsk {
  std::vector<QZ_tag_t> edges, vertices;
};
// The redundant-topology merge at the given edges and vertices of the body alone (the edges at a
// given vertex go with it); every other edge and vertex is kept.
QZ_error_t delete_redundant_at(Session &s, QZ_tag_t body, const RedundantAsk &ask);

}  // namespace qzk
