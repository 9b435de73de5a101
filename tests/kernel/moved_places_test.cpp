// A change that adds a loop to a face moves the loops, fins and edges after it to new places in the
// body, while the entities themselves live on under their tags. Every enquiry of such an entity
// must answer from its new place, through further changes and roll-backs, and a roll-back must
// report each entity whose place it gives back as modified.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "kernel_fixtures.h"

namespace moved_places_test {

namespace {

using kfix::Ask;

// Each face, loop, fin, edge and vertex of the body by tag: its class and place in the body.
using Places = std::map<QZ_tag_t, std::pair<int, int>>;

Places PlacesOf(QZ_tag_t body) {
  Places out;
  const std::pair<kfix::Enquiry, int> lists[] = {{QZ_BODY_ask_faces, QZ_CLASS_face},
                                                 {QZ_BODY_ask_loops, QZ_CLASS_loop},
                                                 {QZ_BODY_ask_fins, QZ_CLASS_fin},
                                                 {QZ_BODY_ask_edges, QZ_CLASS_edge},
                                                 {QZ_BODY_ask_vertices, QZ_CLASS_vertex}};
  for (const auto &[ask, cls] : lists) {
    const auto tags = Ask(ask, body);
    for (size_t i = 0; i < tags.size(); ++i) out[tags[i]] = {cls, static_cast<int>(i)};
  }
  return out;
}

// Tags in both that are at different places.
std::vector<QZ_tag_t> Moved(const Places &a, const Places &b) {
  std::vector<QZ_tag_t> out;
  for (const auto &[tag, place] : a) {
    const auto it = b.find(tag);
    if (it != b.end() && it->second != place) out.push_back(tag);
  }
  return out;
}

bool InBox(const QZ_BOX_t &box, const QZ_VECTOR_t &p) {
  constexpr double kSlack = 1e-6;
  for (int k = 0; k < 3; ++k)
    if (p.coord[k] < box.coord[k] - kSlack || p.coord[k] > box.coord[k + 3] + kSlack) return false;
  return true;
}

// Each face's surface lies under that face; each edge's curve and each vertex's point read as the
// geometry of that edge or vertex (inside its box), not of the one that had its place before:
// the hole circles and their vertices lie apart, so a curve or point read from another place lies
// outside the box.
void ExpectGeometryOnItsOwner(QZ_tag_t body) {
  for (QZ_tag_t face : Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
    ASSERT_NE(surf, 0) << "face " << face;
    EXPECT_EQ(Ask(QZ_SURF_ask_faces, surf), std::vector<QZ_tag_t>{face}) << "face " << face << " surf " << surf;
  }
  for (QZ_tag_t edge : Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t t{};
    QZ_BOX_t box{};
    QZ_VECTOR_t at{};
    ASSERT_EQ(QZ_EDGE_ask_curve(edge, &curve), 0);
    ASSERT_NE(curve, 0) << "edge " << edge;
    ASSERT_EQ(QZ_EDGE_find_interval(edge, &t), 0);
    ASSERT_EQ(QZ_TOPOL_find_box(edge, &box), 0);
    for (double w : {0.0, 0.5, 1.0}) {
      ASSERT_EQ(QZ_CURVE_eval(curve, (1 - w) * t.value[0] + w * t.value[1], 0, &at), 0);
      EXPECT_TRUE(InBox(box, at)) << "edge " << edge << " curve " << curve;
    }
  }
  for (QZ_tag_t vertex : Ask(QZ_BODY_ask_vertices, body)) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_VERTEX_ask_point(vertex, &point), 0);
    ASSERT_NE(point, 0) << "vertex " << vertex;
    ASSERT_EQ(QZ_POINT_ask(point, &sf), 0);
    ASSERT_EQ(QZ_TOPOL_find_box(vertex, &box), 0);
    EXPECT_TRUE(InBox(box, sf.position)) << "vertex " << vertex << " point " << point;
  }
}

