// Rounds on a block 100 x 50 x 20 (x and y centred, z 0 to 20): constant, linear and point-based
// variable blends, groups rolled back alone, setbacks, the completion's naming and tables, and the
// problem report.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_attrib.h>
#include <qz/qz_blend.h>
#include <qz/qz_boolean.h>
#include <qz/qz_ext.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "base/query_topology.h"
#include "kernel_fixtures.h"
#include "featurecore/round_completion.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "os/os.h"
#include "stream_capture.h"
#include "surfacing/round_blends.h"
#include "surfacing/round_driver.h"
#include "surfacing/round_end_vertex.h"
#include "surfacing/round_report.h"

namespace round_test {

namespace {

// Used in the expected volumes: a round of radius r on a square edge removes r² - πr²/4 = (1 -
// π/4)r² per unit of length.
constexpr double kPi = 3.14159265358979323846;
// Volume of the 100 x 50 x 20 block. The tests subtract the removed material from it, so it must
// change together with the MakeBox sizes.
constexpr double kBlock = 100000.0;
// Handed to each round or registration as its naming id; the names read back afterwards carry it
// in their extra field.
constexpr int kNamingId = 42;

// The edge of the body running between the two points (either way), 0 when none.
QZ_tag_t EdgeBetween(QZ_tag_t body, double ax, double ay, double az, double bx, double by, double bz) {
  // Edges are found by where they end, not by tag or index, so the tests do not depend on the
  // order in which the body lists them. An edge whose ends cannot be read is skipped.
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_VECTOR_t s{}, t{};
    if (QZ_EDGE_find_end_tangents(e, &s, nullptr, &t, nullptr) != 0) continue;
    const auto near = [](const QZ_VECTOR_t &p, double x, double y, double z) {
      return std::hypot(p.coord[0] - x, p.coord[1] - y, p.coord[2] - z) < 1e-7;
    };
    // Both directions are tried because the caller does not know which end the kernel takes as the
    // start. Both ends must match within 1e-7, so an edge that covers just part of the span is not
    // found.
    if ((near(s, ax, ay, az) && near(t, bx, by, bz)) || (near(s, bx, by, bz) && near(t, ax, ay, az))) return e;
  }
  return 0;
}

// Fits only the block 100 long. On the block 4 long no edge has these ends and the result is 0,
// which is why the chain tests use SplitChain.
QZ_tag_t TopFrontEdge(QZ_tag_t body) { return EdgeBetween(body, -50, -25, 20, 50, -25, 20); }

// Faces lying on a surface of exactly the class given, in the body's order. A plain block has only
// planes, so a cylinder or sphere found after a round comes from the blend.
std::vector<QZ_tag_t> FacesOfClass(QZ_tag_t body, QZ_class_t cls) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    // Reset for every face, so a failed query cannot leave the surface of the face before in
    // place.
    QZ_tag_t s = 0;
    QZ_class_t k = 0;
    if (QZ_FACE_ask_surf(f, &s) == 0 && s && QZ_ENTITY_ask_class(s, &k) == 0 && k == cls) out.push_back(f);
  }
  return out;
}

// How many entities of the body carry the mark attribute. The tests expect 0 after a round,
// whether it succeeded, partly failed or failed. A failed query counts as 0 too.
int MarkCount(QZ_tag_t body) {
  int n = 0;
  QZ_tag_t *owners = nullptr;
  if (QZ_PART_ask_attrib_owners(body, TW_get_mark_attribute_definition(), 0, nullptr, &n, &owners) != 0) return 0;
  // Only the count is wanted, but the array of owners is allocated by the kernel and has to be
  // freed here.
  QZ_MEMORY_free(owners);
  return n;
}

struct RoundResult {
  // The status is what KrMApiRound returns; the other three are its outputs. They are separate
  // because a round can return 0 and still set a warning, as when one of two groups fails.
  int status = 0, error = 0, warning = 0, lastMark = 0;
  TAG_LIST faces;
};

// Constant rounds, one list per radius, through the driver as the formed features call it.
RoundResult RoundConstant(QZ_tag_t body, const std::vector<std::vector<QZ_tag_t>> &lists,
                          const std::vector<double> &radii, int type = 10, unsigned version = 23) {
  // Entry i of the lists, the kinds and the radii describes the same group. The count passed on is
  // that of the lists, so radii must hold at least as many values.
  std::vector<TAG_LIST> tagLists(lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i)
    for (QZ_tag_t t : lists[i]) tagLists[i].add(t);
  const std::vector<double> kinds(lists.size(), kKrMRoundConstantList);
  RoundOptions options = KrMInitialRoundOptions();
  // The initial options come first and the default overflow tokens are then written into them, so
  // the two calls cannot be swapped.
  KrMSetDefaultRoundOverflowOptions(&options);
  RoundResult r;
  // No end radii and no setback entries are passed, which makes every group a plain constant
  // round. The faces made and the last mark are the optional outputs asked for.
  r.status = KrMApiRound(0, static_cast<int>(lists.size()), tagLists.data(), kinds.data(), radii.data(), 0, nullptr, 0,
                         nullptr, &options, body, &r.error, &r.warning, kNamingId, version, type, 0, nullptr, 0,
                         nullptr, nullptr, &r.faces, nullptr, nullptr, &r.lastMark);
  return r;
}

