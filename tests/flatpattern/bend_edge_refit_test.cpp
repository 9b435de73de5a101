// The corner refit after an extension, the lengthening of a chamfer chain, and the refold of a
// developed bend face's edge into its bend, each on a small fixture of its own.
#include <gtest/gtest.h>

#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "unfold/bend_edge_treatments.h"
#include "kernel_fixtures.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal_fixtures.h"
#include "unfold/pair_arrays.h"

namespace bend_edge_refit_test {

namespace {

using P3 = std::array<double, 3>;

P3 PointOfVertex(QZ_tag_t vertex) {
  QZ_tag_t point = 0;
  QZ_POINT_sf_t sf{};
  EXPECT_EQ(QZ_VERTEX_ask_point(vertex, &point), 0);
  EXPECT_EQ(QZ_POINT_ask(point, &sf), 0);
  return {sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
}

double Distance(const P3 &a, const P3 &b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// The edge of the body whose two vertices lie at a and b (either way round); 0 when none.
QZ_tag_t EdgeBetween(QZ_tag_t body, const P3 &a, const P3 &b) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(e, v) || !v[0] || !v[1]) continue;
    const P3 s = PointOfVertex(v[0]), t = PointOfVertex(v[1]);
    if ((Distance(s, a) < 1e-9 && Distance(t, b) < 1e-9) || (Distance(s, b) < 1e-9 && Distance(t, a) < 1e-9)) return e;
  }
  return 0;
}

QZ_tag_t PlanarSheet(const std::vector<P3> &points) {
  std::vector<QZ_VECTOR_t> at;
  for (const P3 &p : points) at.push_back(QZ_VECTOR_t{{p[0], p[1], p[2]}});
  QZ_tag_t sheet = 0;
  const QZ_BODY_sheet_planar_o_t options{1, {{{0, 0, 0}}, {{0, 0, 1}}}};
  EXPECT_EQ(QZ_BODY_create_sheet_planar(static_cast<int>(at.size()), at.data(), &options, &sheet), 0);
  return sheet;
}

// The bracket's flat face at z = 0 meets its outer bend along the mold edge x = 0; its side edge
// at y = 0 borders the side face, whose corner (0, 0, 1) lies straight above the mold line
// along the bend's normal there. So the corner of the side edge at the mold edge belongs at the
// foot (0, 0, 0), moved by the bend's fold matrix. The body is a sheet whose edges stand for the
// mold edge (x = 0) and the side edge (y = 0.5, 0.5 short of the corner): the refit puts their
// common vertex on the target and reshapes the side edge from its far end (-10, 0.5, 0) to it,
// a line staying a line, a spline by shifting its control points, the far one kept.
TEST(RefitAfterExtension, TheCornerMovesOntoTheMoldLineAndTheEdgeFollowsIt) {
  const struct {
    const char *name;
    bool spline;
    P3 fold, target;
    double area;
  } cases[] = {
      {"line", false, {0, 0, 0}, {0, 0, 0}, 97.5},
      {"spline", true, {0, 0, 0}, {0, 0, 0}, 97.5},
      {"line, fold moved", false, {0, -1, 0}, {0, -1, 0}, 102.5},
      {"spline, fold moved", true, {0, -1, 0}, {0, -1, 0}, 102.5},
      {"corner already there", false, {0, 0.5, 0}, {0, 0.5, 0}, 95},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const smfix::LBracket l = smfix::MakeLBracket();
    const QZ_tag_t side = smfix::LBracketSideFace(l);
    const QZ_tag_t mold = smfix::CommonEdge(l.outerFlat1, l.outerBend), sideEdge = smfix::CommonEdge(l.outerFlat1, side);
    const QZ_tag_t arc = smfix::CommonEdge(l.outerBend, side);
    ASSERT_TRUE(mold && sideEdge && arc);
    int bend = 0;
    ASSERT_TRUE(TWGetSMBendAttributeTag(l.outerBend, &bend));
    TWTmat fold = TWMathIdentityTmat();
    for (int k = 0; k < 3; ++k) fold.translation[k] = c.fold[k];
    ASSERT_EQ(TWSMFABAttrSetRefoldMat(&bend, &fold, 1), 0);

    const QZ_tag_t sheet = PlanarSheet({{0, 0.5, 0}, {0, 10, 0}, {-10, 10, 0}, {-10, 0.5, 0}});
    const QZ_tag_t bm = EdgeBetween(sheet, {0, 0.5, 0}, {0, 10, 0}), bn = EdgeBetween(sheet, {-10, 0.5, 0}, {0, 0.5, 0});
    const QZ_tag_t extended = EdgeBetween(sheet, {-10, 10, 0}, {-10, 0.5, 0});
    ASSERT_TRUE(bm && bn && extended);
    if (c.spline) {
      // The same straight edge as a cubic B-curve with four control points.
      QZ_tag_t curve = kbt::BCurve(3, {-10, 0.5, 0, -20.0 / 3, 0.5, 0, -10.0 / 3, 0.5, 0, 0, 0.5, 0}, {0, 1}, {4, 4});
      ASSERT_EQ(QZ_TOPOL_detach_geom(1, &bn), 0);
      ASSERT_EQ(QZ_EDGE_attach_curves(1, &bn, &curve), 0);
    }
    TWTagPairArray pairs;
    pairs.Add(arc, extended);
    pairs.Add(mold, bm);
    pairs.Add(sideEdge, bn);

    ASSERT_EQ(TWSMRefitEdgeAfterExtension(l.outerFlat1, extended, &pairs), 1);
    QZ_tag_t v[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(bn, v), 0);
    const P3 s = PointOfVertex(v[0]), e = PointOfVertex(v[1]);
    const P3 near = Distance(s, c.target) < Distance(e, c.target) ? s : e, far = near == s ? e : s;
    EXPECT_LT(Distance(near, c.target), 1e-9);
    EXPECT_LT(Distance(far, {-10, 0.5, 0}), 1e-9);
    // The edge runs straight between its ends: its middle is the chord's middle.
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(bn, &curve), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(curve, &klass), 0);
    EXPECT_EQ(klass, c.spline ? QZ_CLASS_bcurve : QZ_CLASS_line);
    QZ_INTERVAL_t interval{};
    ASSERT_EQ(QZ_CURVE_ask_interval(curve, &interval), 0);
    if (c.spline) {
      QZ_VECTOR_t mid[1];
      ASSERT_EQ(QZ_CURVE_eval(curve, 0.5 * (interval.value[0] + interval.value[1]), 0, mid), 0);
      EXPECT_LT(Distance({mid[0].coord[0], mid[0].coord[1], mid[0].coord[2]},
                         {0.5 * (near[0] + far[0]), 0.5 * (near[1] + far[1]), 0.5 * (near[2] + far[2])}),
                1e-9);
    }
    kfix::ExpectValid(sheet);
    EXPECT_NEAR(kbt::Area(kfix::Ask(QZ_BODY_ask_faces, sheet)[0]), c.area, 1e-9);
    pairs.RemoveAll();
  }
}

