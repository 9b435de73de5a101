#include "sheetmetal/marked_neighbours.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/query_topology.h"
#include "kernel_fixtures.h"

namespace marked_neighbours_test {

namespace {

std::vector<int> Among(const std::vector<int> &list, const std::vector<int> &candidates) {
  std::vector<int> out;
  for (int f : list)
    if (std::find(candidates.begin(), candidates.end(), f) != candidates.end()) out.push_back(f);
  return out;
}

// A plate with a grid of holes: its top and bottom faces have far more edges than a face asked
// edge by edge, its side and hole faces few. Every face's neighbours, restricted to the
// candidates, come in the order of the full neighbour list; a face of few edges gets that list
// whole.
TEST(MarkedNeighbours, AnswerAsTheFullNeighbourListInItsOrder) {
  const QZ_tag_t body = kfix::MakePlateWithHoleGrid(6);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  ASSERT_EQ(faces.size(), 42u);
  std::vector<QZ_tag_t> manyEdged;
  for (QZ_tag_t f : faces)
    if (kfix::Ask(QZ_FACE_ask_edges, f).size() > 32) manyEdged.push_back(f);
  ASSERT_EQ(manyEdged.size(), 2u);

  // Every other face a candidate, an edge among them (left out), and the faces with many edges.
  std::vector<int> candidates;
  for (std::size_t i = 0; i < faces.size(); i += 2) candidates.push_back(faces[i]);
  candidates.push_back(kfix::Ask(QZ_BODY_ask_edges, body).front());
  for (QZ_tag_t f : manyEdged)
    if (std::find(candidates.begin(), candidates.end(), f) == candidates.end()) candidates.push_back(f);
  const TWSMMarkedNeighbours marked(candidates);

  int restricted = 0;
  for (QZ_tag_t f : faces) {
    TAG_LIST all, got;
    ASSERT_NE(query_topology(f, TWFaceClass, &all), 0);
    ASSERT_TRUE(marked.Of(f, &got)) << f;
    const bool many = std::find(manyEdged.begin(), manyEdged.end(), f) != manyEdged.end();
    if (many) {
      EXPECT_EQ(got.to_vector(), Among(all.to_vector(), candidates)) << f;
      EXPECT_LT(got.count(), all.count()) << f;
      ++restricted;
    } else {
      EXPECT_EQ(got.to_vector(), all.to_vector()) << f;
    }
    EXPECT_LT(got.find(f), 0);
  }
  EXPECT_EQ(restricted, 2);
  // The top face's hole walls that are candidates are all among its neighbours.
  TAG_LIST top;
  ASSERT_TRUE(marked.Of(manyEdged[0], &top));
  EXPECT_GE(top.count(), 18);

  TAG_LIST none;
  EXPECT_FALSE(marked.Of(kfix::Ask(QZ_BODY_ask_edges, body).front(), &none));
  EXPECT_FALSE(TWSMMarkedNeighbours({static_cast<int>(body) + 100000}).Of(manyEdged[0], &none));
}

}  // namespace

}  // namespace marked_neighbours_test