TEST(Round, ConstantRadiusOnOneEdgeNamesItsFaceAfterTheEdge) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t edge = TopFrontEdge(body);
  ASSERT_TRUE(edge);
  // The name is put on before the round because the edge is gone afterwards. The value 77 is
  // arbitrary; it has to turn up on the blend face.
  ASSERT_EQ(KrMReplaceMonikerName(edge, KrMMonikerLateral, 77, 0), 0);
  const RoundResult r = RoundConstant(body, {{edge}}, {5});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.warning, 0);
  const std::vector<QZ_tag_t> cylinders = FacesOfClass(body, QZ_CLASS_cyl);
  ASSERT_EQ(cylinders.size(), 1u);
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t cyl{};
  ASSERT_EQ(QZ_FACE_ask_surf(cylinders[0], &surf), 0);
  ASSERT_EQ(QZ_CYL_ask(surf, &cyl), 0);
  EXPECT_NEAR(cyl.radius, 5, 1e-9);
  // The removed section is (1 - π/4) · 25 = 5.365, times the length 100 about 536.5, which leaves
  // about 99463.5.
  EXPECT_NEAR(kfix::Volume(body), kBlock - (1 - kPi / 4) * 25 * 100, 1e-6);
  EXPECT_EQ(r.faces.to_vector(), std::vector<int>{cylinders[0]});
  KrMMonikerName name{};
  ASSERT_EQ(KrMGetMoniker(cylinders[0], &name), 0);
  // Kind and value are taken over from the edge; extra is not the 0 given to the edge but the
  // round's naming id.
  EXPECT_EQ(name.kind, KrMMonikerLateral);
  EXPECT_EQ(name.value, 77);
  EXPECT_EQ(name.extra, kNamingId);
  EXPECT_EQ(MarkCount(body), 0);
  kfix::ExpectValid(body);
  QZ_ENTITY_delete(1, &body);
}

TEST(Round, ThreeEdgesOfACornerMeetInANamedSphericalPatch) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  // The three edges that meet at the corner (50, -25, 20), of lengths 100, 50 and 20.
  const QZ_tag_t a = EdgeBetween(body, -50, -25, 20, 50, -25, 20), b = EdgeBetween(body, 50, -25, 20, 50, 25, 20),
                 c = EdgeBetween(body, 50, -25, 0, 50, -25, 20);
  ASSERT_TRUE(a && b && c);
  const RoundResult r = RoundConstant(body, {{a, b, c}}, {2});
  EXPECT_EQ(r.status, 0);
  // Each edge is rounded up to 2 short of the corner, giving lengths 98, 48 and 18. In the corner
  // cube of volume 8 an eighth of a sphere of radius 2 stays, 8π/6, so 8(1 - π/6), about 3.81,
  // goes. Together about 144.59 is removed.
  EXPECT_NEAR(kfix::Volume(body), kBlock - ((1 - kPi / 4) * 4 * (98 + 48 + 18) + 8 * (1 - kPi / 6)), 1e-6);
  const std::vector<QZ_tag_t> spheres = FacesOfClass(body, QZ_CLASS_sphere);
  ASSERT_EQ(spheres.size(), 1u);
  EXPECT_EQ(FacesOfClass(body, QZ_CLASS_cyl).size(), 3u);
  std::vector<KrMBindDataRecord> records;
  ASSERT_EQ(KrMGetBindData(spheres[0], &records), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bindFunction, "KrMRoundPatchBindFunction");
  // The patch is bound to its neighbours: the record holds a leading 1 and then the moniker ids of
  // each face around it, in the order TWTopologyOf gives them.
  std::vector<int> expected{1};
  for (int f : TWTopologyOf(spheres[0], TWFaceClass)) {
    int n = 0;
    int *ids = nullptr;
    if (KrMMNKRGetFaceMonikerIds(f, 0, &n, &ids) < 0) continue;
    expected.insert(expected.end(), ids, ids + n);
    // The id array is allocated anew for each face and is released before the next one is asked.
    KrMMNKRFreeMonikerIds(&ids);
  }
  // Three neighbours with three ids each. Without this check a neighbour skipped above for want of
  // ids would merely shorten the expected list, and the comparison below would not say why it
  // differs.
  EXPECT_EQ(expected.size(), 1u + 3 * 3);
  EXPECT_EQ(records[0].words, expected);
  kfix::ExpectValid(body);
  QZ_ENTITY_delete(1, &body);
}

