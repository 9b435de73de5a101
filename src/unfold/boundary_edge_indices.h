// The marks that tell an edge of a developed bend piece which edge it must meet once the body is
// cut at its bends: a temporary index attribute of four integers {key edge, vertex matching the
// owner's first vertex, vertex matching its second, neighbouring bend face or 0}. Marked when a
// bend is developed, linked between bend pieces that meet, remapped after the tracked cut.
#pragma once

#include <map>
#include <vector>

#include "taglist/tag_list.h"

struct TWTagPairArray;

// Edge replaced by the tracked cut -> the first entity it became.
struct TWSMSplitEdgeMap : std::map<int, int> {};

// One mark on an edge of a piece: the owner edge and the mark's integers.
struct TWSMEdgeMark {
  int owner;
  std::vector<int> ints;
};
// The marks on edges of the piece's part, in the kernel's order. 0, or 0x80004005 when a query
// fails or a mark holds no integer.
[[nodiscard]] int TWSMReadEdgeMarks(int piece, std::vector<TWSMEdgeMark> *marks);

// Keys each live new edge of the pairs to the edge of the uncut body it stands for (a collinear
// neighbour of its old edge when that one meets a layer face), with the vertices at its ends and
// the bend it borders; copies flat-pattern markers above 1. 0, or 0x80004005.
[[nodiscard]] int TWSMMarkBoundaryEdgeIndices(int bendFace, const TWTagPairArray *pairs);
// Where two developed bend pieces meet, one piece edge is re-keyed to its partner edge on the
// other piece and the partner's mark is removed; marks whose key lies on the other layer go. A
// partner with no counterpart on the other layer is left as it is. 0, or 0x80004005.
[[nodiscard]] int TWSMLinkBendPieceEdgeIndices(const TAG_LIST &pieces);
// Keys that the tracked cut replaced become their successors. 0, or 0x80004005.
[[nodiscard]] int TWSMRemapSplitEdgeIndices(const TWSMSplitEdgeMap &map, const TAG_LIST &pieces);
