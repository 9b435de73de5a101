#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/monikers.h"

namespace completion_test {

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

// After a change of the part (holes cut through a named plate, enough for the part's many
// entities), completion keeps every name the change left, names each face and edge left without
// one, and numbers those afresh in the order of the part's faces, then its edges.
TEST_F(Completion, AfterCutsNamesWhatTheCutsMadeInFaceThenEdgeOrder) {
  const QZ_tag_t plate = kbt::Block(100, 80, 2, 0, 0, 0);
  ASSERT_EQ(KrMCompleteFeatureMonikers(0, plate, 0, 1, 1, 0), 0);
  for (int i = 0; i < 6; ++i) kbt::Combine(plate, kbt::Rod(2, 4, -35 + 14 * i, 10 * (i % 3) - 10, -1), QZ_boolean_subtract_c);
  auto entities = [&] {
    std::vector<QZ_tag_t> all = kfix::Ask(QZ_BODY_ask_faces, plate);
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, plate)) all.push_back(e);
    return all;
  };
  std::map<QZ_tag_t, KrMMonikerName> before;
  int highest = 0;
  for (QZ_tag_t e : entities()) {
    KrMMonikerName name{};
    if (KrMGetMoniker(e, &name) != 0) continue;
    before[e] = name;
    if (name.kind == KrMMonikerCompleted) highest = std::max(highest, name.value);
  }
  const std::vector<QZ_tag_t> after = entities();
  ASSERT_GT(after.size(), 16u + before.size());
  ASSERT_EQ(KrMCompleteFeatureMonikers(0, plate, 0, 1, 1, 0), 0);
  int last = highest, fresh = 0;
  for (QZ_tag_t e : after) {
    KrMMonikerName name{};
    ASSERT_EQ(KrMGetMoniker(e, &name), 0) << "entity " << e;
    const auto was = before.find(e);
    if (was != before.end()) {
      EXPECT_EQ(name.kind, was->second.kind);
      EXPECT_EQ(name.value, was->second.value);
      continue;
    }
    EXPECT_EQ(name.kind, KrMMonikerCompleted);
    EXPECT_GT(name.value, last) << "entity " << e;
    last = name.value;
    ++fresh;
  }
  EXPECT_GE(fresh, 18);  // each hole's wall and its two rims at least
}

}  // namespace

}  // namespace completion_test