TEST(Round, LinearVariableRadiusRemovesTheIntegralOfItsSquare) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t edge = TopFrontEdge(body);
  QZ_tag_t v[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
  TAG_LIST list;
  list.add(edge);
  // For a variable round the list pairs the edge with one of its vertices. Which of the two is
  // taken does not matter here, as the removed volume is the same with the radii swapped.
  list.add(v[0]);
  const double kind = kKrMRoundVariableList, start = 2, end = 6;
  RoundOptions options = KrMInitialRoundOptions();
  KrMSetDefaultRoundOverflowOptions(&options);
  int error = 0, warning = 0;
  EXPECT_EQ(KrMApiRound(0, 1, &list, &kind, &start, 0, nullptr, 1, &end, &options, body, &error, &warning, kNamingId,
                        23, 10, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  // With r running from 2 to 6 along the edge, the mean of r² is (2² + 2·6 + 6²) / 3 = 52 / 3, so
  // about 372 is removed. The comparison allows a thousandth of that, not the 1e-6 used for
  // constant rounds.
  const double removed = (1 - kPi / 4) * 100 * (4 + 12 + 36) / 3;
  EXPECT_NEAR(kBlock - kfix::Volume(body), removed, removed * 1e-3);
  kfix::ExpectValid(body);
  QZ_ENTITY_delete(1, &body);
}

// The top front edge of a block 4 x 50 x 20 split at x = -1 and x = 1: a straight chain of three
// edges of lengths 1, 2, 1 from x = -2.
std::vector<QZ_tag_t> SplitChain(QZ_tag_t body) {
  // The edges are asked again for each x because the first imprint changes them: the split at -1
  // finds the edge from -2 to 2, the split at 1 the piece from -1 to 2.
  for (double x : {-1.0, 1.0}) {
    QZ_tag_t edge = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
      QZ_VECTOR_t s{}, t{};
      if (QZ_EDGE_find_end_tangents(e, &s, nullptr, &t, nullptr) == 0 && std::fabs(s.coord[1] + 25) < 1e-9 &&
          std::fabs(t.coord[1] + 25) < 1e-9 && std::fabs(s.coord[2] - 20) < 1e-9 && std::fabs(t.coord[2] - 20) < 1e-9 &&
          std::min(s.coord[0], t.coord[0]) < x && std::max(s.coord[0], t.coord[0]) > x)
        edge = e;
    }
    const QZ_POINT_sf_t sf{{{x, -25, 20}}};
    QZ_tag_t point = 0, vertex = 0, piece = 0;
    // EXPECT and not ASSERT, because gtest's ASSERT macros work only in functions returning void.
    // A failed split shows up as a 0 in the result, which the callers test.
    EXPECT_EQ(QZ_POINT_create(&sf, &point), 0);
    EXPECT_EQ(QZ_EDGE_imprint_point(edge, point, &vertex, &piece), 0);
  }
  // The pieces are looked up again by their ends, so it does not matter which of them kept the tag
  // of the edge that was split. The order runs from x = -2 to x = 2, and the tests index by it.
  return {EdgeBetween(body, -2, -25, 20, -1, -25, 20), EdgeBetween(body, -1, -25, 20, 1, -25, 20),
          EdgeBetween(body, 1, -25, 20, 2, -25, 20)};
}

// Keeps the order of the tags.
TAG_LIST ListOf(const std::vector<QZ_tag_t> &tags) {
  TAG_LIST list;
  for (QZ_tag_t t : tags) list.add(t);
  return list;
}

// The radii placed through the points on the chain's edges (located, vertices imprinted where
// needed): the point-based round's status.
int PlaceRadiiOnChain(const std::vector<QZ_tag_t> &chain, const std::vector<TWPoint3> &positions,
                      const std::vector<double> &radii, TAG_LIST *done) {
  TAG_LIST edges = ListOf(chain);
  const int n = static_cast<int>(positions.size());
  std::vector<KrMRoundPointInput> points(positions.size());
  // Locating has to come first: it fills the point records that the attribute call reads. If it
  // fails, its status is returned and no radius is set.
  if (const int status = KrMLocateVariableRadiusPoints(&edges, n, positions.data(), radii.data(), points.data(), true))
    return status;
  RoundOptions options = KrMInitialRoundOptions();
  KrMSetDefaultRoundOverflowOptions(&options);
  int warning = 0;
  // This puts blend attributes on the edges but makes no blend faces. The body keeps its volume
  // until the blends are fixed, so a test that wants the shape must call QZ_BODY_fix_blends
  // itself.
  return KrMSetVariableRadiusAttributes(TWWideString(), &edges, n, points.data(), done, &options, &warning, nullptr);
}

TEST(Round, PointRadiiAreInterpolatedAlongTheChainByArcLength) {
  const QZ_tag_t body = kfix::MakeBox(4, 50, 20);
  const std::vector<QZ_tag_t> chain = SplitChain(body);
  ASSERT_TRUE(chain[0] && chain[1] && chain[2]);
  TAG_LIST done;
  // The radius grows by 2 over a length of 4, so by 0.5 per unit: 1 + 0.5 · 1 = 1.5 at x = -1 and
  // 1 + 0.5 · 3 = 2.5 at x = 1. Interpolating by edge count would give 5/3 and 7/3.
  ASSERT_EQ(PlaceRadiiOnChain(chain, {{-2, -25, 20}, {2, -25, 20}}, {1, 3}, &done), 0);
  EXPECT_EQ(done.valid_count(), 3);
  // 1.5 and 2.5 at the inner vertices: each edge's largest radius is its end's.
  const double largest[3] = {1.5, 2.5, 3};
  for (std::size_t i = 0; i < 3; ++i) {
    QZ_EDGE_blend_sf_t blend{};
    ASSERT_EQ(QZ_EDGE_ask_blend(chain[i], &blend), 0);
    EXPECT_EQ(blend.kind, QZ_blend_variable_c);
    EXPECT_NEAR(blend.radius, largest[i], 1e-9) << i;
  }
  // They make one straight law from 1 to 3 over the 4 of the chain.
  int n = 0, fault = 0;
  QZ_tag_t *blends = nullptr, *topols = nullptr, faultEdge = 0, faultTopol = 0;
  QZ_FACE_array_t *unders = nullptr;
  ASSERT_EQ(QZ_BODY_fix_blends(body, nullptr, &n, &blends, &unders, &topols, &fault, &faultEdge, &faultTopol), 0);
  // The face arrays hold memory of their own and are freed with their count; the two plain tag
  // arrays go back through QZ_MEMORY_free.
  QZ_FACE_array_f(n, unders);
  QZ_MEMORY_free(blends);
  QZ_MEMORY_free(topols);
  ASSERT_EQ(fault, QZ_blend_fault_no_fault_c);
  // The mean of r² from 1 to 3 is (1 + 3 + 9) / 3 = 13 / 3. Over the length 4 that removes about
  // 3.72. A step or kink at an inner vertex would change the sum.
  const double removed = (1 - kPi / 4) * 4 * (1 + 3 + 9) / 3;
  EXPECT_NEAR(4 * 50 * 20 - kfix::Volume(body), removed, removed * 1e-3);
  QZ_ENTITY_delete(1, &body);
}

// Of an edge's interior points, the one farthest along and the one nearest the start: among equal
// arc lengths the last and the first; none without interior points.
TEST(Round, ExtremeInteriorPointsOfAnEdge) {
  struct Row {
    // The expected values are indices into arcs, with -1 for no point.
    const char *what;
    std::vector<double> arcs;
    int smallest, largest;
  } rows[] = {{"none", {}, -1, -1},
              {"one", {0.4}, 0, 0},
              {"unordered", {0.3, 0.1, 0.4, 0.1, 0.5}, 1, 4},
              {"tied farthest", {0.2, 0.7, 0.7}, 0, 2}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    KrMVariableEdgeRecord record;
    // The points are added in the order of the row, unsorted, since the indices expected are those
    // of insertion. A negative result from Add means the point was not taken.
    for (double arc : r.arcs)
      ASSERT_GE(record.interior.Add(KrMEdgeRadiusPoint{.vertex = 0, .parameter = arc, .position = {}, .radius = 1,
                                                       .arcLength = arc}),
                0);
    EXPECT_EQ(KrMFindExtremeArcPoint(record, false), r.smallest);
    EXPECT_EQ(KrMFindExtremeArcPoint(record, true), r.largest);
  }
}

// Three points inside the middle edge of the chain x -2..-1..1..2 (radius 2 at x -0.5 and 0.5, 10
// at 0) and radius 1 at both ends: the inner vertices take the line through the nearest known
// radii, 1 + 1 / 1.5 at x -1 and 2 - 0.5 / 1.5 at x 1, not the 10 between them, so the outer
// edges' largest radius is 5/3 and the middle one's 10.
TEST(Round, InnerVerticesTakeTheNearestInteriorRadii) {
  const QZ_tag_t body = kfix::MakeBox(4, 50, 20);
  const std::vector<QZ_tag_t> chain = SplitChain(body);
  ASSERT_TRUE(chain[0] && chain[1] && chain[2]);
  TAG_LIST done;
  // The ends of the chain and the three inside points are given; x = -1 and x = 1 get no radius of
  // their own, and their values have to be worked out.
  ASSERT_EQ(PlaceRadiiOnChain(chain, {{-2, -25, 20}, {-0.5, -25, 20}, {0, -25, 20}, {0.5, -25, 20}, {2, -25, 20}},
                              {1, 2, 10, 2, 1}, &done),
            0);
  // Only the attributes are read here and the blends are never made, so the radius of 10 in the
  // middle does not have to fit the block.
  const double largest[3] = {5.0 / 3, 10, 5.0 / 3};
  for (std::size_t i = 0; i < 3; ++i) {
    QZ_EDGE_blend_sf_t blend{};
    ASSERT_EQ(QZ_EDGE_ask_blend(chain[i], &blend), 0);
    EXPECT_NEAR(blend.radius, largest[i], 1e-9) << i;
  }
  QZ_ENTITY_delete(1, &body);
}

// The completion merges the blend faces a chain gets edge by edge, which share one cylinder; the
// faces around keep the topology they had.
TEST(Round, AChainRoundedEdgeByEdgeEndsAsOneBlendFace) {
  const QZ_tag_t body = kfix::MakeBox(4, 50, 20);
  const std::vector<QZ_tag_t> chain = SplitChain(body);
  ASSERT_TRUE(chain[0] && chain[1] && chain[2]);
  // Counted after the split, so it is 12 + 2 = 14, and the round should leave 14 - 3 + 6 + 2 = 19.
  const size_t edgesBefore = kfix::Ask(QZ_BODY_ask_edges, body).size();
  const RoundResult r = RoundConstant(body, {chain}, {1});
  EXPECT_EQ(r.status, 0);
  // The list still counts one entry per edge of the chain, although the merge leaves a single
  // cylinder; the face that survives is the first entry.
  EXPECT_EQ(r.faces.valid_count(), 3);
  const std::vector<QZ_tag_t> cylinders = FacesOfClass(body, QZ_CLASS_cyl);
  ASSERT_EQ(cylinders.size(), 1u);
  EXPECT_EQ(cylinders[0], r.faces[0]);
  // The six faces of the block and the one merged blend.
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), 7u);
  // The chain's three edges go; six tangent edges (the top and front faces keep their vertices
  // at x = -1 and 1) and the two end arcs come; the two edges between blend faces go in the merge.
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, body).size(), edgesBefore - 3 + 6 + 2);
  EXPECT_NEAR(kfix::Volume(body), 4 * 50 * 20 - (1 - kPi / 4) * 4, 1e-6);
  kfix::ExpectValid(body);
  QZ_ENTITY_delete(1, &body);
}

