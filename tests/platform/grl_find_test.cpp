// The toolkit stand-in's relation search, measured on a slotted block, a counterbored block and a
// cylinder beside a block: which pairs each find type takes, and what each type finds.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <set>
#include <tuple>
#include <vector>

#include "grl/grl.h"
#include "kernel_fixtures.h"
#include "relation_solids.h"

namespace grl_find_test {

namespace {

using relfix::SlotBlock;

// The entities related to entity by found relations of the type.
std::set<int> Related(int interaction, int type, int entity) {
  GRL::ResultType r = GRL::kResultOk;
  GRL::Array<int> found;
  GRL::GetFoundRelations(interaction, found, &r);
  EXPECT_EQ(r, 0);
  std::set<int> out;
  for (int i = 0; i < found.GetSize(); ++i) {
    if (GRL::RelationGetType(interaction, found[i], &r) != type) continue;
    std::vector<int> entities;
    for (int k = 0; k < GRL::RelationGetReferenceCount(interaction, found[i], &r); ++k)
      entities.push_back(GRL::ReferenceGetEntity(interaction, GRL::RelationGetReference(interaction, found[i], k, &r), &r));
    if (entities[0] == entity) out.insert(entities[1]);
    if (entities[1] == entity) out.insert(entities[0]);
  }
  return out;
}

// A fresh interaction with the pair set for the type and the entity selected.
int SelectFor(int type, int first, int second, int entity) {
  GRL::ResultType r = GRL::kResultOk;
  const int in = GRL::CreateInteraction(&r);
  GRL::OptionSetFindRelationsData(in, type, first, second, 1, &r);
  EXPECT_EQ(r, 0);
  GRL::AddSelection(in, GRL::CreateReference(in, entity, 0, &r), &r);
  EXPECT_EQ(r, 0);
  return in;
}

int Plane(double x, double nx, double ny, double nz) {
  QZ_PLANE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{x, 0, 0}};
  sf.basis_set.axis = QZ_VECTOR_t{{nx, ny, nz}};
  sf.basis_set.ref_direction = nz == 0.0 ? QZ_VECTOR_t{{0, 0, 1}} : QZ_VECTOR_t{{1, 0, 0}};
  QZ_tag_t plane = 0;
  EXPECT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  return plane;
}

TEST(GrlFind, EachFindTypeTakesOnlyThePairsItCanCompare) {
  // (find type, first, second, answer)
  const std::vector<std::tuple<int, int, int, int>> cases = {
      {0, 0, 0, 0}, {0, 0, 1, 4}, {0, 1, 1, 4},                 // coplanar: planes only
      {1, 1, 2, 0}, {1, 3, 3, 0}, {1, 1, 4, 0}, {1, 0, 1, 4}, {1, 5, 5, 4},
      {2, 0, 0, 0}, {2, 0, 1, 0}, {2, 3, 3, 4},                 // parallel: planes and axes
      {3, 1, 0, 0}, {3, 0, 3, 4},
      {4, 1, 3, 0}, {4, 0, 0, 4}, {4, 2, 2, 4},                 // equal radius: no cone, no plane
      {6, 0, 1, 0}, {6, 3, 1, 0}, {6, 0, 0, 4}, {6, 2, 0, 4},   // tangent
      {7, 0, 0, 0}, {7, 4, 4, 0}, {7, 0, 1, 4}, {7, 11, 11, 4}, // symmetric: like with like
      {5, 0, 0, 4}, {8, 1, 1, 4}, {9, 0, 0, 4},                 // these find nothing
      {0, 13, 0, 3}, {-1, 0, 0, 3}, {0, 0, -2, 3}};
  GRL::ResultType r = GRL::kResultOk;
  const int in = GRL::CreateInteraction(&r);
  for (const auto &[type, a, b, answer] : cases) {
    GRL::OptionSetFindRelationsData(in, type, a, b, 99, &r);
    EXPECT_EQ(r, answer) << type << " (" << a << ", " << b << ")";
  }
}

TEST(GrlFind, PlanarRelationsFromATopFaceOfTheSlottedBlock) {
  SlotBlock s = relfix::MakeSlotBlock();
  ASSERT_EQ(s.vertical.size(), 6u);
  const std::set<int> vertical(s.vertical.begin(), s.vertical.end());
  struct Case {
    int type;
    std::set<int> related;
  };
  const std::vector<Case> cases = {
      {GRL::kFindCoplanar, {s.topRight}},  // not the slot floor, parallel at 10 below
      {GRL::kFindParallel, {s.topRight, s.floor, s.bottom}},
      {GRL::kFindPerpendicular, vertical},
  };
  for (const Case &c : cases) {
    const int in = SelectFor(c.type, 0, 0, s.topLeft);
    GRL::ResultType r = -1;
    GRL::FindGeometricRelations(in, {}, {}, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Related(in, c.type, s.topLeft), c.related) << c.type;
  }
}

TEST(GrlFind, SymmetricFacesMirrorInTheSymmetryPlaneAndTheExactMatchComparesCorners) {
  SlotBlock s = relfix::MakeSlotBlock();
  struct Case {
    double planeAt;
    bool exact;
    std::set<int> related;
  };
  // About x = 5 the top plane still mirrors onto itself, but the left top's corners land at
  // x = 20 and 60, not on the right top's 10 and 50.
  const std::vector<Case> cases = {
      {0, false, {s.topRight}}, {0, true, {s.topRight}}, {5, false, {s.topRight}}, {5, true, {}}};
  for (const Case &c : cases) {
    const int in = SelectFor(GRL::kFindSymmetric, 0, 0, s.topLeft);
    GRL::ResultType r = -1;
    GRL::Array<int> planes;
    planes.Add(GRL::CreateReference(in, Plane(c.planeAt, 1, 0, 0), 0, &r));
    GRL::OptionSetFindSymmetryPlanes(in, planes, &r);
    GRL::OptionSetFindSymmetryMatchExact(in, c.exact, &r);
    GRL::FindGeometricRelations(in, {}, {}, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Related(in, GRL::kFindSymmetric, s.topLeft), c.related) << c.planeAt << " " << c.exact;
  }
  // Without a symmetry plane nothing is symmetric.
  const int in = SelectFor(GRL::kFindSymmetric, 0, 0, s.topLeft);
  GRL::ResultType r = -1;
  GRL::FindGeometricRelations(in, {}, {}, &r);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(Related(in, GRL::kFindSymmetric, s.topLeft).empty());
}

TEST(GrlFind, CylindersOfTheCounterboredBlockAreCoaxialOrOfEqualRadius) {
  relfix::CounterboredBlock c = relfix::MakeCounterboredBlock();
  ASSERT_NE(c.bore, 0);
  ASSERT_NE(c.counterbore, 0);
  ASSERT_NE(c.plainHole, 0);
  struct Case {
    int type;
    std::set<int> related;
  };
  for (const Case &k : {Case{GRL::kFindCoaxial, {c.counterbore}}, Case{GRL::kFindEqualRadius, {c.plainHole}}}) {
    const int in = SelectFor(k.type, 1, 1, c.bore);
    GRL::ResultType r = -1;
    GRL::FindGeometricRelations(in, {}, {}, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Related(in, k.type, c.bore), k.related) << k.type;
  }
}

TEST(GrlFind, FromToSearchFindsACylinderTangentToOneSideOfABlockOnly) {
  QZ_tag_t post = kfix::MakeCylinder(5, 20);
  QZ_tag_t block = kbt::Block(20, 60, 20, 15, 0, 0);  // its side x = 5 touches the post
  const QZ_tag_t round = relfix::CylinderFace(post, 5, 0, 0);
  const QZ_tag_t side = kbt::FaceAt(block, 0, 5);
  ASSERT_NE(round, 0);
  GRL::ResultType r = -1;
  const int in = GRL::CreateInteraction(&r);
  GRL::OptionSetFindRelationsData(in, GRL::kFindTangent, 1, 0, 99, &r);
  GRL::Array<GRL::Array<int>> from, to;
  GRL::Array<int> a, b;
  a.Add(post);
  a.Add(round);
  from.Add(a);
  b.Add(block);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, block)) b.Add(f);
  to.Add(b);
  GRL::FindGeometricRelations(in, from, to, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Related(in, GRL::kFindTangent, round), (std::set<int>{side}));
  // A dead entity in an array is refused.
  GRL::Array<GRL::Array<int>> dead;
  GRL::Array<int> d;
  d.Add(999999);
  dead.Add(d);
  GRL::FindGeometricRelations(in, dead, to, &r);
  EXPECT_EQ(r, GRL::kResultBadArgument);
}

