// The rib or web tool body merged into the target: the tool is imprinted, the kernel identifies
// the face sets, the sets the working attributes select take part in one face boolean.
#pragma once

#include <qz/qz.h>

#include "taglist/tag_list.h"

// 1 on success, 0 on failure (reason 18 when no tool face set is identified, 17 when none is
// selected). *tool is set to 0 when the fallback boolean of a finite web consumed it.
[[nodiscard]] int create_web_or_rib(int target, int *tool, unsigned computeVersion, int featureType);
// The unite of the target's faces with the tool faces, the regions next to the region-select faces
// taking part, glued along the imprint's common edges: 1, or 0 on failure.
[[nodiscard]] int complete_boolean_using_selected_faces(int target, const QZ_imprint_r_t &imprint, TAG_LIST *toolFaces,
                                                        TAG_LIST *regionSelectFaces);
// A rib to next from its top cap, bottom cap and side sheets (all three consumed): the cells the
// target and the sheets enclose in front of the kept side faces become material of the target,
// their faces on the sheets named after the sheet faces. 1, or 0 with the target as it was (reason
// 17 when no kept face has such a cell in front of it).
[[nodiscard]] int KrMCompleteRibBySheets(int topSheet, int target, int bottomSheet, int sideSheet, unsigned computeVersion,
                                         int featureType);
