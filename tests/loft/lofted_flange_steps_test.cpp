// The lofted flange's smaller steps one by one: the pairing of two profiles by matching tangents
// (tangency points found and imprinted, straight edges aligned, vertices paired several times,
// completion by neighbours, a single-edge profile started at its partner), edges and faces found
// by position, the marks and the cap and side faces of a placed flange, the tracking record of a
// loft of flange sections, and the check of a thickened flange.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "loft/cross_section.h"
#include "loft/loft_profile.h"
#include "loft/lofted_flange.h"
#include "loft/lofted_flange_steps.h"
#include "loft/position_queries.h"
#include "loft/track_record.h"
#include "math/status_codes.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/patch_face_split.h"
#include "sheetmetal/marker_attributes.h"
#include "tinsmith/zb_api.h"

namespace lofted_flange_steps_test {

namespace {

using P = std::array<double, 3>;

TWPoint3 At(int vertex) {
  TWPoint3 p{0, 0, 0};
  EXPECT_TRUE(KrMVertexPosition(vertex, &p));
  return p;
}

int VertexAt(int body, const TWPoint3 &p) {
  int v = 0;
  EXPECT_EQ(KrMFindVertexAtPoint(body, p, &v), 0);
  EXPECT_NE(v, 0) << p.x << " " << p.y << " " << p.z;
  return v;
}

std::vector<int> EdgesOf(int body) {
  std::vector<int> out;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) out.push_back(e);
  return out;
}

// The wire's edges walked from its first end, as a profile running forward.
KrMLoftProfile ProfileOf(int wire) {
  std::vector<int> edges = EdgesOf(wire);
  int open = 0, a = 0, b = 0;
  EXPECT_EQ(TWisOpenWire(wire, &open, &a, &b), 0);
  EXPECT_EQ(KrMGetOrderedEdgesFromVertex(open ? a : KrMGetEdgeFirstVertex(edges[0]), static_cast<int>(edges.size()),
                                         edges.data()),
            0);
  KrMLoftProfile p;
  EXPECT_EQ(KrMMakeLoftProfile(static_cast<int>(edges.size()), edges.data(), 1, &p), 0);
  return p;
}

// A quarter circle of radius 10 about the z axis at height z, from (10, 0, z) to (0, 10, z).
int QuarterArcWire(double z) {
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{0, 0, z}};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  sf.radius = 10;
  QZ_tag_t circle = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_EDGE_ask_body(kbt::WireEdge(circle, 0, tw::kPi / 2), &body), 0);
  return body;
}

KrMVertexPairs PairsOf(const std::vector<std::pair<int, int>> &list) {
  KrMVertexPairs pairs;
  for (const auto &p : list) (void)pairs.Add(KrMVertexPair{p.first, p.second});
  return pairs;
}

int PartnerOf(int vertex, const KrMVertexPairs &pairs) {
  int partner = 0;
  EXPECT_EQ(KrMFindMappedPartner(vertex, pairs, &partner), 1);
  return partner;
}

}  // namespace

// ---- tangency pairing ----------------------------------------------------------------------------

// A vertex of a straight edge pairs with the point of the quarter arc whose tangent runs with the
// edge: inside the arc the point is imprinted (the arc's profile gains an edge in walking order);
// at an end of the arc its vertex is taken as it is.
TEST(LoftedFlangeTangency, VertexPairsWithTheArcPointOfTheSameTangent) {
  struct Case {
    const char *name;
    P from, to;     // the straight edge, walked from `from`
    TWPoint3 point;  // where its tangent meets the arc's
    int arcEdges;    // the arc's profile afterwards
  };
  const double h = 10 / std::sqrt(2.0);
  for (const Case &c : {Case{"inside", {5, 0, 0}, {0, 5, 0}, {h, h, 10}, 2},
                        Case{"at the arc's start", {0, 0, 0}, {0, 5, 0}, {10, 0, 10}, 1},
                        Case{"at the arc's end", {0, 0, 0}, {-5, 0, 0}, {0, 10, 10}, 1}}) {
    SCOPED_TRACE(c.name);
    const int line = kbt::PolylineWire({c.from, c.to});
    const int arc = QuarterArcWire(10);
    KrMLoftProfile other = ProfileOf(arc);
    const int edge = EdgesOf(line)[0];
    const int vertex = VertexAt(line, TWPointFrom(c.from.data()));
    KrMVertexPairs pairs;
    bool found = false;
    ASSERT_EQ(KrMMapVertexToTangencyPoint(vertex, edge, 1, 1, &other, &pairs, &found), 1);
    ASSERT_TRUE(found);
    ASSERT_EQ(pairs.GetSize(), 1);
    EXPECT_EQ(pairs.data[0].vertex, vertex);
    EXPECT_LT(TWDistance(At(pairs.data[0].partner), c.point), 1e-7);
    EXPECT_EQ(other.count, c.arcEdges);
    EXPECT_EQ(EdgesOf(arc).size(), static_cast<size_t>(c.arcEdges));
    // The profile still walks from the arc's start.
    TWPoint3 start;
    int first = 0;
    ASSERT_EQ(KrMGetProfileStartPoint(&other, &start, &first), 0);
    EXPECT_LT(TWDistance(start, TWPoint3{10, 0, 10}), 1e-9);
    KrMReleaseLoftProfile(&other);
  }
}

