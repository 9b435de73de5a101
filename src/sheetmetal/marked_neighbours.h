// The neighbours of a face among a few faces of its body (those carrying some sheet-metal mark),
// found from the face's edges and the few faces' edges instead of asking every edge of the face
// for its faces: a flat with many holes has hundreds of edges, and the walks over its sheet
// faces and bends ask this of the flat again and again.
#pragma once

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "moniker/fab_accessors.h"
#include "taglist/tag_list.h"

class TWSMMarkedNeighbours {
 public:
  // The candidates: faces and edges of one body (edges are left out).
  explicit TWSMMarkedNeighbours(std::vector<int> candidates) : candidates_(std::move(candidates)) {}
  // Adds the face's neighbours in the order query_topology lists them, never the face itself:
  // every one of them for a face of few edges, else the candidates among them alone. False when
  // the face's edges (or a candidate's) cannot be read.
  bool Of(int face, TAG_LIST *neighbours) const;
  // The neighbours among the owners of the kinds, when every kind's owners were read.
  static std::optional<TWSMMarkedNeighbours> Among(std::initializer_list<const TWSMFABKindSet *> kinds);

 private:
  bool Index() const;

  std::vector<int> candidates_;
  mutable bool indexed_ = false;
  mutable std::vector<std::pair<int, int>> edgeFaces_;  // (edge, candidate face), sorted
};
