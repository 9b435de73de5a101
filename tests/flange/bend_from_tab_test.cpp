// A bend from a flat strip of a tab: a plate x 0..30, y 0..20, z 0..1 whose top and bottom faces
// are cut at x = 10 and x = 10 + w (the strip) into tab, strip and web; the deformed-bend update
// folds the strip into a quarter turn at R 2.
#include "flange/bend_from_tab.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"
#include "tinsmith/zb_api.h"

namespace bend_from_tab_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kStrip = 1.4 * kPi / 2;  // NF 0.4 at R 2, T 1, a quarter turn
constexpr int kFail = static_cast<int>(0x80004005);

void Imprint(QZ_tag_t face, double px, double py, double pz, double dx, double dy, double t0, double t1) {
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{px, py, pz}};
  sf.basis_set.axis = QZ_VECTOR_t{{dx, dy, 0}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  int ne = 0, nf = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(face, line, t0, t1, &ne, &edges, &nf, &faces), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
}

// The face on the plane z = level whose box spans x0..x1 (and y0..y1).
QZ_tag_t FaceSpanning(QZ_tag_t body, double level, double x0, double x1, double y0 = 0, double y1 = 20) {
  for (QZ_tag_t f : kbt::FacesAt(body, 2, level)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[0] - x0) < 1e-6 && std::fabs(b.coord[3] - x1) < 1e-6 && std::fabs(b.coord[1] - y0) < 1e-6 &&
        std::fabs(b.coord[4] - y1) < 1e-6)
      return f;
  }
  return 0;
}

struct StripPlate {
  QZ_tag_t body = 0, tab = 0, web = 0, tabTwin = 0, webTwin = 0;
  std::vector<QZ_tag_t> strips, twins;
};

// pieces: the number of strip faces, the strip cut across at equal steps in y.
StripPlate MakeStripPlate(int pieces) {
  StripPlate p;
  p.body = kbt::Block(30, 20, 1, 15, 10, 0);
  for (double z : {0.0, 1.0}) {
    for (double x : {10.0, 10.0 + kStrip})
      for (QZ_tag_t f : kbt::FacesAt(p.body, 2, z)) {
        const QZ_BOX_t b = ktest::Box(f);
        if (b.coord[0] < x - 1e-6 && x + 1e-6 < b.coord[3]) Imprint(f, x, 0, z, 0, 1, 0, 20);
      }
    for (int k = 1; k < pieces; ++k) {
      const QZ_tag_t strip = FaceSpanning(p.body, z, 10, 10 + kStrip, (k - 1) * 20.0 / pieces, 20);
      Imprint(strip, 10, k * 20.0 / pieces, z, 1, 0, 0, kStrip);
    }
  }
  p.tab = FaceSpanning(p.body, 1, 0, 10);
  p.web = FaceSpanning(p.body, 1, 10 + kStrip, 30);
  p.tabTwin = FaceSpanning(p.body, 0, 0, 10);
  p.webTwin = FaceSpanning(p.body, 0, 10 + kStrip, 30);
  for (int k = 0; k < pieces; ++k) {
    const double y0 = k * 20.0 / pieces, y1 = (k + 1) * 20.0 / pieces;
    p.strips.push_back(FaceSpanning(p.body, 1, 10, 10 + kStrip, y0, y1));
    p.twins.push_back(FaceSpanning(p.body, 0, 10, 10 + kStrip, y0, y1));
  }
  return p;
}

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

struct Read {
  int type = 0, props = 0, layer = 0;
  double radius = 0, nf = 0, angle = 0;
  TWSMID id{}, other{}, group{}, face1{}, face2{};
};
// A face attribute made as one holds the first fields alone.
Read ReadFab(QZ_tag_t face, bool bendFields = true) {
  Read r;
  int a = 0;
  EXPECT_NE(TWSMGetFABAttributeTag(face, &a), 0) << face;
  EXPECT_EQ(TWSMFABAttrGetAttribType(&a, &r.type), 0);
  EXPECT_EQ(TWSMFABAttrGetProps(&a, &r.props), 0);
  EXPECT_EQ(TWSMFABAttrGetLayer(&a, &r.layer), 0);
  EXPECT_EQ(TWSMFABAttrGetId(&a, &r.id), 0);
  EXPECT_EQ(TWSMFABAttrGetOtherId(&a, &r.other), 0);
  if (!bendFields) return r;
  EXPECT_EQ(TWSMFABAttrGetRadius(&a, &r.radius), 0);
  EXPECT_EQ(TWSMFABAttrGetNF(&a, &r.nf), 0);
  EXPECT_EQ(TWSMFABAttrGetBendAngle(&a, &r.angle), 0);
  EXPECT_EQ(TWSMFABAttrGetGroupId(&a, &r.group), 0);
  EXPECT_EQ(TWSMFABAttrGetFace1Id(&a, &r.face1), 0);
  EXPECT_EQ(TWSMFABAttrGetFace2Id(&a, &r.face2), 0);
  return r;
}

