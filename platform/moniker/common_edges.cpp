/*
 * Finds shared edges by looking up each edge of the first face, in that face's own order, in a
 * sorted list of the second's. The free function uses a reader for a single pair, while a kept
 * reader remembers what it read for each role, so it should live only as long as the faces' edges
 * stay unchanged.
 */
#include "moniker/common_edges.h"

#include <qz/qz.h>

#include <algorithm>

namespace {

int AskEdges(int face, std::vector<int> *out) {
  int n = 0;
  QZ_tag_t *edges = nullptr;
  const int err = QZ_FACE_ask_edges(face, &n, &edges);
  if (err == QZ_ERROR_no_errors) out->assign(edges, edges + n);
  QZ_MEMORY_free(edges);
  return err;
}

void AppendShared(const std::vector<int> &first, const std::vector<int> &sortedSecond, std::vector<int> *common) {
  for (int e : first)
    if (std::binary_search(sortedSecond.begin(), sortedSecond.end(), e)) common->push_back(e);
}

}  // namespace

int TWSMAppendCommonEdges(int faceA, int faceB, std::vector<int> *common) {
  TWSMCommonEdgeReader reader;
  return reader.Append(faceA, faceB, common);
}

int TWSMCommonEdgeReader::Read(int face, bool sorted, const std::vector<int> **edges) {
  std::vector<Edges> &known = sorted ? seconds_ : firsts_;
  for (const Edges &k : known)
    if (k.face == face) {
      *edges = &k.tags;
      return 0;
    }
  Edges read{face, {}};
  if (const int err = AskEdges(face, &read.tags)) return err;
  if (sorted) std::sort(read.tags.begin(), read.tags.end());
  known.push_back(std::move(read));
  *edges = &known.back().tags;
  return 0;
}

int TWSMCommonEdgeReader::Append(int faceA, int faceB, std::vector<int> *common) {
  // The kernel resolves the first face, then the second: a bad tag reports the same way.
  const std::vector<int> *a = nullptr, *b = nullptr;
  if (const int err = Read(faceA, false, &a)) return err;
  // The pointer a stays valid here: this read can grow only seconds_, not the firsts_ vector that
  // a points into.
  if (const int err = Read(faceB, true, &b)) return err;
  AppendShared(*a, *b, common);
  return 0;
}