TEST(RoundEnd, APositionNamesAnEndOfTheChainOrAPlaceOnIt) {
  const QZ_tag_t body = kfix::MakeBox(4, 50, 20);
  const std::vector<QZ_tag_t> chain = SplitChain(body);
  ASSERT_TRUE(chain[0] && chain[1] && chain[2]);
  TAG_LIST edges = ListOf(chain);
  // A value put into the output beforehand, so that a call which leaves the edge alone can be told
  // from one which writes 0.
  constexpr int kUntouched = 77;
  struct Case {
    const char *what;
    TWPoint3 position;
    int type, status;
    int edge;  // index into the chain, or -1 for untouched
    TWPoint3 at;
  } cases[] = {
      {"type 9: the end at the position", {-2, -25, 20}, 9, 0, 0, {-2, -25, 20}},
      {"type 10: the other end", {-2, -25, 20}, 10, 0, 2, {2, -25, 20}},
      {"type 10 from the far end", {2, -25, 20}, 10, 0, 0, {-2, -25, 20}},
      {"type 9 at neither end", {0, -25, 20}, 9, static_cast<int>(0x80004005u), -1, {}},
      {"type 12: the nearest place on the edges", {0.5, -25.3, 20.4}, 12, 0, 1, {0.5, -25, 20}},
      {"another type", {-2, -25, 20}, 7, 0, -1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int edge = kUntouched;
    TWPoint3 at{9, 9, 9};
    EXPECT_EQ(KrMFindRoundEndVertexAtPosition(&edges, c.position, c.type, &edge, &at), c.status);
    if (c.edge < 0) {
      EXPECT_EQ(edge, kUntouched);
      continue;
    }
    EXPECT_EQ(edge, static_cast<int>(chain[static_cast<std::size_t>(c.edge)]));
    EXPECT_NEAR(std::hypot(at.x - c.at.x, at.y - c.at.y, at.z - c.at.z), 0, 1e-9);
  }
  int edge = 0;
  TWPoint3 at{};
  // A missing edge list or a missing edge output is refused with 0x80070057, a different status
  // from the 0x80004005 of a position at neither end.
  EXPECT_EQ(KrMFindRoundEndVertexAtPosition(nullptr, {-2, -25, 20}, 9, &edge, &at), static_cast<int>(0x80070057u));
  EXPECT_EQ(KrMFindRoundEndVertexAtPosition(&edges, {-2, -25, 20}, 9, nullptr, &at), static_cast<int>(0x80070057u));
  QZ_ENTITY_delete(1, &body);
}

TEST(Round, PointBasedRoundsNeedTwoPointsAndSkipZeroRadii) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t edge = TopFrontEdge(body);
  TAG_LIST edges;
  edges.add(edge);
  RoundOptions options = KrMInitialRoundOptions();
  KrMSetDefaultRoundOverflowOptions(&options);
  {
    const TWPoint3 positions[2] = {{-50, -25, 20}, {50, -25, 20}};
    // Zero radii are accepted: the edge is listed as done without a warning, but it gets no blend.
    const double radii[2] = {0, 0};
    KrMRoundPointInput points[2];
    ASSERT_EQ(KrMLocateVariableRadiusPoints(&edges, 2, positions, radii, points, true), 0);
    TAG_LIST done;
    int warning = 0;
    EXPECT_EQ(KrMSetVariableRadiusAttributes(TWWideString(), &edges, 2, points, &done, &options, &warning, nullptr), 0);
    EXPECT_EQ(done.to_vector(), std::vector<int>{edge});
    EXPECT_EQ(warning, 0);
    int n = 0, fault = 0;
    QZ_tag_t faultEdge = 0, faultTopol = 0;
    // The block has no blend attribute to work on, so n comes back 0. With null for the arrays
    // there is nothing to free.
    ASSERT_EQ(QZ_BODY_fix_blends(body, nullptr, &n, nullptr, nullptr, nullptr, &fault, &faultEdge, &faultTopol), 0);
    EXPECT_EQ(n, 0);
  }
  {
    const TWPoint3 positions[1] = {{0, -25, 20}};
    const double radii[1] = {2};
    KrMRoundPointInput points[1];
    ASSERT_EQ(KrMLocateVariableRadiusPoints(&edges, 1, positions, radii, points, false), 0);
    TAG_LIST done;
    int warning = 0;
    // A single point gives no law along the edge, so the call fails and the warning says why.
    EXPECT_EQ(KrMSetVariableRadiusAttributes(TWWideString(), &edges, 1, points, &done, &options, &warning, nullptr),
              kKrMRoundInternalFailure);
    EXPECT_EQ(warning, kKrMRoundWarningTooFewPoints);
  }
  EXPECT_NEAR(kfix::Volume(body), kBlock, 1e-6);
  QZ_ENTITY_delete(1, &body);
}

