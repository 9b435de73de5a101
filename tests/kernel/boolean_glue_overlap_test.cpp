// Unions whose caller matches faces to glue, of solids that overlap elsewhere: a solid whose faces
// lie in the other's planes with both on one side is refused with the bodies as they were (the
// glue would take the coinciding faces for one, come back empty and lose memory inside the
// modeller: the sanitizer build sees that), while solids that only touch, their coplanar faces
// side by side, still unite with the volumes added up. Glued only, a union the glue would not
// make fails with the bodies as they were.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <string>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"
#include "math/tolerances.h"

namespace boolean_glue_overlap_test {

namespace {

using kbt::Block;

// The faces of a and b whose boxes agree: the faces the pieces meet on.
std::vector<QZ_boolean_match_region_t> SharedFaces(QZ_tag_t a, QZ_tag_t b) {
  std::vector<QZ_boolean_match_region_t> out;
  for (QZ_tag_t fa : kfix::Ask(QZ_BODY_ask_faces, a))
    for (QZ_tag_t fb : kfix::Ask(QZ_BODY_ask_faces, b)) {
      const QZ_BOX_t ba = ktest::Box(fa), bb = ktest::Box(fb);
      bool same = true;
      for (int k = 0; k < 6; ++k) same = same && std::abs(ba.coord[k] - bb.coord[k]) < 1e-6;
      if (same) out.push_back({1, {fa, fb}, QZ_boolean_match_exact_c, 1e-5});
    }
  return out;
}

struct Pieces {
  QZ_tag_t flat, plate, bend;
};

// A wall laid flat beside the bend that joins it to a plate 100 x 100 x 2 with a window x 40..60,
// y 30..60 and the bend's notch x 45..55, y 60..64: the bend x 45..55, y 59.29..64; the flat
// x 45..55 from y 59.29 down to `end`, 2 thick like the plate. Below y 30 the flat lies in the
// plate, both between z 0 and 2.
Pieces WallInAWindow(double end) {
  const double joint = 59.2876;
  QZ_tag_t plate = kbt::Combine(Block(100, 100, 2, 50, 50, 0), Block(20, 30, 4, 50, 45, -1), QZ_boolean_subtract_c);
  plate = kbt::Combine(plate, Block(10, 4, 4, 50, 62, -1), QZ_boolean_subtract_c);
  return {Block(10, joint - end, 2, 50, (joint + end) / 2, 0), plate,
          Block(10, 64 - joint, 2, 50, (joint + 64) / 2, 0)};
}

// The union of the flat with the plate and the bend, glued on the faces they share.
int UniteGlued(const Pieces &p, QZ_tag_t *result_body) {
  std::vector<QZ_boolean_match_region_t> regions = SharedFaces(p.flat, p.bend);
  const std::vector<QZ_boolean_match_region_t> more = SharedFaces(p.bend, p.plate);
  regions.insert(regions.end(), more.begin(), more.end());
  EXPECT_EQ(regions.size(), 2u);
  const QZ_boolean_matched_region_t glue{1, static_cast<int>(regions.size()), regions.data(), QZ_LOGICAL_false, 0.0,
                                         QZ_boolean_match_style_basic_c};
  QZ_BODY_boolean_o_t o{};
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = QZ_boolean_unite_c;
  o.matched_region = &glue;
  const QZ_tag_t tools[] = {p.plate, p.bend};
  QZ_boolean_r_t r{};
  EXPECT_EQ(QZ_BODY_boolean_2(p.flat, 2, tools, &o, nullptr, &r), 0);
  *result_body = r.n_bodies == 1 ? r.bodies[0] : 0;
  const int status = r.result;
  QZ_boolean_r_f(&r);
  return status;
}

TEST(GluedUniteOverlap, SolidsOverlappingInAPlaneTheyShareAreRefusedUnchanged) {
  const double plate = 100 * 100 * 2 - 20 * 30 * 2 - 10 * 4 * 2, bend = 10 * (64 - 59.2876) * 2;
  const struct {
    double end;     // of the flat
    bool refused;   // else united with the volumes added up
  } rows[] = {{28.2876, true}, {20, true}, {30, false}, {31, false}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.end);
    const Pieces p = WallInAWindow(row.end);
    const double flat = 10 * (59.2876 - row.end) * 2;
    const size_t flatFaces = kfix::Ask(QZ_BODY_ask_faces, p.flat).size(),
                 plateFaces = kfix::Ask(QZ_BODY_ask_faces, p.plate).size();
    QZ_tag_t body = 0;
    const int status = UniteGlued(p, &body);
    if (row.refused) {
      EXPECT_EQ(status, QZ_boolean_result_failed_c);
      EXPECT_NEAR(kfix::Volume(p.flat), flat, 1e-9 * flat);
      EXPECT_NEAR(kfix::Volume(p.plate), plate, 1e-9 * plate);
      EXPECT_NEAR(kfix::Volume(p.bend), bend, 1e-9 * bend);
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.flat).size(), flatFaces);
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.plate).size(), plateFaces);
    } else {
      ASSERT_EQ(status, QZ_boolean_result_success_c);
      ASSERT_EQ(body, p.flat);
      kfix::ExpectValid(body);
      EXPECT_NEAR(kfix::Volume(body), flat + plate + bend, 1e-9 * plate);
      EXPECT_FALSE(kfix::Alive(p.plate));
      EXPECT_FALSE(kfix::Alive(p.bend));
    }
    QZ_tag_t left[] = {p.flat, p.plate, p.bend};
    for (QZ_tag_t t : left)
      if (kfix::Alive(t)) QZ_ENTITY_delete(1, &t);
  }
}

