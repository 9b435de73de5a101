// Whether a body reads as a fresh copy of itself, which is read from scratch: faces, loops, fins,
// each edge's vertices and each shell's oriented faces, all by their places in the body; and
// whether it is valid.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <string>
#include <utility>
#include <vector>

#include "face_loops.h"
#include "kernel_fixtures.h"

namespace kfresh {

struct Topology {
  kview::FaceLoops faces;
  std::vector<std::pair<int, int>> edge_vertices;
  std::vector<std::vector<std::pair<int, bool>>> shells;  // oriented faces
  bool operator==(const Topology &o) const {
    return faces == o.faces && edge_vertices == o.edge_vertices && shells == o.shells;
  }
};

inline Topology TopologyOf(QZ_tag_t body) {
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, body), vertices = kfix::Ask(QZ_BODY_ask_vertices, body);
  Topology out;
  out.faces = kview::FaceLoopsOf(body);
  for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t ends[2] = {0, 0};
    EXPECT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
    out.edge_vertices.emplace_back(kview::PlaceOf(vertices, ends[0]), kview::PlaceOf(vertices, ends[1]));
  }
  for (QZ_tag_t shell : kfix::Ask(QZ_BODY_ask_shells, body)) {
    int n = 0;
    QZ_tag_t *of = nullptr;
    QZ_logical_t *orients = nullptr;
    EXPECT_EQ(QZ_SHELL_ask_oriented_faces(shell, &n, &of, &orients), 0);
    out.shells.emplace_back();
    for (int i = 0; i < n; ++i) out.shells.back().emplace_back(kview::PlaceOf(faces, of[i]), orients[i] != 0);
    QZ_MEMORY_free(of);
    QZ_MEMORY_free(orients);
  }
  return out;
}

// The body reads as a fresh copy of itself, and is valid.
inline void ExpectReadsAsFreshCopy(QZ_tag_t body, const std::string &after = "") {
  SCOPED_TRACE(after);
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(body, &copy), 0);
  const Topology changed = TopologyOf(body), fresh = TopologyOf(copy);
  kview::ExpectSameFaceLoops(changed.faces, fresh.faces);
  EXPECT_EQ(changed.edge_vertices, fresh.edge_vertices);
  EXPECT_EQ(changed.shells, fresh.shells);
  kfix::ExpectValid(body);
  QZ_ENTITY_delete(1, &copy);
}

}  // namespace kfresh