TEST(LoftedFlangeTangency, BadInputAndAPointImprintedByHand) {
  const int arc = QuarterArcWire(0);
  KrMLoftProfile other = ProfileOf(arc);
  KrMVertexPairs pairs;
  bool found = true;
  EXPECT_EQ(KrMMapVertexToTangencyPoint(0, other.entities[0], 0, 1, &other, &pairs, &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(KrMMapVertexToTangencyPoint(VertexAt(arc, {10, 0, 0}), other.entities[0], 0, 1, nullptr, &pairs, &found),
            0);
  EXPECT_EQ(pairs.GetSize(), 0);
  // Imprinted by hand: the new vertex lies at the point and the profile runs start, point, end.
  const TWPoint3 q{0, 10, 0};
  const TWPoint3 mid{10 * std::cos(0.3), 10 * std::sin(0.3), 0};
  int made = 0;
  ASSERT_EQ(KrMImprintTangencyPoint(mid, other.entities[0], &other, &made), 1);
  EXPECT_LT(TWDistance(At(made), mid), 1e-9);
  ASSERT_EQ(other.count, 2);
  TWPoint3 s0, e0, s1, e1;
  ASSERT_EQ(GetPositionsForGivenEntity(&s0, other.entities[0], &e0, QZ_CLASS_edge), 0);
  ASSERT_EQ(GetPositionsForGivenEntity(&s1, other.entities[1], &e1, QZ_CLASS_edge), 0);
  EXPECT_LT(std::min(TWDistance(s0, mid), TWDistance(e0, mid)), 1e-9);
  EXPECT_LT(std::min(TWDistance(s1, q), TWDistance(e1, q)), 1e-9);
  // The vertex of an edge at a point: either end found, neither leaves the answer as it was.
  int v = 77;
  ASSERT_EQ(GetTheMapVertexCorrespondingToMapPt(&v, q, other.entities[1]), 1);
  EXPECT_LT(TWDistance(At(v), q), 1e-9);
  v = 77;
  ASSERT_EQ(GetTheMapVertexCorrespondingToMapPt(&v, TWPoint3{1, 2, 3}, other.entities[1]), 1);
  EXPECT_EQ(v, 77);
  KrMReleaseLoftProfile(&other);
}

// A straight edge p-q paired against the direction of its partner edge is turned round; both ends
// paired with one vertex take the ends of that vertex's straight edge; one end without a partner
// is refused.
TEST(LoftedFlangeTangency, StraightEdgesArePairedEndToEndInOneDirection) {
  const int a = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}});
  const int b = kbt::PolylineWire({{0, 0, 5}, {10, 0, 5}, {10, 8, 5}});
  const int p = VertexAt(a, {0, 0, 0}), q = VertexAt(a, {10, 0, 0});
  const int p2 = VertexAt(b, {0, 0, 5}), q2 = VertexAt(b, {10, 0, 5});
  {
    KrMVertexPairs pairs = PairsOf({{p, q2}, {p2, q}});  // q's pair written the other way round
    ASSERT_EQ(KrMAlignLinearEdgeMapping({p, q}, &pairs), 1);
    EXPECT_EQ(PartnerOf(p, pairs), p2);
    EXPECT_EQ(PartnerOf(q, pairs), q2);
  }
  {
    KrMVertexPairs pairs = PairsOf({{p, q2}, {q, q2}});  // both at the corner of b
    ASSERT_EQ(KrMAlignLinearEdgeMapping({p, q}, &pairs), 1);
    EXPECT_EQ(PartnerOf(p, pairs), p2);
    EXPECT_EQ(PartnerOf(q, pairs), q2);
  }
  {
    KrMVertexPairs pairs = PairsOf({{p, p2}, {q, 0}});
    EXPECT_EQ(KrMAlignLinearEdgeMapping({p, q}, &pairs), 0);
    pairs = PairsOf({{p, q2}});  // q in no pair: nothing to align
    ASSERT_EQ(KrMAlignLinearEdgeMapping({p, q}, &pairs), 1);
    EXPECT_EQ(PartnerOf(p, pairs), q2);
  }
}