// Pieces whose coplanar faces sit side by side along a slanted line overlap in their boxes, not in
// area: a block and a second one beyond its face x = 10, both turned about z, unite glued.
TEST(GluedUniteOverlap, PiecesSideBySideOnASlantUniteWithTheVolumesAddedUp) {
  for (const double degrees : {30.0, 45.0, 71.0}) {
    SCOPED_TRACE(degrees);
    QZ_tag_t a = kbt::Turned(Block(10, 10, 2, 5, 5, 0), 0, 0, 1, degrees);
    QZ_tag_t b = kbt::Turned(Block(10, 6, 2, 15, 5, 0), 0, 0, 1, degrees);
    std::vector<QZ_boolean_match_region_t> regions = SharedFaces(a, b);
    ASSERT_EQ(regions.size(), 0u);  // the faces differ in size: matched by their plane instead
    for (QZ_tag_t fa : kfix::Ask(QZ_BODY_ask_faces, a))
      for (QZ_tag_t fb : kfix::Ask(QZ_BODY_ask_faces, b)) {
        const QZ_BOX_t ba = ktest::Box(fa), bb = ktest::Box(fb);
        const double c = std::cos(degrees * 3.141592653589793 / 180), s = std::sin(degrees * 3.141592653589793 / 180);
        // both in the plane x' = 10 of the unturned blocks
        const double xa = (ba.coord[0] + ba.coord[3]) / 2 * c + (ba.coord[1] + ba.coord[4]) / 2 * s;
        const double xb = (bb.coord[0] + bb.coord[3]) / 2 * c + (bb.coord[1] + bb.coord[4]) / 2 * s;
        if (std::abs(xa - 10) < 1e-6 && std::abs(xb - 10) < 1e-6 && ba.coord[5] - ba.coord[2] > 1)
          regions.push_back({1, {fa, fb}, QZ_boolean_match_exact_c, 1e-5});
      }
    ASSERT_EQ(regions.size(), 1u);
    const QZ_boolean_matched_region_t glue{1, 1, regions.data(), QZ_LOGICAL_false, 0.0,
                                           QZ_boolean_match_style_basic_c};
    QZ_BODY_boolean_o_t o{};
    ASSERT_EQ(QZ_BODY_boolean_o_m(&o), 0);
    o.function = QZ_boolean_unite_c;
    o.matched_region = &glue;
    QZ_boolean_r_t r{};
    ASSERT_EQ(QZ_BODY_boolean_2(a, 1, &b, &o, nullptr, &r), 0);
    EXPECT_EQ(r.result, QZ_boolean_result_success_c);
    QZ_boolean_r_f(&r);
    kfix::ExpectValid(a);
    EXPECT_NEAR(kfix::Volume(a), 200 + 120, 1e-9 * 320);
    EXPECT_FALSE(kfix::Alive(b));
    QZ_ENTITY_delete(1, &a);
  }
}