// An edge without a pair, or whose flat-face edge has no mold edge beside it, is left alone.
TEST(RefitAfterExtension, WithoutAPairOrAMoldEdgeNothingMoves) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t sheet = PlanarSheet({{0, 0.5, 0}, {0, 10, 0}, {-10, 10, 0}, {-10, 0.5, 0}});
  const QZ_tag_t edge = EdgeBetween(sheet, {-10, 10, 0}, {-10, 0.5, 0});
  TWTagPairArray pairs;
  EXPECT_EQ(TWSMRefitEdgeAfterExtension(l.outerFlat1, edge, &pairs), 0);
  // The end edge x = -10 of the flat face touches no mold edge.
  pairs.Add(smfix::CommonEdge(l.outerFlat1, l.end1), edge);
  EXPECT_EQ(TWSMRefitEdgeAfterExtension(l.outerFlat1, edge, &pairs), 1);
  EXPECT_NEAR(kbt::Area(kfix::Ask(QZ_BODY_ask_faces, sheet)[0]), 95, 1e-9);
  pairs.RemoveAll();
}

// A face whose lower side runs along y = 0 in four collinear pieces, then up at x = 4. A chain
// of chamfer edges among those pieces is lengthened at each end by the piece running straight
// on from it, never by the edge turning up; the local pairs take the group's end edges.
TEST(ChamferChain, IsLengthenedByTheEdgesRunningStraightOnAtItsEnds) {
  const kbt::PolygonSheet s = kbt::MakePolygonSheet({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}});
  ASSERT_EQ(s.edges.size(), 7u);
  const std::vector<int> group = {101, 102, 103, 104};
  const struct {
    const char *name;
    std::vector<int> chain, lengthened;
    std::vector<std::pair<int, int>> local;
  } cases[] = {
      {"both ends", {1, 2}, {1, 2, 0, 3}, {{101, 0}, {104, 3}}},
      {"the far end turns up", {2, 3}, {2, 3, 1}, {{101, 1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> chain;
    for (int i : c.chain) chain.push_back(s.edges[i]);
    TWTagPairArray local;
    TWSMExtendChamferChain(s.face, group, &chain, &local);
    std::vector<int> want;
    for (int i : c.lengthened) want.push_back(s.edges[i]);
    EXPECT_EQ(chain, want);
    ASSERT_EQ(local.size, static_cast<int>(c.local.size()));
    for (size_t i = 0; i < c.local.size(); ++i) {
      EXPECT_EQ(local.data[i].first, c.local[i].first);
      EXPECT_EQ(local.data[i].second, static_cast<int>(s.edges[c.local[i].second]));
    }
    local.RemoveAll();
  }
}

// The developed bracket's outer bend strip (x from 0 to 1.5 pi / 2 on z = 0, radius 2, neutral
// radius 1.5) refolded about its edge x = 0 onto the folded bracket's outer bend face: its side
// edge becomes the quarter arc of radius 2 about (0, 0, 2) from (0, 0, 0) to (2, 0, 2), its far
// edge the line x = 2, z = 2.
TEST(RefoldEdgeIntoBend, TheStripsEdgesLandOnTheFoldedBend) {
  const smfix::LBracket flat = smfix::MakeDevelopedLBracket();
  const smfix::LBracket folded = smfix::MakeLBracket();
  const double L = smfix::DevelopedBendLength();
  const struct {
    const char *name;
    P3 from, to;  // the strip's edge
    P3 start, end;
    bool arc;
  } cases[] = {
      {"side edge", {0, 0, 0}, {L, 0, 0}, {0, 0, 0}, {2, 0, 2}, true},
      {"far edge", {L, 0, 0}, {L, 10, 0}, {2, 0, 2}, {2, 10, 2}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t edge = EdgeBetween(flat.body, c.from, c.to);
    ASSERT_NE(edge, 0);
    TWSMRefoldEdgeRecord r{flat.outerBend, edge, folded.outerBend, 0, {0, 0}};
    ASSERT_EQ(TWSMRefoldEdgeCurveIntoBend(&r), 1);
    ASSERT_NE(r.curve, 0);
    QZ_VECTOR_t at[1];
    std::vector<P3> points;
    for (double t : {r.interval[0], 0.5 * (r.interval[0] + r.interval[1]), r.interval[1]}) {
      ASSERT_EQ(QZ_CURVE_eval(r.curve, t, 0, at), 0);
      points.push_back({at[0].coord[0], at[0].coord[1], at[0].coord[2]});
    }
    const bool forward = Distance(points[0], c.start) < Distance(points[0], c.end);
    EXPECT_LT(Distance(points[0], forward ? c.start : c.end), 1e-7);
    EXPECT_LT(Distance(points[2], forward ? c.end : c.start), 1e-7);
    if (c.arc) {
      EXPECT_NEAR(std::hypot(points[1][0], points[1][2] - 2), 2, 1e-7);
      EXPECT_NEAR(points[1][1], 0, 1e-9);
    } else {
      EXPECT_LT(Distance(points[1], {2, 5, 2}), 1e-7);
    }
    (void)QZ_ENTITY_delete(1, &r.curve);
  }
}

}  // namespace

namespace {

// The developed bracket moved 0.3 along y, so that its bend strip's side edge runs at y = 0.3,
// cut into the folded bracket's bend with the second range 0.3: the loft runs from that edge
// refolded (the arc of radius 2 at y = 0.3) to the arc of radius 1.7 that the bend face offset
// by 0.3 leaves on the side face y = 0. It is a cone, and the bend body loses the ring of
// triangular section (legs 0.3) about the bend axis over a quarter turn: 0.045 * 1.9 * pi / 2.
TEST(TaperedCut, TakesTheCornerBetweenTheRefoldedEdgeAndTheOffsetFace) {
  const smfix::LBracket flat = smfix::MakeDevelopedLBracket();
  // The bend body alone: radii 1 and 2 about the axis (0, *, 2), y from 0 to 10.
  const QZ_tag_t bend = smfix::QuarterBendTube(0, 10, true);
  QZ_tag_t outer = 0, side = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, bend)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
    const QZ_BOX_t b = ktest::Box(f);
    if (klass == QZ_CLASS_cyl && b.coord[3] > 1.5) outer = f;
    if (klass == QZ_CLASS_plane && b.coord[4] < 1e-9) side = f;
  }
  ASSERT_TRUE(outer && side);
  const QZ_VECTOR_t along{{0, 0.3, 0}};
  QZ_tag_t shift = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&along, &shift), 0);
  ASSERT_EQ(QZ_BODY_transform(flat.body, shift, 1e-8), 0);
  const double L = smfix::DevelopedBendLength();
  const QZ_tag_t e = EdgeBetween(flat.body, {0, 0.3, 0}, {L, 0.3, 0});
  const QZ_tag_t c = smfix::CommonEdge(outer, side);
  ASSERT_TRUE(e && c);
  const double before = kfix::Volume(bend);
  TWTagPairArray pairs;
  pairs.Add(e, c);
  EXPECT_EQ(TWSMCutTaperedChamfer(flat.outerBend, e, 0.3, outer, 0, 0, &pairs), 1);
  EXPECT_NEAR(before - kfix::Volume(bend), 0.045 * 1.9 * std::acos(-1.0) / 2, 1e-6);
  kfix::ExpectValid(bend);
  pairs.RemoveAll();
}

