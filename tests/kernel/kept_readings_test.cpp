// What the kernel keeps from one enquiry or change to the next (a part's attributes, what a body's
// faces hold) must follow every later change of a large part, however few entities it touches:
// the part's attributes as found entity by entity, and the topology as a fresh copy reads it.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fresh_copy.h"
#include "kernel_fixtures.h"

namespace kept_readings_test {

namespace {

using kfix::Ask;

void Subtract(QZ_tag_t body, QZ_tag_t tool) {
  ASSERT_EQ(QZ_TEST_boolean(body, 1, &tool, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
}

// The definitions of the part's attributes in the order of their first attribute, as the
// part-wide enquiry must answer, and its answer.
std::vector<QZ_tag_t> WalkedDefs(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t a : kbt::WalkedAttribs(body, 0)) {
    QZ_tag_t def = 0;
    EXPECT_EQ(QZ_ATTRIB_ask_attdef(a, &def), 0);
    if (std::find(out.begin(), out.end(), def) == out.end()) out.push_back(def);
  }
  return out;
}

std::vector<QZ_tag_t> PartWideDefs(QZ_tag_t body) {
  int n = 0;
  QZ_tag_t *defs = nullptr;
  EXPECT_EQ(QZ_PART_ask_all_attdefs(body, &n, &defs), 0);
  return kfix::Take(n, defs);
}

struct AttribChange {
  const char *what;
  // Returns how many attributes of def the part gains.
  std::function<int(QZ_tag_t body, QZ_tag_t def)> apply;
};

// A plate of many holes, so that its entities' slots lie far apart in the table and a change
// touches a few of them; every step is asked about twice before it, so that a kept answer is there
// to be wrongly given back.
TEST(KeptReadings, PartAttributesFollowChangesToFewEntitiesOfALargePart) {
  const std::vector<AttribChange> changes = {
      {"made on the last vertex",
       [](QZ_tag_t body, QZ_tag_t def) {
         kbt::Put(Ask(QZ_BODY_ask_vertices, body).back(), def, 1);
         return 1;
       }},
      {"deleted from the first face",
       [](QZ_tag_t body, QZ_tag_t def) {
         QZ_tag_t a = kbt::Attribs(Ask(QZ_BODY_ask_faces, body).front(), def).at(0);
         EXPECT_EQ(QZ_ENTITY_delete(1, &a), 0);
         return -1;
       }},
      {"made on the body",
       [](QZ_tag_t body, QZ_tag_t def) {
         kbt::Put(body, def, 2);
         return 1;
       }},
      {"made on a middle edge by a call that then fails",
       [](QZ_tag_t body, QZ_tag_t def) {
         const auto edges = Ask(QZ_BODY_ask_edges, body);
         QZ_tag_t a = 0;
         EXPECT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
         EXPECT_EQ(QZ_ATTRIB_create_empty(edges[edges.size() / 2], def, &a), QZ_ERROR_exception);
         return 0;
       }},
      {"made on every face, then rolled back",
       [](QZ_tag_t body, QZ_tag_t def) {
         QZ_tag_t partition = 0, mark = 0;
         EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
         EXPECT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
         for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) kbt::Put(f, def, 3);
         EXPECT_EQ(kbt::PartWideAttribs(body, def), kbt::WalkedAttribs(body, def));
         EXPECT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
         EXPECT_EQ(QZ_PMARK_delete(mark), 0);
         return 0;
       }},
      // The top face is cut along a line between two rows of holes, and so are the two rim edges
      // the line ends on: their attributes go onto both pieces.
      {"carried onto both pieces of a split face",
       [](QZ_tag_t body, QZ_tag_t def) {
         const QZ_tag_t top = kbt::FacesAt(body, 2, ktest::Box(body).coord[5]).at(0);
         int carried = kbt::AttribCount(top, def);
         for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, top)) {
           const QZ_BOX_t b = ktest::Box(e);
           if (b.coord[1] < 0 && b.coord[4] > 0) carried += kbt::AttribCount(e, def);
         }
         kbt::Imprint(top, kbt::Line(0, 0, ktest::Box(body).coord[5], 1, 0, 0), -1000, 1000);
         return carried;
       }},
  };
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(10);
  const QZ_tag_t def = kbt::Def("kept_readings/attribs"), other = kbt::Def("kept_readings/other");
  // Every face, edge and vertex carries one attribute, of one definition or the other in turn.
  int k = 0;
  for (auto enquiry : {QZ_BODY_ask_faces, QZ_BODY_ask_edges, QZ_BODY_ask_vertices})
    for (QZ_tag_t t : Ask(enquiry, plate)) {
      kbt::Put(t, k % 2 ? other : def, k);
      ++k;
    }
  ASSERT_GT(kbt::WalkedAttribs(plate, def).size(), 150u);
  for (const AttribChange &c : changes) {
    SCOPED_TRACE(c.what);
    const std::vector<QZ_tag_t> before = kbt::PartWideAttribs(plate, def);
    ASSERT_EQ(before, kbt::WalkedAttribs(plate, def));
    EXPECT_EQ(kbt::PartWideAttribs(plate, def), before);
    const int gained = c.apply(plate, def);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<QZ_tag_t> after = kbt::PartWideAttribs(plate, def);
    EXPECT_EQ(after, kbt::WalkedAttribs(plate, def));
    EXPECT_EQ(static_cast<int>(after.size()), static_cast<int>(before.size()) + gained);
    EXPECT_EQ(kbt::PartWideAttribs(plate, 0).size(), after.size() + kbt::WalkedAttribs(plate, other).size());
    EXPECT_EQ(PartWideDefs(plate), WalkedDefs(plate));
  }
  QZ_ENTITY_delete(1, &plate);
}

