#include "sheetmetal/marked_neighbours.h"

#include <qz/qz.h>

#include <algorithm>

#include "base/kernel_array.h"

namespace {

// Up to this many edges the face's edges are asked for their faces one by one: indexing the
// candidates' edges costs more than that.
constexpr int kAskEachEdge = 32;

// Adds the edge's faces other than the face, in the edge's order; false when they cannot be read.
bool AddFacesOfEdge(int edge, int face, TAG_LIST *neighbours, const std::pair<int, int> *from = nullptr,
                    const std::pair<int, int> *to = nullptr) {
  const TWEdgeFaces faces(edge);
  if (!faces.ok()) return false;
  for (int f : faces)
    if (f != face && (!from || std::binary_search(from, to, std::pair<int, int>{edge, f}))) neighbours->add(f);
  return true;
}

}  // namespace

bool TWSMMarkedNeighbours::Index() const {
  if (indexed_) return true;
  for (int c : candidates_) {
    int klass = 0;
    if (QZ_ENTITY_ask_class(c, &klass) != QZ_ERROR_no_errors) return false;
    if (klass != QZ_CLASS_face) continue;
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_FACE_ask_edges(c, edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return false;
    for (QZ_tag_t e : edges) edgeFaces_.emplace_back(e, c);
  }
  std::sort(edgeFaces_.begin(), edgeFaces_.end());
  edgeFaces_.erase(std::unique(edgeFaces_.begin(), edgeFaces_.end()), edgeFaces_.end());
  indexed_ = true;
  return true;
}

bool TWSMMarkedNeighbours::Of(int face, TAG_LIST *neighbours) const {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_FACE_ask_edges(face, edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return false;
  if (edges.count() <= kAskEachEdge) {
    for (QZ_tag_t e : edges)
      if (!AddFacesOfEdge(e, face, neighbours)) return false;
    return true;
  }
  if (!Index()) {
    edgeFaces_.clear();
    return false;
  }
  for (QZ_tag_t e : edges) {
    const auto first = std::lower_bound(edgeFaces_.begin(), edgeFaces_.end(), std::pair<int, int>{e, 0});
    auto last = first;
    int count = 0;
    for (; last != edgeFaces_.end() && last->first == e; ++last) count += last->second != face;
    if (count == 1) {
      for (auto at = first; at != last; ++at)
        if (at->second != face) neighbours->add(at->second);
      continue;
    }
    // Several candidates on one edge come in the order the edge gives its faces.
    const std::pair<int, int> *from = edgeFaces_.data() + (first - edgeFaces_.begin());
    if (count > 1 && !AddFacesOfEdge(e, face, neighbours, from, from + (last - first))) return false;
  }
  return true;
}

std::optional<TWSMMarkedNeighbours> TWSMMarkedNeighbours::Among(std::initializer_list<const TWSMFABKindSet *> kinds) {
  std::vector<int> candidates;
  for (const TWSMFABKindSet *kind : kinds) {
    if (!kind->Owners()) return std::nullopt;
    candidates.insert(candidates.end(), kind->Owners()->begin(), kind->Owners()->end());
  }
  return TWSMMarkedNeighbours(std::move(candidates));
}