// What the cut needs and, missing, leaves the body as it was for the plain chamfer: a planar
// flat face, a cylindrical bend face, a paired body edge.
TEST(TaperedCut, WithoutItsFacesOrItsEdgeNothingIsCut) {
  const smfix::LBracket flat = smfix::MakeDevelopedLBracket();
  const smfix::LBracket folded = smfix::MakeLBracket();
  const double L = smfix::DevelopedBendLength();
  const QZ_tag_t e = EdgeBetween(flat.body, {0, 0, 0}, {L, 0, 0});
  const QZ_tag_t c = smfix::CommonEdge(folded.outerBend, smfix::LBracketSideFace(folded));
  const double before = kfix::Volume(folded.body);
  TWTagPairArray pairs;
  EXPECT_EQ(TWSMCutTaperedChamfer(flat.outerBend, e, 0.3, folded.outerBend, 0, 0, &pairs), 0) << "no pair";
  pairs.Add(e, c);
  EXPECT_EQ(TWSMCutTaperedChamfer(folded.outerBend, e, 0.3, folded.outerBend, 0, 0, &pairs), 0) << "bend as flat";
  EXPECT_EQ(TWSMCutTaperedChamfer(flat.outerBend, e, 0.3, folded.outerFlat1, 0, 0, &pairs), 0) << "flat as bend";
  EXPECT_NEAR(kfix::Volume(folded.body), before, 1e-9);
  pairs.RemoveAll();
}

