// Reliefs at the inside corner of an L-shaped tab: the slot's size by the volume it takes and by
// the distance between its walls, the half-round end, the names of its faces, and the corners
// that get none.
#include "contourflange/corner_relief.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "contour_test_parts.h"
#include "contourflange/chain_walk.h"
#include "contourflange/chained_contour_flange.h"
#include "kernel_fixtures.h"
#include "moniker/monikers.h"
#include "sheetmetal/marker_attributes.h"
#include "tinsmith/zb_api.h"

namespace corner_relief_test {

namespace {

using cftest::EdgeBetween;
using cftest::LTab;
using kfix::Ask;

QZ_tag_t TopFace(QZ_tag_t body) {
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[2] - 2) < 1e-9 && std::fabs(box.coord[5] - 2) < 1e-9) return f;
  }
  return 0;
}

QZ_tag_t VertexAt(QZ_tag_t body, double x, double y, double z) { return cftest::VertexAt(body, {x, y, z}); }

std::vector<QZ_tag_t> Marked(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body))
    if (KrMSMHasAttributeValue(static_cast<int>(f), kTWSMCornerReliefMarker)) out.push_back(f);
  return out;
}

struct Cut {
  int type = 51;
  double width = 2, depth = 2, setback = 2;
  double x = 0, y = 0;  // the vertex on the top face
};

int CutAt(QZ_tag_t body, const Cut &c) {
  int target = static_cast<int>(body);
  return TWSMCutCornerReliefAtVertex(&target, {.face = static_cast<int>(TopFace(body)),
                                               .vertex = static_cast<int>(VertexAt(body, c.x, c.y, 2)),
                                               .reliefType = c.type,
                                               .width = c.width,
                                               .depth = c.depth,
                                               .setback = c.setback,
                                               .thickness = 2,
                                               .namingContext = 0,
                                               .featureType = 25,
                                               .computeVersion = 8});
}

// The distance between the slot's two walls square to q (the walls along the bisector; no other
// face of the L has that normal).
double SlotWidth(QZ_tag_t body) {
  std::vector<double> offsets;
  const double q[3] = {1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0};
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_PLANE_sf_t plane{};
    if (QZ_FACE_ask_surf(f, &surf) || QZ_PLANE_ask(surf, &plane)) continue;
    const double *n = plane.basis_set.axis.coord, *p = plane.basis_set.location.coord;
    if (std::fabs(std::fabs(n[0] * q[0] + n[1] * q[1]) - 1) < 1e-9) offsets.push_back(p[0] * q[0] + p[1] * q[1]);
  }
  return offsets.size() == 2 ? std::fabs(offsets[0] - offsets[1]) : -1;
}

TEST(CornerRelief, SquareSlotAlongTheBisector) {
  const QZ_tag_t body = LTab();
  ASSERT_TRUE(body);
  ASSERT_NEAR(kfix::Volume(body), 15000, 1e-6);
  ASSERT_EQ(CutAt(body, {}), 0);
  // W 2, D = 2 + 2 / sin(pi / 4): the slot takes 2 (2 D + 2 m - 1) of the sheet, m = 2e-6.
  const double D = 2 + 2 * std::sqrt(2.0);
  EXPECT_NEAR(kfix::Volume(body), 15000 - 2 * (2 * D + 4e-6 - 1), 1e-9);
  EXPECT_NEAR(SlotWidth(body), 2, 1e-9);
  // The walls meet the tab's sides where the sides are: the slot's end reaches well past the
  // corner, so the sides are not pulled onto its end corners (a chain edge running on from the
  // corner would be skewed by 1.4e-6 and lose the next flange's profile).
  int onSides = 0;
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, body)) {
    const QZ_BOX_t b = ktest::Box(v);
    if (std::fabs(b.coord[0]) > 2 || std::fabs(b.coord[1]) > 2 || b.coord[0] < -1e-3 || b.coord[1] < -1e-3) continue;
    EXPECT_NEAR(std::min(b.coord[0], b.coord[1]), 0, 1e-12) << b.coord[0] << " " << b.coord[1];
    EXPECT_NEAR(std::max(b.coord[0], b.coord[1]), std::sqrt(2.0), 1e-12);
    ++onSides;
  }
  EXPECT_EQ(onSides, 4);  // top and bottom, on x = 0 and on y = 0
  // Every wall is named after its side of the corner.
  for (QZ_tag_t f : Marked(body)) {
    std::vector<KrMBindDataRecord> records;
    ASSERT_EQ(KrMGetBindData(static_cast<int>(f), &records), 0);
    bool coded = false;
    for (const KrMBindDataRecord &r : records)
      coded = coded || (r.words.size() >= 5 && r.words[3] == 111 && r.words[4] >= 112 && r.words[4] <= 115);
    EXPECT_TRUE(coded);
  }
}

