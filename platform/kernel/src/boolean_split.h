// A solid split by planar sheets that each span exactly the solid's section: the sheet's corners
// are vertices of the solid, and each sheet edge is either an edge of the solid or a chord across
// one of its planar faces (the slicers at a bend's tangent lines are such sheets). The pieces are
// built directly, each crossed face cut along its chord and each side closed by the sheet, with
// the general splitter's result and history: the vertices and edges the sheet lands on are
// replaced by ones the sheet shares, and every edge and face holding a replaced one is rebuilt
// round it, as the splitter records them.
#pragma once

#include <BRepTools_History.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include "flat_set.h"

#include <vector>

namespace qzk {

// The solids with the one the sheet crosses replaced by its two pieces (in the order their faces
// are first met; the caller orders pieces as the general splitter does), with the history keyed by the solids' and the sheet's faces, edges and
// vertices. False, with nothing built, when some condition is not met (the sheet not planar or
// not exactly the section, a face it crosses not planar, something near the sheet it does not
// land on, a gap within reach of the fuzzy value, the sheet crossing no solid or more than one):
// the general splitter runs then.
// made: the faces the split builds anew are added (halves, caps, and faces rebuilt round a vertex
// whose image claims more room or from a face already in made); every other face it rebuilds is
// a face of the solids again, on the same surface within the same edges and vertices.
using FaceKeys = FlatSet<const void *>;
bool split_by_spanning_sheet(const std::vector<TopoDS_Shape> &solids, const TopoDS_Shape &sheet, double fuzzy,
                             std::vector<TopoDS_Shape> *pieces, Handle(BRepTools_History) *history, FaceKeys *made);

// A closed wire of the edges, in their order and senses.
TopoDS_Wire wire_of(const std::vector<TopoDS_Shape> &edges);

// The two loops of a face's loop cut by a chord from a to b: its edges as they run round it (each
// already its image in the pieces), cut where the runs from a (ring[at_a] starts there) and from b
// begin, the run from a closed by the chord back from b, the run from b by the chord from a.
void runs_across_chord(const std::vector<TopoDS_Shape> &ring, int at_a, int at_b, const TopoDS_Edge &chord,
                       std::vector<TopoDS_Shape> runs[2]);

// A face on the plane face's surface (forward) bounded by the loop, its wire in the given sense,
// with the chord's curve on it made.
TopoDS_Face face_round(const TopoDS_Face &fwd, const std::vector<TopoDS_Shape> &loop, TopAbs_Orientation sense,
                       const TopoDS_Edge &chord);

}  // namespace qzk
