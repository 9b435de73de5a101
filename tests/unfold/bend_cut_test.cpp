#include "unfold/bend_cut.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "unfold/kernel_transform.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal_fixtures.h"
#include "unfold/bend_line_slicers.h"

namespace bend_cut_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kBendVolume = 7.5 * kPi;  // a quarter of the tube between radii 1 and 2, 10 wide

std::vector<double> Volumes(const TAG_LIST &bodies) {
  std::vector<double> v;
  for (int b : bodies.to_vector()) v.push_back(kfix::Volume(b));
  std::sort(v.begin(), v.end());
  return v;
}

void ExpectVolumes(const TAG_LIST &bodies, std::vector<double> expected) {
  std::sort(expected.begin(), expected.end());
  const std::vector<double> got = Volumes(bodies);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6);
}

TEST(BendCut, OneBendOfTheBracketSplitsByFaceRemoval) {
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    const smfix::LBracket l = smfix::MakeLBracket();
    const QZ_tag_t side = smfix::LBracketSideFace(l);
    TAG_LIST pieces, scratch;
    TWSMFallbackImprintDone = 0;
    OldEntityToNewEntitiesMap map;
    ASSERT_TRUE(TWSMUnbendOneBendByFaceIds(nullptr, l.outerBend, 1.0, keep, 30, 1, &pieces, &scratch, nullptr, &map)
                    .Success());
    EXPECT_EQ(TWSMFallbackImprintDone, 0);
    // Lines across the thickness at the four ends of the bend lines split both side faces.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_TRUE(map.count(side));
    ExpectVolumes(pieces, {100.0, 100.0});
    if (keep) ExpectVolumes(scratch, {kBendVolume});
    else EXPECT_EQ(scratch.valid_count(), 0);
  }
}

// Without a map to file the side faces' pieces in, the lines across the thickness are left to the
// cut at the bend lines: the pieces come out as the imprinted ones do, face for face.
TEST(BendCut, WithoutAMapTheCutSplitsTheSideFacesAsTheImprintsDo) {
  const auto cut = [](int keep, bool withMap, std::vector<std::size_t> *faces) {
    const smfix::LBracket l = smfix::MakeLBracket();
    TAG_LIST pieces, scratch;
    OldEntityToNewEntitiesMap map;
    ASSERT_TRUE(TWSMUnbendOneBendByFaceIds(nullptr, l.outerBend, 1.0, keep, 30, 1, &pieces, &scratch, nullptr,
                                           withMap ? &map : nullptr)
                    .Success());
    EXPECT_EQ(map.size(), withMap ? 2u : 0u);
    ExpectVolumes(pieces, {100.0, 100.0});
    if (keep) ExpectVolumes(scratch, {kBendVolume});
    for (const TAG_LIST *list : {&pieces, &scratch})
      for (int piece : list->to_vector()) faces->push_back(kfix::Ask(QZ_BODY_ask_faces, piece).size());
    std::sort(faces->begin(), faces->end());
  };
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    std::vector<std::size_t> imprinted, cutOnly;
    cut(keep, true, &imprinted);
    cut(keep, false, &cutOnly);
    EXPECT_EQ(cutOnly, imprinted);
    // Each flange piece: its six faces; the bend piece kept: six.
    const std::vector<std::size_t> expected = keep ? std::vector<std::size_t>{6, 6, 6} : std::vector<std::size_t>{6, 6};
    EXPECT_EQ(imprinted, expected);
  }
}