TEST(CornerRelief, NarrowestSlotsAndTheHalfRoundEnd) {
  struct Case {
    const char *name;
    Cut cut;
    double width;  // between the walls
  } cases[] = {
      {"type 44: the narrowest slot", {.type = 44}, 2e-6},
      {"a width below 2e-6 widened", {.width = 1e-6}, 2e-6},
      {"setback 1e-6 still cuts", {.setback = 1e-6}, 2},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t body = LTab();
    ASSERT_EQ(CutAt(body, k.cut), 0);
    EXPECT_NEAR(SlotWidth(body), k.width, 1e-9);
  }
  // The half-round end takes or leaves the half disc of diameter W against the square end.
  const QZ_tag_t square = LTab(), round = LTab();
  ASSERT_EQ(CutAt(square, {}), 0);
  ASSERT_EQ(CutAt(round, {.type = 52}), 0);
  EXPECT_NEAR(std::fabs(kfix::Volume(round) - kfix::Volume(square)), 2 * M_PI / 2, 1e-6);
}

TEST(CornerRelief, CornersThatGetNone) {
  // A setback below 1e-6 (the slot of width 2 and depth 2 that 1e-6 cuts), and a convex corner.
  for (const Cut &c : {Cut{.setback = 9e-7}, Cut{.x = 50, .y = -50}}) {
    const QZ_tag_t body = LTab();
    ASSERT_EQ(CutAt(body, c), 0);
    EXPECT_NEAR(kfix::Volume(body), 15000, 1e-6);
    EXPECT_TRUE(Marked(body).empty());
  }
  // The chain's walk finds the inside corner unless a relief marker sits on the chain edge.
  const QZ_tag_t body = LTab();
  const QZ_tag_t first = EdgeBetween(body, {0, 0, 2}, {50, 0, 2}), second = EdgeBetween(body, {0, 0, 2}, {0, 50, 2});
  ASSERT_TRUE(first && second);
  TAG_LIST chain;
  chain.add(static_cast<int>(first));
  chain.add(static_cast<int>(second));
  TAG_LIST found;
  ASSERT_EQ(TWSMCollectConcaveChainVertices(chain, static_cast<int>(first), static_cast<int>(VertexAt(body, 50, 0, 2)),
                                            &found),
            0);
  ASSERT_EQ(found.valid_count(), 1);
  EXPECT_EQ(found[0], static_cast<int>(VertexAt(body, 0, 0, 2)));
  ASSERT_EQ(KrMSMPutAttribute(static_cast<int>(first), kTWSMCornerReliefMarker), 0);
  TAG_LIST none;
  ASSERT_EQ(TWSMCollectConcaveChainVertices(chain, static_cast<int>(first), static_cast<int>(VertexAt(body, 50, 0, 2)),
                                            &none),
            0);
  EXPECT_EQ(none.valid_count(), 0);
}

// The straight top edge of the body whose ends both lie on the line y = y0 (z = 2) and one of which
// is at x = x0: an edge the relief has shortened, found without knowing its new end.
QZ_tag_t TopEdgeOnLine(QZ_tag_t body, double y0, double x0) {
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body)) {
    const QZ_BOX_t box = ktest::Box(e);
    if (std::fabs(box.coord[1] - y0) < 1e-5 && std::fabs(box.coord[4] - y0) < 1e-5 && std::fabs(box.coord[2] - 2) < 1e-9 &&
        std::fabs(box.coord[5] - 2) < 1e-9 && (std::fabs(box.coord[0] - x0) < 1e-9 || std::fabs(box.coord[3] - x0) < 1e-9))
      return e;
  }
  return 0;
}