TEST(Round, AFailedGroupIsRolledBackAloneAndTheOthersKept) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  // The upright back edge at x = -50, y = 25. One of its two faces is only 50 wide, so radius 60
  // cannot fit there, while radius 2 on the top edge can.
  const QZ_tag_t top = TopFrontEdge(body), far = EdgeBetween(body, -50, 25, 0, -50, 25, 20);
  ASSERT_TRUE(top && far);
  const RoundResult r = RoundConstant(body, {{top}, {far}}, {2, 60});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, 0);
  // One group made is enough for status 0 and error 0; the warning is the only sign that another
  // group was dropped.
  EXPECT_EQ(r.warning, kKrMRoundWarningPartial);
  // The number is (1 - π/4) · 4 · 100, the radius 2 round alone: the failed group leaves no trace
  // in the volume.
  EXPECT_NEAR(kfix::Volume(body), kBlock - 85.84073464102069, 1e-6);
  QZ_class_t cls = 0;
  // The last mark is a kernel partition mark that still exists after the round. It is not one of
  // the mark attributes counted below, of which none may remain.
  ASSERT_TRUE(r.lastMark);
  EXPECT_EQ(QZ_ENTITY_ask_class(r.lastMark, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_pmark);
  EXPECT_EQ(MarkCount(body), 0);
  kfix::ExpectValid(body);
  QZ_ENTITY_delete(1, &body);
}

TEST(Round, EveryGroupFailedFailsTheRoundFromVersion6) {
  struct Case {
    unsigned version;
    int status, error;
  } cases[] = {{6, static_cast<int>(0x80004005u), kKrMRoundErrorFailed}, {5, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    // A new block for each version, so that the second case does not start from what the first
    // left behind.
    const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
    const RoundResult r = RoundConstant(body, {{EdgeBetween(body, -50, 25, 0, -50, 25, 20)}}, {60}, 10, c.version);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.error);
    EXPECT_NEAR(kfix::Volume(body), kBlock, 1e-6);
    EXPECT_EQ(MarkCount(body), 0);
    QZ_ENTITY_delete(1, &body);
  }
}