struct PrecisionChange {
  const char *what;
  std::function<void(QZ_tag_t plate)> apply;
};

// A precision set on an edge or vertex replaces the faces holding it; the faces it leaves are read
// from what was kept of them. Each is followed by changes near the replaced faces and far from them.
TEST(KeptReadings, ChangesAfterAPrecisionIsSetReadAsAFreshCopy) {
  const std::vector<PrecisionChange> changes = {
      {"an edge of a hole",
       [](QZ_tag_t plate) {
         const auto edges = Ask(QZ_BODY_ask_edges, plate);
         ASSERT_EQ(QZ_EDGE_set_precision(edges.back(), 1e-4, nullptr, nullptr), 0);
       }},
      {"an edge of the rim",
       [](QZ_tag_t plate) {
         const auto edges = Ask(QZ_BODY_ask_edges, plate);
         ASSERT_EQ(QZ_EDGE_set_precision(edges.front(), 1e-4, nullptr, nullptr), 0);
       }},
      {"a vertex",
       [](QZ_tag_t plate) {
         const auto vertices = Ask(QZ_BODY_ask_vertices, plate);
         ASSERT_EQ(QZ_VERTEX_set_precision(vertices.front(), 1e-4), 0);
       }},
  };
  for (const PrecisionChange &c : changes) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(3);
    const size_t faces = Ask(QZ_BODY_ask_faces, plate).size();
    c.apply(plate);
    ASSERT_FALSE(HasFatalFailure());
    kfresh::ExpectReadsAsFreshCopy(plate);
    // A slot through the plate between the holes, then a square hole swallowing the middle one.
    Subtract(plate, kbt::Block(2, 8, 3, -5, 0, -1));
    ASSERT_FALSE(HasFatalFailure());
    kfresh::ExpectReadsAsFreshCopy(plate);
    Subtract(plate, kbt::Block(6, 6, 3, 0, 0, -1));
    ASSERT_FALSE(HasFatalFailure());
    kfresh::ExpectReadsAsFreshCopy(plate);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), faces + 7);
    QZ_ENTITY_delete(1, &plate);
  }
}

}  // namespace

}  // namespace kept_readings_test
