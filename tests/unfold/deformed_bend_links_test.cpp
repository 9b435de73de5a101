// The chain of a deformed bend found from any of its faces, the end curves of a rebuilt bend,
// and which way an edge lies along a curve from where it meets another.
#include "unfold/deformed_bends.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "deformed_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/temp_index_attribute.h"

namespace deformed_bend_links_test {

namespace {

constexpr int kFail = static_cast<int>(0x80004005);

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

QZ_VECTOR_t At(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p[1]{};
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, p), 0);
  return p[0];
}

// Curve A along x (or against it) meets curve B along y at (1, 2, 3); a block 10 x 20 x 30 centred
// there: its four edges at x = 6 lie ahead along +x, those at x = -4 ahead along -x, the four along
// x (midpoints at x = 1) neither way.
TEST(DeformedBendLinks, AnEdgeIsAheadWhereItsMiddleLiesForwardFromTheCrossing) {
  const QZ_tag_t block = kbt::Block(10, 20, 30, 1, 2, 3);
  const QZ_tag_t b = kbt::Line(1, 2, 3, 0, 1, 0);
  for (double sense : {1.0, -1.0}) {
    SCOPED_TRACE(sense);
    const QZ_tag_t a = kbt::Line(1, 2, 3, sense, 0, 0);
    int ahead = 0, behind = 0, across = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, block)) {
      double mid[3];
      ASSERT_EQ(TWSMGetEdgeMidPoint(e, mid), 0);
      int flag = -1;
      ASSERT_EQ(TWSMIsEdgeAheadOnCurve(e, a, b, &flag), 1);
      const double along = (mid[0] - 1) * sense;
      if (std::fabs(along) < 1e-9) {
        EXPECT_EQ(flag, 0);
        ++across;
      } else {
        EXPECT_EQ(flag, along > 0 ? 1 : 0);
        ++(along > 0 ? ahead : behind);
      }
    }
    EXPECT_EQ(ahead, 4);
    EXPECT_EQ(behind, 4);
    EXPECT_EQ(across, 4);
  }
  // Parallel curves do not meet: no answer, the flag untouched.
  int flag = 7;
  EXPECT_EQ(TWSMIsEdgeAheadOnCurve(kfix::Ask(QZ_BODY_ask_edges, block).front(), kbt::Line(0, 0, 0, 1, 0, 0),
                                   kbt::Line(0, 5, 0, 1, 0, 0), &flag),
            0);
  EXPECT_EQ(flag, 7);
}

// Given the chain's second bend (or its web), the walk goes back to the first bend, which hangs on
// the plate, and forward to the first given face; the chain is the group's (both bends, the web).
TEST(DeformedBendLinks, TheChainIsFoundFromAnyOfItsFaces) {
  dfix::BendChainPart c = dfix::MakeBendChainPart();
  struct Row {
    std::vector<int> given;
    int firstGroupFace, anchor;
    std::vector<int> sameId;
  };
  const Row rows[] = {
      {{static_cast<int>(c.outerSecond)}, static_cast<int>(c.outerSecond), static_cast<int>(c.outerFirst),
       {static_cast<int>(c.outerSecond)}},
      {{static_cast<int>(c.outerFirst)}, static_cast<int>(c.outerFirst), static_cast<int>(c.outerPlate),
       {static_cast<int>(c.outerFirst)}},
      {{static_cast<int>(c.outerWeb), static_cast<int>(c.outerSecond)}, static_cast<int>(c.outerSecond),
       static_cast<int>(c.outerFirst), {static_cast<int>(c.outerSecond), static_cast<int>(c.outerWeb)}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.firstGroupFace);
    TAG_LIST given, chain, same;
    for (int f : row.given) given.add(f);
    int anchor = 0, first = 0;
    ASSERT_EQ(TWSMCollectDeformedBendChainFromFaces(&given, &chain, &same, &anchor, &first), 0);
    EXPECT_EQ(first, row.firstGroupFace);
    EXPECT_EQ(anchor, row.anchor);
    EXPECT_EQ(Sorted(chain.to_vector()),
              Sorted({static_cast<int>(c.outerFirst), static_cast<int>(c.outerSecond), static_cast<int>(c.outerWeb)}));
    EXPECT_EQ(Sorted(same.to_vector()), Sorted(row.sameId));
  }
  // A plain face of the part is no face of a chain.
  TAG_LIST plate, chain, same;
  plate.add(c.outerPlate);
  int anchor = 0, first = 0;
  EXPECT_EQ(TWSMCollectDeformedBendChainFromFaces(&plate, &chain, &same, &anchor, &first), kFail);
}

// The bend's end edge is where the web starts (the line x = 3, z = 3 on the outer layer). A sheet
// copy of the bend, its copy of that edge indexed as the edge, gives the same line on a cylinder
// of the same radius; a copy moved away from the bend is no new body of it.
TEST(DeformedBendLinks, EndCurvesOfABendAndItsCopy) {
  dfix::DeformedPart d = dfix::MakeDeformedPart();
  int endEdge = 0;
  ASSERT_EQ(TWSMFindCommonEdgeOfFaces(d.outerBend, d.outerWeb, &endEdge), 0);
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(endEdge, endEdge), 0);
  QZ_tag_t copy = 0;
  const QZ_tag_t one[1] = {d.outerBend};
  ASSERT_EQ(QZ_FACE_make_sheet_body(1, one, &copy), 0);
  double mid[3];
  ASSERT_EQ(TWSMGetEdgeMidPoint(endEdge, mid), 0);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, copy)) {
    double m[3];
    ASSERT_EQ(TWSMGetEdgeMidPoint(e, m), 0);
    if (std::hypot(m[0] - mid[0], m[1] - mid[1], m[2] - mid[2]) < 1e-9) {
      ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(e, endEdge), 0);
    }
  }
  TAG_LIST bodies;
  bodies.add(copy);
  int oldCurve = 0, newSurface = 0, newCurve = 0;
  ASSERT_EQ(TWSMGetDeformedBendEndCurves(d.outerBend, &bodies, &oldCurve, &newSurface, &newCurve), 0);
  for (int curve : {oldCurve, newCurve}) {
    // Both run along y through x = 3, z = 3 (the quarter cylinder's end, radius 3 about (0, 3)).
    for (double t : {0.0, 1.0}) {
      const QZ_VECTOR_t p = At(curve, t);
      EXPECT_NEAR(p.coord[0], 3, 1e-9);
      EXPECT_NEAR(p.coord[2], 3, 1e-9);
    }
    EXPECT_NE(At(curve, 0).coord[1], At(curve, 1).coord[1]);
  }
  QZ_CYL_sf_t cyl{};
  ASSERT_EQ(QZ_CYL_ask(newSurface, &cyl), 0);
  EXPECT_NEAR(cyl.radius, 3, 1e-9);
  EXPECT_EQ(QZ_ENTITY_delete(1, reinterpret_cast<QZ_tag_t *>(&oldCurve)), 0);
  EXPECT_EQ(QZ_ENTITY_delete(1, reinterpret_cast<QZ_tag_t *>(&newCurve)), 0);

  const QZ_TRANSF_sf_t away{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 50}, {0, 0, 0, 1}}};
  TAG_LIST moved;
  moved.add(kbt::Transformed(copy, away));
  EXPECT_EQ(TWSMGetDeformedBendEndCurves(d.outerBend, &moved, &oldCurve, &newSurface, &newCurve), kFail);
}

}  // namespace

}  // namespace deformed_bend_links_test