TEST(GrlFind, AnOffsetKeepsFacesOfOneFoundPlaneOnOnePlaneWhicheverWayTheyFace) {
  // Two blocks overlapping in x, the upper standing on the lower: the lower's top (x -50..-10,
  // facing up) and the upper's underside (x 10..50, facing down) lie on z = 20.
  QZ_tag_t body = kbt::Block(60, 40, 20, -20, 0, 0);
  QZ_tag_t upper = kbt::Block(60, 40, 20, 20, 0, 20);
  ASSERT_EQ(QZ_TEST_boolean(body, 1, &upper, QZ_TEST_unite_c, QZ_LOGICAL_true), 0);
  const std::vector<QZ_tag_t> onPlane = kbt::FacesAt(body, 2, 20);
  ASSERT_EQ(onPlane.size(), 2u);
  const bool firstIsTop = ktest::Box(onPlane[0]).coord[0] < 0;
  const QZ_tag_t top = firstIsTop ? onPlane[0] : onPlane[1], under = firstIsTop ? onPlane[1] : onPlane[0];
  const double volume = kfix::Volume(body);
  const int in = SelectFor(GRL::kFindCoplanar, 0, 0, top);
  GRL::ResultType r = -1;
  GRL::FindGeometricRelations(in, {}, {}, &r);
  ASSERT_EQ(Related(in, GRL::kFindCoplanar, top), (std::set<int>{under}));
  GRL::Array<GRL::Array<int>> first;
  GRL::Array<int> moved;
  moved.Add(top);
  first.Add(moved);
  GRL::Array<double> distances;
  distances.Add(2);
  GRL::MakeOffset(in, body, first, {}, distances, 0, &r);
  EXPECT_EQ(r, 0);
  // Both rise 2: what the lower block gains the upper one loses.
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-6 * volume);
  EXPECT_NEAR(ktest::Box(top).coord[2], 22, 1e-6);
  EXPECT_NEAR(ktest::Box(under).coord[2], 22, 1e-6);
}

}  // namespace

}  // namespace grl_find_test
