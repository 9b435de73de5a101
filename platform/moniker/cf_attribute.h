// The contour-flange attribute: on each layer face of a chained contour flange or a hem, the
// sheet-metal ids of the face's row (its flange), its column (its place along the profile) and
// the rows before and after it in its column, with a flag word (0 chained flange, 1 hem).
// Pieces of a split face keep a copy.
#pragma once

#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

// Places the attribute (ids null) with the flag word, or keeps the one the face carries with the
// flag word set; 0 with the attribute in *attribute (when given), -1 on a kernel failure.
int TWSMPlaceCFAttribute(int face, int *attribute, int flag);
// Non-zero when the face carries the attribute, with it in *attribute and its flag word in *flag
// (each when given).
int TWSMHasCFAttribute(int face, int *attribute, int *flag);
// The fields of an attribute handle; 0, or -1 for a handle that is not the attribute.
int TWSMCFAttrSetRowId(const int *attribute, int word0, int word1);
int TWSMCFAttrSetColId(const int *attribute, int word0, int word1);
int TWSMCFAttrSetPrevRowId(const int *attribute, int word0, int word1);
int TWSMCFAttrSetNextRowId(const int *attribute, int word0, int word1);
int TWSMCFAttrGetRowId(const int *attribute, TWSMID *id);
int TWSMCFAttrGetColId(const int *attribute, TWSMID *id);
int TWSMCFAttrGetPrevRowId(const int *attribute, TWSMID *id);
int TWSMCFAttrGetNextRowId(const int *attribute, TWSMID *id);

// The faces of the face's body whose attribute has the face's row id (its column id), the face
// included; 0, or -1 when the face carries no attribute or a query fails.
int TWSMContourFlangeGetRowFaces(int face, TAG_LIST *out);
int TWSMContourFlangeGetColumnFaces(int face, TAG_LIST *out);
// Orders the faces of a column along the chain: from a face that meets one other face of the list
// (by a shared edge or vertex) face by face to the other end; a list whose every face meets two
// others is a ring, ordered from its first face, and *open is set to 0. 0, or -1 when the faces
// do not form one chain or ring or a query fails.
int TWSMContourFlangeSortColumnFaces(TAG_LIST *faces, int *open);
