// Whether a body reads as a fresh copy of itself, which is read from scratch: each face's loops
// and fins, and each edge's vertices, by their places in the body; and whether it is valid.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <utility>
#include <vector>

#include "face_loops.h"
#include "kernel_fixtures.h"

namespace kfresh {

struct Read {
  kview::FaceLoops faces;
  std::vector<std::pair<int, int>> edge_vertices;
};

inline Read ReadOf(QZ_tag_t body) {
  Read out;
  out.faces = kview::FaceLoopsOf(body);
  const auto vertices = kfix::Ask(QZ_BODY_ask_vertices, body);
  for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t ends[2] = {0, 0};
    EXPECT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
    out.edge_vertices.emplace_back(kview::PlaceOf(vertices, ends[0]), kview::PlaceOf(vertices, ends[1]));
  }
  return out;
}

inline void ExpectReadsAsFreshCopy(QZ_tag_t body) {
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(body, &copy), 0);
  const Read changed = ReadOf(body), fresh = ReadOf(copy);
  kview::ExpectSameFaceLoops(changed.faces, fresh.faces);
  EXPECT_EQ(changed.edge_vertices, fresh.edge_vertices);
  kfix::ExpectValid(body);
  QZ_ENTITY_delete(1, &copy);
}

}  // namespace kfresh
