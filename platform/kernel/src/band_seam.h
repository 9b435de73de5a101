// Faces that wrap once round a closed B-surface without a seam.
//
// A sweep round a full turn gives a B-surface closed, but not periodic, in the sweep direction; a
// band of it bounded by two closed edges that each run once round (a ring-shaped bend, say) has
// no seam, and its bounds' curves on the face run past the surface's range. OpenCASCADE's
// offsets and checks misread such a face. The same band on the surface made periodic, with a
// seam from one bound to the other (each bound split where the seam meets it), is the sound form.
#pragma once

#include <BRepTools_History.hxx>
#include <TopoDS_Shape.hxx>

namespace qzk {

// The shape with every such band in its sound form, and what became of the bands' faces and
// edges in `history`; the shape itself (history untouched) when it holds none.
TopoDS_Shape seamed_bands(const TopoDS_Shape &shape, const Handle(BRepTools_History) &history);

}  // namespace qzk
