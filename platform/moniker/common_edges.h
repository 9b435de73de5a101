// Edges two faces share, read through the faces' edge lists. The kernel's own common-edge
// look-up hashes every edge of the second face, one allocation per edge; the unfold asks it of
// bend faces against layer faces that carry every hole of the part.
#pragma once

#include <vector>

// Appends the edges the faces share, in the first face's order (the kernel's common-edge answer).
// 0, or the kernel's code when either tag is no face; nothing is appended then.
[[nodiscard]] int TWSMAppendCommonEdges(int faceA, int faceB, std::vector<int> *common);

// The same for many pairs: each face's edges are read once, the second faces' kept sorted.
class TWSMCommonEdgeReader {
 public:
  TWSMCommonEdgeReader() = default;
  TWSMCommonEdgeReader(const TWSMCommonEdgeReader &) = delete;
  TWSMCommonEdgeReader &operator=(const TWSMCommonEdgeReader &) = delete;

  // As TWSMAppendCommonEdges.
  [[nodiscard]] int Append(int faceA, int faceB, std::vector<int> *common);

 private:
  struct Edges {
    int face = 0;
    std::vector<int> tags;
  };
  int Read(int face, bool sorted, const std::vector<int> **edges);
  std::vector<Edges> firsts_, seconds_;
};