TEST(LoftedFlangeTangency, MappedVerticesAndVerticesPairedSeveralTimes) {
  const int a = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  const int b = kbt::PolylineWire({{0, 0, 5}, {20, 0, 5}});
  const int a0 = VertexAt(a, {0, 0, 0}), a1 = VertexAt(a, {10, 0, 0}), a2 = VertexAt(a, {20, 0, 0});
  const int b0 = VertexAt(b, {0, 0, 5}), b1 = VertexAt(b, {20, 0, 5});
  KrMLoftProfile pa = ProfileOf(a), pb = ProfileOf(b);
  struct Case {
    std::vector<std::pair<int, int>> pairs;
    bool allA, allB;
  };
  for (const Case &c : {Case{{}, false, false}, Case{{{a0, b0}, {a2, b1}}, false, true},
                        Case{{{a0, b0}, {b0, a1}, {a2, b1}}, true, true}}) {
    const KrMVertexPairs pairs = PairsOf(c.pairs);
    bool all = !c.allA;
    ASSERT_EQ(KrMAreAllProfileVerticesMapped(pairs, pa, &all), 1);
    EXPECT_EQ(all, c.allA);
    all = !c.allB;
    ASSERT_EQ(KrMAreAllProfileVerticesMapped(pairs, pb, &all), 1);
    EXPECT_EQ(all, c.allB);
  }
  // b0 is paired with a0 and a1: it alone is listed for b's body, once; a's vertices once each.
  const KrMVertexPairs pairs = PairsOf({{a0, b0}, {b0, a1}, {a2, b1}, {a1, b0}});
  std::vector<int> listed;
  ASSERT_EQ(KrMGetMultiplyMappedVertices(pairs, b, &listed), 1);
  EXPECT_EQ(listed, std::vector<int>{b0});
  listed.clear();
  ASSERT_EQ(KrMGetMultiplyMappedVertices(pairs, a, &listed), 1);
  EXPECT_EQ(listed, std::vector<int>{a1});
  const int stray = kbt::PolylineWire({{0, 9, 9}, {1, 9, 9}});
  EXPECT_EQ(KrMGetMultiplyMappedVertices(PairsOf({{a0, VertexAt(stray, {0, 9, 9})}}), b, &listed), 0);
  // Its point entity goes in front of b's only edge, so the loft closes the side there.
  ASSERT_EQ(KrMInsertProfilePoints(&pb, {b0}, pa), 1);
  ASSERT_EQ(pb.count, 2);
  QZ_class_t cls = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(pb.entities[0], &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_point);
  QZ_POINT_sf_t sf{};
  ASSERT_EQ(QZ_POINT_ask(pb.entities[0], &sf), 0);
  EXPECT_LT(TWDistance(TWPointFrom(sf.position), TWPoint3{0, 0, 5}), 1e-12);
  // a1 sits between a's two edges.
  ASSERT_EQ(KrMInsertProfilePoints(&pa, {a1}, pb), 1);
  ASSERT_EQ(pa.count, 3);
  ASSERT_EQ(QZ_ENTITY_ask_class(pa.entities[1], &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_point);
  KrMReleaseLoftProfile(&pa);
  KrMReleaseLoftProfile(&pb);
}

// The point entities one by one. The tag insertion keeps the old tags around the new one and
// refuses an index outside 0 to count. An end vertex's point goes before the first or after the
// last entry, and a vertex of an edge at neither end is refused with the profile as it was. At a
// closed profile's start (its first and last edges) the point goes in front when the other profile
// starts straight and behind when it starts with an arc; between two consecutive edges it goes
// between them, and between two that are not consecutive at the front.
TEST(LoftedFlangeTangency, PointEntitiesGoWhereTheirVertexSits) {
  {
    KrMLoftProfile p;
    const int tags[3] = {11, 12, 13};
    ASSERT_EQ(KrMMakeLoftProfile(3, tags, 1, &p), 0);
    struct Case {
      int index;
      bool ok;
      std::vector<int> after;
    };
    int count = 3;
    for (const Case &c : {Case{-1, false, {11, 12, 13}}, Case{4, false, {11, 12, 13}}, Case{0, true, {7, 11, 12, 13}},
                          Case{2, true, {7, 11, 7, 12, 13}}, Case{5, true, {7, 11, 7, 12, 13, 7}}}) {
      SCOPED_TRACE(c.index);
      EXPECT_EQ(KrMInsertTagIntoArray(count, c.index, 7, &p.entities), c.ok ? 1 : 0);
      if (c.ok) ++count;
      EXPECT_EQ(std::vector<int>(p.entities, p.entities + count), c.after);
    }
    p.count = count;
    KrMReleaseLoftProfile(&p);
  }
  const auto pointAt = [](const KrMLoftProfile &p, int index) {
    QZ_class_t cls = 0;
    EXPECT_EQ(QZ_ENTITY_ask_class(p.entities[index], &cls), 0);
    if (cls != QZ_CLASS_point) return TWPoint3{1e9, 1e9, 1e9};
    QZ_POINT_sf_t sf{};
    EXPECT_EQ(QZ_POINT_ask(p.entities[index], &sf), 0);
    return TWPointFrom(sf.position);
  };
  // An open chain of three edges.
  const int open = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
  {
    KrMLoftProfile p = ProfileOf(open);
    const std::vector<int> edges(p.entities, p.entities + 3);
    ASSERT_EQ(KrMInsertPointAtProfileEnd(&p, VertexAt(open, {30, 0, 0}), edges[2]), 1);
    ASSERT_EQ(p.count, 4);
    EXPECT_LT(TWDistance(pointAt(p, 3), TWPoint3{30, 0, 0}), 1e-12);
    ASSERT_EQ(KrMInsertPointAtProfileEnd(&p, VertexAt(open, {0, 0, 0}), edges[0]), 1);
    ASSERT_EQ(p.count, 5);
    EXPECT_LT(TWDistance(pointAt(p, 0), TWPoint3{0, 0, 0}), 1e-12);
    const std::vector<int> before(p.entities, p.entities + p.count);
    EXPECT_EQ(KrMInsertPointAtProfileEnd(&p, VertexAt(open, {10, 0, 0}), edges[1]), 0);
    EXPECT_EQ(std::vector<int>(p.entities, p.entities + p.count), before);
    // A dead vertex has no point to copy: refused, the profile as it was.
    const int dead = kbt::PolylineWire({{0, 9, 9}, {1, 9, 9}});
    const int deadVertex = VertexAt(dead, {0, 9, 9});
    ASSERT_EQ(QZ_ENTITY_delete(1, reinterpret_cast<const QZ_tag_t *>(&dead)), 0);
    EXPECT_EQ(KrMInsertPointAtProfileEnd(&p, deadVertex, edges[0]), 0);
    EXPECT_EQ(KrMInsertPointBetweenEdges(deadVertex, edges[0], edges[1], &p, KrMLoftProfile{}), 0);
    EXPECT_EQ(std::vector<int>(p.entities, p.entities + p.count), before);
    KrMReleaseLoftProfile(&p);
  }
  {
    KrMLoftProfile p = ProfileOf(open);
    const std::vector<int> e(p.entities, p.entities + 3);
    const KrMLoftProfile none;
    // Consecutive edges either way round, then two that are not neighbours in the array.
    ASSERT_EQ(KrMInsertPointBetweenEdges(VertexAt(open, {20, 0, 0}), e[2], e[1], &p, none), 1);
    EXPECT_LT(TWDistance(pointAt(p, 2), TWPoint3{20, 0, 0}), 1e-12);
    ASSERT_EQ(KrMInsertPointBetweenEdges(VertexAt(open, {10, 0, 0}), e[0], e[1], &p, none), 1);
    EXPECT_LT(TWDistance(pointAt(p, 1), TWPoint3{10, 0, 0}), 1e-12);
    ASSERT_EQ(KrMInsertPointBetweenEdges(VertexAt(open, {10, 0, 0}), e[0], e[2], &p, none), 1);
    EXPECT_LT(TWDistance(pointAt(p, 0), TWPoint3{10, 0, 0}), 1e-12);
    EXPECT_EQ(p.count, 6);
    KrMReleaseLoftProfile(&p);
  }
  // A closed square starting at the origin, against a straight and a curved other profile.
  struct Closed {
    const char *name;
    bool straightOther;
    int index;
  };
  for (const Closed &c : {Closed{"other starts straight", true, 0}, Closed{"other starts with an arc", false, 4}}) {
    SCOPED_TRACE(c.name);
    const int square = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    KrMLoftProfile p = ProfileOf(square);
    ASSERT_EQ(p.count, 4);
    const int otherWire = c.straightOther ? kbt::PolylineWire({{0, 0, 5}, {10, 0, 5}}) : QuarterArcWire(5);
    KrMLoftProfile other = ProfileOf(otherWire);
    ASSERT_EQ(KrMInsertPointBetweenEdges(VertexAt(square, {0, 0, 0}), p.entities[3], p.entities[0], &p, other), 1);
    ASSERT_EQ(p.count, 5);
    EXPECT_LT(TWDistance(pointAt(p, c.index), TWPoint3{0, 0, 0}), 1e-12);
    KrMReleaseLoftProfile(&p);
    KrMReleaseLoftProfile(&other);
  }
}

// Completion by neighbours: an unpaired vertex takes the partner of its first paired neighbour,
// and among several partners the end vertex nearest to it.
TEST(LoftedFlangeTangency, RemainingVerticesTakeTheirNeighboursPartners) {
  const int a = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
  const int b = kbt::PolylineWire({{0, 0, 5}, {30, 0, 5}});
  const int a0 = VertexAt(a, {0, 0, 0}), a1 = VertexAt(a, {10, 0, 0}), a2 = VertexAt(a, {20, 0, 0});
  const int a3 = VertexAt(a, {30, 0, 0});
  const int b0 = VertexAt(b, {0, 0, 5}), b1 = VertexAt(b, {30, 0, 5});
  const KrMLoftProfile pa = ProfileOf(a);
  {
    KrMVertexPairs pairs = PairsOf({{a0, b0}});
    bool complete = false;
    ASSERT_EQ(KrMMapRemainingVertices(pa, &pairs, &complete), 1);
    EXPECT_TRUE(complete);
    for (int v : {a1, a2, a3}) EXPECT_EQ(PartnerOf(v, pairs), b0);
  }
  {
    // a2 is paired with both ends of b: a3 takes b1, the nearer, a1 too (b0 is 10 + 5 off, b1 more).
    KrMVertexPairs pairs = PairsOf({{a2, b0}, {a2, b1}});
    int partner = 0;
    ASSERT_EQ(KrMFindNearestPartnerCandidate(pairs, a2, a3, &partner), 1);
    EXPECT_EQ(partner, b1);
    ASSERT_EQ(KrMFindNearestPartnerCandidate(pairs, a2, a1, &partner), 1);
    EXPECT_EQ(partner, b0);
    bool complete = false;
    ASSERT_EQ(KrMMapRemainingVertices(pa, &pairs, &complete), 1);
    EXPECT_TRUE(complete);
    EXPECT_EQ(PartnerOf(a3, pairs), b1);
    EXPECT_EQ(PartnerOf(a1, pairs), b0);
  }
  {
    // Nothing paired: nothing to go from, the pairing stays incomplete.
    KrMVertexPairs pairs;
    bool complete = true;
    ASSERT_EQ(KrMMapRemainingVertices(pa, &pairs, &complete), 1);
    EXPECT_FALSE(complete);
    EXPECT_EQ(pairs.GetSize(), 0);
  }
  std::vector<int> around;
  ASSERT_EQ(KrMGetAdjacentVertices(a1, &around), 1);
  std::sort(around.begin(), around.end());
  std::vector<int> expected{a0, a2};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(around, expected);
  bool end = false;
  ASSERT_EQ(KrMIsEndVertex(a0, &end), 1);
  EXPECT_TRUE(end);
  ASSERT_EQ(KrMIsEndVertex(a1, &end), 1);
  EXPECT_FALSE(end);
  KrMLoftProfile release = pa;
  KrMReleaseLoftProfile(&release);
}

// With one single-edge flag set, that profile is restarted at the partner of the other section's
// start vertex; with both or neither nothing moves.
TEST(LoftedFlangeTangency, ASingleEdgeProfileStartsAtItsPartner) {
  const int square = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
  const int other = kbt::PolylineWire({{0, 0, 9}, {10, 0, 9}, {10, 10, 9}, {0, 10, 9}, {0, 0, 9}});
  KrMLoftedFlangeSection sa, sb;
  sa.wire = square;
  sa.referencePoint = TWPoint3{0, 0, 0};
  sb.wire = other;
  sb.referencePoint = TWPoint3{0, 0, 9};
  KrMLoftProfile pa = ProfileOf(square), pb = ProfileOf(other);
  const int start = VertexAt(square, {0, 0, 0});
  const int partner = VertexAt(other, {10, 10, 9});
  const KrMVertexPairs pairs = PairsOf({{start, partner}});
  const std::vector<int> before(pb.entities, pb.entities + pb.count);
  ASSERT_EQ(KrMAlignSingleEdgeProfileStart(&pa, &pb, sa, sb, 1, 1, pairs), 1);
  EXPECT_EQ(std::vector<int>(pb.entities, pb.entities + pb.count), before);
  ASSERT_EQ(KrMAlignSingleEdgeProfileStart(&pa, &pb, sa, sb, 0, 1, pairs), 1);
  TWPoint3 s, e;
  ASSERT_EQ(GetPositionsForGivenEntity(&s, pb.entities[0], &e, QZ_CLASS_edge), 0);
  EXPECT_TRUE(TWDistance(s, At(partner)) < 1e-9 || TWDistance(e, At(partner)) < 1e-9);
  // Without a partner for the start vertex it fails.
  EXPECT_EQ(KrMAlignSingleEdgeProfileStart(&pa, &pb, sa, sb, 0, 1, KrMVertexPairs{}), 0);
  KrMReleaseLoftProfile(&pa);
  KrMReleaseLoftProfile(&pb);
}

// ---- edges, faces and marks found by position ---------------------------------------------------

TEST(LoftedFlangeMarks, EdgesAndFacesFoundByPosition) {
  const int block = kbt::Block(10, 20, 30, 0, 0, 0);  // x -5..5, y -10..10, z 0..30
  int edge = -1;
  ASSERT_EQ(KrMFindEdgeBetweenPoints(block, {-5, -10, 0}, {5, -10, 0}, &edge), 0);
  ASSERT_NE(edge, 0);
  TWPoint3 s, e;
  ASSERT_EQ(GetPositionsForGivenEntity(&s, edge, &e, QZ_CLASS_edge), 0);
  EXPECT_NEAR(TWDistance(s, e), 10, 1e-9);
  int reversed = 0;
  ASSERT_EQ(KrMFindEdgeBetweenPoints(block, {5, -10, 0}, {-5, -10, 0}, &reversed), 0);
  EXPECT_EQ(reversed, edge);
  ASSERT_EQ(KrMFindEdgeBetweenPoints(block, {-5, -10, 0}, {5, 10, 0}, &edge), 0);  // a diagonal
  EXPECT_EQ(edge, 0);

  struct Case {
    const char *name;
    TWPoint3 point;
    int faces;
  };
  for (const Case &c : {Case{"corner", {5, 10, 30}, 3}, Case{"edge", {5, 0, 30}, 2}, Case{"face", {0, 0, 30}, 1},
                        Case{"outside", {50, 0, 30}, 0}}) {
    SCOPED_TRACE(c.name);
    TAG_LIST faces;
    ASSERT_EQ(KrMFindFacesContainingPoint(block, c.point, &faces), 1);
    EXPECT_EQ(faces.count(), c.faces);
  }
  // A chain from the top face's centre that may not enter the four sides: the top alone; allowed
  // everywhere but the bottom, it walks round all five.
  const int top = kbt::FaceAt(block, 2, 30), bottom = kbt::FaceAt(block, 2, 0);
  TAG_LIST sides, onlyBottom, chain;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, block))
    if (static_cast<int>(f) != top && static_cast<int>(f) != bottom) sides.add(f);
  onlyBottom.add(bottom);
  ASSERT_EQ(KrMCollectFaceChainAtPoint({0, 0, 30}, block, &chain, sides), 1);
  ASSERT_EQ(chain.count(), 1);
  EXPECT_EQ(chain[0], top);
  chain.purge();
  ASSERT_EQ(KrMCollectFaceChainAtPoint({0, 0, 30}, block, &chain, onlyBottom), 1);
  EXPECT_EQ(chain.count(), 5);
  EXPECT_LT(chain.find(bottom), 0);
  chain.purge();
  EXPECT_EQ(KrMCollectFaceChainAtPoint({50, 0, 30}, block, &chain, onlyBottom), 0);

  // Every edge marked; the first marked as the thickness reference gives its ends.
  ASSERT_EQ(KrMTagAllEdges(block, 10001), 1);
  TAG_LIST marked;
  ASSERT_GE(KrMSMFindEdgesWithAttributeValue(block, 10001, &marked), 0);
  EXPECT_EQ(marked.count(), 12);
  TWPoint3 p, q;
  const int wire = kbt::PolylineWire({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
  EXPECT_EQ(KrMGetThicknessReferenceEdgeEnds(wire, &p, &q), 0);
  int second = 0;
  ASSERT_EQ(KrMFindEdgeBetweenPoints(wire, {4, 3, 0}, {4, 0, 0}, &second), 0);
  ASSERT_EQ(KrMSMPutAttribute(second, kKrMLoftThicknessReferenceEdge), 0);
  ASSERT_EQ(KrMGetThicknessReferenceEdgeEnds(wire, &p, &q), 1);
  EXPECT_LT(TWDistance(p, {4, 0, 0}), 1e-12);
  EXPECT_LT(TWDistance(q, {4, 3, 0}), 1e-12);
}

// A flat flange leg as the thicken leaves it (x 0..50, layers y 0 and 2, sections at z 0 and 100)
// with the marks of its sheet by hand: the faces beside the side edges are its ends x 50 (starts)
// and x 0, the caps run across z 0 and z 100; without the side faces excluded the first cap's
// chain runs on into them.
TEST(LoftedFlangeMarks, SideAndCapFacesOfAThickenedLeg) {
  const int leg = kbt::Block(50, 2, 100, 25, 1, 0);
  const int inner = kbt::FaceAt(leg, 1, 0), outer = kbt::FaceAt(leg, 1, 2);
  int startEdge = 0, otherEdge = 0;
  ASSERT_EQ(KrMFindEdgeBetweenPoints(leg, {50, 0, 0}, {50, 0, 100}, &startEdge), 0);
  ASSERT_EQ(KrMFindEdgeBetweenPoints(leg, {0, 0, 0}, {0, 0, 100}, &otherEdge), 0);
  ASSERT_EQ(KrMSMPutAttribute(startEdge, kKrMLoftStartSideEdge), 0);
  ASSERT_EQ(KrMSMPutAttribute(otherEdge, kKrMLoftOtherSideEdge), 0);
  ASSERT_EQ(TagThisVertexSo(leg, {50, 0, 0}, kKrMLoftFirstStartVertex), 1);
  ASSERT_EQ(TagThisVertexSo(leg, {50, 0, 100}, kKrMLoftLastStartVertex), 1);
  const int sources[1] = {inner}, offsets[1] = {outer};
  TAG_LIST pairs;
  ASSERT_EQ(KrMListFacePairs(1, sources, offsets, &pairs), 1);
  TAG_LIST startSide, otherSide, firstCaps, lastCaps;
  ASSERT_EQ(KrMCollectLoftedFlangeSideFaces(leg, pairs, &startSide, &otherSide), 1);
  ASSERT_EQ(KrMCollectLoftedFlangeEndFaces(leg, pairs, startSide, otherSide, &firstCaps, &lastCaps), 1);
  struct Expect {
    const char *name;
    const TAG_LIST *faces;
    int face;
  };
  for (const Expect &e : {Expect{"start side", &startSide, kbt::FaceAt(leg, 0, 50)},
                          Expect{"other side", &otherSide, kbt::FaceAt(leg, 0, 0)},
                          Expect{"first caps", &firstCaps, kbt::FaceAt(leg, 2, 0)},
                          Expect{"last caps", &lastCaps, kbt::FaceAt(leg, 2, 100)}}) {
    SCOPED_TRACE(e.name);
    ASSERT_EQ(e.faces->count(), 1);
    EXPECT_EQ((*e.faces)[0], e.face);
  }
  TAG_LIST none, wider, unused;
  ASSERT_EQ(KrMCollectLoftedFlangeEndFaces(leg, pairs, none, none, &wider, &unused), 1);
  EXPECT_EQ(wider.count(), 4);  // z 0, and round the sides and the far cap
  // Without its side edges marked the open form cannot find its sides.
  const int bare = kbt::Block(50, 2, 100, 25, 1, 0);
  EXPECT_EQ(KrMCollectLoftedFlangeSideFaces(bare, pairs, &startSide, &otherSide), 0);
  // Closed sections find their caps from their reference points alone.
  KrMLoftedFlangeSection first, last;
  first.referencePoint = TWPoint3{50, 0, 0};
  last.referencePoint = TWPoint3{50, 0, 100};
  TAG_LIST excluded = pairs;
  excluded.add(startSide[0]);
  excluded.add(otherSide[0]);
  TAG_LIST closedFirst, closedLast;
  ASSERT_EQ(KrMCollectClosedSectionEndFaces(leg, excluded, first, last, &closedFirst, &closedLast), 1);
  ASSERT_EQ(closedFirst.count(), 1);
  EXPECT_EQ(closedFirst[0], kbt::FaceAt(leg, 2, 0));
  ASSERT_EQ(closedLast.count(), 1);
  EXPECT_EQ(closedLast[0], kbt::FaceAt(leg, 2, 100));
}

// Pairs whose source is a face list source and offset; an edge source is passed over; a face
// whose offset is not a face is refused.
TEST(LoftedFlangeMarks, FacePairsAreListedSourceFirst) {
  const int block = kbt::Block(10, 20, 30, 0, 0, 0);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, block);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, block);
  const int sources[3] = {static_cast<int>(faces[0]), static_cast<int>(edges[0]), static_cast<int>(faces[2])};
  const int offsets[3] = {static_cast<int>(faces[1]), static_cast<int>(edges[1]), static_cast<int>(faces[3])};
  TAG_LIST list;
  ASSERT_EQ(KrMListFacePairs(3, sources, offsets, &list), 1);
  ASSERT_EQ(list.count(), 4);
  EXPECT_EQ(list[0], sources[0]);
  EXPECT_EQ(list[1], offsets[0]);
  EXPECT_EQ(list[2], sources[2]);
  EXPECT_EQ(list[3], offsets[2]);
  const int badOffsets[1] = {static_cast<int>(edges[0])};
  TAG_LIST bad;
  EXPECT_EQ(KrMListFacePairs(1, sources, badOffsets, &bad), 0);
}

