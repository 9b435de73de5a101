/*
 * Builds a plate through the tab export and measures bodies for the bend tests. The flat length is
 * read after an unbend that reshapes the body itself, so folded measurements must be taken before
 * it.
 */
#include "bend_edit_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "tinsmith/zb_api.h"

namespace bendfix {

QZ_tag_t MakeFlatTab(double thickness) {
  // The rectangle is centred on the basis origin, so x runs from 100 - 100 to 100 + 100 and one
  // corner lands on (0, 0, 0).
  const QZ_AXIS2_sf_t basis{{{100, 75, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(200, 150, &basis, &sheet), 0);
  EXPECT_EQ(ZB_api_create_tab(sheet, 0, 0, 1, thickness, 1), 0);
  return sheet;
}

std::vector<double> CylinderRadii(QZ_tag_t body) {
  std::vector<double> radii;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double r = 0;
    if (TWSMGetCylinderFaceRadius(f, &r) == 0) radii.push_back(r);
  }
  std::sort(radii.begin(), radii.end());
  return radii;
}

double FlatLength(QZ_tag_t body, QZ_tag_t stationary) {
  std::vector<int32_t> bends;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int attribute = 0, layer = 0;
    // A bend has a face on each layer; taking layer 1 alone passes each bend once.
    if (TWSMHasSMBendAttribute(f, &attribute) && TWSMGetSMLayer(f, &layer) == 0 && layer == 1) bends.push_back(f);
  }
  EXPECT_FALSE(bends.empty());
  EXPECT_EQ(ZB_api_unbend(body, stationary, 1.0, bends.data(), static_cast<uint32_t>(bends.size()), 1, 1, 0, 0), 0);
  const QZ_BOX_t box = ktest::Box(body);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 1, 1e-6) << "the flat is one sheet thick";
  return box.coord[3] - box.coord[0];
}

}  // namespace bendfix
