#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdint>
#include <set>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/monikers.h"

namespace {

class Completion : public ::testing::Test {
 protected:
  void TearDown() override { QZ_TEST_clear_failures(); }
};

// A bind record of one version word.
int Bind(QZ_tag_t entity, QZ_tag_t body) {
  const std::int32_t word = 1;
  return KrMRegisterBindData(0, entity, "KrMFlangeBpFunc", nullptr, 0, 4, &word, 1, body);
}

// Completion names only what has neither a name nor bind data, each with its own value, and
// leaves the given names and the bound entities as they were; a second completion names nothing.
TEST_F(Completion, NamesOnlyTheUnnamedAndUnbound) {
  const QZ_tag_t body = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, body);
  ASSERT_EQ(KrMSetTopCapAttribute(0, faces[0], 4, body), 0);
  ASSERT_EQ(Bind(faces[1], body), 0);
  ASSERT_EQ(Bind(edges[2], body), 0);
  ASSERT_EQ(KrMCompleteFeatureMonikers(0, body, 0, 1, 1, 0), 0);

  KrMMonikerName name{};
  ASSERT_EQ(KrMGetMoniker(faces[0], &name), 0);
  EXPECT_EQ(name.kind, KrMMonikerTopCap);
  EXPECT_EQ(name.value, 4);
  for (QZ_tag_t bound : {faces[1], edges[2]}) {
    EXPECT_TRUE(KrMHasMoniker(bound));
    EXPECT_NE(KrMGetMoniker(bound, &name), 0);  // bind data only: no name was added
  }
  std::vector<QZ_tag_t> named(faces.begin() + 2, faces.end());
  for (std::size_t i = 0; i < edges.size(); ++i)
    if (i != 2) named.push_back(edges[i]);
  std::set<int> values;
  for (QZ_tag_t e : named) {
    ASSERT_EQ(KrMGetMoniker(e, &name), 0);
    EXPECT_EQ(name.kind, KrMMonikerCompleted);
    values.insert(name.value);
  }
  EXPECT_EQ(values.size(), named.size());

  ASSERT_EQ(KrMCompleteFeatureMonikers(0, body, 0, 1, 1, 0), 0);
  std::set<int> again;
  for (QZ_tag_t e : named) {
    ASSERT_EQ(KrMGetMoniker(e, &name), 0);
    again.insert(name.value);
  }
  EXPECT_EQ(again, values);
  EXPECT_NE(KrMGetMoniker(faces[1], &name), 0);
}

}  // namespace
