#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "contourflange/contour_flange_body.h"
#include "kernel_fixtures.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/temp_index_attribute.h"

namespace sheet_edge_extension_test {

namespace {

// The edge of the sheet whose two ends have x = at (a side of the rectangle across x).
QZ_tag_t EdgeAtX(QZ_tag_t sheet, double at) {
  // Both x limits must match, so the two sides that run along x are passed over.
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, sheet)) {
    QZ_BOX_t box = ktest::Box(e);
    if (std::fabs(box.coord[0] - at) < 1e-9 && std::fabs(box.coord[3] - at) < 1e-9) return e;
  }
  ADD_FAILURE() << "no edge at x = " << at;
  return 0;
}

TEST(SheetEdgeExtension, ExtendsTheListedEdgesAndMarksThem) {
  struct Case {
    const char *what;
    int atRunStart;
    double distance;
    int mark, other;
  };
  const Case cases[] = {
      {"far end of the run", 0, 3.0, kTWSMBendLine2Marker, kTWSMBendLine1Marker},
      {"start of the run", 1, 1.5, kTWSMBendLine1Marker, kTWSMBendLine2Marker},
  };
  for (const Case &c : cases) {
    const QZ_tag_t sheet = kfix::MakeSheetRectangle(10, 4);
    const QZ_BOX_t before = ktest::Box(sheet);
    const QZ_tag_t edge = EdgeAtX(sheet, before.coord[3]);
    TAG_LIST edges;
    edges.add(edge);
    ASSERT_EQ(TWSMExtendSheetAtEdges(sheet, edges, c.distance, c.atRunStart), 0) << c.what;
    const QZ_BOX_t after = ktest::Box(sheet);
    EXPECT_NEAR(after.coord[3] - before.coord[3], c.distance, 1e-9) << c.what;
    EXPECT_NEAR(after.coord[0], before.coord[0], 1e-9) << c.what;
    const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, sheet)[0];
    // The first face alone must measure 4 x 13 = 52 or 4 x 11.5 = 46, so the added strip has to be
    // part of it and not a face of its own.
    EXPECT_NEAR(kbt::Area(face), 4 * (10 + c.distance), 1e-9) << c.what;
    EXPECT_TRUE(TWSMHasTemporarySMIndexAttributeValue(edge, c.mark)) << c.what;
    EXPECT_FALSE(TWSMHasTemporarySMIndexAttributeValue(edge, c.other)) << c.what;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, sheet))
      if (e != edge) { EXPECT_FALSE(TWSMHasTemporarySMIndexAttributeValue(e, c.mark)) << c.what; }
  }
  TAG_LIST none;
  EXPECT_NE(TWSMExtendSheetAtEdges(999999, none, 1.0, 0), 0);
}

}  // namespace

}  // namespace sheet_edge_extension_test