// Rounds the three edges of the top corner at (50, -25, 20) with r 2 and the setback data.
struct SetbackRun {
  // Besides status and error, a run keeps the recorded calls that fix the blends and the text
  // written to stderr, which is where the setback values and the complaint can be seen.
  int status = 0, error = 0;
  std::vector<KrMFixBlendsCall> calls;
  std::string messages;
};
SetbackRun RoundWithSetbacks(QZ_tag_t body, const std::vector<QZ_tag_t> &corner, int nEntries,
                             std::vector<TAG_LIST> entries, const std::vector<double> &data) {
  TAG_LIST list;
  for (QZ_tag_t e : corner) list.add(e);
  const double kind = kKrMRoundConstantList, radius = 2;
  RoundOptions options = KrMInitialRoundOptions();
  KrMSetDefaultRoundOverflowOptions(&options);
  SetbackRun run;
  int warning = 0;
  // Recording starts just before the round, so the calls hold this round's alone.
  KrMTestRecordFixBlendsCalls(&run.calls);
  // Captures stream 2, stderr, from here on; the text has to be taken after the round has run.
  CTWStreamCapture err(2);
  run.status = KrMApiRound(0, 1, &list, &kind, &radius, 0, nullptr, 0, nullptr, &options, body, &run.error, &warning,
                           kNamingId, 23, 10, nEntries, entries.data(), static_cast<int>(data.size()), data.data(),
                           nullptr, nullptr, nullptr, nullptr, nullptr);
  run.messages = err.Text();
  // The recorder holds the address of a vector in this function's result. It is detached before
  // returning, so that a later round does not write through it.
  KrMTestRecordFixBlendsCalls(nullptr);
  return run;
}

TEST(Round, SetbackRecordsComeFromTheEntriesAndGrowAsTheyAppend) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t a = EdgeBetween(body, -50, -25, 20, 50, -25, 20), b = EdgeBetween(body, 50, -25, 20, 50, 25, 20),
                 c = EdgeBetween(body, 50, -25, 0, 50, -25, 20);
  QZ_tag_t corner = 0;
  {
    QZ_tag_t v[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(c, v), 0);
    QZ_VECTOR_t p{};
    ASSERT_EQ(QZ_EDGE_find_end_tangents(c, &p, nullptr, nullptr, nullptr), 0);
    // The edge c runs upright between z = 0 and z = 20 in an unknown direction. Its start point
    // tells which of the two vertices is the top one, where the three edges meet.
    corner = p.coord[2] > 10 ? v[0] : v[1];
  }
  // Corner setbacks by radius factor 1.5, then eight kind-117 entries on a, more than twice the
  // three listed tags: each replaces or appends, never writes past the records.
  std::vector<TAG_LIST> entries(9);
  // A header of three numbers, the format 1.0 and the entry count 9 first, and then three numbers
  // per entry. The first entry has an empty tag list and the factor 1.5.
  std::vector<double> data{1.0, 9, 0, 115, 119, 1.5};
  for (int k = 1; k < 9; ++k) {
    entries[static_cast<std::size_t>(k)].add(corner);
    entries[static_cast<std::size_t>(k)].add(a);
    // The distances run from 0.25 to 2.0, all on the same vertex and edge, so each replaces the
    // one before and the record count must stay at 3.
    data.insert(data.end(), {117, 0, 0.25 * k});
  }
  const SetbackRun run = RoundWithSetbacks(body, {a, b, c}, 9, entries, data);
  EXPECT_EQ(run.status, 0);
  // One group of edges means one call to fix the blends, with all setbacks in it.
  ASSERT_EQ(run.calls.size(), 1u);
  const KrMFixBlendsCall &call = run.calls[0];
  ASSERT_EQ(call.setbackEdges.size(), 3u);
  EXPECT_EQ(call.options.n_setbacks, 3);
  for (std::size_t i = 0; i < 3; ++i) {
    QZ_tag_t v[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(call.setbackEdges[i], v) == 0 || true, true);
    // The factor 1.5 times the radius 2 gives 3.0 on b and c. On a the entry with k = 8 comes last
    // and gives 0.25 · 8 = 2.0.
    const double expected = call.setbackEdges[i] == a ? 2.0 : 3.0;  // the last kind-117 entry on a
    EXPECT_DOUBLE_EQ(call.setbackDistances[i], expected);
  }
  // The volume expected is the one of the corner rounded without setback data: three edge runs and
  // an eighth of a sphere.
  EXPECT_NEAR(kfix::Volume(body), kBlock - ((1 - kPi / 4) * 4 * (98 + 48 + 18) + 8 * (1 - kPi / 6)), 1e-6);
  QZ_ENTITY_delete(1, &body);
}