// ---- a section's wire ----------------------------------------------------------------------------

// Edges forming an open chain hand out their wire; a closed loop's wire is dropped; no edges, no
// wire.
TEST(LoftSectionFromEdges, OpenChainsGiveTheirWire) {
  const int block = kbt::Block(10, 20, 30, 0, 0, 0);
  const int top = kbt::FaceAt(block, 2, 30);
  TAG_LIST loop, chain;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, top)) loop.add(e);
  for (int i = 0; i < 3; ++i) chain.add(loop[i]);
  int wire = -1;
  ASSERT_EQ(IsEdgeSetOpen(&chain, &wire), 0);
  ASSERT_NE(wire, 0);
  EXPECT_EQ(kfix::TypeOf(wire), QZ_BODY_type_wire_c);
  EXPECT_EQ(EdgesOf(wire).size(), 3u);
  ASSERT_EQ(IsEdgeSetOpen(&loop, &wire), 0);
  EXPECT_EQ(wire, 0);
  TAG_LIST none;
  EXPECT_EQ(IsEdgeSetOpen(&none, &wire), KrMLoftBadInput);
  EXPECT_EQ(wire, 0);
}

// The distance from the start along the first edge, negative behind the start, whichever way the
// edge runs along its curve.
TEST(LoftSectionFromEdges, SignedDistanceFromTheStart) {
  struct Case {
    const char *name;
    P from, to;
    TWPoint3 start, q;
    double distance;
  };
  for (const Case &c : {Case{"ahead", {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {4, 0, 0}, 4},
                        Case{"edge the other way", {10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {4, 0, 0}, 6},
                        Case{"behind a start in the middle", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {2, 0, 0}, -3},
                        Case{"ahead of a start in the middle", {10, 0, 0}, {0, 0, 0}, {5, 0, 0}, {2, 0, 0}, 3}}) {
    SCOPED_TRACE(c.name);
    KrMLoftCrossSection section;
    ASSERT_EQ(section.SetCrossSectionFromBody(kbt::PolylineWire({c.from, c.to}), false, KrMLoftAnyVersion,
                                              KrMLoftAnyVersion),
              0);
    section.startPoint = c.start;
    EXPECT_NEAR(section.GetSignedDistanceFromStart(c.q), c.distance, 1e-9);
  }
  KrMLoftCrossSection empty;
  EXPECT_EQ(empty.GetSignedDistanceFromStart({1, 2, 3}), 0.0);
}

// ---- the tracking record of a loft of flange sections ---------------------------------------

// A face from an edge is named after the record's edges; one from a section's face after that
// section's edges, and no caps are listed; a record of two products fails and leaves nothing.
TEST(LoftedFlangeTracking, FacesAreNamedAfterTheirSectionEdges) {
  const int block = kbt::Block(10, 20, 30, 0, 0, 0);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, block);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, block);
  const int sheet = kbt::SheetZ(4, 4, 0, 0, 50);
  const std::vector<QZ_tag_t> sheetFaces = kfix::Ask(QZ_BODY_ask_faces, sheet);
  KrMLoftedFlangeSection sections[2];
  sections[0].wire = kbt::PolylineWire({{0, 0, 0}, {1, 0, 0}});
  sections[1].wire = sheet;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, sheet)) sections[1].edges.push_back(e);
  QZ_tag_t fromEdges[2] = {edges[0], edges[1]};
  QZ_tag_t fromFace[1] = {sheetFaces[0]};
  QZ_tag_t product0[1] = {faces[0]}, product1[1] = {faces[1]}, twoProducts[2] = {faces[2], faces[3]};
  QZ_TOPOL_track_record_t records[3]{};
  records[0].n_original_topols = 2;
  records[0].original_topols = fromEdges;
  records[0].n_product_topols = 1;
  records[0].product_topols = product0;
  records[1].n_original_topols = 1;
  records[1].original_topols = fromFace;
  records[1].n_product_topols = 1;
  records[1].product_topols = product1;
  records[2] = records[0];
  records[2].n_product_topols = 2;
  records[2].product_topols = twoProducts;
  QZ_BODY_lofted_r_t loft{};
  loft.tracking.n_track_records = 2;
  loft.tracking.track_records = records;
  KrMLoftSweepTrackRecord *track = nullptr;
  ASSERT_EQ(KrMMakeLoftSweepTrackRecordFromFlangeSections(&loft, 2, sections, &track), 0);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->count, 2);
  EXPECT_EQ(track->newFaces[0], static_cast<int>(faces[0]));
  EXPECT_EQ(std::vector<int>(track->origins[0], track->origins[0] + track->originCounts[0]),
            (std::vector<int>{static_cast<int>(edges[0]), static_cast<int>(edges[1])}));
  EXPECT_EQ(track->newFaces[1], static_cast<int>(faces[1]));
  EXPECT_EQ(std::vector<int>(track->origins[1], track->origins[1] + track->originCounts[1]), sections[1].edges);
  EXPECT_EQ(track->startCaps.count(), 0);
  EXPECT_EQ(track->endCaps.count(), 0);
  KrMFreeLoftSweepTrackRecord(&track);
  loft.tracking.n_track_records = 3;
  EXPECT_EQ(KrMMakeLoftSweepTrackRecordFromFlangeSections(&loft, 2, sections, &track), TW_E_FAIL);
  EXPECT_EQ(track, nullptr);
  // A face from no section's face cannot be named.
  loft.tracking.n_track_records = 2;
  sections[1].wire = kbt::PolylineWire({{0, 0, 9}, {1, 0, 9}});
  EXPECT_EQ(KrMMakeLoftSweepTrackRecordFromFlangeSections(&loft, 2, sections, &track), TW_E_FAIL);
  EXPECT_EQ(track, nullptr);
}

}  // namespace lofted_flange_steps_test