// After the relief the chain edges end at the slot: the walk takes the slot's top edges into the
// chain and marks them, so that the chain edge's new end counts as a relief vertex (its flange
// ends square there instead of being mitred against the slot's edge).
TEST(CornerRelief, SlotEdgesJoinTheChainAsReliefEdges) {
  const QZ_tag_t body = LTab();
  ASSERT_EQ(CutAt(body, {}), 0);
  const QZ_tag_t first = TopEdgeOnLine(body, 0, 50), second = TopEdgeOnLine(body, 0, 0);
  const QZ_tag_t up = [&] {
    for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body)) {
      const QZ_BOX_t box = ktest::Box(e);
      if (std::fabs(box.coord[0]) < 1e-5 && std::fabs(box.coord[3]) < 1e-5 && std::fabs(box.coord[4] - 50) < 1e-9 &&
          std::fabs(box.coord[2] - 2) < 1e-9 && std::fabs(box.coord[5] - 2) < 1e-9)
        return e;
    }
    return QZ_tag_t{0};
  }();
  ASSERT_TRUE(first && up);
  EXPECT_FALSE(second) << "the corner vertex is cut away";
  QZ_tag_t v[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(first, v), 0);
  const QZ_tag_t atSlot = VertexAt(body, 50, 0, 2) == v[0] ? v[1] : v[0];
  EXPECT_EQ(TWSMVertexHasReliefEdge(static_cast<int>(first), static_cast<int>(atSlot)), 0) << "not walked yet";
  TAG_LIST chain;
  chain.add(static_cast<int>(first));
  chain.add(static_cast<int>(up));
  int lastEdge = 0, lastVertex = 0;
  ASSERT_EQ(TWSMWalkConnectEdgeChain(&chain, static_cast<int>(first), static_cast<int>(atSlot), &lastEdge, &lastVertex),
            0);
  EXPECT_EQ(lastEdge, static_cast<int>(up));
  EXPECT_EQ(lastVertex, static_cast<int>(VertexAt(body, 0, 50, 2)));
  EXPECT_GT(chain.valid_count(), 2);
  EXPECT_EQ(TWSMVertexHasReliefEdge(static_cast<int>(first), static_cast<int>(atSlot)), 1);
  EXPECT_EQ(TWSMVertexHasReliefEdge(static_cast<int>(first), static_cast<int>(VertexAt(body, 50, 0, 2))), 0);
}


// The chain's reliefs round the L's inside corner, before any flange, with the chain from the
// edge y = 0 (connect edge, the profile at (50, 0, 2)) to x = 0: W 2, depth 2, T 2, R 2. A profile
// up bends inside the radius, setback R; down, outside it, setback R + T (D = 2 + setback /
// sin(pi / 4)). No relief when the chain leaves the top face or the profile runs along the side
// face (no bend); a profile that is no open wire is refused, the part untouched.
TEST(CornerRelief, ChainReliefsBeforeTheFlanges) {
  const auto slot = [](double setback) { return 2 * (2 * (2 + setback * std::sqrt(2.0)) + 4e-6 - 1); };
  const struct {
    const char *name;
    std::vector<std::array<double, 3>> profile;  // empty: a block
    bool chainOnBottom;
    int type;
    int status;
    double removed;
    double width;  // between the slot's walls, -1 for no slot
  } cases[] = {
      {"profile up", {{50, 0, 2}, {50, 0, 40}}, false, 51, 0, slot(2), 2},
      {"profile down", {{50, 0, 2}, {50, 0, -36}}, false, 51, 0, slot(4), 2},
      {"type 53 cuts as 44", {{50, 0, 2}, {50, 0, 40}}, false, 53, 0, -1, 2e-6},
      {"chain leaving the top face", {{50, 0, 2}, {50, 0, 40}}, true, 51, 0, 0, -1},
      {"profile along the side face", {{50, 0, 2}, {50, 38, 2}}, false, 51, 0, 0, -1},
      {"no wire", {}, false, 51, TW_E_FAIL, 0, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t body = LTab();
    const QZ_tag_t a = EdgeBetween(body, {50, 0, 2}, {0, 0, 2});
    const QZ_tag_t b = c.chainOnBottom ? EdgeBetween(body, {0, 0, 0}, {0, 50, 0}) : EdgeBetween(body, {0, 0, 2}, {0, 50, 2});
    ASSERT_TRUE(a && b);
    const QZ_tag_t profile = c.profile.empty() ? kbt::Block(1, 1, 1, 60, 60, 0) : cftest::SegmentedProfile(c.profile);
    TAG_LIST chain;
    chain.add(static_cast<int>(b));
    chain.add(static_cast<int>(a));
    int target = static_cast<int>(body);
    EXPECT_EQ(TWSMCutChainCornerReliefs(&target, static_cast<int>(a), chain, static_cast<int>(profile), 2, 2, c.type, 2,
                                        2, 0, 25, 8),
              c.status);
    if (c.removed >= 0) {
      EXPECT_NEAR(kfix::Volume(body), 15000 - c.removed, 1e-9);
    }
    EXPECT_NEAR(SlotWidth(body), c.width, 1e-9);
    EXPECT_EQ(Marked(body).empty(), c.width < 0);
  }
  TAG_LIST chain;
  EXPECT_EQ(TWSMCutChainCornerReliefs(nullptr, 0, chain, 0, 2, 2, 51, 2, 2, 0, 25, 8), TW_E_INVALIDARG);
}

}  // namespace

}  // namespace corner_relief_test