// Solids glued on matched faces in the plane x = at that also overlap elsewhere, or only touch
// there across a gap the glue closes.
constexpr double kGap = 5e-6;
struct OverlapRow {
  const char *what;
  QZ_tag_t (*target)();
  QZ_tag_t (*tool)();
  double at;      // the plane of the matched faces
  double volume;  // of the union
  bool glued;     // else built unglued
};
const OverlapRow kOverlapRows[] = {
    // A cube x 0..10 with a tongue x 10..13, y 2..8, z 4..6 into the cube x 10..20 beside it.
    {"tongue into the block beside", [] { return kbt::Combine(Block(10, 10, 10, 5, 5, 0), Block(3, 6, 2, 11.5, 5, 4),
                                                              QZ_boolean_unite_c); },
     [] { return Block(10, 10, 10, 15, 5, 0); }, 10, 2000, false},
    // An L (x 0..10, y 0..10 and x 0..20, y 10..14) and a block x 10..19, y 0..12, z 1..9 beside
    // its first leg, running into its second.
    {"block into the other leg of an L", [] { return kbt::Combine(Block(10, 10, 10, 5, 5, 0),
                                                                   Block(20, 4, 10, 10, 12, 0), QZ_boolean_unite_c); },
     [] { return Block(9, 12, 8, 14.5, 6, 1); }, 10, 1800 + 9 * 12 * 8 - 9 * 2 * 8, false},
    // The cube x 10..20 with an arm x 6..20, y 4..6, z 8..12 over the cube x 0..10, dipping into it:
    // glued, the union holds the arm's dip twice and its volume is the sum (the check cannot tell).
    {"arm dipping into the block beside", [] { return Block(10, 10, 10, 5, 5, 0); },
     [] { return kbt::Combine(Block(10, 10, 10, 15, 5, 0), Block(14, 2, 4, 13, 5, 8), QZ_boolean_unite_c); }, 10,
     2056, false},
    // A rod of radius 1 through the first cube, z -2..12, on the second: glued, the sum again.
    {"rod through the block beside", [] { return Block(10, 10, 10, 5, 5, 0); },
     [] { return kbt::Combine(Block(10, 10, 10, 15, 5, 0), kbt::Rod(1, 14, 5, 5, -2), QZ_boolean_unite_c); }, 10,
     2000 + tw::kPi * 4, false},
    // The same L and a block x 10..19, y 0..9, z 1..9 beside its first leg, 5e-6 off, clear of the
    // second leg that crosses the plane further on: glued.
    {"block beside an L's first leg, clear of its other", [] { return kbt::Combine(Block(10, 10, 10, 5, 5, 0),
                                                                   Block(20, 4, 10, 10, 12, 0), QZ_boolean_unite_c); },
     [] { return Block(9, 9, 8, 14.5 + kGap, 4.5, 1); }, 10, 1800 + 9 * 9 * 8, true},
    // Half a face's block 5e-6 off the face: apart but within the matched faces' tolerance.
    {"block against half a face across a gap", [] { return Block(10, 10, 10, 0, 0, 0); },
     [] { return Block(10, 5, 10, 10 + 5e-6, 2.5, 0); }, 5, 1500, true},
};

struct GluedOutcome {
  int status = 0;
  std::vector<int> problems;
};

// The union of the row's tool into its target glued on the faces in its plane, matched in the
// style given.
GluedOutcome UniteOnMatchedFaces(const OverlapRow &row, QZ_tag_t target, QZ_tag_t tool, int style) {
  const QZ_tag_t tool_face = kbt::FaceAt(tool, 0, row.glued ? row.at + kGap : row.at);
  const QZ_boolean_match_region_t region{1, {kbt::FaceAt(target, 0, row.at), tool_face}, QZ_boolean_match_exact_c,
                                         1e-5};
  EXPECT_NE(region.regions[0], 0);
  EXPECT_NE(region.regions[1], 0);
  const QZ_boolean_matched_region_t glue{1, 1, &region, QZ_LOGICAL_false, 0.0, style};
  QZ_BODY_boolean_o_t o{};
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = QZ_boolean_unite_c;
  o.matched_region = &glue;
  QZ_boolean_r_t r{};
  EXPECT_EQ(QZ_BODY_boolean_2(target, 1, &tool, &o, nullptr, &r), 0);
  GluedOutcome out{r.result, std::vector<int>(r.problems, r.problems + r.n_problems)};
  QZ_boolean_r_f(&r);
  return out;
}