TEST(BendCut, ARefusedLineImprintFallsBackToThePlaneSection) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST n1, n2, g1, g2;
  ASSERT_TRUE(TWSMGroupCollinearEdgesOfFace(nullptr, l.outerBend, &n1, &n2, &g1, &g2).Success());
  const QZ_tag_t mold = smfix::CommonEdge(l.outerFlat1, l.outerBend);
  QZ_tag_t ends[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(mold, ends), 0);
  const QZ_tag_t corner = ends[0];  // a bend-line end on a side face
  ASSERT_TRUE(TWSMIsBendEdgeVertexToImprint(corner));
  TWSMFallbackImprintDone = 0;
  OldEntityToNewEntitiesMap map;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_imprint_curve", 54), 0);
  ASSERT_EQ(TWSMImprintLineAtBendEdgeVertex(l.outerBend, corner, 1.0, mold, &map), TW_OK);
  QZ_TEST_clear_failures();
  EXPECT_EQ(TWSMFallbackImprintDone, 1);
  // The section through the bend line splits the side face along x = 0.
  QZ_tag_t split = 0;
  for (const auto &[key, members] : map)
    for (int f : members)
      if (f != key) split = f;
  ASSERT_NE(split, 0);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(split, &box), 0);
  EXPECT_TRUE(std::fabs(box.coord[0]) < 1e-9 || std::fabs(box.coord[3]) < 1e-9);
  EXPECT_NEAR(kfix::Volume(l.body), 200.0 + kBendVolume, 1e-6);
}

TEST(BendCut, ALeaningSideFaceIsCutByThePlaneSection) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // The y = 0 side leans: everything below the plane y = z tan 10 deg is cut away.
  QZ_tag_t cutter = kbt::Block(40, 20, 60, 0, -10, -20);
  const double angle = -10.0 * kPi / 180.0;
  ASSERT_EQ(TWTransformBodyByTmat(cutter, TWMathRotationTmat(TWPoint3{0, 0, 0}, TWVector3{1, 0, 0}, angle)), 0);
  ASSERT_EQ(QZ_TEST_boolean(l.body, 1, &cutter, QZ_TEST_subtract_c, QZ_LOGICAL_true), 0);
  const QZ_tag_t mold = smfix::CommonEdge(l.outerFlat1, l.outerBend);
  QZ_tag_t ends[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(mold, ends), 0);
  double p[3];
  ASSERT_EQ(TWGetVertexPoint(ends[0], p), 0);
  const QZ_tag_t corner = std::fabs(p[1]) < 1e-9 ? ends[0] : ends[1];  // on the leaning side
  TWSMFallbackImprintDone = 0;
  OldEntityToNewEntitiesMap map;
  ASSERT_EQ(TWSMImprintLineAtBendEdgeVertex(l.outerBend, corner, 1.0, mold, &map), TW_OK);
  EXPECT_EQ(TWSMFallbackImprintDone, 1);
  ASSERT_EQ(map.size(), 1u);
  bool splitAtZero = false;
  for (int f : map.begin()->second) {
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(f, &box), 0);
    splitAtZero = splitAtZero || std::fabs(box.coord[0]) < 1e-9 || std::fabs(box.coord[3]) < 1e-9;
  }
  EXPECT_TRUE(splitAtZero);
}

TEST(BendCut, TheChannelCutAtOneBend) {
  const foldfix::UChannel u = foldfix::MakeUChannel();
  TAG_LIST pieces;
  ASSERT_TRUE(TWSMUnbendOneBend(nullptr, u.outerBendA, 1.0, 30, 1, &pieces, nullptr, nullptr).Success());
  ExpectVolumes(pieces, {200.0 + kBendVolume, 100.0});
}

TEST(BendCut, AListedFaceWithoutBendAttributeIsRefused) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST pieces, scratch, bends;
  bends.add(l.outerFlat1);
  EXPECT_EQ(TWSMUnbendOneBend(nullptr, l.outerFlat1, 1.0, 30, 1, &pieces, nullptr, nullptr).GetStatus(),
            TW_E_INVALIDARG);
  EXPECT_EQ(TWSMUnbendAllBends(nullptr, &bends, 1.0, 0, 30, 4, &pieces, &scratch, nullptr, nullptr).GetStatus(),
            TW_E_INVALIDARG);
  EXPECT_NEAR(kfix::Volume(l.body), 200.0 + kBendVolume, 1e-6);
}

TEST(BendCut, TheRectangleSlicerCutsTheBracketIntoThree) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST bends, pieces;
  bends.add(l.outerBend);
  ASSERT_EQ(TWSMSliceBodyAtBendLines(bends, l.body, 1.0, 30, 1, &pieces), TW_OK);
  ExpectVolumes(pieces, {100.0, kBendVolume, 100.0});
}

