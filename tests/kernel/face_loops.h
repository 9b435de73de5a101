// A body's faces as the topology tests read them: per face in body order, per loop its type and
// its fins as (edge's place in the body, sense). Places, not tags, so a body and its copy compare.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"

namespace kview {

using Fins = std::vector<std::pair<int, bool>>;
using FaceLoops = std::vector<std::vector<std::pair<int, Fins>>>;

// The tag's place in the list, -1 when it is not there.
inline int PlaceOf(const std::vector<QZ_tag_t> &all, QZ_tag_t t) {
  const auto at = std::find(all.begin(), all.end(), t);
  return at == all.end() ? -1 : static_cast<int>(at - all.begin());
}

inline FaceLoops FaceLoopsOf(QZ_tag_t body) {
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, body);
  FaceLoops out;
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, body)) {
    out.emplace_back();
    for (QZ_tag_t loop : kfix::Ask(QZ_FACE_ask_loops, face)) {
      int type = 0;
      EXPECT_EQ(QZ_LOOP_ask_type(loop, &type), 0);
      Fins fins;
      for (QZ_tag_t fin : kfix::Ask(QZ_LOOP_ask_fins, loop)) {
        QZ_tag_t edge = 0;
        QZ_logical_t positive = 0;
        EXPECT_EQ(QZ_FIN_ask_edge(fin, &edge), 0);
        EXPECT_EQ(QZ_FIN_is_positive(fin, &positive), 0);
        fins.emplace_back(PlaceOf(edges, edge), positive != 0);
      }
      out.back().emplace_back(type, fins);
    }
  }
  return out;
}

// Face by face, so a failure names the face.
inline void ExpectSameFaceLoops(const FaceLoops &a, const FaceLoops &b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t f = 0; f < a.size(); ++f) EXPECT_EQ(a[f], b[f]) << "face " << f;
}

}  // namespace kview
