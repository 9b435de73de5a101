// The union of a solid with sheets under the general-topology switch: one general body whose
// cells are the regions the sheets cut the solid into.
#pragma once

#include <BRepTools_History.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace qzk {

// The target's solids cut by the sheets into cells: each cell inside the target a solid, the cells
// sharing the faces between them; a volume outside the target closed by sheet pieces (and the
// target's faces) is a void cell, a closed shell sharing its faces with the solid cells; the other
// pieces of the sheets (and of the target's faces outside its solids) that lie outside the target
// stay as faces (void on both sides); pieces of a sheet inside the target that divide nothing are
// dropped. history is
// keyed by the arguments' sub-shapes; senses holds the void cells' faces in their arguments' sense
// (a void cell's shell faces out of it, whatever way the sheet faced). False when the modeller fails.
bool unite_into_cells(const TopoDS_Shape &target, const std::vector<TopoDS_Shape> &sheets, double fuzzy,
                      TopoDS_Shape *result, Handle(BRepTools_History) *history, std::vector<TopoDS_Shape> *senses);

}  // namespace qzk
