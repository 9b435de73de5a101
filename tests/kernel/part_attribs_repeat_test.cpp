// A part's attributes asked again after each kind of change: the answer must follow the change
// (made, deleted, undone by a failed call, rolled back by a mark, copied onto a split face),
// never repeat what an earlier enquiry found.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <functional>
#include <string>

#include <qz/qz_test.h>

#include "kernel_fixtures.h"

namespace part_attribs_repeat_test {

namespace {

using kfix::Ask;

struct Step {
  const char *what;
  // Changes the model between two enquiries; returns how many attributes of `def` the part has then.
  std::function<size_t(QZ_tag_t body, QZ_tag_t def, QZ_tag_t other_def)> change;
};

TEST(PartAttribsRepeat, EveryChangeShowsInTheNextEnquiry) {
  const std::vector<Step> steps = {
      {"made on a face",
       [](QZ_tag_t body, QZ_tag_t def, QZ_tag_t) {
         kbt::Put(Ask(QZ_BODY_ask_faces, body)[0], def, 1);
         return size_t{1};
       }},
      {"made on the body, another definition too",
       [](QZ_tag_t body, QZ_tag_t def, QZ_tag_t other) {
         kbt::Put(body, def, 2);
         kbt::Put(Ask(QZ_BODY_ask_edges, body)[0], other, 3);
         return size_t{1};
       }},
      {"deleted",
       [](QZ_tag_t body, QZ_tag_t def, QZ_tag_t) {
         QZ_tag_t a = kbt::Attribs(Ask(QZ_BODY_ask_faces, body)[0], def).at(0);
         EXPECT_EQ(QZ_ENTITY_delete(1, &a), 0);
         return size_t{1};
       }},
      {"made by a call that then fails",
       [](QZ_tag_t body, QZ_tag_t def, QZ_tag_t) {
         QZ_tag_t a = 0;
         EXPECT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
         EXPECT_EQ(QZ_ATTRIB_create_empty(Ask(QZ_BODY_ask_faces, body)[1], def, &a), QZ_ERROR_exception);
         return size_t{0};
       }},
      {"deleted by a call that then fails",
       [](QZ_tag_t body, QZ_tag_t def, QZ_tag_t) {
         int n = 0;
         EXPECT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
         EXPECT_EQ(QZ_PART_delete_attribs(body, def, &n), QZ_ERROR_exception);
         return size_t{0};
       }},
      {"rolled back by a mark",
       [](QZ_tag_t body, QZ_tag_t def, QZ_tag_t) {
         QZ_tag_t partition = 0, mark = 0;
         EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
         EXPECT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
         for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, body)) kbt::Put(v, def, 4);
         EXPECT_EQ(kbt::PartWideAttribs(body, def).size(), kbt::WalkedAttribs(body, def).size());
         EXPECT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
         EXPECT_EQ(QZ_PMARK_delete(mark), 0);
         return size_t{0};
       }},
      {"carried onto both pieces of a split face",
       [](QZ_tag_t body, QZ_tag_t def, QZ_tag_t) {
         // The face lying in a plane of constant z, cut along x through its middle.
         QZ_tag_t face = kbt::FacesAt(body, 2, ktest::Box(body).coord[5]).at(0);
         kbt::Put(face, def, 5);
         const QZ_BOX_t b = ktest::Box(face);
         kbt::Imprint(face, kbt::Line(0, (b.coord[1] + b.coord[4]) / 2, b.coord[5], 1, 0, 0), -1000, 1000);
         return size_t{2};
       }},
  };
  QZ_tag_t body = kfix::MakeBox(), other_body = kfix::MakeBox();
  QZ_tag_t def = kbt::Def("part_attribs_repeat"), other = kbt::Def("part_attribs_repeat_other");
  kbt::Put(Ask(QZ_BODY_ask_faces, other_body)[0], def, 9);
  size_t expected = 0;
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    // Asked twice and for another part first, so that an answer kept from before the change is
    // there to be wrongly given back.
    const std::vector<QZ_tag_t> before = kbt::PartWideAttribs(body, def);
    EXPECT_EQ(kbt::PartWideAttribs(body, def), before);
    EXPECT_EQ(kbt::PartWideAttribs(other_body, def).size(), 1u);
    const size_t added = step.change(body, def, other);
    const std::vector<QZ_tag_t> after = kbt::PartWideAttribs(body, def);
    EXPECT_EQ(after, kbt::WalkedAttribs(body, def));
    EXPECT_EQ(kbt::PartWideAttribs(body, 0).size(), kbt::WalkedAttribs(body, def).size() + kbt::WalkedAttribs(body, other).size());
    if (std::string(step.what) == "deleted")
      EXPECT_EQ(after.size(), before.size() - 1);
    else
      EXPECT_EQ(after.size(), before.size() + added);
    expected = after.size();
  }
  EXPECT_GT(expected, 0u);
  EXPECT_EQ(kbt::PartWideAttribs(other_body, def).size(), 1u);
}

}  // namespace

}  // namespace part_attribs_repeat_test