TEST(BendCut, AllBendsAtOnceWithTheTrackedSlicer) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST bends, pieces, scratch;
  bends.add(l.outerBend);
  // The lines across the thickness at the ends of the bend lines come first, as in the cut.
  for (QZ_tag_t bend : {l.outerBend, l.innerBend}) {
    TAG_LIST n1, n2, g1, g2;
    ASSERT_TRUE(TWSMGroupCollinearEdgesOfFace(nullptr, bend, &n1, &n2, &g1, &g2).Success());
    EXPECT_EQ(g1.valid_count(), 1);
    EXPECT_EQ(g2.valid_count(), 1);
    ASSERT_EQ(TWSMImprintLinesAtBendEdgeVertices(bend, g1, g2, 1.0, nullptr), TW_OK);
  }
  const std::vector<QZ_tag_t> imprinted = kfix::Ask(QZ_BODY_ask_edges, l.body);
  TWSMSplitEdgeMap split;
  TAG_LIST cut;
  ASSERT_EQ(TWSMSliceBodyAtBendLinesTracked(l.body, bends, 1.0, 30, 4, &cut, &split), TW_OK);
  ExpectVolumes(cut, {100.0, kBendVolume, 100.0});
  // Every edge of the uncut body that the cut replaced is in the map, mapped to a live edge.
  for (QZ_tag_t e : imprinted) {
    QZ_logical_t alive = QZ_LOGICAL_false;
    ASSERT_EQ(QZ_ENTITY_is(e, &alive), 0);
    if (alive) continue;
    ASSERT_TRUE(split.count(e)) << e;
    EXPECT_TRUE(kfix::Alive(split.at(e)));
  }
  EXPECT_FALSE(split.empty());

}

// A cross-section loop the kernel cannot fill is lofted from the bend line to its closing edge;
// the cut still gives both flanges and the bend.
TEST(BendCut, TheTrackedSlicerLoftsALoopItCannotFill) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST bends;
  bends.add(l.outerBend);
  for (QZ_tag_t bend : {l.outerBend, l.innerBend}) {
    TAG_LIST n1, n2, g1, g2;
    ASSERT_TRUE(TWSMGroupCollinearEdgesOfFace(nullptr, bend, &n1, &n2, &g1, &g2).Success());
    ASSERT_EQ(TWSMImprintLinesAtBendEdgeVertices(bend, g1, g2, 1.0, nullptr), TW_OK);
  }
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  const std::size_t bodiesBefore = kfix::Ask(QZ_PARTITION_ask_bodies, partition).size();
  // One refusal for the loop at each of the two bend lines.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_EDGE_make_faces_from_wire", QZ_ERROR_modelling_failure), 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_EDGE_make_faces_from_wire", QZ_ERROR_modelling_failure), 0);
  TWSMSplitEdgeMap split;
  TAG_LIST cut;
  ASSERT_EQ(TWSMSliceBodyAtBendLinesTracked(l.body, bends, 1.0, 30, 4, &cut, &split), TW_OK);
  // Both refusals were met: the next call is answered by its own argument check.
  EXPECT_EQ(QZ_EDGE_make_faces_from_wire(0, nullptr, nullptr, nullptr, nullptr), QZ_ERROR_bad_argument);
  (void)QZ_TEST_clear_failures();
  ExpectVolumes(cut, {100.0, kBendVolume, 100.0});
  for (int piece : cut.to_vector()) {
    int type = 0;
    ASSERT_EQ(QZ_BODY_ask_type(piece, &type), 0);
    EXPECT_EQ(type, QZ_BODY_type_solid_c);
  }
  EXPECT_FALSE(split.empty());
  // No lofted sheet or profile wire is left over.
  EXPECT_EQ(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size(), bodiesBefore + 2);
}