// The union the caller gets is the true one, whichever way it was built. Armed, the general run
// fails and a union it builds leaves the bodies as they were; the glued run's refusal fails in
// place of the unglued union, so a union the glue built (the gap allowed for) still succeeds.
TEST(GluedUniteOverlap, SolidsOverlappingAwayFromTheMatchedFacesUniteTruly) {
  for (const OverlapRow &row : kOverlapRows) {
    for (const char *armed : {"", "QZ_BODY_boolean_2:general", "QZ_BODY_boolean_2:unglued"}) {
      SCOPED_TRACE(testing::Message() << row.what << ", armed: " << armed);
      const QZ_tag_t target = row.target(), tool = row.tool();
      const double target_volume = kfix::Volume(target), tool_volume = kfix::Volume(tool);
      const size_t target_faces = kfix::Ask(QZ_BODY_ask_faces, target).size();
      if (*armed) {
        ASSERT_EQ(QZ_TEST_fail_next(armed, 1), 0);
      }
      const int status = UniteOnMatchedFaces(row, target, tool, QZ_boolean_match_style_basic_c).status;
      QZ_TEST_clear_failures();
      const bool general = std::string(armed) == "QZ_BODY_boolean_2:general";
      if (general) {
        EXPECT_EQ(status, QZ_boolean_result_failed_c);
        EXPECT_NEAR(kfix::Volume(target), target_volume, 1e-9 * target_volume);
        EXPECT_NEAR(kfix::Volume(tool), tool_volume, 1e-9 * tool_volume);
        EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, target).size(), target_faces);
      } else {
        EXPECT_EQ(status, QZ_boolean_result_success_c);
        if (status == QZ_boolean_result_success_c) {
          kfix::ExpectValid(target);
          EXPECT_EQ(kfix::SolidRegions(target), 1);
          // The gap the glue closes: its width over the face.
          EXPECT_NEAR(kfix::Volume(target), row.volume, row.glued ? kGap * 100 : 1e-9 * row.volume);
          EXPECT_FALSE(kfix::Alive(tool));
        }
      }
      kbool::DeleteAlive({target, tool});
    }
  }
}

// Glued only, the same unions succeed where the glue was kept and otherwise fail saying so, the
// bodies as they were (tags, faces, edges, volumes): never the unglued union.
TEST(GluedUniteOverlap, AUnionGluedOnlyIsTheGlueOrFailsUnchanged) {
  for (const OverlapRow &row : kOverlapRows) {
    SCOPED_TRACE(row.what);
    const QZ_tag_t target = row.target(), tool = row.tool();
    const double target_volume = kfix::Volume(target), tool_volume = kfix::Volume(tool);
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, target),
                                edges = kfix::Ask(QZ_BODY_ask_edges, target),
                                tool_faces = kfix::Ask(QZ_BODY_ask_faces, tool);
    const GluedOutcome out = UniteOnMatchedFaces(row, target, tool, QZ_boolean_match_style_glued_only_c);
    if (row.glued) {
      EXPECT_EQ(out.status, QZ_boolean_result_success_c);
      EXPECT_TRUE(out.problems.empty());
      kfix::ExpectValid(target);
      EXPECT_NEAR(kfix::Volume(target), row.volume, kGap * 100);
      EXPECT_FALSE(kfix::Alive(tool));
    } else {
      EXPECT_EQ(out.status, QZ_boolean_result_failed_c);
      EXPECT_EQ(out.problems, std::vector<int>{QZ_boolean_problem_glue_not_kept_c});
      ASSERT_TRUE(kfix::Alive(tool));
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, target), faces);
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, target), edges);
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tool), tool_faces);
      EXPECT_EQ(kfix::Volume(target), target_volume);
      EXPECT_EQ(kfix::Volume(tool), tool_volume);
      kfix::ExpectValid(target);
    }
    kbool::DeleteAlive({target, tool});
  }
}

}  // namespace

}  // namespace boolean_glue_overlap_test