TEST(BendFromTab, RefusedRequestsChangeNothing) {
  StripPlate p = MakeStripPlate(1);
  ASSERT_TRUE(p.tab && p.strips[0] && p.web);
  const snap::Part before = snap::Take(p.body);
  const int strip[1] = {static_cast<int>(p.strips[0])};
  struct Case {
    const char *what;
    int count;
    double radius, angle, thickness;
  } cases[] = {
      {"thickness equal to the radius", 1, 2, kPi / 2, 2},
      {"thickness below 1e-5", 1, 2, kPi / 2, 1e-6},
      {"no strip faces", 0, 2, kPi / 2, 1},
      {"angle below 1e-8", 1, 2, 1e-9, 1},
      {"NaN angle", 1, 2, std::nan(""), 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TWSMCreateBendFromTab(p.body, p.tab, c.count, strip, c.radius, c.angle, 0.5, c.thickness, 0, 0, 0), kFail)
        << c.what;
    EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "") << c.what;
  }
  // A tab face of the sheet whose twin carries no face attribute.
  int a = 0;
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(p.tab, &a).Success());
  const snap::Part named = snap::Take(p.body);
  EXPECT_EQ(TWSMCreateBendFromTab(p.body, p.tab, 1, strip, 2, kPi / 2, 0.5, 1, 0, 0, 0), kFail);
  EXPECT_EQ(snap::Diff(named, snap::Take(p.body)), "");
  QZ_ENTITY_delete(1, &p.body);
}

// The bend faces the update leaves, outer (props 0x4) and inner (0x2), with their attributes.
std::vector<Read> BendFaces(QZ_tag_t body, int side) {
  std::vector<Read> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int a = 0, type = 0, props = 0;
    if (!TWSMGetFABAttributeTag(f, &a)) continue;
    EXPECT_EQ(TWSMFABAttrGetAttribType(&a, &type), 0);
    EXPECT_TRUE(type == 1 || type == 2) << "a deformed attribute is left on face " << f;
    if (type == 2 && TWSMFABAttrGetProps(&a, &props) == 0 && (props & side)) out.push_back(ReadFab(f));
  }
  return out;
}

// Three strip faces folded a quarter turn at R 2: each side's bend faces share one id and carry
// the neutral factor the strip's width gives, whatever the caller passed. The web's side along
// the bend is then three edges; the web still follows the bend down: the tab, the quarter ring
// of radii 1 and 2, 20 long, and the web (30 - 10 - w) x 20 x 1, as with one strip face.
TEST(BendFromTab, ThreeStripFacesFoldedIntoOneBend) {
  StripPlate p = MakeStripPlate(3);
  ASSERT_TRUE(p.tab && p.web && p.tabTwin && p.webTwin);
  std::vector<int> strips(p.strips.begin(), p.strips.end());
  ASSERT_EQ(TWSMCreateBendFromTab(p.body, p.tab, 3, strips.data(), 2, kPi / 2, 0.33, 1, 0, 0, 0), 0);
  kfix::ExpectValid(p.body);
  EXPECT_NEAR(kfix::Volume(p.body), 200 + 15 * kPi + 20 * (20 - kStrip), 1e-8);
  const QZ_BOX_t box = ktest::Box(p.body);
  EXPECT_NEAR(box.coord[2], -1 - (20 - kStrip), 1e-6);  // the web's far end, straight below the bend
  EXPECT_NEAR(box.coord[3], 12, 1e-6);  // boxes carry the kernel's 1e-7 margin
  const std::vector<Read> outer = BendFaces(p.body, 0x4), inner = BendFaces(p.body, 0x2);
  ASSERT_EQ(outer.size(), 3u);
  ASSERT_EQ(inner.size(), 3u);
  for (const std::vector<Read> *side : {&outer, &inner})
    for (const Read &r : *side) {
      EXPECT_NEAR(r.nf, 0.4, 1e-9);
      EXPECT_EQ(r.radius, side == &outer ? 2.0 : 1.0);
      EXPECT_TRUE(SameId(r.id, (*side)[0].id));
      EXPECT_TRUE(SameId(r.other, (side == &outer ? inner : outer)[0].id));
      EXPECT_TRUE(SameId(r.group, r.id));
      EXPECT_FALSE(SameId(r.face2, TWSMID{0, 0}));  // the web it was made with
    }
  EXPECT_FALSE(SameId(outer[0].id, inner[0].id));
  EXPECT_FALSE(SameId(outer[0].face2, inner[0].face2));
  QZ_ENTITY_delete(1, &p.body);
}

// Told a thickness 1e-6 more than the sheet's, the web's twin is not at that thickness: no
// webs, and the bend keeps a null Face2Id.
TEST(BendFromTab, AWebTwinOffTheThicknessMakesNoWebs) {
  StripPlate p = MakeStripPlate(1);
  const int strip[1] = {static_cast<int>(p.strips[0])};
  ASSERT_EQ(TWSMCreateBendFromTab(p.body, p.tab, 1, strip, 2, kPi / 2, 0.33, 1 + 1e-6, 0, 0, 0), 0);
  for (int side : {0x4, 0x2}) {
    const std::vector<Read> faces = BendFaces(p.body, side);
    ASSERT_FALSE(faces.empty()) << side;
    for (const Read &r : faces) EXPECT_TRUE(SameId(r.face2, TWSMID{0, 0})) << side;
  }
  QZ_ENTITY_delete(1, &p.body);
}

// Through the export: the strip (w x 20 x 1) becomes a quarter ring of radii 1 and 2, 20 long,
// between tab and web; a refused request leaves the part as it was.
TEST(BendFromTab, ThroughTheExport) {
  StripPlate p = MakeStripPlate(1);
  const snap::Part before = snap::Take(p.body);
  const int strip[1] = {static_cast<int>(p.strips[0])};
  EXPECT_EQ(ZB_api_CreateBendFromTab(p.body, p.tab, 1, strip, 2, kPi / 2, 0.33, 2, 0, 0), 900);
  EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
  EXPECT_EQ(ZB_api_CreateBendFromTab(p.body, p.tab, 1, strip, 2, kPi / 2, 0.33, 1, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(p.body), 600 - 20 * kStrip + 15 * kPi, 1e-3);
  kfix::ExpectValid(p.body);
  QZ_ENTITY_delete(1, &p.body);
}

}  // namespace

}  // namespace bend_from_tab_test
