// The thin wall's bodies made of attributed base-body faces: the cavity as a solid (or as the
// wall sheet, already offset), the holes a copied sheet inherits, and the cap sheets that close
// the cavity.
//
// Results are kernel codes (0 success) unless a function says otherwise.
#pragma once

#include "taglist/tag_list.h"

// The kernel made other than one body; a made body was rejected; the result lost wall faces.
inline constexpr int KrMThinNotOneSolid = 73;
inline constexpr int KrMThinBodyRejected = 5061;
inline constexpr int KrMThinWallCountChanged = 87;

// 0 with *body: a solid (*isSolid 1) or a sheet of the wall faces (*isSolid 0), offset by the
// walls' offsets unless the hollow made it. Gap faces of the solid become extra caps when no cap
// face was given.
[[nodiscard]] int KrMMakeSolidFromFaces(int baseBody, TAG_LIST *wallFaces, TAG_LIST *gapFaces, TAG_LIST *capFaces,
                                        TAG_LIST *extraCaps, int *isSolid, int *body);
// Removes the inner loops of wall faces (which 1) or cap faces (which 0) and the faces across
// them that are not walls; a loop bordering a wall stays. tracked (may be null) loses the track
// tags of the deleted faces.
[[nodiscard]] int KrMDeleteInternalLoops(int sheet, int which, TAG_LIST *tracked);
// Appends one cap sheet per connected group of cap faces, offset by the caps' offsets.
[[nodiscard]] int KrMCreateCapSheets(TAG_LIST *capFaces, TAG_LIST *wallFaces, TAG_LIST *capSheets);
// The group (holding the start face) gains every cap face connected to it.
[[nodiscard]] int KrMCollectConnectedCapFaces(int face, TAG_LIST *group);