namespace lofted_flange_steps_test {

namespace {

void PutFAB(int face, int kind) {
  int a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(face, TWGetSMFABAttributeDef(), &a), 0);
  const int ints[8] = {1, 0, 0, 0, 1, 0, 0, kind};
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 8, ints), 0);
}

// A sheet on a quadratic arch (x -1..1, rising to y 1 at x 0, z 0..2) split in two faces by the
// curve over [0, t1]. *a gets the face on the arch's x < 0 side or below z 1.
QZ_tag_t SplitArch(QZ_tag_t curve, double t1, QZ_tag_t *a, QZ_tag_t *b) {
  std::vector<double> vertex;
  for (double z : {0.0, 2.0}) vertex.insert(vertex.end(), {-1, 0, z, 0, 2, z, 1, 0, z});
  const QZ_tag_t surf = kbt::BezierPatch(2, 1, 3, vertex);
  QZ_UVBOX_t box{};
  EXPECT_EQ(QZ_SURF_ask_uvbox(surf, &box), 0);
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_SURF_make_sheet_body(surf, &box, &sheet), 0);
  kbt::Imprint(kfix::Ask(QZ_BODY_ask_faces, sheet)[0], curve, 0, t1);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, sheet);
  EXPECT_EQ(faces.size(), 2u);
  if (faces.size() != 2) return 0;
  const QZ_BOX_t box0 = ktest::Box(faces[0]);
  const bool firstIsA = box0.coord[0] < -0.5 && box0.coord[2] < 0.5;
  *a = firstIsA ? faces[0] : faces[1];
  *b = firstIsA ? faces[1] : faces[0];
  return sheet;
}

}  // namespace