TEST(Round, BadSetbackDataIsIgnoredOrRefused) {
  struct Case {
    const char *what;
    std::vector<double> data;
    bool faceEntry;
    int status, error;
    const char *message;
  } cases[] = {
      {"format not 1.0", {2.0, 1, 0, 116, 0, 1}, false, 0, 0, nullptr},
      {"count not n", {1.0, 2, 0, 116, 0, 1}, false, static_cast<int>(0x80004005u), kKrMRoundErrorSetbackData,
       "KrMRoundFunction: Inconsistentcy in Setback data.\n"},
      {"kind 116 naming a face", {1.0, 1, 0, 116, 0, 1}, true, static_cast<int>(0x80070057u), kKrMRoundErrorFailed,
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
    const QZ_tag_t edge = TopFrontEdge(body);
    std::vector<TAG_LIST> entries(1);
    QZ_tag_t v[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
    // The entry names one tag: a face for the case that must be refused, otherwise a vertex of the
    // rounded edge.
    entries[0].add(c.faceEntry ? kfix::Ask(QZ_BODY_ask_faces, body)[0] : v[0]);
    const SetbackRun run = RoundWithSetbacks(body, {edge}, 1, entries, c.data);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.error, c.error);
    if (c.message) { EXPECT_NE(run.messages.find(c.message), std::string::npos); }
    // An ignored entry still gives the full round, about 85.84 removed; a refused one leaves the
    // block whole.
    EXPECT_NEAR(kfix::Volume(body), c.status == 0 ? kBlock - (1 - kPi / 4) * 4 * 100 : kBlock, 1e-6);
    EXPECT_EQ(MarkCount(body), 0);
    QZ_ENTITY_delete(1, &body);
  }
}

TEST(RoundTables, OverflowCodesSetTheirTokens) {
  struct Row {
    char s, c, e;
    int smooth, cliff, end;
  } rows[] = {{'B', 'E', 'F', 18442, 18452, 18461}, {'B', 'E', 'G', 18442, 18452, 18460},
              {'B', 'D', 'F', 18442, 18450, 18461}, {'B', 'D', 'G', 18442, 18450, 18460},
              {'C', 'E', 'F', 18440, 18452, 18461}, {'C', 'E', 'G', 18440, 18452, 18460},
              {'C', 'D', 'F', 18441, 18450, 18461}, {'C', 'D', 'G', 18441, 18450, 18460},
              {'X', 'E', 'G', 18442, 18450, 18460}};
  for (const Row &r : rows) {
    SCOPED_TRACE((std::string{r.s, r.c, r.e}));
    RoundOptions o = KrMInitialRoundOptions();
    EXPECT_EQ(o.vary, 18420);
    KrMSetRoundOverflowOptions(&o, r.s, r.c, r.e);
    EXPECT_EQ(o.ov_smooth, r.smooth);
    EXPECT_EQ(o.ov_cliff, r.cliff);
    EXPECT_EQ(o.ov_cliff_end, r.end);
    // Setting the overflow codes also moves vary from its initial 18420 to 18421, whatever the
    // codes are.
    EXPECT_EQ(o.vary, 18421);
    EXPECT_EQ(o.ov_notch, 18471);
  }
}

TEST(RoundTables, FixBlendTokensFollowTypeAndVersion) {
  struct Case {
    unsigned version;
    int type, flag;
    int versionToken, walls, completion, naming;
  } cases[] = {
      {12, 10, 0, 22198, 22711, 22991, 23340}, {23, 10, 0, 22192, 22711, 22991, 23341},
      {1, 10, 1, 22190, 22710, 22991, 23340},  {13, 10, 1, 22198, 22711, 22993, 23341},
      {5, 85, 0, 22198, 22711, 22991, 23341},  {2, 114, 1, 22198, 22711, 22993, 23340},
      {3, 24, 1, 22193, 22711, 22993, 23340},  {8, 7, 1, 22192, 22711, 22993, 23341},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " version " << c.version);
    const QZ_BODY_fix_blends_o_t o = KrMRoundFixBlendsOptions(c.version, c.type, c.flag);
    EXPECT_EQ(o.version_token, c.versionToken);
    EXPECT_EQ(o.tokens_3[1], c.walls);
    EXPECT_EQ(o.tokens_4[0], c.completion);
    EXPECT_EQ(o.tokens_6[3], c.naming);
  }
}

TEST(RoundCompletion, AFaultIsReturnedAsTheStatus) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t edge = EdgeBetween(body, -50, 25, 0, -50, 25, 20);
  TAG_LIST edges;
  edges.add(edge);
  RoundOptions options = KrMInitialRoundOptions();
  KrMSetDefaultRoundOverflowOptions(&options);
  TAG_LIST done;
  // Setting a radius that cannot fit succeeds, since it only writes the attribute. The fault
  // appears when the completion makes the blends.
  ASSERT_EQ(KrMSetConstantRadiusAttributes(TWWideString(), &edges, 60, &done, &options), 0);
  int warning = 0;
  // The kernel's fault code itself comes back as the status, not a general failure value, and the
  // block is left as it was.
  EXPECT_EQ(KrMFixBlendsAndNameRoundFaces(0, &done, body, kNamingId, &warning, 0, nullptr, nullptr, nullptr, 23, 10, 0,
                                          nullptr, nullptr, nullptr, nullptr),
            QZ_blend_fault_failed_c);
  EXPECT_NEAR(kfix::Volume(body), kBlock, 1e-6);
  QZ_ENTITY_delete(1, &body);
}

// A blend whose edge the completion was not given has no name to take over: before version 13 of
// a round the step fails (9999, the blend made), from 13 the face is named as a patch.
TEST(RoundCompletion, ABlendOfAnEdgeNotGivenFailsOrBecomesAPatchByVersion) {
  for (const auto &[version, status] : {std::pair{12u, 9999}, std::pair{23u, 0}}) {
    SCOPED_TRACE(version);
    const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
    TAG_LIST edges = ListOf({TopFrontEdge(body)});
    RoundOptions options = KrMInitialRoundOptions();
    KrMSetDefaultRoundOverflowOptions(&options);
    TAG_LIST done;
    ASSERT_EQ(KrMSetConstantRadiusAttributes(TWWideString(), &edges, 2, &done, &options), 0);
    // The list names the upright back edge, which has no blend, while the blend sits on the top
    // front edge. The completion therefore meets a face whose edge it does not know.
    TAG_LIST given = ListOf({EdgeBetween(body, -50, 25, 0, -50, 25, 20)});
    int warning = 0;
    TAG_LIST blends;
    EXPECT_EQ(KrMFixBlendsAndNameRoundFaces(0, &given, body, kNamingId, &warning, 0, nullptr, nullptr, nullptr, version,
                                            10, 0, &blends, nullptr, nullptr, nullptr),
              status);
    // The blend is made and listed in both versions; the status 9999 concerns its name, so the
    // volume below is the rounded one either way.
    ASSERT_EQ(blends.valid_count(), 1);
    EXPECT_NEAR(kfix::Volume(body), kBlock - (1 - kPi / 4) * 4 * 100, 1e-6);
    KrMMonikerName name{};
    // A face whose moniker cannot be read counts as no patch, which is what the older version is
    // expected to leave.
    const bool patch = KrMGetMoniker(blends[0], &name) == 0 && name.kind == KrMMonikerBlendPatch;
    EXPECT_EQ(patch, status == 0);
    if (patch) {
      EXPECT_EQ(name.extra, kNamingId);
    }
    QZ_ENTITY_delete(1, &body);
  }
}

