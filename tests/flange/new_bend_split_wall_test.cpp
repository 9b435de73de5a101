// The cut of a new bend's strips out of the part, held against the plain subtraction of the strips
// swept through the thickness: whichever way the cut goes, the part must come out as that
// subtraction leaves it (volume, counts, each face's size, place and attributes, the tags of the
// faces in front of the strips), also where the part behind the strips is more than they hold
// and where the kernel refuses the first try.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bend_tab.h"
#include "new_bend_split_fixtures.h"
#include "flange/new_bend_split.h"
#include "kernel_fixtures.h"

namespace new_bend_split_wall_test {

namespace {

constexpr int kFirstTag = 1000000;  // the kernel's tags count up from here

using bendtab::BottomFaceAt;
using bendtab::ImprintSegment;
using bendtab::MakeTab;
using bendtab::SplitArgs;
using bendtab::Tab;

// The kernel calls of the cut along the far wall and of the subtraction (the tab's feature and
// compute version take the older boolean).
constexpr const char *kWallCutCall = "QZ_BODY_boolean_2";
constexpr const char *kSubtractionCall = "QZ_BODY_boolean";
constexpr QZ_error_t kRefusal = QZ_ERROR_modelling_failure;

// Whether the function still holds the refusal armed for it; asking uses it up.
bool StillArmed(const char *function) {
  if (std::string(function) == "QZ_BODY_boolean_2")
    return QZ_BODY_boolean_2(0, 0, nullptr, nullptr, nullptr, nullptr) == kRefusal;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  return QZ_BODY_boolean(0, 0, nullptr, nullptr, &n, &bodies) == kRefusal;
}

// The attributes of an entity as text: each definition's name and integer values, in order. The
// face-and-bend records carry the ids the tab was given and values past the first tag are tags:
// both differ between two tabs made one after the other, so they are left out. The names the cut
// gives the slab's end walls are no part of the plain subtraction: withNames leaves them in.
std::string AttributeText(QZ_tag_t entity, bool withNames) {
  std::string text;
  int n = 0;
  QZ_tag_t *attribs = nullptr;
  EXPECT_EQ(QZ_ENTITY_ask_attribs(entity, 0, &n, &attribs), 0);
  for (QZ_tag_t attrib : kfix::Take(n, attribs)) {
    QZ_tag_t def = 0;
    QZ_ATTDEF_sf_t sf{};
    EXPECT_EQ(QZ_ATTRIB_ask_attdef(attrib, &def), 0);
    EXPECT_EQ(QZ_ATTDEF_ask(def, &sf), 0);
    const std::string name = sf.name ? sf.name : "?";
    if (withNames || name != "Tinsmith/KrMBindData") {
      text += "[" + name;
      for (int field = 0; field < sf.n_fields && name != "Tinsmith/SMFaceAndBend"; ++field) {
        if (sf.field_types[field] != QZ_ATTRIB_field_integer_c) continue;
        int count = 0;
        int *values = nullptr;
        EXPECT_EQ(QZ_ATTRIB_ask_ints(attrib, field, &count, &values), 0);
        for (int i = 0; i < count; ++i)
          text += values[i] >= kFirstTag ? std::string(" tag") : " " + std::to_string(values[i]);
        QZ_MEMORY_free(values);
      }
      text += "]";
    }
    QZ_MEMORY_free(const_cast<QZ_class_t *>(sf.owner_types));
    QZ_MEMORY_free(const_cast<int *>(sf.field_types));
  }
  return text;
}

// What the cut must keep the same: volume, counts, and each face's area, box and attributes
// (sorted: the faces' order in the body is no part of it).
struct Signature {
  double volume = 0;
  size_t faces = 0, edges = 0, vertices = 0;
  std::vector<std::string> rows;
};

Signature Sign(QZ_tag_t body, bool withNames = false) {
  Signature s;
  s.volume = kfix::Volume(body);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  s.faces = faces.size();
  s.edges = kfix::Ask(QZ_BODY_ask_edges, body).size();
  s.vertices = kfix::Ask(QZ_BODY_ask_vertices, body).size();
  for (QZ_tag_t face : faces) {
    const QZ_BOX_t b = ktest::Box(face);
    char row[200];
    std::snprintf(row, sizeof row, "%.6f | %.4f %.4f %.4f %.4f %.4f %.4f | ", kbt::Area(face), b.coord[0], b.coord[1],
                  b.coord[2], b.coord[3], b.coord[4], b.coord[5]);
    s.rows.push_back(row + AttributeText(face, withNames));
  }
  std::sort(s.rows.begin(), s.rows.end());
  return s;
}

void ExpectSame(const Signature &got, const Signature &want) {
  EXPECT_NEAR(got.volume, want.volume, 1e-9 * want.volume);
  EXPECT_EQ(got.faces, want.faces);
  EXPECT_EQ(got.edges, want.edges);
  EXPECT_EQ(got.vertices, want.vertices);
  EXPECT_EQ(got.rows, want.rows);
}

// One way to prepare the tab: lines imprinted across the bottom and the top, and what else the
// part holds before the cut.
struct Prepared {
  Tab tab;
  QZ_tag_t bendFace = 0, cutFace = 0;
};

enum class Extra { kNone, kFarHole, kBossUnderStrip };

Prepared Prepare(bool twoStrips, Extra extra) {
  Prepared p;
  p.tab = MakeTab();
  const QZ_tag_t body = p.tab.body;
  if (extra == Extra::kFarHole) {
    QZ_AXIS2_sf_t basis{{{100, 50, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
    QZ_tag_t pin = 0;
    EXPECT_EQ(QZ_BODY_create_solid_cyl(5, 4, &basis, &pin), 0);
    QZ_BODY_boolean_o_t options{};
    EXPECT_EQ(QZ_BODY_boolean_o_m(&options), 0);
    options.function = QZ_boolean_subtract_c;
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    EXPECT_EQ(QZ_BODY_boolean(body, 1, &pin, &options, &n, &bodies), 0);
    QZ_MEMORY_free(bodies);
  } else if (extra == Extra::kBossUnderStrip) {
    // Material behind the strips that their slab does not hold: a block under the bottom strip.
    QZ_tag_t boss = kbt::Block(20, 2, 3, 100, 1, -3);
    QZ_BODY_boolean_o_t options{};
    EXPECT_EQ(QZ_BODY_boolean_o_m(&options), 0);
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    EXPECT_EQ(QZ_BODY_boolean(body, 1, &boss, &options, &n, &bodies), 0);
    QZ_MEMORY_free(bodies);
  }
  for (double z : {0.0, 2.0}) ImprintSegment(body, {0, 4, z}, {200, 4, z});
  if (twoStrips) ImprintSegment(body, {0, 2, 0}, {200, 2, 0});
  p.bendFace = BottomFaceAt(body, 50, 3);
  p.cutFace = twoStrips ? BottomFaceAt(body, 50, 1) : 0;
  return p;
}

// The part minus its strips swept up through the thickness, as a plain subtraction.
Signature Subtracted(const Prepared &p) {
  std::vector<QZ_tag_t> strips = {p.bendFace};
  if (p.cutFace) strips.push_back(p.cutFace);
  QZ_tag_t slab = 0;
  EXPECT_EQ(QZ_FACE_make_sheet_body(static_cast<int>(strips.size()), strips.data(), &slab), 0);
  EXPECT_EQ(QZ_TOPOL_delete_redundant(slab), 0);
  const QZ_VECTOR_t up{{0, 0, 2}};
  int nLaterals = 0, check = 0;
  QZ_tag_t *laterals = nullptr, *bases = nullptr;
  EXPECT_EQ(QZ_BODY_sweep(slab, &up, QZ_LOGICAL_false, &nLaterals, &laterals, &bases, &check), 0);
  QZ_MEMORY_free(laterals);
  QZ_MEMORY_free(bases);
  QZ_BODY_boolean_o_t options{};
  EXPECT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_subtract_c;
  options.merge_imprinted = QZ_LOGICAL_true;
  options.allow_disjoint = QZ_LOGICAL_true;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_BODY_boolean(p.tab.body, 1, &slab, &options, &n, &bodies), 0);
  const std::vector<QZ_tag_t> pieces = kfix::Take(n, bodies);
  if (pieces.empty()) return {};
  // Of two pieces the cut keeps the one that is not the part.
  const QZ_tag_t kept = pieces.size() == 2 && pieces[0] == p.tab.body ? pieces[1] : pieces[0];
  return Sign(kept);
}

struct WallCase {
  const char *name;
  bool twoStrips;
  Extra extra;
  bool syncData;
  bool wallCut;  // the part is cut along the slab's far wall, not the slab subtracted
};

TWSMSplitArgs ArgsFor(const Prepared &p, const WallCase &c, int *body) {
  TWSMSplitArgs a = SplitArgs(p.tab, p.bendFace, p.cutFace, body);
  a.wantSyncData = c.syncData ? 1 : 0;
  return a;
}

// The cut with the kernel refusing the cut along the far wall, so that the subtraction makes it,
// names included: the refusal must have been met.
Signature RefusedWallCut(const WallCase &c) {
  const Prepared p = Prepare(c.twoStrips, c.extra);
  int body = p.tab.body;
  EXPECT_EQ(QZ_TEST_fail_next(kWallCutCall, kRefusal), 0);
  EXPECT_EQ(TWSMSplitBodyAtNewBend(ArgsFor(p, c, &body)), 0);
  EXPECT_FALSE(StillArmed(kWallCutCall));
  EXPECT_EQ(QZ_TEST_clear_failures(), 0);
  return Sign(body, true);
}

class NewBendSplitAgainstSubtraction : public ::testing::TestWithParam<WallCase> {};

TEST_P(NewBendSplitAgainstSubtraction, LeavesWhatTheSubtractionLeaves) {
  const WallCase &c = GetParam();
  const Prepared reference = Prepare(c.twoStrips, c.extra);
  const Signature want = Subtracted(reference);
  ASSERT_GT(want.faces, 0u);
  const Signature wantNamed = RefusedWallCut(c);

  const Prepared p = Prepare(c.twoStrips, c.extra);
  ASSERT_TRUE(p.bendFace);
  const QZ_tag_t top = bendtab::TopFaceAt(p.tab.body, 50, 100), back = kbt::FaceAt(p.tab.body, 1, 150);
  ASSERT_TRUE(top && back);
  int body = p.tab.body;
  // Where the wall cut is meant, the subtraction is refused: only the wall cut can succeed, and
  // the refusal is left unmet.
  if (c.wallCut) {
    ASSERT_EQ(QZ_TEST_fail_next(kSubtractionCall, kRefusal), 0);
  }
  const int status = TWSMSplitBodyAtNewBend(ArgsFor(p, c, &body));
  EXPECT_EQ(StillArmed(kSubtractionCall), c.wallCut);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  ASSERT_EQ(status, 0);
  ExpectSame(Sign(body), want);
  ExpectSame(Sign(body, true), wantNamed);
  if (c.wallCut) {
    // The part keeps its tag and so do its faces in front of the strips.
    EXPECT_EQ(body, static_cast<int>(p.tab.body));
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
    EXPECT_TRUE(kbt::Contains(faces, back));
    EXPECT_TRUE(kbt::Contains(faces, top));
  }
  kfix::ExpectValid(body);
}

INSTANTIATE_TEST_SUITE_P(
    Strips, NewBendSplitAgainstSubtraction,
    ::testing::Values(WallCase{"OneStrip", false, Extra::kNone, false, true},
                      WallCase{"TwoStrips", true, Extra::kNone, false, true},
                      WallCase{"FarHoleWithSyncData", false, Extra::kFarHole, true, true},
                      WallCase{"BossUnderTheStrip", false, Extra::kBossUnderStrip, false, false}),
    [](const ::testing::TestParamInfo<WallCase> &info) { return std::string(info.param.name); });

TEST(NewBendSplitWall, AKernelRefusalOfTheCutLeavesTheSubtractionToDoIt) {
  const Prepared reference = Prepare(false, Extra::kNone);
  const Signature want = Subtracted(reference);
  const Prepared p = Prepare(false, Extra::kNone);
  int body = p.tab.body;
  ASSERT_EQ(QZ_TEST_fail_next(kWallCutCall, kRefusal), 0);
  const int status = TWSMSplitBodyAtNewBend(SplitArgs(p.tab, p.bendFace, 0, &body));
  EXPECT_FALSE(StillArmed(kWallCutCall));  // the cut along the wall met the refusal
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(body, static_cast<int>(p.tab.body));
  ExpectSame(Sign(body), want);
  kfix::ExpectValid(body);
}

}  // namespace

}  // namespace new_bend_split_wall_test