// Only a curved edge of a plane or cylinder (no circle on a cylinder) between two mold edges
// whose neighbours show the same bevel is confirmed: straight rims, a bevel, a hole's circle
// and the bracket's straight edges are not.
TEST(TaperedCut, IsConfirmedOnlyForACurvedEdgeBetweenMoldEdges) {
  const smfix::PocketBracket p = smfix::MakePocketBracket();
  const smfix::LBracket folded = smfix::MakeLBracket();
  const QZ_tag_t holed = kfix::MakePlateWithHole();
  QZ_tag_t holeFace = 0, circle = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, holed))
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, f)) {
      QZ_tag_t curve = 0;
      QZ_class_t klass = 0;
      if (!QZ_EDGE_ask_curve(e, &curve) && !QZ_ENTITY_ask_class(curve, &klass) && klass == QZ_CLASS_circle &&
          !holeFace) {
        QZ_tag_t surf = 0;
        if (!QZ_FACE_ask_surf(f, &surf) && !QZ_ENTITY_ask_class(surf, &klass) && klass == QZ_CLASS_plane) {
          holeFace = f;
          circle = e;
        }
      }
    }
  ASSERT_TRUE(holeFace && circle);
  const struct {
    const char *name;
    QZ_tag_t face, edge;
  } cases[] = {
      {"pocket rim", p.l.outerBend, kfix::Ask(QZ_FACE_ask_edges, p.l.outerBend)[0]},
      {"side arc of the bend", folded.outerBend, smfix::CommonEdge(folded.outerBend, smfix::LBracketSideFace(folded))},
      {"hole in a plate", holeFace, circle},
      {"mold edge", folded.outerFlat1, smfix::CommonEdge(folded.outerFlat1, folded.outerBend)},
  };
  for (const auto &c : cases) {
    int flag = -1;
    EXPECT_EQ(TWSMIsTaperedChamferConfirmed(c.face, c.edge, 0.1, 0.2, &flag), 1) << c.name;
    EXPECT_EQ(flag, 0) << c.name;
  }
  int flag = -1;
  EXPECT_EQ(TWSMIsTaperedChamferConfirmed(0, 0, 0.1, 0.2, &flag), 0);
  EXPECT_EQ(flag, 0);
}

}  // namespace

}  // namespace bend_edge_refit_test
