// Re-making closed corners after an unfold or refold and the corner-plane section: what they do
// when there is nothing to re-make or to cut.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <set>
#include <vector>

#include "closecorner/corner_geometry.h"
#include "closecorner/corner_vectors.h"
#include "closecorner/older_corner_transfer.h"
#include "closecorner/pending.h"
#include "kernel_fixtures.h"
#include "base/kernel_array.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/frames.h"
#include "sm_parts.h"
#include "unfold/pair_arrays.h"

namespace corner_recreate_test {

namespace {

TEST(CornerRecreate, NoPairsInTheMapRemakeNothing) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const double before = kfix::Volume(tray.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, tray.body).size();
  TWTagPairArray map;
  int a = tray.bottom, b = tray.bottom;
  // The tray's corners are open: no edge at a bend end has a corner role either.
  for (int mode : {0, 1}) {
    EXPECT_EQ(TWSMRecreateClosedCornersOfFace(tray.bends[0], &a, &b, &map, mode, 0, 7), 0) << mode;
    EXPECT_EQ(a, static_cast<int>(tray.bottom));
  }
  EXPECT_NEAR(kfix::Volume(tray.body), before, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tray.body).size(), faces);
  QZ_ENTITY_delete(1, &tray.body);
}

// A corner edge where two bends' flat pieces meet holds both bends' records, mirror images of
// each other across the bend edge. The corner frame here is (origin, x along -x, y along -z), so
// its third axis runs along -y; the corner edge runs from the vertex towards -x -y. The record
// whose points lie on that side (third parts positive) comes first; the other keeps its data.
TEST(CornerRecordChoice, TheRecordOnTheCornerEdgesSideComesFirst) {
  TWTmat frame{};
  ASSERT_NE(TWSMCreateFrameToFrameTransform(TWMathMakePoint(0, 0, 0), TWMathMakeVector(1, 0, 0),
                                              TWMathMakeVector(0, 1, 0), TWMathMakePoint(0, 0, 0),
                                              TWMathMakeVector(-1, 0, 0), TWMathMakeVector(0, 0, -1), &frame),
            0);
  const TWVector3 toward = TWMathMakeVector(-1.8, -1.8, 0);
  struct Row {
    std::vector<double> thirds;  // third parts of the records' vectors, in the order put
    double first;                // the first record's third part after the choice
  };
  const Row rows[] = {{{-2, 2}, 2}, {{2, -2}, 2}, {{-2}, -2}, {{-2, -1}, -2}, {{-2, -1, 2}, 2}};
  for (const Row &row : rows) {
    const QZ_tag_t box = kfix::MakeBox(10, 10, 10);
    const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, box).front();
    for (double z : row.thirds)
      ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(edge, 1, 1.8, -2, z, 2, -2, z * 0.9), 0);
    EXPECT_EQ(TWSMBringOwnCornerRecordFirst(static_cast<int>(edge), frame, toward), 0);
    TWVector3 u{}, w{};
    ASSERT_TRUE(TWSMGetCloseCornerVectors(static_cast<int>(edge), &u, &w));
    EXPECT_EQ(u.z, row.first) << row.thirds.size();
    EXPECT_EQ(w.z, row.first * 0.9) << row.thirds.size();
    EXPECT_EQ(u.x, 1.8);
    // Every record is still there, with its own data.
    std::multiset<double> kept;
    int n = 0;
    QZ_tag_t *records = nullptr;
    ASSERT_EQ(QZ_ENTITY_ask_attribs(edge, TWGetSMCloseCornerAttributeDef(), &n, &records), 0);
    for (QZ_tag_t a : kfix::Take(n, records)) {
      TWKernelArray<double> d;
      ASSERT_EQ(QZ_ATTRIB_ask_doubles(a, 1, d.count_out(), d.out()), 0);
      ASSERT_GE(d.count(), 6);
      kept.insert(d[2]);
    }
    EXPECT_EQ(kept, std::multiset<double>(row.thirds.begin(), row.thirds.end()));
    QZ_ENTITY_delete(1, &box);
  }
}

TEST(CornerPlaneSection, CutsOnlyWhenTheOtherPointLiesBehind) {
  // A 10 x 20 x 2 plate (x -5..5, y -10..10); the plane runs along y through the other point.
  const QZ_tag_t plate = kfix::MakeBox(10, 20, 2);
  const QZ_tag_t top = kbt::FaceAt(plate, 2, 2);
  ASSERT_NE(top, 0);
  const TWDirection3 v = TWMathMakeDirection(1, 0, 0);
  const TWPoint3 y = TWMathMakePoint(1, 10, 2);
  for (const TWPoint3 &start : {TWMathMakePoint(1, -10, 2), TWMathMakePoint(-2, -10, 2)}) {
    TWPoint3 x = start;  // the other point's foot is X, or lies ahead of it
    EXPECT_EQ(TWSMSectionBodyAtCornerPlane(top, v, &x, y, 2), 0);
    EXPECT_EQ(x.x, start.x);
    EXPECT_NEAR(kfix::Volume(plate), 400, 1e-9);
  }
  TWPoint3 x = TWMathMakePoint(4, -10, 2);
  ASSERT_EQ(TWSMSectionBodyAtCornerPlane(top, v, &x, y, 2), 0);
  EXPECT_NEAR(x.x, 1 - 1e-5, 1e-12);
  EXPECT_NEAR(kfix::Volume(plate), 2 * 20 * (6 - 1e-5), 1e-9);
  kfix::ExpectValid(plate);
  QZ_ENTITY_delete(1, &plate);
}

}  // namespace

}  // namespace corner_recreate_test
