/*
 * Gives the faces of a two-flange solid their sheet-metal attributes: the flange layers are
 * paired, the bend pair is placed, and then each bend face is linked to its flanges by the ids
 * read from them.
 */
#include "bend_pair_fixtures.h"

#include <gtest/gtest.h>

#include "moniker/fab_accessors.h"
#include "sheetmetal/layer_pairing.h"

namespace bendfix {

void PlaceBendPairAttributes(const BendPairFaces &f, double angle) {
  TWTmat identity = TWMathIdentityTmat();
  EXPECT_EQ(TWSMPairLayerFaces(f.outerFlat1, f.innerFlat1), 0);
  EXPECT_EQ(TWSMPairLayerFaces(f.outerFlat2, f.innerFlat2), 0);
  EXPECT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(f.outerBend, f.innerBend, 0.5, 1.0, &identity));
  // Each row is one side of the sheet: bend, flange 1, flange 2. Keeping the sides apart stops a
  // bend face from naming a flange on the other layer.
  const QZ_tag_t sides[2][3] = {{f.outerBend, f.outerFlat1, f.outerFlat2}, {f.innerBend, f.innerFlat1, f.innerFlat2}};
  for (const auto &s : sides) {
    int bend = 0;
    TWSMID face1{}, face2{};
    EXPECT_TRUE(TWGetSMBendAttributeTag(s[0], &bend));
    EXPECT_EQ(TWSMGetSMID(s[1], &face1), 0);
    EXPECT_EQ(TWSMGetSMID(s[2], &face2), 0);
    EXPECT_EQ(TWSMFABAttrSetBendAngle(&bend, angle, 1), 0);
    EXPECT_EQ(TWSMFABAttrSetFace1Id(&bend, &face1, 1), 0);
    EXPECT_EQ(TWSMFABAttrSetFace2Id(&bend, &face2, 1), 0);
  }
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(f.body, 1.0));
}

}  // namespace bendfix
