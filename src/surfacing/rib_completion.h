// The rib or web tool body merged into the target: the tool is imprinted, the kernel identifies
// the face sets, the sets the working attributes select take part in one face boolean.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "taglist/tag_list.h"

// 1 on success, 0 on failure (reason 18 when no tool face set is identified, 17 when none is
// selected). *tool is set to 0 when the fallback boolean of a finite web consumed it.
[[nodiscard]] int create_web_or_rib(int target, int *tool, unsigned computeVersion, int featureType);
// The unite of the target's faces with the tool faces, the regions next to the region-select faces
// taking part, glued along the imprint's common edges: 1, or 0 on failure.
[[nodiscard]] int complete_boolean_using_selected_faces(int target, const QZ_imprint_r_t &imprint, TAG_LIST *toolFaces,
                                                        TAG_LIST *regionSelectFaces);
// The side sheet of a rib to next imprinted on the target, its marked faces with no kept neighbour
// taken out of it (in passes while it would fall apart), and the rest united with the target (under
// general topology: one general body whose cells the sheet divides). *toolSheet is set to 0 when
// the unite consumed it. 1, or 0 on a failed step.
[[nodiscard]] int KrMImprintAndUniteToolSheet(int target, int *toolSheet, int featureType, unsigned computeVersion);
// The same side sheet joined instead to cells of space round the target held as solids: its marked
// faces with no kept neighbour are taken out of the sheet (in passes while it would fall apart),
// and its pieces outside the target that hold a kept face divide the cells they cross; the part
// inside the target, which a unite would merge into the solid, divides none. *toolSheet stays,
// trimmed, for its kept faces to be read. 1, or 0 on a failed step, with *cells the pieces the
// last whole round of cuts left.
[[nodiscard]] int KrMImprintAndUniteToolSheet(int target, int *toolSheet, int featureType, unsigned computeVersion,
                                              std::vector<int> *cells);
// A rib to next from its top cap, bottom cap and side sheets (all three consumed): the cells the
// target and the sheets enclose in front of the kept side faces become material of the target,
// their faces on the sheets named after the sheet faces. 1, or 0 with the target as it was (reason
// 17 when no kept face has such a cell in front of it).
[[nodiscard]] int KrMCompleteRibBySheets(int topSheet, int target, int bottomSheet, int sideSheet, unsigned computeVersion,
                                         int featureType);
// Which way KrMCompleteRibBySheets finds the cells: as regions of one general body of the target and
// the sheets (the default), or as solids cut from the slab between the caps (kept to compare).
void KrMSetRibCellsAsSolids(bool on);
[[nodiscard]] bool KrMRibCellsAsSolids();
