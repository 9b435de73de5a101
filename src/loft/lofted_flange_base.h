// Where a secondary lofted flange meets its part: the part's thickness edge the sections start
// on (the connect edge), the side of the profile the material lies on there, and the layer of the
// part's face at that edge with its layer transform, so that the flange continues the part's
// layers.
#pragma once

#include "loft/lofted_flange.h"
#include "math/tw_math.h"

// The connect edge (0 when the part has none for the sections) and the material side: 1, or 0
// with 0x80004005 or 952 in the error cell.
[[nodiscard]] int TWSMValidateLoftedProfilesAndGetThkEdge(int base, int count, const KrMLoftedFlangeSection *sections,
                                                          int *connectEdge, int *materialSide, int *errorCode);
// *ok 0 when some section has neither end on the edge's line; section 0's end on it and its
// edge there. Non-zero when every query succeeded.
[[nodiscard]] int KrMCheckSectionsAgainstConnectEdge(int count, const KrMLoftedFlangeSection *sections, int edge,
                                                     int *vertex, int *sectionEdge, int *ok);
// For two open sections ending on vertices of the part: the straight edge joining them.
// Non-zero unless a query failed.
[[nodiscard]] int KrMFindConnectEdgeBetweenSections(int base, int count, const KrMLoftedFlangeSection *sections,
                                                    int *edge);
// The layer of the part's sheet-metal face at the edge and the layer-1 transform: 1, or 0.
[[nodiscard]] int GetBaseMatAndLayerInfoFromBase(int *firstLayer, int connectEdge, TWTmat *tmat);
