// The definitions a part's attributes use, asked after each kind of change: each once, in the
// order of its oldest attribute still in the part, as a walk of the part's entities finds them.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"

namespace part_attdefs_test {

namespace {

using kfix::Ask;

std::vector<QZ_tag_t> AttdefsOf(QZ_tag_t part) {
  int n = 0;
  QZ_tag_t *defs = nullptr;
  EXPECT_EQ(QZ_PART_ask_all_attdefs(part, &n, &defs), 0);
  return kfix::Take(n, defs);
}

// The definitions by a walk of the body, its faces, edges and vertices: ordered by the oldest
// (lowest tag) attribute of each.
std::vector<QZ_tag_t> WalkedAttdefs(QZ_tag_t body, const std::vector<QZ_tag_t> &defs) {
  std::vector<std::pair<QZ_tag_t, QZ_tag_t>> first;  // oldest attribute, definition
  for (QZ_tag_t def : defs) {
    const std::vector<QZ_tag_t> walked = kbt::WalkedAttribs(body, def);
    if (!walked.empty()) first.emplace_back(walked.front(), def);
  }
  std::sort(first.begin(), first.end());
  std::vector<QZ_tag_t> out;
  for (const auto &f : first) out.push_back(f.second);
  return out;
}

struct Step {
  const char *what;
  std::function<void(QZ_tag_t body)> change;
  std::vector<int> expected;  // indices into the definitions, in the order expected
};

TEST(PartAttdefs, OrderFollowsEveryChange) {
  const std::vector<QZ_tag_t> defs = {kbt::Def("part_attdefs_a"), kbt::Def("part_attdefs_b"),
                                      kbt::Def("part_attdefs_c")};
  const QZ_tag_t a = defs[0], b = defs[1], c = defs[2];
  QZ_tag_t mark = 0;
  const std::vector<Step> steps = {
      {"first attributes", [&](QZ_tag_t p) {
         kbt::Put(Ask(QZ_BODY_ask_faces, p)[0], b, 1);
         kbt::Put(Ask(QZ_BODY_ask_edges, p)[0], a, 2);
         kbt::Put(p, c, 3);
       }, {1, 0, 2}},
      {"the oldest of one definition deleted, a later one kept", [&](QZ_tag_t p) {
         kbt::Put(Ask(QZ_BODY_ask_vertices, p)[0], b, 4);
         QZ_tag_t first = kbt::Attribs(Ask(QZ_BODY_ask_faces, p)[0], b).at(0);
         EXPECT_EQ(QZ_ENTITY_delete(1, &first), 0);
       }, {0, 2, 1}},
      {"marked, then the oldest deleted", [&](QZ_tag_t p) {
         QZ_tag_t partition = 0;
         EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
         EXPECT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
         int n = 0;
         EXPECT_EQ(QZ_ENTITY_delete_attribs(Ask(QZ_BODY_ask_edges, p)[0], a, &n), 0);
         EXPECT_EQ(n, 1);
       }, {2, 1}},
      {"rolled back to the mark", [&](QZ_tag_t) {
         EXPECT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
         EXPECT_EQ(QZ_PMARK_delete(mark), 0);
       }, {0, 2, 1}},
      {"a hole cut through the body", [&](QZ_tag_t p) {
         kbt::Combine(p, kfix::MakeCylinder(1, 100), QZ_boolean_subtract_c);
       }, {0, 2, 1}},
      {"every attribute of the part of one definition deleted", [&](QZ_tag_t p) {
         int n = 0;
         EXPECT_EQ(QZ_PART_delete_attribs(p, a, &n), 0);
         EXPECT_EQ(n, 1);
       }, {2, 1}},
  };
  const QZ_tag_t body = kfix::MakeBox(), other = kfix::MakeBox();
  kbt::Put(Ask(QZ_BODY_ask_faces, other)[0], a, 9);
  EXPECT_TRUE(AttdefsOf(body).empty());
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    // Asked first for another part and for this one, so that an answer kept from before the
    // change is there to be wrongly given back.
    EXPECT_EQ(AttdefsOf(other), std::vector<QZ_tag_t>{a});
    EXPECT_EQ(AttdefsOf(body), WalkedAttdefs(body, defs));
    step.change(body);
    std::vector<QZ_tag_t> expected;
    for (int i : step.expected) expected.push_back(defs[i]);
    EXPECT_EQ(AttdefsOf(body), expected);
    EXPECT_EQ(AttdefsOf(body), WalkedAttdefs(body, defs));
  }
}

}  // namespace

}  // namespace part_attdefs_test