// The folded bend region leaves the pieces (the detach step develops it): deleted, or with the
// keep flag set aside in the scratch list. The part's tag stays on a flange.
TEST(BendCut, AllBendsAtOnceTakeTheFoldedBendOffThePieces) {
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    const smfix::LBracket l = smfix::MakeLBracket();
    TAG_LIST bends, pieces, scratch;
    bends.add(l.outerBend);
    std::vector<TWSMID> ids(2);
    ASSERT_GE(TWSMGetSMID(l.outerBend, &ids[0]), 0);
    ASSERT_GE(TWSMGetSMID(l.innerBend, &ids[1]), 0);
    ASSERT_TRUE(TWSMUnbendAllBends(nullptr, &bends, 1.0, keep, 30, 4, &pieces, &scratch, nullptr, nullptr).Success());
    ExpectVolumes(pieces, {100.0, 100.0});
    EXPECT_GE(pieces.find(l.body), 0);
    if (keep)
      ExpectVolumes(scratch, {kBendVolume});
    else
      EXPECT_EQ(scratch.valid_count(), 0);
    for (int piece : pieces.to_vector()) {
      for (const TWSMID &id : ids) {
        TAG_LIST faces;
        ASSERT_TRUE(TWSMConvertIDtoFace(piece, id, &faces));
        EXPECT_EQ(faces.valid_count(), 0);
      }
    }
  }
}

TEST(BendCut, ABodyTheTrackedSlicerLeavesUncutStaysAPiece) {
  // Without face attributes on the flanges the bend lines lead nowhere: no sheet, no cut.
  const smfix::LBracket l = smfix::MakeLBracket();
  for (QZ_tag_t flat : {l.outerFlat1, l.innerFlat1, l.outerFlat2, l.innerFlat2}) {
    int deleted = 0;
    ASSERT_EQ(QZ_ENTITY_delete_attribs(flat, TWGetSMFABAttributeDef(), &deleted), 0);
  }
  TAG_LIST bends, pieces, scratch;
  bends.add(l.outerBend);
  ASSERT_TRUE(TWSMUnbendAllBends(nullptr, &bends, 1.0, 0, 30, 4, &pieces, &scratch, nullptr, nullptr).Success());
  EXPECT_EQ(pieces.to_vector(), (std::vector<int>{l.body}));
  EXPECT_NEAR(kfix::Volume(l.body), 200.0 + kBendVolume, 1e-6);
}

TEST(BendCut, TheLayerFollowedByTheCut) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int chosen = 0;
  // Both layers' bend lines are equally long: an inner face gives way to its outer twin.
  ASSERT_EQ(TWSMChooseSlicingLayerFace(l.outerBend, &chosen), TW_OK);
  EXPECT_EQ(chosen, l.outerBend);
  ASSERT_EQ(TWSMChooseSlicingLayerFace(l.innerBend, &chosen), TW_OK);
  EXPECT_EQ(chosen, l.outerBend);
}

}  // namespace

namespace {

TEST(BendCut, AnEdgeLeftLooseIsRemadeStraightAtTheSessionPrecision) {
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, box);
  ASSERT_FALSE(edges.empty());
  const QZ_tag_t edge = edges.front();
  QZ_tag_t vertices[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, vertices), 0);
  ASSERT_EQ(QZ_EDGE_set_precision(edge, 1e-4, nullptr, nullptr), 0);
  for (QZ_tag_t v : vertices) ASSERT_EQ(QZ_VERTEX_set_precision(v, 1e-4), 0);

  int curve = 0;
  ASSERT_EQ(TWSMRepairEdgePrecision(edge, &curve), 1);
  int klass = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(curve, &klass), 0);
  EXPECT_EQ(klass, QZ_CLASS_line);
  double session = 0, precision = 0;
  ASSERT_EQ(QZ_SESSION_ask_precision(&session), 0);
  ASSERT_EQ(QZ_EDGE_ask_precision(edge, &precision), 0);
  EXPECT_LE(precision, session);
  for (QZ_tag_t v : vertices) {
    ASSERT_EQ(QZ_VERTEX_ask_precision(v, &precision), 0);
    EXPECT_LE(precision, session);
  }
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-9);
  kfix::ExpectValid(box);

  int none = 0;
  EXPECT_EQ(TWSMRepairEdgePrecision(0, &none), 0);
  EXPECT_EQ(TWSMRepairEdgePrecision(edge, nullptr), 0);
}

}  // namespace

}  // namespace bend_cut_test
