// Naming and merge services that the inserted bend and the jog ask about the faces and edges they
// made: which faces carry names, the segment identifier of a profile edge and its segment number,
// and whether an edge that splits a thickness face at a bend line must survive later merges.
#pragma once

#include "taglist/tag_list.h"

// Appends every entity of the class (faces, 5004) of the body that carries a name or bind data to
// *named and every other one to *unnamed (either list may be null). 0, or -1 for a failed query.
[[nodiscard]] int KrMMNKRDoMonikerAttributesExist(int body, int topolClass, TAG_LIST *named, TAG_LIST *unnamed);
// The first segment identifier registered on the entity, 0 when it has none. 0, or -1.
[[nodiscard]] int KrMGetFirstMonikerSIDAttribute(int entity, int *identifier);
// The segment number that a segment identifier stands for; -1 for no identifier (0).
[[nodiscard]] int KrMSegmentNumberOfSID(int identifier);
// An edge between two thickness faces (no face or bend attribute on either) that ends on an edge of
// a bend face splits a thickness face at a bend line: it gets the no-merge attribute and
// *added = 1. An edge that has the attribute already gives *kept = 1. Any other edge sets
// neither. 0, or -1 for a failed query.
[[nodiscard]] int TWAddNoMergeAtttribForEdgeThatSplitsThicknessFaceAtBend(int edge, int *added, int *kept);
