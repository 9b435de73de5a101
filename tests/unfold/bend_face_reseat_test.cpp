// Re-seating a bend on a template bend, on the 50/30 bracket: the pairing of the bend with the
// template (refused for a layer-2 bend and for a template without index attributes), the move of
// the template onto the bend, the side that moves, and the whole re-seat.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_local.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/temp_index_attribute.h"
#include "sheetmetal_fixtures.h"
#include "unfold/bend_face_reseat.h"

namespace bend_face_reseat_test {

namespace {

using namespace kfix;

constexpr double kPi = 3.141592653589793;

smfix::LBracket Bracket() { return smfix::MakeLBracket(48, 28, 20); }

QZ_BOX_t BoxOf(QZ_tag_t topol) {
  QZ_BOX_t b{};
  EXPECT_EQ(QZ_TOPOL_find_box(topol, &b), 0);
  return b;
}

// The entity of the list whose box is the given one.
QZ_tag_t Matching(const std::vector<QZ_tag_t> &candidates, const QZ_BOX_t &box) {
  for (QZ_tag_t c : candidates) {
    const QZ_BOX_t b = BoxOf(c);
    bool same = true;
    for (int k = 0; k < 6; ++k) same = same && std::fabs(b.coord[k] - box.coord[k]) < 1e-9;
    if (same) return c;
  }
  return 0;
}

// A copy of the bracket turned by 10 degrees about the bend's Face1 bend line (x = 0, z = 0):
// that line stays where it was, the Face2 bend line crosses its old place. Named, every edge of
// its layer-1 bend holds the tag of the bracket's bend edge it was copied from.
struct Template {
  QZ_tag_t body = 0;
  QZ_tag_t flat1 = 0, bend = 0;

  Template(const smfix::LBracket &l, bool named) {
    EXPECT_EQ(QZ_ENTITY_copy(l.body, &body), 0);
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, body);
    flat1 = Matching(faces, BoxOf(l.outerFlat1));
    bend = Matching(faces, BoxOf(l.outerBend));
    EXPECT_TRUE(flat1 && bend);
    if (named) {
      const std::vector<QZ_tag_t> bendEdges = Ask(QZ_FACE_ask_edges, l.outerBend);
      for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, bend)) {
        const QZ_tag_t partner = Matching(bendEdges, BoxOf(e));
        EXPECT_NE(partner, 0);
        EXPECT_EQ(TWSMPutTemporarySMIndexAttribute(e, static_cast<int>(partner)), 0);
      }
    }
    const QZ_VECTOR_t origin{{0, 0, 0}}, axis{{0, 1, 0}};
    QZ_tag_t turn = 0;
    EXPECT_EQ(QZ_TRANSF_create_rotation(&origin, &axis, 10 * kPi / 180, &turn), 0);
    EXPECT_EQ(QZ_BODY_transform(body, turn, 1e-8), 0);
    QZ_ENTITY_delete(1, &turn);
  }
};

// The bend face must be on layer 1, and every edge of the template bend must name its partner.
TEST(BendFaceReseat, PairingNeedsALayerOneBendAndANamedTemplate) {
  const smfix::LBracket l = Bracket();
  struct Case {
    const char *name;
    bool innerBend;
    bool named;
  } cases[] = {{"layer-2 bend", true, true}, {"template without index attributes", false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Template t(l, c.named);
    const QZ_BOX_t before = BoxOf(t.body);
    int count = -1;
    int *faces = nullptr, *surfaces = nullptr;
    char *senses = nullptr;
    EXPECT_EQ(TWSMPairFaceSurfacesAcrossBend(c.innerBend ? l.innerBend : l.outerBend, t.flat1, &count, &faces,
                                             &surfaces, &senses),
              TW_E_FAIL);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(faces, nullptr);
    // Refused before the template moved.
    EXPECT_NEAR(BoxOf(t.body).coord[0], before.coord[0], 1e-12);
    QZ_tag_t body = t.body;
    QZ_ENTITY_delete(1, &body);
  }
}

// A named template is moved onto the bend by a collinear edge pair, and the bend, its twin and
// the two side faces beside it are paired with the template's.
TEST(BendFaceReseat, PairedTemplateLandsOnTheBend) {
  const smfix::LBracket l = Bracket();
  const Template t(l, true);
  int count = 0;
  int *faces = nullptr, *surfaces = nullptr;
  char *senses = nullptr;
  ASSERT_EQ(TWSMPairFaceSurfacesAcrossBend(l.outerBend, t.flat1, &count, &faces, &surfaces, &senses), TW_OK);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(faces[0], static_cast<int>(l.outerBend));
  EXPECT_EQ(faces[1], static_cast<int>(l.innerBend));
  const QZ_BOX_t placed = BoxOf(t.body), bracket = BoxOf(l.body);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(placed.coord[k], bracket.coord[k], 1e-9) << k;
  // The template bend's surface is the bend's cylinder again, facing the same way.
  QZ_tag_t own = 0;
  QZ_logical_t ownSense = QZ_LOGICAL_false;
  ASSERT_EQ(QZ_FACE_ask_oriented_surf(l.outerBend, &own, &ownSense), 0);
  EXPECT_EQ(senses[0] != 0, ownSense != QZ_LOGICAL_false);
  EXPECT_NEAR(BoxOf(t.bend).coord[0], BoxOf(l.outerBend).coord[0], 1e-9);
  QZ_MEMORY_free(faces);
  QZ_MEMORY_free(surfaces);
  QZ_MEMORY_free(senses);
  QZ_tag_t body = t.body;
  QZ_ENTITY_delete(1, &body);
}

// The move needs a readable template body and frames at straight edges; a move that cannot be
// made is never taken for one.
TEST(BendFaceReseat, AlignmentFailsWithoutABodyOrAFrame) {
  const smfix::LBracket l = Bracket();
  const Template t(l, false);
  const QZ_BOX_t before = BoxOf(t.body);
  QZ_tag_t arc = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, t.bend)) {
    QZ_tag_t curve = 0;
    QZ_class_t cls = 0;
    if (QZ_EDGE_ask_curve(e, &curve) == 0 && QZ_ENTITY_ask_class(curve, &cls) == 0 && cls == QZ_CLASS_circle) arc = e;
  }
  ASSERT_NE(arc, 0);
  const QZ_tag_t straight = smfix::CommonEdge(l.outerBend, l.outerFlat1);
  EXPECT_EQ(TWSMAlignBodyByEdgeFrames(l.outerBend, t.bend, straight, arc), 0);
  EXPECT_EQ(TWSMAlignBodyByEdgeFrames(l.outerBend, 987654321, straight, arc), TW_E_FAIL);
  EXPECT_NEAR(BoxOf(t.body).coord[0], before.coord[0], 1e-12);
  QZ_tag_t body = t.body;
  QZ_ENTITY_delete(1, &body);
}