// The check of a thickened flange: the fault states that make it unusable, and a bend on a
// free-form surface that meets a layer face along an edge that is not straight.
TEST(LoftedFlangeCheck, UnusableFaultsAndBendsMeetingLayersAlongCurves) {
  // The arch split across at z 1 (the parabola there) or along its crown (the line x 0, y 1).
  const QZ_tag_t across = kbt::BCurve(2, {-1, 0, 1, 0, 2, 1, 1, 0, 1}, {0, 1}, {3, 3});
  const QZ_tag_t crown = kbt::Line(0, 1, 0, 0, 0, 1);
  struct Case {
    const char *name;
    int fault;  // armed on the body check, 0 for none
    QZ_tag_t split;
    int bendKind, layerKind;  // on the two faces
    int ok;
  };
  for (const Case &c : {Case{"clean", 0, across, 0, 0, 1},
                        Case{"fault 13802", 13802, across, 0, 0, 0},
                        Case{"fault 13816", 13816, across, 0, 0, 0},
                        Case{"another fault", QZ_check_state_bad_edge_c, across, 0, 0, 1},
                        Case{"bend and layer across a curve", 0, across, TWSMFABBend, TWSMFABFace, 0},
                        Case{"bend and layer across a straight edge", 0, crown, TWSMFABBend, TWSMFABFace, 1},
                        Case{"bend beside a bend", 0, across, TWSMFABBend, TWSMFABBend, 1}}) {
    SCOPED_TRACE(c.name);
    QZ_tag_t a = 0, b = 0;
    const QZ_tag_t arch = SplitArch(c.split, c.split == crown ? 2 : 1, &a, &b);
    ASSERT_NE(arch, 0);
    if (c.bendKind) PutFAB(a, c.bendKind);
    if (c.layerKind) PutFAB(b, c.layerKind);
    if (c.fault) { ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_check:fault", c.fault), 0); }
    int ok = -1;
    ASSERT_EQ(KrMCheckLoftedFlangeBody(arch, &ok), 0);
    EXPECT_EQ(ok, c.ok);
  }
  int ok = -1;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_check", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(KrMCheckLoftedFlangeBody(kbt::Block(1, 1, 1, 0, 0, 0), &ok), TW_E_FAIL);
}

}  // namespace lofted_flange_steps_test