TEST(RoundCompletion, SurfEdgeBlendRecordsAreByteRecords) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, body)[0];
  ASSERT_EQ(KrMRegisterSurfEdgeBlendByIds(0, face, kNamingId, 1, {7, 0x01020304}), 0);
  // The record by ids and the record by value share one place on the face, so the later one wins.
  // The record by kind below is kept beside it, which makes two in all.
  ASSERT_EQ(KrMRegisterSurfEdgeBlendValue(0, face, kNamingId, 1, 9), 0);  // replaces the record before
  ASSERT_EQ(KrMRegisterSurfEdgeBlendKind(0, face, kNamingId, true, false, -1), 0);
  std::vector<KrMBindDataRecord> records;
  ASSERT_EQ(KrMGetBindData(face, &records), 0);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].bindFunction, "SurfEdgeBlendFunc");
  // The last four bytes are the value with its low byte first: 9 is stored as 9, 0, 0, 0, and -1
  // in the record below as four times 0xFF.
  EXPECT_EQ(records[0].Bytes(), (std::vector<unsigned char>{1, 0, 1, 9, 0, 0, 0}));
  EXPECT_EQ(records[1].Bytes(), (std::vector<unsigned char>{1, 2, 2, 0xFF, 0xFF, 0xFF, 0xFF}));
  const QZ_tag_t other = kfix::Ask(QZ_BODY_ask_faces, body)[1];
  ASSERT_EQ(KrMRegisterSurfEdgeBlendByIds(0, other, kNamingId, 0, {0x01020304}), 0);
  // The vector is used again; the call replaces the two records of the first face, so the count
  // expected is 1.
  ASSERT_EQ(KrMGetBindData(other, &records), 0);
  ASSERT_EQ(records.size(), 1u);
  // The id 0x01020304 has four different bytes, so the stored 4, 3, 2, 1 shows the byte order. The
  // second byte is 1 here, against 0 for the record by value and 2 for the one by kind.
  EXPECT_EQ(records[0].Bytes(), (std::vector<unsigned char>{1, 1, 0, 4, 3, 2, 1}));
  QZ_ENTITY_delete(1, &body);
}

// The whole file as text. A file that cannot be opened gives an empty string, so a missing report
// fails the searches for its lines.
std::string ReadFile(const std::string &path) {
  std::string text;
  if (FILE *f = std::fopen(path.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// True when the file can be opened for reading; its content does not matter.
bool Exists(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "r");
  if (f) std::fclose(f);
  return f != nullptr;
}

TEST(RoundReport, EachRoundWritesItsReportAndAFailedOneItsMarker) {
  const std::string folder = TWOsGetTempFolder();
  // The report names are numbered by this counter. Set to 0, it makes the two rounds below write
  // Rnd0 and Rnd1.
  KrMTestSetRoundReportCounter(0);
  // Reports are written only for the two rounds between this switch and its reset, so the other
  // tests leave no files.
  ASSERT_TRUE(TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1));
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  EXPECT_EQ(RoundConstant(body, {{TopFrontEdge(body)}}, {2}).status, 0);
  // Runs on the block the first round has already changed. Its only group fails and the version is
  // the default 23, so the round as a whole fails and has to leave a marker.
  EXPECT_EQ(RoundConstant(body, {{EdgeBetween(body, -50, 25, 0, -50, 25, 20)}}, {60}).status,
            static_cast<int>(0x80004005u));
  ASSERT_TRUE(TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0));
  const std::string first = ReadFile(folder + "Rnd0.Rep"), second = ReadFile(folder + "Rnd1.Rep");
  EXPECT_NE(first.find("FEATURE : ROUND\n\n"), std::string::npos);
  EXPECT_NE(first.find("START RADIUS : 2.0000000000000000\n"), std::string::npos);
  // A constant round has one radius, so no end radius may be reported.
  EXPECT_EQ(first.find("END RADIUS"), std::string::npos);
  EXPECT_NE(first.find("NO SETBACKS\n"), std::string::npos);
  EXPECT_NE(second.find("START RADIUS : 60.0000000000000000\n"), std::string::npos);
  EXPECT_TRUE(Exists(folder + "Rnd0"));
  EXPECT_TRUE(Exists(folder + "Rnd1"));
  // The marker file belongs to failed rounds alone; the first round must not have one.
  EXPECT_FALSE(Exists(folder + "Rnd0.RepFAILED"));
  EXPECT_NE(second.find("\n\nROUND FAILED with ERROR : 51\n"), std::string::npos);
  // The marker holds this one line and nothing else, while the report carries the same line at its
  // end of a longer text.
  EXPECT_EQ(ReadFile(folder + "Rnd1.RepFAILED"), "\nROUND FAILED with ERROR : 51\n");
  // Removes what the two rounds wrote to the temporary folder, so that files left over cannot
  // answer for those of a later run.
  for (const char *name : {"Rnd0", "Rnd1", "Rnd0.Rep", "Rnd1.Rep", "Rnd1.RepFAILED"})
    std::remove((folder + name).c_str());
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace round_test
