// Topology queries by entity class over kernel fixtures, and the class test.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <set>
#include <string>

#include "base/query_topology.h"
#include "kernel_fixtures.h"
#include "kernelaccess/entity_class.h"

namespace query_topology_test {

namespace {

// Keeps the return value, the tags and the stderr text of a single query side by side, so a test
// can tell a successful empty answer (ok 1, no tags, nothing printed) from a refusal that leaves a
// message.
struct Answer {
  int ok;
  std::vector<int> tags;
  std::string printed;
};

// Each call starts with a fresh list, because query_topology refuses one that already holds tags.
// Capture begins right before the query and ends when GetCapturedStderr is read, so printed holds
// the messages of that query alone.
Answer Query(int entity, int wanted) {
  TAG_LIST out;
  ::testing::internal::CaptureStderr();
  int ok = query_topology(entity, wanted, &out);
  return Answer{ok, out.to_vector(), ::testing::internal::GetCapturedStderr()};
}

std::set<int> Distinct(const std::vector<int> &v) { return std::set<int>(v.begin(), v.end()); }

class QueryTopology : public ::testing::Test {
 protected:
  void SetUp() override {
    box_ = kfix::MakeBox();
    plate_ = kfix::MakePlateWithHole();
  }
  void TearDown() override {
    QZ_tag_t both[] = {box_, plate_};
    QZ_ENTITY_delete(2, both);
    // A test can end with an injected failure still armed, for example when an ASSERT returns
    // early. Clearing it here keeps it from reaching the kernel calls of the next test.
    QZ_TEST_clear_failures();
  }
  QZ_tag_t box_ = 0, plate_ = 0;
};

// The expected numbers follow from a box with 6 faces, 12 edges and 8 vertices. Each edge has two
// fins, so the body has 24, and a vertex where 3 edges meet has 6. A face has 4 neighbours because
// the opposite face shares no edge with it (6 - 1 - 1). An edge has 4 because 2 further edges
// leave each of its two ends.
TEST_F(QueryTopology, CountsFromEveryClassOfABox) {
  auto faces = kfix::Ask(QZ_BODY_ask_faces, box_);
  auto edges = kfix::Ask(QZ_BODY_ask_edges, box_);
  auto vertices = kfix::Ask(QZ_BODY_ask_vertices, box_);
  auto loops = kfix::Ask(QZ_BODY_ask_loops, box_);
  auto shells = kfix::Ask(QZ_BODY_ask_shells, box_);
  auto regions = kfix::Ask(QZ_BODY_ask_regions, box_);
  auto fins = kfix::Ask(QZ_EDGE_ask_fins, edges[0]);
  QZ_logical_t solid = 0;
  // The region rows below rely on the solid region being second in the body's list. If the order
  // were different, the assertion would stop the test before the table is used.
  QZ_REGION_is_solid(regions[1], &solid);
  ASSERT_TRUE(solid);
  // count is checked against the raw list and distinct against the set of its tags, so a tag
  // reported twice is caught even when it makes up for a missing one.
  struct Row {
    const char *what;
    int entity, wanted;
    size_t count, distinct;
  } rows[] = {
      {"body vertices", box_, TWVertexClass, 8, 8},   {"body fins", box_, TWFinClass, 24, 24},
      {"face edges", faces[0], TWEdgeClass, 4, 4},    {"face neighbours", faces[0], TWFaceClass, 4, 4},
      {"face shells", faces[0], TWShellClass, 2, 2},  {"face regions", faces[0], TWRegionClass, 2, 2},
      {"face fins", faces[0], TWFinClass, 4, 4},      {"face body", faces[0], TWBodyClass, 1, 1},
      {"edge neighbours", edges[0], TWEdgeClass, 4, 4}, {"edge loops", edges[0], TWLoopClass, 2, 2},
      {"edge faces", edges[0], TWFaceClass, 2, 2},    {"edge vertices", edges[0], TWVertexClass, 2, 2},
      {"vertex edges", vertices[0], TWEdgeClass, 3, 3}, {"vertex loops", vertices[0], TWLoopClass, 3, 3},
      {"vertex fins", vertices[0], TWFinClass, 6, 6}, {"vertex faces", vertices[0], TWFaceClass, 3, 3},
      {"loop edges", loops[0], TWEdgeClass, 4, 4},    {"loop vertices", loops[0], TWVertexClass, 4, 4},
      {"shell vertices", shells[0], TWVertexClass, 8, 8}, {"shell edges", shells[0], TWEdgeClass, 12, 12},
      {"shell region", shells[0], TWRegionClass, 1, 1}, {"region faces", regions[1], TWFaceClass, 6, 6},
      {"region vertices", regions[1], TWVertexClass, 8, 8}, {"fin vertices", fins[0], TWVertexClass, 2, 2},
      {"fin face", fins[0], TWFaceClass, 1, 1},        {"fin region", fins[0], TWRegionClass, 2, 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    Answer a = Query(r.entity, r.wanted);
    EXPECT_EQ(a.ok, 1);
    EXPECT_EQ(a.printed, "");
    EXPECT_EQ(a.tags.size(), r.count);
    EXPECT_EQ(Distinct(a.tags).size(), r.distinct);
    // Sizes alone would not show a mix-up of classes: the same face has 4 edges, 4 fins and 4
    // neighbours.
    for (int t : a.tags) EXPECT_EQ(TWIsEntityOfClass(t, r.wanted), 1);
  }
  // Neighbours never include the entity asked about.
  for (int f : faces) {
    // Going from a face to its edges and back to their faces meets the starting face again at its
    // own edges, so the query has to drop it.
    auto n = Query(f, TWFaceClass).tags;
    EXPECT_EQ(std::count(n.begin(), n.end(), f), 0);
  }
  for (int e : edges) {
    auto n = Query(e, TWEdgeClass).tags;
    EXPECT_EQ(std::count(n.begin(), n.end(), e), 0);
  }
}

TEST_F(QueryTopology, RingEdgesAndFacesWithHoles) {
  int hole = 0, top = 0;
  for (int f : kfix::Ask(QZ_BODY_ask_faces, plate_)) {
    auto loops = kfix::Ask(QZ_FACE_ask_loops, f);
    QZ_tag_t surf = 0;
    QZ_FACE_ask_surf(f, &surf);
    // The surface is tested before the loop count, so a cylindrical face with two loops cannot be
    // taken for the top. Of the flat faces pierced by the hole, the first one found is kept.
    if (TWIsEntityOfClass(surf, QZ_CLASS_cyl)) hole = f;
    else if (loops.size() == 2 && !top) top = f;
  }
  ASSERT_TRUE(hole && top);
  auto ring = kfix::Ask(QZ_FACE_ask_edges, hole);
  ASSERT_EQ(ring.size(), 2u);
  // A ring edge closes on itself and has no vertices. That is a successful query with an empty
  // list, not a failure, which is why ok is checked separately.
  Answer v = Query(ring[0], TWVertexClass);
  EXPECT_EQ(v.ok, 1);
  EXPECT_TRUE(v.tags.empty());
  // Edge neighbours are found through shared vertices, so an edge without vertices has none,
  // although it borders two faces.
  Answer e = Query(ring[0], TWEdgeClass);
  EXPECT_EQ(e.ok, 1);
  EXPECT_TRUE(e.tags.empty());
  // The edges of one loop of a face with a hole are the edges of all its loops.
  auto loops = kfix::Ask(QZ_FACE_ask_loops, top);
  // The face has 5 edges, the ring of the hole and 4 outer ones. Asking either loop gives all 5,
  // not 1 or 4.
  for (int l : loops) EXPECT_EQ(Query(l, TWEdgeClass).tags.size(), 5u);
  // The hole's neighbours are the top and bottom faces.
  EXPECT_EQ(Query(hole, TWFaceClass).tags.size(), 2u);
  EXPECT_TRUE(Query(hole, TWVertexClass).tags.empty());
}

// Both sides of a sheet face lie in the same region, so it has one shell where a face of the solid
// box has two. Its edges belong to no other face, so the neighbour query succeeds with nothing.
TEST_F(QueryTopology, SheetFaceHasOneShell) {
  QZ_tag_t sheet = 0, face = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(3, 4, nullptr, &sheet), 0);
  QZ_BODY_ask_first_face(sheet, &face);
  Answer a = Query(face, TWShellClass);
  EXPECT_EQ(a.ok, 1);
  EXPECT_EQ(a.tags.size(), 1u);
  Answer none = Query(face, TWFaceClass);
  EXPECT_EQ(none.ok, 1);
  EXPECT_TRUE(none.tags.empty());
  // The fixture deletes just its own two bodies, so this one has to be deleted here.
  QZ_ENTITY_delete(1, &sheet);
}

TEST_F(QueryTopology, RefusalsPrintTheirMessages) {
  auto faces = kfix::Ask(QZ_BODY_ask_faces, box_);
  // A non-empty output list: nothing asked, list unchanged.
  TAG_LIST out;
  out.add(42);
  ::testing::internal::CaptureStderr();
  // The box does have faces, so the 0 can come from nothing but the tag already in the list.
  EXPECT_EQ(query_topology(box_, TWFaceClass, &out), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Input tag list is not empty\n");
  EXPECT_EQ(out.to_vector(), std::vector<int>{42});

  QZ_tag_t surf = 0;
  QZ_FACE_ask_surf(faces[0], &surf);
  // One printed line means the query was turned down while looking at the input entity, before any
  // topology was asked. Two lines mean the step for the wanted class refused first and the outer
  // call then added its own message.
  struct Row {
    int entity, wanted;
    const char *printed;
  } rows[] = {
      {surf, TWFaceClass, "Enquiry for unsupported entity\n"},
      {123, TWFaceClass, "Could not get input entity's class\n"},
      {box_, 5007, "Enquiry for unsupported topology\nFailed to get topology\n"},
      {faces[0], 5008, "Enquiry for unsupported topology\nFailed to get topology\n"},
      {faces[0], 5009, "Enquiry for unsupported topology\nFailed to get topology\n"},
      {faces[0], 0, "Enquiry for unsupported topology\nFailed to get topology\n"},
      {faces[0], 5012, "Enquiry for unsupported topology\nFailed to get topology\n"},
      {box_, TWBodyClass, "Unsupported query\nFailed to get topology\n"},
  };
  for (const Row &r : rows) {
    Answer a = Query(r.entity, r.wanted);
    EXPECT_EQ(a.ok, 0) << r.printed;
    EXPECT_EQ(a.printed, r.printed);
    EXPECT_TRUE(a.tags.empty());
  }
  // Every class asked for itself, where no neighbours are answered.
  auto loops = kfix::Ask(QZ_BODY_ask_loops, box_);
  auto shells = kfix::Ask(QZ_BODY_ask_shells, box_);
  auto regions = kfix::Ask(QZ_BODY_ask_regions, box_);
  auto fins = kfix::Ask(QZ_BODY_ask_fins, box_);
  auto vertices = kfix::Ask(QZ_BODY_ask_vertices, box_);
  // Faces and edges are left out because they do answer with neighbours. A body asked for bodies
  // is already covered by the last row above.
  for (auto [entity, cls] : {std::pair{vertices[0], TWVertexClass}, {loops[0], TWLoopClass}, {shells[0], TWShellClass},
                             {fins[0], TWFinClass}, {regions[0], TWRegionClass}}) {
    Answer a = Query(entity, cls);
    EXPECT_EQ(a.ok, 0);
    EXPECT_EQ(a.printed, "Unsupported query\nFailed to get topology\n");
  }
}

TEST_F(QueryTopology, KernelFailuresDeepInAWalkPrintOnTheWayOut) {
  auto faces = kfix::Ask(QZ_BODY_ask_faces, box_);
  auto shells = kfix::Ask(QZ_BODY_ask_shells, box_);
  // Face neighbours start with the edges of the face, so the injected failure hits the first step
  // and just the outermost message follows it.
  QZ_TEST_fail_next("QZ_FACE_ask_edges", 1);
  Answer a = Query(faces[0], TWFaceClass);
  EXPECT_EQ(a.ok, 0);
  EXPECT_EQ(a.printed, "Failed to get edges of face\nFailed to get topology\n");
  // Shell -> faces -> edges: the inner message first, then each step's on the way out.
  QZ_TEST_fail_next("QZ_FACE_ask_edges", 1);
  a = Query(shells[0], TWEdgeClass);
  EXPECT_EQ(a.ok, 0);
  EXPECT_EQ(a.printed, "Failed to get edges of face\nFailed to get topology from face\nFailed to get topology\n");
  // A kernel array that cannot be released fails the step without a message of its own.
  QZ_TEST_fail_next("QZ_MEMORY_free", 3);
  a = Query(box_, TWFaceClass);
  EXPECT_EQ(a.ok, 0);
  EXPECT_EQ(a.printed, "Failed to get topology\n");
  // A failed vertex enquiry of a body has no message of its own either.
  QZ_TEST_fail_next("QZ_BODY_ask_vertices", 1);
  a = Query(box_, TWVertexClass);
  EXPECT_EQ(a.printed, "Failed to get topology\n");
}

// With the check flag set, a tag already in the list is skipped; without it each tag is appended.
// The result of TWAddArrayToTagList is that of its last add, so 0 does not mean that nothing was
// added, and an empty array gives 0 too.
TEST(TagListHelpers, AddArrayAndAppendFollowTheCheckFlag) {
  TAG_LIST list;
  const int tags[] = {5, 6, 5};
  EXPECT_EQ(TWAddArrayToTagList(0, tags, &list, 1), 0);
  EXPECT_EQ(TWAddArrayToTagList(3, tags, &list, 1), 0);  // the last add found 5 already
  EXPECT_EQ(list.to_vector(), (std::vector<int>{5, 6}));
  EXPECT_EQ(TWAddArrayToTagList(3, tags, &list, 0), 1);
  EXPECT_EQ(list.to_vector(), (std::vector<int>{5, 6, 5, 6, 5}));
  TAG_LIST target;
  target.add(6);
  // Appending 5, 6, 5, 6, 5 to a list holding 6 adds the first 5 and skips the rest, including the
  // repeats within the source itself.
  TWAppendTagList(&target, &list, 1);
  EXPECT_EQ(target.to_vector(), (std::vector<int>{6, 5}));
  TWAppendTagList(&target, &list, 0);
  EXPECT_EQ(target.to_vector(), (std::vector<int>{6, 5, 5, 6, 5, 6, 5}));
}

TEST(EntityClass, ExactClassOnly) {
  QZ_tag_t box = kfix::MakeBox(), face = 0;
  QZ_BODY_ask_first_face(box, &face);
  EXPECT_EQ(TWIsEntityOfClass(box, QZ_CLASS_body), 1);
  EXPECT_EQ(TWIsEntityOfClass(face, QZ_CLASS_face), 1);
  EXPECT_EQ(TWIsEntityOfClass(face, QZ_CLASS_body), 0);
  // A tag that names no entity gives a plain 0, the same answer as a wrong class. The deleted box
  // below behaves alike, so callers cannot tell the two cases apart by the result.
  EXPECT_EQ(TWIsEntityOfClass(777, QZ_CLASS_body), 0);
  QZ_ENTITY_delete(1, &box);
  EXPECT_EQ(TWIsEntityOfClass(box, QZ_CLASS_body), 0);
}

}  // namespace

}  // namespace query_topology_test
