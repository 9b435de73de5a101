// Joining a plate swept from a profile to a sheet-metal part by imprint and face-set selection:
// the side faces swept from the profile's edges are marked, mold edges are carried across the
// imprint, the face sets to keep are chosen, and the part's mold lines reach the plate's caps.
#pragma once

#include <qz/qz.h>

#include <map>

// Mark definition missing.
inline constexpr int TW_MARK_DEFINITION_MISSING = 99;

// Puts the mark attribute on every side face whose base entity (the same index) is one of the
// edges. The sixth argument is not read. 0, 99 without the mark definition, else the kernel's code.
[[nodiscard]] int TW_mark_side_faces(int edgeCount, const int *edges, int sideCount, const int *sideFaces,
                                     const int *bases, int unused);

// Puts the mold-edge attribute on each imprinted tool edge whose target edge is a tagged mold
// edge. 0 or the first failing status.
[[nodiscard]] int TW_PassMoldEdgeAttributeForSheetMetal(const QZ_imprint_r_t &imprint);

// The faces of the identified sets to keep, in set order: sets holding a face with the delete
// attribute never; for extents 13, 15 and 16 the sets holding a marked face; for 14 by the keep
// attribute and the flag. 0, 99 without an attribute definition (nothing handed back), else a
// kernel status. *faces is kernel memory of the caller's.
[[nodiscard]] int TW_SelectFacesForOpenProfileAM(const QZ_BODY_identify_facesets_r_t *sets, int extent, bool flag,
                                                 int *count, int **faces);

// The part's mold edges between planar faces of different sheet-metal ids are drawn across the
// caps (temporary index 101 or 102) among the faces, and *changed set when one was; the map is
// emptied and filled with each face of the list without a layer attribute that lies on a layer
// face of the part with the same outline, keyed by the former. 0, or 3 when a kernel query fails.
[[nodiscard]] int CheckSheetMetalMoldLine(int part, int faceCount, const int *faces, unsigned char *changed,
                                          std::map<int, int> *faceMap);
