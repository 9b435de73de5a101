// Names of the side faces split at bend lines, on the 50/30 bracket whose two side faces are the
// only unnamed faces: both touch the outer mold edge between the 50 leg and the bend.
#include <gtest/gtest.h>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/indexed_names.h"
#include "moniker/monikers.h"
#include "sheetmetal_fixtures.h"
#include "unfold/fin_direction.h"
#include "unfold/imprinted_face_naming.h"

namespace imprinted_face_naming_test {

namespace {

// The bracket with every face named except its two side faces (y = 0 and y = 20).
struct Named {
  smfix::LBracket l;
  QZ_tag_t front = 0, back = 0;  // y = 0 and y = 20
};
Named Bracket() {
  Named n{smfix::MakeLBracket(48, 28, 20)};
  n.front = kbt::FaceAt(n.l.body, 1, 0);
  n.back = kbt::FaceAt(n.l.body, 1, 20);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, n.l.body))
    if (f != n.front && f != n.back) {
      EXPECT_EQ(KrMNameNewFace(f, 0), 0);
    }
  return n;
}

int IndexOf(QZ_tag_t face) {
  KrMMonikerName name{};
  if (KrMGetMoniker(face, &name) != 0 || name.kind != KrMMonikerIndexed) return -1;
  EXPECT_EQ(name.extra, 77) << "the naming feature id";
  return name.value;
}

TWSMIDArray BendIds(QZ_tag_t bend) {
  TWSMIDArray ids;
  const TWSMID id = foldfix::IdOf(bend);
  ids.Add(id.word0, id.word1);
  return ids;
}

// The side faces are numbered on the side of the face across the mold edge, in the direction
// the mold edge runs on the bend face.
TEST(ImprintedFaceNaming, NumbersTheFacesOnTheirSideAlongTheMoldEdge) {
  const struct {
    const char *name;
    bool swapSides;
    int base;
  } cases[] = {{"the 50 leg is the Face1 side", false, 1000}, {"the 50 leg is the Face2 side", true, 2000}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Named n = Bracket();
    if (c.swapSides) {
      foldfix::SetBendSides(n.l.outerBend, n.l.outerFlat2, n.l.outerFlat1, 3.141592653589793 / 2);
      foldfix::SetBendSides(n.l.innerBend, n.l.innerFlat2, n.l.innerFlat1, 3.141592653589793 / 2);
    }
    TWSMIDArray ids = BendIds(n.l.outerBend);
    ASSERT_NE(TWSMNameImprintedBendFaces(n.l.body, &ids, 0, 77), 0);
    double d[3];
    ASSERT_TRUE(TWSMGetFinDirectionOfEdgeOnFace(smfix::CommonEdge(n.l.outerBend, n.l.outerFlat1), n.l.outerBend, d));
    const QZ_tag_t first = d[1] > 0 ? n.front : n.back, second = d[1] > 0 ? n.back : n.front;
    EXPECT_EQ(IndexOf(first), c.base);
    EXPECT_EQ(IndexOf(second), c.base + 1);
  }
}

TEST(ImprintedFaceNaming, AFaceTouchingNoMoldEdgeStopsTheNaming) {
  Named n = Bracket();
  ASSERT_EQ(KrMRemoveMoniker(n.l.end1, 0), 0);
  TWSMIDArray ids = BendIds(n.l.outerBend);
  EXPECT_EQ(TWSMNameImprintedBendFaces(n.l.body, &ids, 0, 77), 0);
  EXPECT_EQ(IndexOf(n.front), -1);
  EXPECT_EQ(IndexOf(n.back), -1);
}

TEST(ImprintedFaceNaming, FacesOfABendOutsideThePassStopTheNaming) {
  Named n = Bracket();
  TWSMIDArray ids;
  ids.Add(12345, 678);
  EXPECT_EQ(TWSMNameImprintedBendFaces(n.l.body, &ids, 0, 77), 0);
  EXPECT_EQ(IndexOf(n.front), -1);
}

}  // namespace

}  // namespace imprinted_face_naming_test