// Each fin, loop, edge and vertex answers from its own place: a fin is in the fins of its loop
// and of its edge, a loop in the loops of its face, and an edge in the edges of its vertices, in
// the body as it is; so does the geometry on its edges and vertices.
void ExpectEachAnswersFromItsPlace(QZ_tag_t body, const std::string &when) {
  SCOPED_TRACE(when);
  for (QZ_tag_t fin : Ask(QZ_BODY_ask_fins, body)) {
    QZ_tag_t loop = 0, edge = 0;
    ASSERT_EQ(QZ_FIN_ask_loop(fin, &loop), 0);
    ASSERT_EQ(QZ_FIN_ask_edge(fin, &edge), 0);
    EXPECT_TRUE(kbt::Contains(Ask(QZ_LOOP_ask_fins, loop), fin)) << "fin " << fin;
    EXPECT_TRUE(kbt::Contains(Ask(QZ_EDGE_ask_fins, edge), fin)) << "fin " << fin;
  }
  for (QZ_tag_t edge : Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t ends[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
    for (QZ_tag_t vertex : ends) {
      if (!vertex) continue;
      int n = 0;
      QZ_tag_t *edges = nullptr;
      ASSERT_EQ(QZ_VERTEX_ask_oriented_edges(vertex, &n, &edges, nullptr), 0);
      EXPECT_TRUE(kbt::Contains(kfix::Take(n, edges), edge)) << "vertex " << vertex;
    }
  }
  for (QZ_tag_t loop : Ask(QZ_BODY_ask_loops, body)) {
    QZ_tag_t face = 0;
    ASSERT_EQ(QZ_LOOP_ask_face(loop, &face), 0);
    EXPECT_TRUE(kbt::Contains(Ask(QZ_FACE_ask_loops, face), loop)) << "loop " << loop;
  }
  ExpectGeometryOnItsOwner(body);
}

void Subtract(QZ_tag_t plate, QZ_tag_t tool) {
  ASSERT_EQ(QZ_TEST_boolean(plate, 1, &tool, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
}

struct Cut {
  const char *name;
  std::function<void(QZ_tag_t)> apply;
};

void PrintTo(const Cut &c, std::ostream *os) { *os << c.name; }

// On the 30 x 30 x 1 plate with holes of radius 2 at -10, 0, 10 (top at z = 1).
const std::vector<Cut> &Cuts() {
  static const std::vector<Cut> cuts = {
      // Both big faces gain a loop; no hole is touched.
      {"slot_between_holes", [](QZ_tag_t plate) { Subtract(plate, kbt::Block(2, 8, 3, -5, 0, -1)); }},
      // Both big faces gain two loops at once.
      {"two_slots",
       [](QZ_tag_t plate) {
         Subtract(plate, kbt::Block(2, 4, 3, -5, 5, -1));
         Subtract(plate, kbt::Block(2, 4, 3, 5, -5, -1));
       }},
      // A square hole swallows a round one: loops go as well as come.
      {"hole_swallowed", [](QZ_tag_t plate) { Subtract(plate, kbt::Block(6, 6, 3, 10, 10, -1)); }},
  };
  return cuts;
}

class MovedPlaces : public ::testing::TestWithParam<Cut> {};

// Hands out and drops n tags, so that the plate made next sits elsewhere in the slot table's
// chunks: whether a moved entity shares a chunk with a changed one depends on it.
void SpendTags(int n) {
  const QZ_POINT_sf_t sf{{{0, 0, 0}}};
  for (int i = 0; i < n; ++i) {
    QZ_tag_t point = 0;
    ASSERT_EQ(QZ_POINT_create(&sf, &point), 0);
    QZ_ENTITY_delete(1, &point);
  }
}

void CutAndRollBack(const Cut &cut) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(3);
  const Places before = PlacesOf(plate);
  QZ_tag_t partition = 0, mark = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  cut.apply(plate);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const Places after = PlacesOf(plate);
  const std::vector<QZ_tag_t> moved = Moved(before, after);
  ASSERT_FALSE(moved.empty()) << "the cut must move entities that live on, or it shows nothing";
  ExpectEachAnswersFromItsPlace(plate, "after the cut");

  // Another cut on top, then back to the mark: every entity there before is where it was, and
  // each that the roll-back moved back is reported as modified.
  Subtract(plate, kbt::Block(2, 2, 3, 0, -10, -1));
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ExpectEachAnswersFromItsPlace(plate, "after a second cut");
  const Places later = PlacesOf(plate);
  int n_new = 0, n_mod = 0, n_del = 0;
  QZ_tag_t *added = nullptr, *changed = nullptr, *removed = nullptr;
  ASSERT_EQ(QZ_PMARK_goto(mark, &n_new, &added, &n_mod, &changed, &n_del, &removed), 0);
  const auto modified = kfix::Take(n_mod, changed);
  kfix::Take(n_new, added), kfix::Take(n_del, removed);
  EXPECT_EQ(PlacesOf(plate), before);
  ExpectEachAnswersFromItsPlace(plate, "rolled back");
  const std::vector<QZ_tag_t> moved_back = Moved(later, before);
  EXPECT_FALSE(moved_back.empty());
  for (QZ_tag_t t : moved_back) EXPECT_TRUE(kbt::Contains(modified, t)) << "moved back, not reported: " << t;

  // The same cut again on the body rolled back moves the same entities to the same places.
  cut.apply(plate);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_EQ(Moved(before, PlacesOf(plate)), moved);
  ExpectEachAnswersFromItsPlace(plate, "cut again after the roll-back");
  ASSERT_EQ(QZ_PMARK_delete(mark), 0);
  QZ_ENTITY_delete(1, &plate);
}

TEST_P(MovedPlaces, EntitiesAnswerFromTheirNewPlacesAndARollBackReportsThem) {
  for (int shift = 0; shift < 64; shift += 7) {
    SCOPED_TRACE("plate made after " + std::to_string(shift) + " more tags");
    SpendTags(shift);
    CutAndRollBack(GetParam());
    if (::testing::Test::HasFailure()) break;
  }
}

// A rigid move that drops an attribute of the entities a cut had moved writes their slots at the
// places the body notes; filling the cut takes them back to their first places, noted by the body
// once more, while their slots keep the places the move wrote. Going back to a mark made before
// all of it must give back the slots with the body, or each answers from the place its slot holds.
TEST(MovedPlacesMark, AMarkGivesBackSlotsWhoseBodyNotesTheSamePlaces) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(3);
  const Places before = PlacesOf(plate);
  QZ_tag_t partition = 0, mark = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  QZ_ATTDEF_sf_t sf{};
  sf.name = "moved_places_dropped_on_move";
  sf.attdef_class = QZ_ATTDEF_class_01_c;
  sf.transform = QZ_ATTDEF_transform_delete_c;
  QZ_tag_t def = 0;
  ASSERT_EQ(QZ_ATTDEF_create(&sf, &def), 0);
  for (auto ask : {QZ_BODY_ask_edges, QZ_BODY_ask_loops, QZ_BODY_ask_fins, QZ_BODY_ask_vertices})
    for (QZ_tag_t t : Ask(ask, plate)) {
      QZ_tag_t a = 0;
      ASSERT_EQ(QZ_ATTRIB_create_empty(t, def, &a), 0);
    }
  Subtract(plate, kbt::Block(2, 8, 3, -5, 0, -1));
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  kbt::Transformed(plate, QZ_TRANSF_sf_t{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 5}, {0, 0, 0, 1}}});
  std::vector<QZ_tag_t> walls;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, plate))
    if (!before.count(f)) walls.push_back(f);
  ASSERT_EQ(walls.size(), 4u);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_FACE_delete(4, walls.data(), QZ_FACE_heal_yes_c, QZ_LOGICAL_false, QZ_LOGICAL_true, &n, &bodies), 0);
  kfix::Take(n, bodies);
  ExpectEachAnswersFromItsPlace(plate, "filled");
  ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(PlacesOf(plate), before);
  ExpectEachAnswersFromItsPlace(plate, "rolled back");
  ASSERT_EQ(QZ_PMARK_delete(mark), 0);
  QZ_ENTITY_delete(1, &plate);
}

INSTANTIATE_TEST_SUITE_P(Cuts, MovedPlaces, ::testing::ValuesIn(Cuts()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

}  // namespace moved_places_test