// The side that moves is the one the fixed entity is not on; an edge of a Face1 face holds Face1.
TEST(BendFaceReseat, FixedEntityChoosesTheSideThatMoves) {
  const smfix::LBracket l = Bracket();
  const QZ_tag_t flat1Edge = Ask(QZ_FACE_ask_edges, l.outerFlat1)[0];
  struct Case {
    const char *name;
    QZ_tag_t fixed;
    QZ_tag_t moves, stays;
  } cases[] = {{"a Face2 face fixed", l.outerFlat2, l.outerFlat1, l.outerFlat2},
               {"an edge of a Face1 face fixed", flat1Edge, l.outerFlat2, l.outerFlat1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TAG_LIST region;
    TWTmat fold{};
    ASSERT_EQ(TWSMGetFixedSideRegionFoldMatrix(l.outerBend, c.fixed, &region, &fold), TW_OK);
    EXPECT_GE(region.find(static_cast<int>(c.moves)), 0);
    EXPECT_LT(region.find(static_cast<int>(c.stays)), 0);
    for (QZ_tag_t bend : {l.outerBend, l.innerBend}) EXPECT_LT(region.find(static_cast<int>(bend)), 0);
    // One flange: its two layers and its end (the side faces run along the bend as well).
    EXPECT_EQ(region.valid_count(), 3);
  }
}

// The whole re-seat on a template of the same bend: the surfaces are exchanged for equal ones and
// the loose side keeps its place (its fold matrix in the formed part is the identity), so the
// bracket keeps its volume; the lines imprinted at the bend edges' ends part each side face into
// flange, bend and flange (14 faces). A layer-2 bend's id is refused.
TEST(BendFaceReseat, ReseatOnAnEqualTemplateKeepsTheBracket) {
  const smfix::LBracket l = Bracket();
  const double volume = Volume(l.body);
  const size_t faceCount = Ask(QZ_BODY_ask_faces, l.body).size();
  for (bool innerBend : {true, false}) {
    SCOPED_TRACE(innerBend);
    const Template t(l, true);
    TWSMID id{};
    ASSERT_EQ(TWSMGetSMID(innerBend ? l.innerBend : l.outerBend, &id), 0);
    TAG_LIST templates;
    templates.add(static_cast<int>(t.flat1));
    EXPECT_EQ(TWSMReseatBendFaces(l.body, id, l.outerFlat2, 1.0, templates, 7), innerBend ? 0 : 1);
    EXPECT_NEAR(Volume(l.body), volume, 1e-9);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, l.body).size(), faceCount + 4);
    ExpectValid(l.body);
    QZ_tag_t body = t.body;
    QZ_ENTITY_delete(1, &body);
  }
}

// The face change takes a change done without the kernel's check (21451) as it takes a checked
// one (21450); any other status fails and the block stays as it was.
TEST(BendFaceReseat, FaceChangeAcceptsAnUncheckedChange) {
  struct Case {
    int armed;  // 0: none
    int status;
    double volume;
  } cases[] = {{0, TW_OK, 1100}, {QZ_local_status_nocheck_c, TW_OK, 1100}, {QZ_local_status_invalid_c, TW_E_FAIL, 1000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.armed);
    QZ_tag_t block = kbt::Block(10, 10, 10, 5, 5, 0);
    const int end = static_cast<int>(kbt::FaceAt(block, 0, 10));
    ASSERT_NE(end, 0);
    const QZ_VECTOR_t v{{1, 0, 0}};
    QZ_tag_t move = 0;
    ASSERT_EQ(QZ_TRANSF_create_translation(&v, &move), 0);
    if (c.armed) {
      ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_change:status", c.armed), 0);
    }
    EXPECT_EQ(TWSMChangeFacesBySurfacesAndTransform(0, nullptr, nullptr, nullptr, 1, &end, move, 0, 0, 0), c.status);
    QZ_TEST_clear_failures();
    EXPECT_NEAR(Volume(block), c.volume, 1e-9);
    QZ_ENTITY_delete(1, &move);
    QZ_ENTITY_delete(1, &block);
  }
}

}  // namespace

}  // namespace bend_face_reseat_test
