// Vertex maps of cross-section sets: the far ends of open sections added where the maps lack
// them, and the kernel loft's vertex-match sets of a closed set, one pair per distinct match.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"
#include "loft/cross_section.h"
#include "loft/lofted_body.h"
#include "loft/position_queries.h"
#include "loft_wires.h"

namespace vertex_maps_test {

namespace {

int VertexAt(int body, const TWPoint3 &p) {
  int v = 0;
  EXPECT_EQ(KrMGetVertexOnBody(body, p, &v), 0);
  EXPECT_NE(v, 0);
  return v;
}

TEST(LoftVertexMaps, OpenSectionsWithMappedStartsGainOnlyTheFarEnd) {
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(2), 1);
  for (int k = 0; k < 2; ++k) {
    const double z = 10.0 * k;
    KrMLoftCrossSection *s = set.GetSection(k);
    ASSERT_EQ(s->SetCrossSectionFromBody(kbt::PolylineWire({{0, 0, z}, {10, 0, z}, {10, 10, z}}), false,
                                         KrMLoftAnyVersion, KrMLoftAnyVersion),
              0);
    ASSERT_EQ(s->PlaceStartVertex(TWPoint3{0, 0, z}, true), 1);
  }
  const int s0 = set.GetSection(0)->GetStartVertex(), s1 = set.GetSection(1)->GetStartVertex();
  set.vertexMaps.push_back(KrMVertexMap{s0, s1});
  ASSERT_EQ(set.AddEndVertexMaps(), 0);
  ASSERT_EQ(set.vertexMaps.size(), 2u);
  EXPECT_EQ(set.vertexMaps.front(), (KrMVertexMap{s0, s1}));
  const KrMVertexMap far{VertexAt(set.GetSection(0)->wireBody, TWPoint3{10, 10, 0}),
                         VertexAt(set.GetSection(1)->wireBody, TWPoint3{10, 10, 10})};
  EXPECT_EQ(set.vertexMaps.back(), far);
  // Both ends mapped now: nothing more.
  ASSERT_EQ(set.AddEndVertexMaps(), 0);
  EXPECT_EQ(set.vertexMaps.size(), 2u);
}

TEST(LoftVertexMaps, AClosedSetMatchesEveryGapBackToTheFirst) {
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(3), 1);
  set.closed = 1;
  std::vector<int> a, b;
  for (int k = 0; k < 3; ++k) {
    const double z = 10.0 * k;
    ASSERT_EQ(set.GetSection(k)->SetCrossSectionFromBody(loftwires::SquareWire(10, z), false, KrMLoftAnyVersion,
                                                         KrMLoftAnyVersion),
              0);
    a.push_back(VertexAt(set.GetSection(k)->wireBody, TWPoint3{-10, -10, z}));
    b.push_back(VertexAt(set.GetSection(k)->wireBody, TWPoint3{10, -10, z}));
  }
  // Four columns: the last is section 0 again. The third map repeats the first's pairs.
  set.vertexMaps = {KrMVertexMap{a[0], a[1], a[2], a[0]}, KrMVertexMap{b[0], b[1], b[2], b[0]},
                    KrMVertexMap{a[0], a[1], a[2], a[0]}};
  KrMLoftVertexMatchSets sets;
  ASSERT_EQ(set.MakeLoftVertexMatches(&sets), 1);
  ASSERT_EQ(sets.count, 3);
  for (int g = 0; g < 3; ++g) {
    const int next = (g + 1) % 3;
    EXPECT_EQ(sets.sets[g].profile, static_cast<QZ_tag_t>(set.GetSection(g)->GetBody()));
    ASSERT_EQ(sets.sets[g].n_pairs, 2) << g;
    EXPECT_EQ(sets.sets[g].pairs[0].vertex, static_cast<QZ_tag_t>(a[g]));
    EXPECT_EQ(sets.sets[g].pairs[0].matched_vertex, static_cast<QZ_tag_t>(a[next]));
    EXPECT_EQ(sets.sets[g].pairs[1].matched_vertex, static_cast<QZ_tag_t>(b[next]));
  }
  KrMFreeLoftVertexMatchSets(&sets);
  EXPECT_EQ(sets.count, 0);
  EXPECT_EQ(sets.sets, nullptr);

  // One map alone makes no sets (unless the set asks for them).
  set.vertexMaps.resize(1);
  KrMLoftVertexMatchSets none;
  EXPECT_EQ(set.MakeLoftVertexMatches(&none), 1);
  EXPECT_EQ(none.count, 0);
}

}  // namespace

}  // namespace vertex_maps_test
