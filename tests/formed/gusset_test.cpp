// The gusset pressed across a bend: its volume by the formula of the rib less the hollow, one
// clean solid, its skins paired across the layers, strike lines and face-on-bend marks; the
// refusals with their error numbers, each leaving the part as it was.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <map>
#include <vector>

#include "base/common.h"
#include "formed/gusset.h"
#include "diagnostics/kernel_call_names.h"
#include "formed/gusset_body.h"
#include "formed/gusset_diagnostics.h"
#include "formed/gusset_faces.h"
#include "formed/gusset_driver.h"
#include "kernel_fixtures.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "model_snapshot.h"
#include "refusal_rows.h"
#include "moniker/fab_accessors.h"
#include "moniker/face_on_bend.h"
#include "moniker/monikers.h"
#include "moniker/strike_lines.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"
#include "unfold/faces_on_bends.h"
#include "tinsmith/zb_api.h"

namespace gusset_test {
namespace {

// The strike-line record is packed to 4 bytes: its points are copied out, never read through a
// double pointer that may be misaligned.
TWPoint3 StrikePoint(const void *point) {
  double c[3];
  std::memcpy(c, point, sizeof c);
  return TWPointFrom(c);
}

constexpr double kPi = 3.141592653589793;
constexpr int kFeatureId = 77;

// The bracket's gusset of size s (inner radius R 1, thickness T 1): d = s - R - T, the rib's
// section A_rib and the hollow's A_cav, and the volume a gusset of width w adds.
double GussetVolume(double s, double w, double R = 1, double T = 1) {
  const double d = s - R - T;
  const double rib = std::pow(2 * R + d * std::sqrt(2.0), 2) / 2 - R * R * (1 - kPi / 4);
  const double cav = std::pow(2 * (R + T) + (d - T) * std::sqrt(2.0), 2) / 2 - (R + T) * (R + T) * (1 - kPi / 4);
  return w * rib - (w - 2 * T) * cav;
}

// The same gusset with a formed radius r on its top-to-side edges: each of the rib's two loses
// r^2 (1 - pi/4) along its length between the inner flats, 2d + 2 sqrt 2 R, and each of the
// hollow's gains as much along its own between the outer flats, (2 sqrt 2 - 2) T longer; the
// rounds end on the flats.
double FormedGussetVolume(double s, double w, double r, double R = 1, double T = 1) {
  return GussetVolume(s, w, R, T) + 2 * r * r * (1 - kPi / 4) * (2 * std::sqrt(2.0) - 2) * T;
}

// The same gusset with its sides turned by the taper angle a about the top: at depth s below the
// top line the wall is w - 2 s tan a wide and the hollow w - 2 t / cos a - 2 s tan a (its sides
// parallel to the rib's, t apart). The rib's section is the triangle of height H below the top,
// apex at the inner flats' corner, less the round's corner of radius R there; the hollow's the
// triangle from t below the top to the outer flats' corner (H + T sqrt 2) less the corner of radius
// R + T. With the first moments M about the top line (triangle H^3 / 3 or h^2 (t + h / 3); a corner
// of radius r at depth D: r^2 (1 - pi/4) D - sqrt 2 r^3 (5/6 - pi/4)):
// dV = w A_rib - (w - 2T / cos a) A_cav - 2 tan a (M_rib - M_cav).
double TaperedGussetVolume(double s, double w, double a, double R = 1, double T = 1) {
  const double d = s - R - T, h = (2 * R + d * std::sqrt(2.0)) / std::sqrt(2.0), deep = h + T * std::sqrt(2.0);
  const auto corner = [](double r, double depth, double *area) {
    *area = r * r * (1 - kPi / 4);
    return *area * depth - std::sqrt(2.0) * r * r * r * (5.0 / 6 - kPi / 4);
  };
  double ribCorner = 0, cavCorner = 0;
  const double ribM = h * h * h / 3 - corner(R, h, &ribCorner), ribA = h * h - ribCorner;
  const double hc = deep - T;
  const double cavM = hc * hc * (T + hc / 3) - corner(R + T, deep, &cavCorner), cavA = hc * hc - cavCorner;
  return w * ribA - (w - 2 * T / std::cos(a)) * cavA - 2 * std::tan(a) * (ribM - cavM);
}

struct Bracket {
  smfix::LBracket l;
  QZ_tag_t arc0 = 0;
  int32_t picks[1] = {0};
};

void MakeBracket(Bracket *b) {
  b->l = smfix::MakeLBracket();
  b->arc0 = smfix::ArcOfFaceAt(b->l.outerBend, 0.0);
  b->picks[0] = b->l.outerBend;
}

// The host's request: a gusset at the bracket's outer bend from the arc at y 0.
TWGussetRequest Request(const Bracket &b, double size, double width, double offset) {
  TWGussetRequest r{};
  r.featureId = kFeatureId;
  r.kind = kKrMGussetAtBend;
  r.size = size;
  r.width = width;
  r.shape = kKrMGussetFormedRadius;
  r.patternType = kKrMGussetPatternNone;
  r.offset = offset;
  r.thicknessSide = 3;
  r.materialSide = 44;
  r.body = b.l.body;
  r.entityCount = 1;
  r.entities = b.picks;
  r.extraEntity = b.arc0;
  return r;
}

KrMGussetParams Params(const Bracket &b, double size, double width, double offset) {
  KrMGussetParams p;
  p.size = size, p.width = width, p.offset = offset;
  p.bendFace = b.l.outerBend;
  p.inputEntities.add(b.l.outerBend);
  p.inputEntities.add(b.arc0);
  return p;
}

// The request becomes a drawn profile (kind 2): the line z = x + 7 from (1,5,8) to (-6,5,1) in the
// plane y 5, the bend gusset's section line of size 2 + 5 / sqrt 2.
void DrawLine(TWGussetRequest *r) {
  r->kind = kKrMGussetFromProfile;
  r->materialSide = 0;
  r->sectionWire = kbt::PolylineWire({{1, 5, 8}, {-6, 5, 1}});
  r->sectionOrigin[0] = -2.5, r->sectionOrigin[1] = 5, r->sectionOrigin[2] = 4.5;
  r->sectionNormal[1] = 1;
}

// The request becomes a drawn profile (kind 2) in the plane y 5.
void DrawnIn(TWGussetRequest *r, QZ_tag_t wire) {
  r->kind = kKrMGussetFromProfile;
  r->entityCount = 0, r->entities = nullptr, r->extraEntity = 0;
  r->materialSide = 0;
  r->sectionWire = wire;
  r->sectionOrigin[0] = -4.242641, r->sectionOrigin[1] = 5, r->sectionOrigin[2] = 6.242641;
  r->sectionNormal[1] = 1;
}

// A drawn arc: radius 6 about (0, 5, 2) from 100 to 170 degrees (the circle's parameter runs from
// +x towards +z), carried on along its circle to the flats.
void DrawArc(TWGussetRequest *r) {
  const QZ_CIRCLE_sf_t sf{{{{0, 5, 2}}, {{0, -1, 0}}, {{1, 0, 0}}}, 6.0};
  QZ_tag_t circle = 0, wire = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_INTERVAL_t span{{100 * kPi / 180, 170 * kPi / 180}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &circle, &span, &wire), 0);
  DrawnIn(r, wire);
}

// A line then an arc: (1,5,8) to (-3,5,4) on z = x + 7, then round the bend's axis (radius sqrt 13)
// to 185 degrees, tangent to the line where they meet.
void DrawLineThenArc(TWGussetRequest *r) {
  const double d = 4 * std::sqrt(2.0);
  const QZ_LINE_sf_t lsf{{{{1, 5, 8}}, {{-1 / std::sqrt(2.0), 0, -1 / std::sqrt(2.0)}}}};
  const QZ_CIRCLE_sf_t csf{{{{0, 5, 2}}, {{0, -1, 0}}, {{1, 0, 0}}}, std::sqrt(13.0)};
  QZ_tag_t curves[2] = {0, 0}, wire = 0;
  ASSERT_EQ(QZ_LINE_create(&lsf, &curves[0]), 0);
  ASSERT_EQ(QZ_CIRCLE_create(&csf, &curves[1]), 0);
  const QZ_INTERVAL_t spans[2] = {{{0, d}}, {{std::atan2(2.0, -3.0), 185 * kPi / 180}}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(2, curves, spans, &wire), 0);
  DrawnIn(r, wire);
}

std::vector<QZ_tag_t> Faces(QZ_tag_t body) { return snap::Listed(QZ_BODY_ask_faces, body); }

TEST(Gusset, VolumeOfTheHollowRib) {
  Bracket b;
  MakeBracket(&b);
  ASSERT_NE(b.arc0, 0);
  const double before = kfix::Volume(b.l.body);
  const TWGussetRequest r = Request(b, 5, 4, 5);
  ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
  EXPECT_NEAR(GussetVolume(5, 4), 32.172116, 1e-6);
  EXPECT_NEAR(kfix::Volume(b.l.body) - before, 32.172116, 1e-5);
  kfix::ExpectValid(b.l.body);
  int lumps = 0;
  QZ_tag_t *regions = nullptr;
  ASSERT_EQ(QZ_BODY_ask_regions(b.l.body, &lumps, &regions), 0);
  QZ_MEMORY_free(regions);
  EXPECT_EQ(lumps, 2);  // one solid region beside the outside
}

// The faces the gusset named, by their name's value: 1 top, 2 and 3 sides, 11 to 13 the hollow's.
std::map<int, QZ_tag_t> GussetFaces(QZ_tag_t body) {
  std::map<int, QZ_tag_t> out;
  for (QZ_tag_t f : Faces(body)) {
    KrMMonikerName name{};
    if (KrMGetMoniker(f, &name) == 0 && name.extra == kFeatureId) out[name.value] = f;
  }
  return out;
}

// Each skin of the gusset is a deform face; a face and the hollow's face beside it are on layers
// 1 and 2 and name each other.

// The faces of the list whose sheet-metal id is the face's other-layer id: 1 for a deform face
// paired across the sheet; -1 for a face without the deform-face attribute.
int TwinsOf(QZ_tag_t f, const std::vector<QZ_tag_t> &faces) {
  int attribute = 0;
  TWSMID other{};
  if (!TWSMHasSMDeformFaceAttribute(f, &attribute) || TWSMFABAttrGetOtherId(&attribute, &other) != 0) return -1;
  int twins = 0;
  for (QZ_tag_t g : faces) {
    TWSMID id{};
    twins += TWSMGetSMID(g, &id) == 0 && id.word0 == other.word0 && id.word1 == other.word1;
  }
  return twins;
}

// A gusset from a drawn profile (kind 2): its rib grown to the inner flats by the rib tool (the
// profile's ends carried on to them), hollowed the sheet's thickness towards the bend and open
// through the sheet. The rib's section is the profile's polygon against the inner flats z 1 and
// x 1 less the bend's round 1 - pi/4; the hollow's the profile moved 1 towards the bend, against the
// outer flats z 0 and x 2, less 4 (1 - pi/4). Width 4: dV = 4 rib - 2 hollow.
// - one edge drawn short of both flats, z = x + 7: rib 24.5, hollow corners (2,0), (-6.414214,0),
//   (2,8.414214): dV 41.314251 (the bend gusset's formula of size 2 + 5 / sqrt 2);
// - two edges (2,8)-(-1,3)-(-6,0): rib (1,1), (-13/3,1), (-1,3), (1,19/3) = 32/3; hollow (2,0),
//   (-4.056349,0), (-0.271131,2.271131), (2,6.056349) = 13.754763: dV 16.015548.
// The rib lies on the thickness side of the section plane y 5; the strike points are where the top
// line, cut halfway through the wall, meets the inner flats.
TEST(Gusset, DrawnProfile) {
  struct Case {
    const char *what;
    std::vector<std::array<double, 3>> points;
    int thicknessSide;
    double dV, yLow;
    TWPoint3 strikeLow, strikeHigh;
  };
  const Case cases[] = {
      {"one edge, astride", {{1, 5, 8}, {-6, 5, 1}}, 3, 41.314251, 3, {-6, 5, 1}, {1, 5, 8}},
      {"one edge, side 1", {{1, 5, 8}, {-6, 5, 1}}, 1, 41.314251, 1, {-6, 3, 1}, {1, 3, 8}},
      {"one edge, side 2", {{1, 5, 8}, {-6, 5, 1}}, 2, 41.314251, 5, {-6, 7, 1}, {1, 7, 8}},
      {"two edges", {{2, 5, 8}, {-1, 5, 3}, {-6, 5, 0}}, 3, 16.015548, 3, {-13.0 / 3, 5, 1}, {1, 5, 19.0 / 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bracket b;
    MakeBracket(&b);
    // The gusset stands on the bend its rib meets: the inner one.
    TWSMID bendId{};
    ASSERT_EQ(TWSMGetSMID(b.l.innerBend, &bendId), 0);
    const double before = kfix::Volume(b.l.body);
    TWGussetRequest r = Request(b, 5, 4, 5);
    r.kind = kKrMGussetFromProfile;
    r.entityCount = 0;
    r.entities = nullptr;
    r.extraEntity = 0;
    r.thicknessSide = c.thicknessSide;
    r.materialSide = 0;
    r.sectionWire = kbt::PolylineWire(c.points);
    r.sectionOrigin[0] = -2.5, r.sectionOrigin[1] = 5, r.sectionOrigin[2] = 4.5;
    r.sectionNormal[1] = 1;
    ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
    EXPECT_NEAR(kfix::Volume(b.l.body) - before, c.dV, 1e-5);
    kfix::ExpectValid(b.l.body);
    EXPECT_FALSE(TWEntityExists(r.sectionWire));
    // The gusset's faces: two sides and a top face per edge, each with its hollow twin.
    std::vector<QZ_tag_t> faces;
    for (QZ_tag_t f : Faces(b.l.body)) {
      KrMMonikerName name{};
      if (KrMGetMoniker(f, &name) == 0 && name.extra == kFeatureId) faces.push_back(f);
    }
    const size_t edges = c.points.size() - 1;
    EXPECT_EQ(faces.size(), 2 * (2 + edges));
    QZ_BOX_t box{{1e9, 1e9, 1e9, -1e9, -1e9, -1e9}};
    for (QZ_tag_t f : faces) {
      QZ_BOX_t fb{};
      ASSERT_EQ(QZ_TOPOL_find_box(f, &fb), 0);
      for (int k = 0; k < 3; ++k) box.coord[k] = std::min(box.coord[k], fb.coord[k]);
      for (int k = 3; k < 6; ++k) box.coord[k] = std::max(box.coord[k], fb.coord[k]);
      // A deform face paired with its twin across the sheet, marked on the bend.
      EXPECT_EQ(TwinsOf(f, faces), 1);
      int words[4] = {0, 0, 0, 0};
      ASSERT_EQ(KrFaceOnBendGetIntAttributes(f, words), 0);
      EXPECT_EQ(std::vector<int>(words, words + 4), (std::vector<int>{140, kFeatureId, bendId.word0, bendId.word1}));
      std::vector<KrStrikeLineInfo> lines;
      ASSERT_EQ(KrGetStrikeLineAttributes(f, &lines), 0);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].kind, 3);
      const TWPoint3 p = TWPointFrom(lines[0].point1), q = TWPointFrom(lines[0].point2);
      EXPECT_NEAR(TWDistance(p.z < q.z ? p : q, c.strikeLow), 0, 1e-6);
      EXPECT_NEAR(TWDistance(p.z < q.z ? q : p, c.strikeHigh), 0, 1e-6);
    }
    EXPECT_NEAR(box.coord[1], c.yLow, 1e-9);
    EXPECT_NEAR(box.coord[4], c.yLow + 4, 1e-9);
  }
}

// A drawn arc about the bend's axis (y-wise through x 0, z 2), radius 6, from 100 to 170 degrees
// in the x-z plane at y 5: the rib tool carries it round to the inner flats; the hollow is the arc
// of radius 5 against the outer flats. Rib: the disc of radius 6 above z 1 and left of x 1, less the
// bend's corner 1 - pi/4; hollow: the disc of radius 5 above z 0 and left of x 2, less 4 (1 - pi/4).
// Each disc's part cut by two chords at distance c: pi r^2 - 2 seg + the corner beyond both.
TEST(Gusset, DrawnArc) {
  const auto F = [](double x, double r) { return 0.5 * (x * std::sqrt(r * r - x * x) + r * r * std::asin(x / r)); };
  const auto inside = [&](double r, double c) {
    const double seg = r * r * std::acos(c / r) - c * std::sqrt(r * r - c * c), top = std::sqrt(r * r - c * c);
    return kPi * r * r - 2 * seg + (F(top, r) - F(c, r) - c * (top - c));
  };
  const double rib = inside(6, 1) - (1 - kPi / 4), hollow = inside(5, 2) - 4 * (1 - kPi / 4);
  EXPECT_NEAR(4 * rib - 2 * hollow, 79.556532, 1e-6);
  Bracket b;
  MakeBracket(&b);
  TWGussetRequest r = Request(b, 5, 4, 5);
  DrawArc(&r);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const double before = kfix::Volume(b.l.body);
  ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
  EXPECT_NEAR(kfix::Volume(b.l.body) - before, 79.556532, 1e-5);
  kfix::ExpectValid(b.l.body);
  // Top and two sides, each with its hollow twin: deform faces paired one to one.
  std::vector<QZ_tag_t> faces;
  for (QZ_tag_t f : Faces(b.l.body)) {
    KrMMonikerName name{};
    if (KrMGetMoniker(f, &name) == 0 && name.extra == kFeatureId) faces.push_back(f);
  }
  ASSERT_EQ(faces.size(), 6u);
  for (QZ_tag_t f : faces) EXPECT_EQ(TwinsOf(f, faces), 1);
  // A line then an arc: (1,5,8) to (-3,5,4) on z = x + 7, then round the bend's axis (radius sqrt 13)
  // to 185 degrees, carried on to the inner flat at x = -sqrt 12. Rib: the polygon (1,1), (1,8),
  // (-3,4), (-sqrt 12,1) and the arc's segment, less 1 - pi/4: 21.166193; hollow: the line moved to
  // z = x + 7 - sqrt 2 meets the circle of radius sqrt 13 - 1 at (-2.217137, 3.368650), which
  // runs on to (-1.669999, 0): polygon from (2,0) and (2, 9 - sqrt 2) with its segment, less
  // 4 (1 - pi/4): 22.805942. dV = 4 x 21.166193 - 2 x 22.805942.
  {
    Bracket m;
    MakeBracket(&m);
    TWGussetRequest mixed = Request(m, 5, 4, 5);
    DrawLineThenArc(&mixed);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const double was = kfix::Volume(m.l.body);
    ASSERT_EQ(ZB_api_CreateGusset(&mixed, 0), 0);
    EXPECT_NEAR(kfix::Volume(m.l.body) - was, 4 * 21.166193 - 2 * 22.805942, 1e-5);
    kfix::ExpectValid(m.l.body);
  }
  // A taper has no straight hinge on the round top: refused, the part as it was.
  Bracket c;
  MakeBracket(&c);
  TWGussetRequest tapered = r;
  tapered.body = c.l.body;
  tapered.taperAngle = 5 * kPi / 180;
  DrawArc(&tapered);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const snap::Part was = snap::Take(c.l.body);
  EXPECT_EQ(ZB_api_CreateGusset(&tapered, 0), 900);
  EXPECT_EQ(snap::Diff(was, snap::Take(c.l.body)), "");
}

// The drawn line z = x + 7 is the bend gusset's section line of size 2 + 5 / sqrt 2: the two make
// the same part, face for face (by their boxes), and the same volume.
TEST(Gusset, DrawnLineMatchesTheBendGusset) {
  std::vector<std::vector<double>> parts[2];
  double volumes[2] = {0, 0};
  for (int drawn : {0, 1}) {
    Bracket b;
    MakeBracket(&b);
    TWGussetRequest r = Request(b, 2 + 5 / std::sqrt(2.0), 4, 5);
    if (drawn) DrawLine(&r);
    ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
    volumes[drawn] = kfix::Volume(b.l.body);
    for (QZ_tag_t f : Faces(b.l.body)) {
      QZ_BOX_t box{};
      ASSERT_EQ(QZ_TOPOL_find_box(f, &box), 0);
      std::vector<double> rounded;
      for (double x : box.coord) rounded.push_back(std::round(x * 1e6) / 1e6);
      parts[drawn].push_back(rounded);
    }
    std::sort(parts[drawn].begin(), parts[drawn].end());
  }
  EXPECT_NEAR(volumes[1], volumes[0], 1e-6);
  EXPECT_EQ(parts[1], parts[0]);
  EXPECT_EQ(parts[0].size(), 18u);
}

TEST(Gusset, SkinsPairAcrossTheLayers) {
  Bracket b;
  MakeBracket(&b);
  const TWGussetRequest r = Request(b, 5, 4, 5);
  ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
  const std::map<int, QZ_tag_t> faces = GussetFaces(b.l.body);
  ASSERT_EQ(faces.size(), 6u);
  for (int name : {1, 2, 3}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(faces.count(name) && faces.count(name + 10));
    int outer = 0, inner = 0;
    ASSERT_TRUE(TWSMHasSMDeformFaceAttribute(faces.at(name), &outer));
    ASSERT_TRUE(TWSMHasSMDeformFaceAttribute(faces.at(name + 10), &inner));
    int layerOuter = 0, layerInner = 0;
    ASSERT_EQ(TWSMFABAttrGetLayer(&outer, &layerOuter), 0);
    ASSERT_EQ(TWSMFABAttrGetLayer(&inner, &layerInner), 0);
    // The rib's outside faces the inner flanges' side of the sheet (layer 2).
    EXPECT_EQ(layerOuter, 2);
    EXPECT_EQ(layerInner, 1);
    TWSMID idOuter{}, idInner{}, otherOuter{}, otherInner{};
    ASSERT_EQ(TWSMFABAttrGetId(&outer, &idOuter), 0);
    ASSERT_EQ(TWSMFABAttrGetId(&inner, &idInner), 0);
    ASSERT_EQ(TWSMFABAttrGetOtherId(&outer, &otherOuter), 0);
    ASSERT_EQ(TWSMFABAttrGetOtherId(&inner, &otherInner), 0);
    EXPECT_FALSE(TWSMIsSMIDNull(idOuter));
    EXPECT_EQ(otherOuter.word0, idInner.word0);
    EXPECT_EQ(otherOuter.word1, idInner.word1);
    EXPECT_EQ(otherInner.word0, idOuter.word0);
    EXPECT_EQ(otherInner.word1, idOuter.word1);
  }
}

// Kind 3 on the gusset's own faces; on the edges it shares with the outer flats kinds 1 and 2,
// with the inner flats kind 0; every record carries the strike points. Every face of the gusset
// is marked as lying on the bend {140, feature id, bend id}.
TEST(Gusset, StrikeLinesAndFaceOnBendMarks) {
  Bracket b;
  MakeBracket(&b);
  TWSMID bendId{};
  ASSERT_EQ(TWSMGetSMID(b.l.outerBend, &bendId), 0);
  const TWGussetRequest r = Request(b, 5, 4, 5);
  ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
  const std::map<int, QZ_tag_t> faces = GussetFaces(b.l.body);
  ASSERT_EQ(faces.size(), 6u);
  auto kindsOn = [](QZ_tag_t entity) {
    std::vector<KrStrikeLineInfo> lines;
    EXPECT_EQ(KrGetStrikeLineAttributes(entity, &lines), 0);
    std::vector<int> kinds;
    for (const KrStrikeLineInfo &l : lines) {
      EXPECT_EQ(l.featureType, 140);
      EXPECT_EQ(l.featureId, kFeatureId);
      EXPECT_EQ(l.occurrence, 0);
      // The strike points, on the first and the second flange in the section's order.
      const TWPoint3 a = StrikePoint(&l.point1), c = StrikePoint(&l.point2);
      const TWPoint3 low = a.z < c.z ? a : c, high = a.z < c.z ? c : a;
      EXPECT_NEAR(TWDistance(low, TWPoint3{-6.242641, 5, 0}), 0, 1e-6);
      EXPECT_NEAR(TWDistance(high, TWPoint3{2, 5, 8.242641}), 0, 1e-6);
      kinds.push_back(l.kind);
    }
    return kinds;
  };
  int words[4] = {0, 0, 0, 0};
  for (const auto &[name, face] : faces) {
    SCOPED_TRACE(name);
    EXPECT_EQ(kindsOn(face), std::vector<int>{3});
    ASSERT_EQ(KrFaceOnBendGetIntAttributes(face, words), 0);
    EXPECT_EQ(std::vector<int>(words, words + 4), (std::vector<int>{140, kFeatureId, bendId.word0, bendId.word1}));
  }
  // The edges along which the gusset meets each flange face: the horizontal flats at z 0 and 1 and
  // the upright ones at x 2 and 1.
  struct Meeting {
    QZ_tag_t flat;
    int kind;
  };
  // Kind 1 goes with the first flange of the section, the one that holds the first strike point.
  std::vector<KrStrikeLineInfo> own;
  ASSERT_EQ(KrGetStrikeLineAttributes(faces.at(1), &own), 0);
  ASSERT_EQ(own.size(), 1u);
  const bool horizontalFirst = std::fabs(StrikePoint(&own[0].point1).z) < 1e-9;
  const Meeting meetings[] = {{b.l.outerFlat1, horizontalFirst ? 1 : 2},
                              {b.l.outerFlat2, horizontalFirst ? 2 : 1},
                              {b.l.innerFlat1, 0},
                              {b.l.innerFlat2, 0}};
  for (const Meeting &m : meetings) {
    SCOPED_TRACE(m.kind);
    int shared = 0;
    for (const auto &[name, face] : faces) {
      int n = 0;
      QZ_tag_t *edges = nullptr;
      ASSERT_EQ(QZ_FACE_find_edges_common(m.flat, face, &n, &edges), 0);
      for (int i = 0; i < n; ++i, ++shared) EXPECT_EQ(kindsOn(edges[i]), std::vector<int>{m.kind});
      QZ_MEMORY_free(edges);
    }
    EXPECT_GE(shared, 3);
  }
}

// Refused requests: the error number the driver hands back, and through the export 900 with the
// part and the session exactly as they were.
TEST(Gusset, RefusalsLeaveThePartAsItWas) {
  struct Case {
    const char *what;
    int number;
    int status;
    void (*edit)(const Bracket &, TWGussetRequest *, KrMGussetParams *);
  };
  const Case cases[] = {
      {"two edges", kKrMGussetErrNotOneEdge, TW_E_FAIL,
       [](const Bracket &b, TWGussetRequest *, KrMGussetParams *p) {
         p->inputEntities.add(smfix::ArcOfFaceAt(b.l.outerBend, 10.0));
       }},
      {"unbent bend", kKrMGussetErrUnbent, TW_E_FAIL,
       [](const Bracket &b, TWGussetRequest *, KrMGussetParams *) {
         int props = 0;
         ASSERT_EQ(TWSMGetSMProps(b.l.outerBend, &props), 0);
         ASSERT_EQ(TWSMSetSMProps(b.l.outerBend, props | TWSMFABPropUnfolded), 0);
       }},
      {"kind 2 without a profile", 0, TW_E_INVALIDARG,
       [](const Bracket &, TWGussetRequest *, KrMGussetParams *p) { p->kind = kKrMGussetFromProfile; }},
      {"kind 2, two segments, taper", kKrMGussetErrTaperProfile, TW_E_FAIL,
       [](const Bracket &, TWGussetRequest *, KrMGussetParams *p) {
         p->kind = kKrMGussetFromProfile;
         p->taperAngle = 0.1;
         p->sectionWire = kbt::PolylineWire({{-6, 5, 0}, {-2, 5, 4}, {2, 5, 8}});
         p->sectionPlane = {{-2, 5, 4}, {0, 1, 0}};
       }},
      // The profile drawn the other way round: its material side faces away from the bend, where
      // the rib would enclose nothing.
      {"kind 2, material on the open side", kKrMGussetErrRibUser, TW_E_FAIL,
       [](const Bracket &, TWGussetRequest *, KrMGussetParams *p) {
         p->kind = kKrMGussetFromProfile;
         p->sectionWire = kbt::PolylineWire({{-6, 5, 1}, {1, 5, 8}});
         p->sectionPlane = {{-2.5, 5, 4.5}, {0, 1, 0}};
       }},
      // The section line runs inside the sheet: the rib adds nothing.
      {"rib adding no face", kKrMGussetErrRib, TW_E_FAIL,
       [](const Bracket &, TWGussetRequest *, KrMGussetParams *p) { p->size = 0.5; }},
      {"formed radius too large", kKrMGussetErrFormedRadius, TW_E_FAIL,
       [](const Bracket &, TWGussetRequest *, KrMGussetParams *p) { p->formedRadius = 50; }},
      // Width 3 leaves the hollow 1 wide: its two rounds of 0.5 would take its top away, and the
      // kernel makes fewer rounds than edges.
      {"formed radius rounding the hollow's top away", kKrMGussetErrFormedRadius, TW_E_FAIL,
       [](const Bracket &, TWGussetRequest *, KrMGussetParams *p) {
         p->width = 3;
         p->formedRadius = 0.5;
       }},
      // Copies at 15 and 25 along a bend 10 long: they leave nothing on the part, and the kernel
      // answers fewer placed entries than transforms.
      {"copies beyond the bend's end", kKrMGussetErrPatternCount, TW_E_FAIL,
       [](const Bracket &, TWGussetRequest *, KrMGussetParams *p) {
         p->patternType = kKrMGussetPatternCountSpacing;
         p->patternCount = 3;
         p->patternSpacing = 10;
       }},
      // A full round, width 10, rounds the rib's sides with half its width (5) and the hollow's with
      // that less t (4): both take the tops away, which the kernel's blend does not do; the convex
      // set is refused first.
      {"full round", kKrMGussetErrFormedRadiusConvex, TW_E_FAIL,
       [](const Bracket &, TWGussetRequest *, KrMGussetParams *p) {
         p->shape = kKrMGussetFullRound;
         p->width = 10;
         p->offset = 0;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The driver's own answer.
    {
      Bracket b;
      MakeBracket(&b);
      KrMGussetParams p = Params(b, 5, 4, 5);
      TWGussetRequest unused{};
      c.edit(b, &unused, &p);
      const QZ_tag_t wire = p.sectionWire;
      int number = 0;
      EXPECT_EQ(TWCreateGusset(b.l.body, 0, 0, kFeatureId, 0, &p, 0, 140, &number, 0), c.status);
      EXPECT_EQ(number, c.number);
      // The drawn profile is the request's: gone also after a failure.
      if (wire) {
        EXPECT_FALSE(TWEntityExists(wire));
      }
    }
  }
}

// Through the export a refusal is 900 and the part and session are as they were.
TEST(Gusset, ExportRefusalsChangeNothing) {
  struct Case {
    const char *what;
    double size, width, formedRadius;
    int kind;
    double taper = 0.0;
    int patternCount = 0;  // copies at the spacing of 10 along the bend (a count-and-spacing pattern)
    int shape = kKrMGussetFormedRadius;
  };
  const Case cases[] = {
      {"rib adding no face", 0.5, 4, 0, kKrMGussetAtBend},
      {"formed radius too large", 5, 4, 50, kKrMGussetAtBend},
      {"formed radius rounding the hollow's top away", 5, 3, 0.5, kKrMGussetAtBend},
      {"kind 2 without a profile", 5, 4, 0, kKrMGussetFromProfile},
      {"width below twice the thickness", 5, 1.5, 0, kKrMGussetAtBend},
      {"size not a number", std::nan(""), 4, 0, kKrMGussetAtBend},
      {"negative width", 5, -4, 0, kKrMGussetAtBend},
      {"infinite size", HUGE_VAL, 4, 0, kKrMGussetAtBend},
      {"negative formed radius", 5, 4, -0.5, kKrMGussetAtBend},
      // The hollow's sides would cross before the outer flats' corner (4 - 2 / cos a - 2 H tan a < 0).
      {"taper closing the hollow", 5, 4, 0, kKrMGussetAtBend, 0.35},
      {"taper past a right angle", 5, 4, 0, kKrMGussetAtBend, 2.0},
      {"copies beyond the bend's end", 5, 4, 0, kKrMGussetAtBend, 0.0, 3},
      {"full round", 5, 4, 0, kKrMGussetAtBend, 0.0, 0, kKrMGussetFullRound},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bracket b;
    MakeBracket(&b);
    TWGussetRequest r = Request(b, c.size, c.width, 5);
    r.formedRadius = c.formedRadius;
    r.kind = c.kind;
    r.taperAngle = c.taper;
    r.shape = c.shape;
    if (c.patternCount) {
      r.patternType = kKrMGussetPatternCountSpacing;
      r.patternCount = c.patternCount;
      r.patternSpacing = 10;
    }
    const snap::Part before = snap::Take(b.l.body);
    const QZ_tag_t since = snap::HighestTag();
    EXPECT_EQ(ZB_api_CreateGusset(&r, 0), 900);
    EXPECT_EQ(snap::Diff(before, snap::Take(b.l.body)), "");
    EXPECT_TRUE(snap::AliveSince(since).empty());
  }
  // A dead body tag and a section normal that is not a number.
  Bracket b;
  MakeBracket(&b);
  const snap::Part before = snap::Take(b.l.body);
  TWGussetRequest dead = Request(b, 5, 4, 5);
  dead.body = 999999;
  EXPECT_EQ(ZB_api_CreateGusset(&dead, 0), 900);
  TWGussetRequest nanNormal = Request(b, 5, 4, 5);
  nanNormal.sectionNormal[1] = std::nan("");
  EXPECT_EQ(ZB_api_CreateGusset(&nanNormal, 0), 900);
  EXPECT_EQ(snap::Diff(before, snap::Take(b.l.body)), "");
  // A drawn profile that is not an open wire in the section plane; the rib to next takes the
  // section wire as its profile, and must neither consume what it was given nor touch the part.
  const struct {
    const char *what;
    QZ_tag_t (*wire)(const Bracket &);
  } profiles[] = {
      {"dead tag", [](const Bracket &) { return QZ_tag_t{999999}; }},
      {"a sheet", [](const Bracket &) { return kfix::MakeSheetRectangle(); }},
      {"a face of the part", [](const Bracket &b) { return Faces(b.l.body)[0]; }},
      {"a line of no length", [](const Bracket &) { return kbt::PolylineWire({{1, 5, 8}, {1, 5, 8 + 1e-9}}); }},
      {"a line across the section plane", [](const Bracket &) { return kbt::PolylineWire({{1, 9, 8}, {-6, 2, 1}}); }},
  };
  for (const auto &profile : profiles) {
    SCOPED_TRACE(profile.what);
    Bracket drawn;
    MakeBracket(&drawn);
    TWGussetRequest r = Request(drawn, 5, 4, 5);
    DrawnIn(&r, profile.wire(drawn));
    const bool given = kfix::Alive(r.sectionWire);
    const snap::Part was = snap::Take(drawn.l.body);
    const QZ_tag_t since = snap::HighestTag();
    EXPECT_EQ(ZB_api_CreateGusset(&r, 0), 900);
    EXPECT_EQ(snap::Diff(was, snap::Take(drawn.l.body)), "");
    EXPECT_EQ(kfix::Alive(r.sectionWire), given);
    EXPECT_TRUE(snap::AliveSince(since).empty());
  }
}

// The formed radius rounds the side-to-top edges of both skins (shape 4 with its radius); a radius
// of 0 leaves them sharp.
// Two gussets of width 3 fitted along the bracket's bend add 2 x 35.356737: the copy takes the
// hollow through the sheet as well as the rib (the driver measures what the copies added). With a
// formed radius each copy carries its rounds: 2 x the formed gusset's volume. (A radius of 0.5
// would round the 1 wide hollow's top away: refused, see RefusalsLeaveThePartAsItWas.)
TEST(Gusset, PatternAlongTheBendAddsEachGussetsVolume) {
  EXPECT_NEAR(GussetVolume(5, 3), 35.356737, 1e-6);
  for (double radius : {0.0, 0.3}) {
    SCOPED_TRACE(radius);
    Bracket b;
    MakeBracket(&b);
    TWGussetRequest r = Request(b, 5, 3, 0);
    r.patternType = kKrMGussetPatternFit;
    r.patternCount = 2;
    r.formedRadius = radius;
    const double before = kfix::Volume(b.l.body);
    ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
    EXPECT_NEAR(kfix::Volume(b.l.body) - before, 2 * FormedGussetVolume(5, 3, radius), 1e-5);
    EXPECT_EQ(kfix::SolidRegions(b.l.body), 1);
    kfix::ExpectValid(b.l.body);
  }

  Bracket d;
  MakeBracket(&d);
  KrMGussetParams p = Params(d, 5, 3, 0);
  p.patternType = kKrMGussetPatternFit;
  p.patternCount = 2;
  int number = 0;
  const double driven = kfix::Volume(d.l.body);
  EXPECT_EQ(TWCreateGusset(d.l.body, 0, 0, kFeatureId, 0, &p, 0, 140, &number, 0), 0) << number;
  EXPECT_NEAR(kfix::Volume(d.l.body) - driven, 2 * 35.356737, 1e-5);
}

TEST(Gusset, FormedEdges) {
  struct Case {
    const char *what;
    int shape;
    double width, formedRadius;
    std::vector<double> radii;  // of the round faces, largest first
    std::vector<std::array<double, 3>> drawn;  // a drawn profile (kind 2), or none
  };
  const std::vector<double> eight(8, 0.5);
  const Case cases[] = {
      {"formed radius 0.5", kKrMGussetFormedRadius, 4, 0.5, {0.5, 0.5, 0.5, 0.5}, {}},
      {"formed radius 0", kKrMGussetFormedRadius, 4, 0, {}, {}},
      // Each side meets each top face along an edge to round, outside and in the hollow.
      {"drawn, one edge", kKrMGussetFormedRadius, 4, 0.5, {0.5, 0.5, 0.5, 0.5}, {{1, 15, 8}, {-6, 15, 1}}},
      {"drawn, two edges", kKrMGussetFormedRadius, 4, 0.5, eight, {{2, 15, 8}, {-1, 15, 3}, {-6, 15, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bracket b;
    b.l = smfix::MakeLBracket(10, 10, 30);
    b.arc0 = smfix::ArcOfFaceAt(b.l.outerBend, 0.0);
    b.picks[0] = b.l.outerBend;
    KrMGussetParams p = Params(b, 5, c.width, 15);
    p.shape = c.shape;
    p.formedRadius = c.formedRadius;
    if (!c.drawn.empty()) {
      p.kind = kKrMGussetFromProfile;
      p.materialSide = 0;
      p.sectionWire = kbt::PolylineWire(c.drawn);
      p.sectionPlane = {{-2.5, 15, 4.5}, {0, 1, 0}};
    }
    int number = 0;
    ASSERT_EQ(TWCreateGusset(b.l.body, 0, 0, kFeatureId, 0, &p, 0, 140, &number, 0), 0) << number;
    EXPECT_EQ(number, 0);
    kfix::ExpectValid(b.l.body);
    std::vector<double> radii;
    for (QZ_tag_t f : Faces(b.l.body)) {
      QZ_tag_t surf = 0;
      QZ_class_t k = 0;
      QZ_CYL_sf_t cyl{};
      if (QZ_FACE_ask_surf(f, &surf) || QZ_ENTITY_ask_class(surf, &k) || k != QZ_CLASS_cyl || QZ_CYL_ask(surf, &cyl))
        continue;
      // The bend's own faces run along y; the rounds run across the bend.
      if (std::fabs(cyl.basis_set.axis.coord[1]) > 0.5) continue;
      radii.push_back(cyl.radius);
      int attribute = 0;
      EXPECT_TRUE(TWSMHasSMDeformFaceAttribute(f, &attribute));
    }
    std::sort(radii.rbegin(), radii.rend());
    ASSERT_EQ(radii.size(), c.radii.size());
    for (size_t i = 0; i < radii.size(); ++i) EXPECT_NEAR(radii[i], c.radii[i], 1e-6);
  }
}

// The bracket's gusset of size 5, width 4 at y 5, its top-to-side edges rounded to the formed
// radius, outside and in the hollow.
// draw: a drawn profile in place of the bend's section line (null at the bend).
void AddFormedGusset(Bracket *b, double radius, void (*draw)(TWGussetRequest *) = nullptr) {
  TWGussetRequest r = Request(*b, 5, 4, 5);
  r.formedRadius = radius;
  if (draw) draw(&r);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
}

// Formed gussets at the bend and from the drawn line z = x + 7 (the bend gusset of size
// 2 + 5 / sqrt 2), the size their volume is worked out at.
struct FormedCase {
  const char *what;
  double radius;
  void (*draw)(TWGussetRequest *);
  double size;
};
const FormedCase kFormedCases[] = {
    {"at the bend, r 0.5", 0.5, nullptr, 5},
    {"at the bend, r 0.3", 0.3, nullptr, 5},
    {"drawn line, r 0.5", 0.5, DrawLine, 2 + 5 / std::sqrt(2.0)},
};

// A formed radius stays inside the sheet: the hollow's rounds end on the outer flats they run into
// (the fills would stand r sin 45 past them), so the part's box is the plain bracket's; the flats
// stay one face each with their ids; the volume is the closed form.
TEST(Gusset, FormedRadiusEndsOnTheFlats) {
  Bracket plain;
  MakeBracket(&plain);
  const QZ_BOX_t plainBox = ktest::Box(plain.l.body);
  for (const FormedCase &c : kFormedCases) {
    SCOPED_TRACE(c.what);
    Bracket b;
    MakeBracket(&b);
    TWSMID outer1{}, outer2{};
    ASSERT_EQ(TWSMGetSMID(b.l.outerFlat1, &outer1), 0);
    ASSERT_EQ(TWSMGetSMID(b.l.outerFlat2, &outer2), 0);
    AddFormedGusset(&b, c.radius, c.draw);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    kfix::ExpectValid(b.l.body);
    EXPECT_NEAR(kfix::Volume(b.l.body) - kfix::Volume(plain.l.body), FormedGussetVolume(c.size, 4, c.radius), 1e-5);
    const QZ_BOX_t box = ktest::Box(b.l.body);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], plainBox.coord[k], 1e-9) << k;
    for (const TWSMID &id : {outer1, outer2}) {
      TAG_LIST faces;
      ASSERT_TRUE(TWSMConvertIDtoFace(b.l.body, id, &faces));
      EXPECT_EQ(faces.valid_count(), 1) << id.word0;
    }
    EXPECT_TRUE(TWEntityExists(b.l.outerFlat1));
    EXPECT_TRUE(TWEntityExists(b.l.outerFlat2));
  }
}

// The taper turns both sides of the rib about its top and the hollow's about its own top, the
// wall staying T thick: a positive angle narrows the gusset towards the bend. Through the export, at
// the bend and from a drawn line (the bend gusset of size 2 + 5 / sqrt 2), with a formed radius on
// the turned edges as well. A drawn profile of two segments with a taper is refused (4986) unless
// the multi-segment switch is on, when its sides stay square (the top is two faces).
TEST(Gusset, TaperTurnsTheSidesAboutTheTop) {
  const double deg = kPi / 180;
  struct Case {
    const char *what;
    double size, angle, formedRadius, dV;
    std::vector<std::array<double, 3>> drawn;
  };
  const Case cases[] = {
      {"at the bend, 5 degrees", 5, 5 * deg, 0, 37.345305, {}},
      {"at the bend, -5 degrees", 5, -5 * deg, 0, 27.342029, {}},
      {"at the bend, 3 degrees", 5, 3 * deg, 0, 35.229848, {}},
      {"drawn line, 5 degrees", 2 + 5 / std::sqrt(2.0), 5 * deg, 0, 47.803437, {{1, 5, 8}, {-6, 5, 1}}},
      {"at the bend, 5 degrees, formed radius 0.5", 5, 5 * deg, 0.5, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bracket b;
    MakeBracket(&b);
    TWGussetRequest r = Request(b, c.size, 4, 5);
    r.taperAngle = c.angle;
    r.formedRadius = c.formedRadius;
    if (!c.drawn.empty()) {
      r.kind = kKrMGussetFromProfile;
      r.entityCount = 0, r.entities = nullptr, r.extraEntity = 0;
      r.materialSide = 0;
      r.sectionWire = kbt::PolylineWire(c.drawn);
      r.sectionOrigin[0] = -2.5, r.sectionOrigin[1] = 5, r.sectionOrigin[2] = 4.5;
      r.sectionNormal[1] = 1;
    }
    const double before = kfix::Volume(b.l.body);
    ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
    kfix::ExpectValid(b.l.body);
    if (c.formedRadius == 0) {
      EXPECT_NEAR(TaperedGussetVolume(c.size, 4, c.angle), c.dV, 1e-6);
      EXPECT_NEAR(kfix::Volume(b.l.body) - before, c.dV, 1e-5);
    }
    // Every planar gusset face that is not the top leans by the angle off the bend axis, and each
    // is a deform face paired with one other.
    int leaning = 0;
    for (QZ_tag_t f : Faces(b.l.body)) {
      KrMMonikerName name{};
      if (KrMGetMoniker(f, &name) != 0 || name.extra != kFeatureId) continue;
      int attribute = 0;
      EXPECT_TRUE(TWSMHasSMDeformFaceAttribute(f, &attribute));
      QZ_tag_t surf = 0;
      QZ_class_t k = 0;
      QZ_PLANE_sf_t plane{};
      if (QZ_FACE_ask_surf(f, &surf) || QZ_ENTITY_ask_class(surf, &k) || k != QZ_CLASS_plane ||
          QZ_PLANE_ask(surf, &plane) || std::fabs(plane.basis_set.axis.coord[1]) < 0.5)
        continue;
      EXPECT_NEAR(std::fabs(plane.basis_set.axis.coord[1]), std::cos(c.angle), 1e-9);
      ++leaning;
    }
    EXPECT_EQ(leaning, 4);
  }
  // Two segments: refused, or with the switch on built with square sides.
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "switch on" : "switch off");
    Bracket b;
    MakeBracket(&b);
    KrMGussetParams p = Params(b, 5, 4, 5);
    p.kind = kKrMGussetFromProfile;
    p.materialSide = 0;
    p.taperAngle = 5 * deg;
    p.sectionWire = kbt::PolylineWire({{2, 5, 8}, {-1, 5, 3}, {-6, 5, 0}});
    p.sectionPlane = {{-2.5, 5, 4.5}, {0, 1, 0}};
    KrMGussetMultiSegmentTaperSwitch() = on;
    const double before = kfix::Volume(b.l.body);
    int number = 0;
    const int status = TWCreateGusset(b.l.body, 0, 0, kFeatureId, 0, &p, 0, 140, &number, 0);
    KrMGussetMultiSegmentTaperSwitch() = false;
    EXPECT_EQ(status, on ? 0 : TW_E_FAIL);
    EXPECT_EQ(number, on ? 0 : kKrMGussetErrTaperProfile);
    if (on) {
      EXPECT_NEAR(kfix::Volume(b.l.body) - before, 16.015548, 1e-5);
    }
  }
}

// The taper plane of a face: a copy of its surface and its outward normal. The taper by a change
// of the face, on the 10 x 20 x 30 box (x -5..5, y -10..10, z 0..30), its side x 5 turned 10 degrees
// with the direction +z: about the top edge the box loses 20 x 30^2 / 2 tan a, about the bottom
// edge it gains as much; with the side's
// upright edge to y 10 rounded r 2 the round is remade between the turned side and y 10, still a
// right angle: the corner r^2 (1 - pi/4) runs 30 / cos a along the turned edge.
TEST(GussetTaper, PlaneAndChangeOfOneFace) {
  const double a = 10 * kPi / 180, v0 = 6000, turn = 20 * 450 * std::tan(a);
  {
    const QZ_tag_t box = kfix::MakeBox();
    const QZ_tag_t top = kbt::FaceAt(box, 2, 30);
    int surface = 0;
    TWDirection3 direction{0, 0, 0};
    ASSERT_EQ(GetTaperPlane(top, &surface, &direction), 0);
    QZ_tag_t own = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(top, &own), 0);
    EXPECT_NE(surface, own);
    QZ_PLANE_sf_t plane{};
    ASSERT_EQ(QZ_PLANE_ask(surface, &plane), 0);
    EXPECT_NEAR(plane.basis_set.location.coord[2], 30, 1e-12);
    EXPECT_NEAR(direction.z, 1, 1e-12);
    EXPECT_NEAR(std::hypot(direction.x, direction.y), 0, 1e-12);
    QZ_tag_t gone[2] = {box, surface};
    QZ_ENTITY_delete(2, gone);
  }
  struct Case {
    const char *what;
    bool round, twoFaces;
    int count, status;
    double volume;
  };
  const Case cases[] = {
      {"about the top", false, false, 1, 0, v0 - turn},
      // The side given once per reference in one taper: it ends hinged on the last, its bottom edge.
      {"about the top and the bottom", false, false, 2, 0, v0 + turn},
      {"with its round", true, false, 1, 0, v0 - turn - 4 * (1 - kPi / 4) * 30 / std::cos(a)},
      {"two faces", false, true, 1, kKrMGussetFaceSetFault, v0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t box = kfix::MakeBox();
    const QZ_tag_t side = kbt::FaceAt(box, 0, 5), top = kbt::FaceAt(box, 2, 30), bottom = kbt::FaceAt(box, 2, 0);
    double before = v0;
    if (c.round) {
      const QZ_tag_t y10 = kbt::FaceAt(box, 1, 10);
      std::vector<QZ_tag_t> edges = snap::Listed(QZ_FACE_ask_edges, side), common;
      for (QZ_tag_t e : edges)
        for (QZ_tag_t f : snap::Listed(QZ_EDGE_ask_faces, e))
          if (f == y10) common.push_back(e);
      ASSERT_EQ(common.size(), 1u);
      int n = 0, faults = 0;
      QZ_tag_t *done = nullptr, *blends = nullptr, *topols = nullptr, faultEdge = 0, faultTopol = 0;
      QZ_FACE_array_t *unders = nullptr;
      ASSERT_EQ(QZ_EDGE_set_blend_constant(1, &common[0], 2.0, nullptr, &n, &done), 0);
      QZ_MEMORY_free(done);
      ASSERT_EQ(QZ_BODY_fix_blends(box, nullptr, &n, &blends, &unders, &topols, &faults, &faultEdge, &faultTopol), 0);
      QZ_FACE_array_f(n, unders);
      QZ_MEMORY_free(blends);
      QZ_MEMORY_free(topols);
      before = kfix::Volume(box);
      ASSERT_NEAR(before, v0 - 4 * (1 - kPi / 4) * 30, 1e-6);
    }
    TAG_LIST faces, out;
    faces.add(side);
    if (c.twoFaces) faces.add(top);
    const int references[2] = {top, bottom};
    KrMGussetTaperChangeRequest request;
    request.faces = &faces;
    request.count = c.count;
    request.references = references;
    request.direction = {0, 0, 1};
    request.tolerance = 1e-5;
    request.angle = a;
    request.out = &out;
    EXPECT_EQ(ApplyGussetTaperUsingQZ_FACE_change(request), c.status);
    EXPECT_NEAR(kfix::Volume(box), c.volume + (c.round ? 0 : before - v0), 1e-6);
    kfix::ExpectValid(box);
    // The changed faces are handed back: the turned side and, when rounded, its remade round (a
    // cylinder of the same radius); a refusal hands back nothing.
    const std::vector<int> changed = out.to_vector();
    if (c.status) {
      EXPECT_TRUE(changed.empty());
    } else {
      ASSERT_EQ(changed.size(), c.round ? 2u : 1u);
      EXPECT_EQ(changed.front(), side);
      if (c.round) {
        QZ_tag_t surf = 0;
        QZ_CYL_sf_t cyl{};
        ASSERT_EQ(QZ_FACE_ask_surf(changed.back(), &surf), 0);
        ASSERT_EQ(QZ_CYL_ask(surf, &cyl), 0);
        EXPECT_NEAR(cyl.radius, 2, 1e-9);
      }
    }
    QZ_ENTITY_delete(1, &box);
  }
}

// The bend gusset of size 5, width 4 (y 3 to 7) on the bracket: its faces by name, 1 top, 2 and 3
// sides, 11 to 13 the hollow's.
std::map<int, QZ_tag_t> BendGusset(Bracket *b) {
  MakeBracket(b);
  const TWGussetRequest r = Request(*b, 5, 4, 5);
  EXPECT_EQ(ZB_api_CreateGusset(&r, 0), 0);
  std::map<int, QZ_tag_t> named = GussetFaces(b->l.body);
  for (int name : {1, 2, 3, 11, 12, 13}) EXPECT_NE(named[name], 0) << name;
  return named;
}

TEST(GussetFaces, CommonExternalAndCapFaces) {
  Bracket b;
  std::map<int, QZ_tag_t> named = BendGusset(&b);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const auto list = [](std::vector<QZ_tag_t> faces) {
    TAG_LIST out;
    for (QZ_tag_t f : faces) out.add(f);
    return out;
  };
  // Common edges: appended to what the list held, each once; the last face of B that shared one.
  {
    TAG_LIST edges;
    edges.add(b.l.end1);
    int last = 0;
    ASSERT_EQ(FindCommonEdges(list({named[2], named[3]}), list({named[1], b.l.innerFlat1}), &edges, &last), 0);
    // Each side meets the top and the inner flat once.
    EXPECT_EQ(edges.valid_count(), 1 + 4);
    EXPECT_EQ(edges.to_vector().front(), b.l.end1);
    EXPECT_EQ(last, b.l.innerFlat1);
    // A face is not common with itself; nothing shared leaves the last face alone.
    TAG_LIST none;
    last = -1;
    ASSERT_EQ(FindCommonEdges(list({named[1]}), list({named[1], b.l.outerFlat1}), &none, &last), 0);
    EXPECT_EQ(none.valid_count(), 0);
    EXPECT_EQ(last, -1);
  }
  // External edges of the outer skin: the top's two on the inner flats, each side's on both
  // flats and along the bend; the edges between two gusset faces are not.
  {
    TAG_LIST feature, edges;
    for (const auto &[name, f] : named) feature.add(f);
    ASSERT_EQ(GetExternalEdges(feature, list({named[1], named[2], named[3]}), &edges), 0);
    EXPECT_EQ(edges.valid_count(), 2 + 3 + 3);
    for (int e : edges.to_vector()) {
      int inFeature = 0;
      for (QZ_tag_t f : snap::Listed(QZ_EDGE_ask_faces, e)) inFeature += feature.find(f) >= 0;
      EXPECT_EQ(inFeature, 1);
    }
  }
  // Cap faces: the hollow's two sides bring in the hollow's top, which meets each of them.
  {
    TAG_LIST caps = list({named[12], named[13]});
    ASSERT_EQ(InferOffsetCapFacesTopologicallyForGusset(&caps), 0);
    EXPECT_EQ(caps.to_vector(), (std::vector<int>{named[12], named[13], named[11]}));
    // The top alone shares one edge with each hollow side: nothing grows.
    TAG_LIST top = list({named[1]});
    ASSERT_EQ(InferOffsetCapFacesTopologicallyForGusset(&top), 0);
    EXPECT_EQ(top.to_vector(), std::vector<int>{named[1]});
    // A cap face the naming does not know: refused, the list as it was.
    const QZ_tag_t box = kfix::MakeBox(1, 1, 1);
    TAG_LIST bare = list({snap::Listed(QZ_BODY_ask_faces, box).front()});
    const std::vector<int> was = bare.to_vector();
    EXPECT_EQ(InferOffsetCapFacesTopologicallyForGusset(&bare), TW_E_FAIL);
    EXPECT_EQ(bare.to_vector(), was);
    QZ_ENTITY_delete(1, &box);
  }
}

// The earlier reading of a gusset's data from its rib: the bend beside any rib face, that bend's
// flanges, the top line cut by the section plane itself and its end nearer the first flange first.
// On the bend gusset of size 5 (section line z = x + 6.242641 in y 5), the outer skin stands on the
// inner bend and the top line ends on the inner flats z 1 and x 1.
TEST(GussetFaces, DataFromTheRibAlone) {
  Bracket b;
  std::map<int, QZ_tag_t> named = BendGusset(&b);
  ASSERT_FALSE(::testing::Test::HasFailure());
  TAG_LIST rib, top;
  for (int name : {1, 2, 3}) rib.add(named[name]);
  top.add(named[1]);
  KrMGussetParams p;
  p.width = 4;
  int flange1 = 0, flange2 = 0;
  TWPoint3 point1 = KrMGussetUnsetPoint(), point2 = KrMGussetUnsetPoint();
  const double c = 3 / std::sqrt(2.0);
  ASSERT_EQ(InferGussetInfoForUserDrawnProfile(rib, top, KrMGussetPlane{{-c, 5, 2 + c}, {0, 1, 0}}, &p, 1, &flange1,
                                               &flange2, &point1, &point2),
            0);
  EXPECT_EQ(p.bendFace, b.l.innerBend);
  const std::vector<int> flanges{flange1, flange2}, inner{b.l.innerFlat1, b.l.innerFlat2};
  EXPECT_TRUE(flanges == inner || flanges == (std::vector<int>{inner[1], inner[0]}));
  const TWPoint3 onFlat1{1 - 6.242641, 5, 1}, onFlat2{1, 5, 7.242641};
  const bool firstIsFlat1 = flange1 == b.l.innerFlat1;
  EXPECT_NEAR(TWDistance(point1, firstIsFlat1 ? onFlat1 : onFlat2), 0, 1e-6);
  EXPECT_NEAR(TWDistance(point2, firstIsFlat1 ? onFlat2 : onFlat1), 0, 1e-6);
}

// The strike lines on the faces of the body, by occurrence: each record's kind and its two points,
// the one on the upright flange (x 2 folded, beyond the bend flat) first, in the order of
// occurrence, kind and faces.
struct Strike {
  int occurrence, kind;
  TWPoint3 upright, base;
};
std::vector<Strike> StrikeLinesOnFaces(QZ_tag_t body) {
  std::vector<Strike> out;
  for (QZ_tag_t f : Faces(body)) {
    std::vector<KrStrikeLineInfo> lines;
    EXPECT_EQ(KrGetStrikeLineAttributes(f, &lines), 0);
    for (const KrStrikeLineInfo &l : lines) {
      EXPECT_EQ(l.featureType, 140);
      EXPECT_EQ(l.featureId, kFeatureId);
      const TWPoint3 p = StrikePoint(&l.point1), q = StrikePoint(&l.point2);
      const bool pFirst = p.x + p.z > q.x + q.z;
      out.push_back({l.occurrence, l.kind, pFirst ? p : q, pFirst ? q : p});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Strike &a, const Strike &b) {
    return std::make_pair(a.occurrence, a.kind) < std::make_pair(b.occurrence, b.kind);
  });
  return out;
}

// The bracket unbent about its outer flat at z 0 (K 0.5): the upright's outer face starts (R + T/2)
// pi/2 = 0.75 pi beyond the flat's end at x 0, so a point z - 2 up the upright lies at x
// 0.75 pi + z - 2, z 0.
constexpr double kDevelopedBend = 0.75 * kPi;

// The flats the gussets of size 5 stood on: each gusset's lines, kind 0 on both inner flats, 1 and
// 2 on the outer, and its centre line (kind 3) on all four, through its section line's ends on the
// outer flats at its own y: (2, y, 8.242641) and (-6.242641, y, 0) folded, the first at x
// 0.75 pi + 6.242641 on the flat, both where placed takes them when the flat was moved. ys empty:
// the points are not checked.
void ExpectStrikeLinesOfEachGusset(const std::vector<Strike> &lines, const std::vector<double> &ys, size_t gussets,
                                   bool flat = false,
                                   const std::function<TWPoint3(const TWPoint3 &)> &placed = nullptr) {
  std::vector<std::vector<int>> kinds(gussets);
  for (const Strike &l : lines) {
    ASSERT_GE(l.occurrence, 0);
    ASSERT_LT(static_cast<size_t>(l.occurrence), gussets);
    kinds[static_cast<size_t>(l.occurrence)].push_back(l.kind);
    if (ys.empty()) continue;
    const double y = ys[static_cast<size_t>(l.occurrence)];
    TWPoint3 upright = flat ? TWPoint3{kDevelopedBend + 6.242641, y, 0} : TWPoint3{2, y, 8.242641};
    TWPoint3 base{-6.242641, y, 0};
    if (placed) upright = placed(upright), base = placed(base);
    // A placed flat may have turned the points' order about.
    const bool turned =
        TWDistance(l.upright, base) + TWDistance(l.base, upright) < TWDistance(l.upright, upright) + TWDistance(l.base, base);
    EXPECT_NEAR(TWDistance(turned ? l.base : l.upright, upright), 0, 1e-6) << l.occurrence << " " << l.kind;
    EXPECT_NEAR(TWDistance(turned ? l.upright : l.base, base), 0, 1e-6) << l.occurrence << " " << l.kind;
  }
  for (size_t k = 0; k < gussets; ++k)
    EXPECT_EQ(kinds[k], (std::vector<int>{0, 0, 1, 2, 3, 3, 3, 3})) << "occurrence " << k;
}

// The unbend takes the gusset off the bend first (its faces lie on the bend: both skins, the
// rib's on the inner face and the hollow's on the outer, whichever face the host lists), healing
// the flats and the bend back, and leaves its strike lines on the flats it stood on: the flat is
// the plain bracket's (volume, faces, box), and folds back to the plain bracket (the host's
// history puts the gusset on again). At the bend, from a drawn profile, patterned and tapered.
TEST(Gusset, UnbendTakesTheGussetOffTheBend) {
  const auto unbend = [](Bracket *b, TWSMID *bendId, TWSMID *stationaryId) {
    EXPECT_EQ(TWSMGetSMID(b->l.outerBend, bendId), 0);
    EXPECT_EQ(TWSMGetSMID(b->l.outerFlat1, stationaryId), 0);
    const int32_t bends[1] = {b->l.outerBend};
    return ZB_api_unbend(b->l.body, b->l.outerFlat1, 1.0, bends, 1, 4, 1, 0, 0);
  };
  const auto rebend = [](Bracket *b, const TWSMID &bendId, const TWSMID &stationaryId) {
    TAG_LIST flatBend, stationary;
    EXPECT_TRUE(TWSMConvertIDtoFace(b->l.body, bendId, &flatBend));
    EXPECT_TRUE(TWSMConvertIDtoFace(b->l.body, stationaryId, &stationary));
    if (flatBend.valid_count() == 0 || stationary.valid_count() == 0) return -1;
    const int32_t bends[1] = {flatBend.to_vector().front()};
    return ZB_api_rebend(bends, 1, stationary.to_vector().front(), 1.0, b->l.body, 4, 1, 0, 0);
  };
  Bracket plain;
  MakeBracket(&plain);
  const double folded = kfix::Volume(plain.l.body);
  TWSMID plainBend{}, plainStationary{};
  ASSERT_EQ(unbend(&plain, &plainBend, &plainStationary), 0);
  const double plainFlatVolume = kfix::Volume(plain.l.body);
  const size_t plainFlatFaces = Faces(plain.l.body).size();
  const QZ_BOX_t plainFlatBox = ktest::Box(plain.l.body);

  ASSERT_EQ(rebend(&plain, plainBend, plainStationary), 0);

  struct Case {
    const char *what;
    void (*edit)(TWGussetRequest *);
    double dV;
    size_t gussets;
    std::vector<double> ys;  // of each gusset's strike points; the drawn line's are its own
  };
  const Case cases[] = {
      {"at the bend, size 5", [](TWGussetRequest *) {}, 32.172116, 1, {5}},
      {"drawn line z = x + 7", DrawLine, 41.314251, 1, {}},
      {"two fitted, width 3",
       [](TWGussetRequest *r) {
         r->width = 3, r->offset = 0;
         r->patternType = kKrMGussetPatternFit, r->patternCount = 2;
       },
       2 * 35.356737, 2, {10.0 / 3, 20.0 / 3}},
      {"tapered 5 degrees", [](TWGussetRequest *r) { r->taperAngle = 5 * kPi / 180; }, 37.345305, 1, {5}},
      {"two fitted with a formed radius 0.3",
       [](TWGussetRequest *r) {
         r->width = 3, r->offset = 0, r->formedRadius = 0.3;
         r->patternType = kKrMGussetPatternFit, r->patternCount = 2;
       },
       2 * FormedGussetVolume(5, 3, 0.3), 2, {10.0 / 3, 20.0 / 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bracket b;
    MakeBracket(&b);
    TWGussetRequest r = Request(b, 5, 4, 5);
    c.edit(&r);
    ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
    EXPECT_NEAR(kfix::Volume(b.l.body) - folded, c.dV, 1e-5);
    // Each gusset's strike points as the folded part holds them (its own faces carry them).
    std::map<int, Strike> foldedPoints;
    for (const Strike &l : StrikeLinesOnFaces(b.l.body)) foldedPoints.emplace(l.occurrence, l);
    ASSERT_EQ(foldedPoints.size(), c.gussets);
    TWSMID bendId{}, stationaryId{};
    ASSERT_EQ(unbend(&b, &bendId, &stationaryId), 0);
    kfix::ExpectValid(b.l.body);
    EXPECT_NEAR(kfix::Volume(b.l.body), plainFlatVolume, 1e-9);
    EXPECT_EQ(Faces(b.l.body).size(), plainFlatFaces);
    const QZ_BOX_t flat = ktest::Box(b.l.body);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(flat.coord[k], plainFlatBox.coord[k], 1e-9);
    // Each gusset's strike lines now on the flats, a pattern's copies with their own: kind 1 and 2
    // where it met each outer flat (the hollow's edges), 0 on the inner ones (the rib's), its
    // centre line on all four; the point on the upright laid flat with it.
    const std::vector<Strike> flatLines = StrikeLinesOnFaces(b.l.body);
    ExpectStrikeLinesOfEachGusset(flatLines, c.ys, c.gussets, true);
    // Folded back: the plain bracket, box and faces too. The gusset is not put on again (the part
    // keeps none of its request: width, taper, shape, profile); its strike lines stay on the
    // flanges, telling the host which feature to apply again and where: at the points the
    // gusset had.
    ASSERT_EQ(rebend(&b, bendId, stationaryId), 0);
    kfix::ExpectValid(b.l.body);
    EXPECT_NEAR(kfix::Volume(b.l.body), folded, 1e-9);
    EXPECT_EQ(Faces(b.l.body).size(), Faces(plain.l.body).size());
    const QZ_BOX_t box = ktest::Box(b.l.body), plainBox = ktest::Box(plain.l.body);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], plainBox.coord[k], 1e-9);
    const std::vector<Strike> kept = StrikeLinesOnFaces(b.l.body);
    ASSERT_EQ(kept.size(), flatLines.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].occurrence, flatLines[i].occurrence);
      EXPECT_EQ(kept[i].kind, flatLines[i].kind);
      const Strike &was = foldedPoints.at(kept[i].occurrence);
      EXPECT_NEAR(TWDistance(kept[i].upright, was.upright), 0, 1e-9);
      EXPECT_NEAR(TWDistance(kept[i].base, was.base), 0, 1e-9);
    }
  }
}

// The frame a host lays the bracket's flat on: the outer flat's edge at its far end x = -10, from
// its y 0 vertex.
void FarEndOfOuterFlat(const Bracket &b, QZ_tag_t *edge, QZ_tag_t *vertex) {
  for (QZ_tag_t e : snap::Listed(QZ_FACE_ask_edges, b.l.outerFlat1))
    for (QZ_tag_t f : snap::Listed(QZ_EDGE_ask_faces, e))
      if (f == b.l.end1) *edge = e;
  QZ_tag_t v[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(*edge, v), 0);
  *vertex = v[0];
}

// How a flat export placed the bracket's flat: three corners of the far end (the reference edge's
// two and a third of the end face) before and after; Place carries a point of the flat as it lay
// the same way.
struct FarEndPlacement {
  std::array<QZ_tag_t, 3> corners{};
  std::array<TWPoint3, 3> before{}, after{};

  static TWVector3 Unit(const TWVector3 &v) {
    const double n = TWMathLength(v);
    return {v.x / n, v.y / n, v.z / n};
  }
  static std::array<TWVector3, 3> Frame(const std::array<TWPoint3, 3> &p) {
    const TWVector3 e1 = Unit(TWMathPointDifference(p[1], p[0]));
    const TWVector3 e3 = Unit(TWCross(e1, TWMathPointDifference(p[2], p[0])));
    return {e1, TWCross(e3, e1), e3};
  }
  std::array<TWPoint3, 3> Now() const {
    std::array<TWPoint3, 3> out{};
    for (size_t i = 0; i < 3; ++i) {
      double c[3] = {0, 0, 0};
      EXPECT_EQ(TWGetVertexPoint(corners[i], c), 0);
      out[i] = TWPointFrom(c);
    }
    return out;
  }
  TWPoint3 Place(const TWPoint3 &p) const {
    const std::array<TWVector3, 3> from = Frame(before), to = Frame(after);
    const TWVector3 d = TWMathPointDifference(p, before[0]);
    TWPoint3 out = after[0];
    for (size_t k = 0; k < 3; ++k) {
      const double a = TWDot(d, from[k]);
      out = TWMathPointPlusVector(out, TWVector3{a * to[k].x, a * to[k].y, a * to[k].z});
    }
    return out;
  }
};

FarEndPlacement FarEndCorners(const Bracket &b, QZ_tag_t edge) {
  FarEndPlacement f;
  QZ_tag_t v[2] = {0, 0};
  EXPECT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
  f.corners[0] = v[0], f.corners[1] = v[1];
  for (QZ_tag_t e : snap::Listed(QZ_FACE_ask_edges, b.l.end1)) {
    QZ_tag_t w[2] = {0, 0};
    EXPECT_EQ(QZ_EDGE_ask_vertices(e, w), 0);
    for (QZ_tag_t x : w)
      if (x != v[0] && x != v[1]) f.corners[2] = x;
  }
  f.before = f.Now();
  return f;
}

// Each copy of a pattern carries strike lines of its own, numbered from 1, through its own strike
// points: the same records on as many of its faces and edges as the first gusset's. They reach the
// flat the exports make, as a host asks for it, beside the first gusset's.
TEST(Gusset, PatternCopiesCarryTheirOwnStrikeLines) {
  const auto pattern = [](Bracket *b) {
    MakeBracket(b);
    TWGussetRequest r = Request(*b, 5, 3, 0);
    r.patternType = kKrMGussetPatternFit;
    r.patternCount = 2;
    ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
  };
  const std::vector<double> ys{10.0 / 3, 20.0 / 3};
  {
    Bracket b;
    pattern(&b);
    ASSERT_FALSE(::testing::Test::HasFailure());
    KrStrikeLineGroups groups;
    ASSERT_EQ(KrGetStrikeLineAttributesFromBodyInGroups(b.l.body, &groups), 0);
    // Kind 3 on the six faces, 1 and 2 on the three edges with each outer flat, 0 on the six with
    // the inner flats.
    std::map<std::pair<int, int>, size_t> carriers;
    for (const auto &[info, group] : groups) {
      ASSERT_TRUE(info.occurrence == 0 || info.occurrence == 1) << info.occurrence;
      carriers[{info.occurrence, info.kind}] = group.entities.size();
      const double y = ys[static_cast<size_t>(info.occurrence)];
      const TWPoint3 p = StrikePoint(&info.point1), q = StrikePoint(&info.point2);
      EXPECT_NEAR(TWDistance(p.z > q.z ? p : q, TWPoint3{2, y, 8.242641}), 0, 1e-6);
      EXPECT_NEAR(TWDistance(p.z > q.z ? q : p, TWPoint3{-6.242641, y, 0}), 0, 1e-6);
    }
    const std::map<std::pair<int, int>, size_t> expected{{{0, 0}, 6}, {{0, 1}, 3}, {{0, 2}, 3}, {{0, 3}, 6},
                                                         {{1, 0}, 6}, {{1, 1}, 3}, {{1, 2}, 3}, {{1, 3}, 6}};
    EXPECT_EQ(carriers, expected);
  }
  // The flat of each export against the plain bracket's flat made the same way.
  struct Case {
    const char *what;
    int32_t (*flatten)(QZ_tag_t body, QZ_tag_t edge, QZ_tag_t vertex);
  };
  const Case cases[] = {
      {"flat solid",
       [](QZ_tag_t body, QZ_tag_t edge, QZ_tag_t vertex) {
         return ZB_api_FlattenAsSolid(body, edge, vertex, 0, 0, 13, 44, 44, 0, 0, 44, 44, 0, 0, 1, 0, 0);
       }},
      {"flat pattern curves, make-flat",
       [](QZ_tag_t body, QZ_tag_t edge, QZ_tag_t vertex) {
         int32_t detail = 0, count = 0, transform = 0, *curves = nullptr, *kinds = nullptr, *codes = nullptr;
         double *intervals = nullptr;
         const int32_t status = ZB_api_get_flat_pattern_curves(body, edge, vertex, 1, &detail, &curves, &intervals,
                                                               &kinds, &codes, &count, &transform);
         for (int i = 0; i < count && curves; ++i) QZ_ENTITY_delete(1, &curves[i]);
         if (transform) QZ_ENTITY_delete(1, &transform);
         ZB_api_free_flat_pattern_curves_memory(reinterpret_cast<void **>(&curves),
                                                reinterpret_cast<void **>(&intervals),
                                                reinterpret_cast<void **>(&kinds), reinterpret_cast<void **>(&codes));
         return status;
       }},
  };
  const auto reference = FarEndOfOuterFlat;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bracket plain, b;
    MakeBracket(&plain);
    QZ_tag_t edge = 0, vertex = 0;
    reference(plain, &edge, &vertex);
    ASSERT_EQ(c.flatten(plain.l.body, edge, vertex), 0);
    pattern(&b);
    reference(b, &edge, &vertex);
    FarEndPlacement placement = FarEndCorners(b, edge);
    ASSERT_EQ(c.flatten(b.l.body, edge, vertex), 0);
    placement.after = placement.Now();
    kfix::ExpectValid(b.l.body);
    EXPECT_NEAR(kfix::Volume(b.l.body), kfix::Volume(plain.l.body), 1e-9);
    EXPECT_EQ(Faces(b.l.body).size(), Faces(plain.l.body).size());
    const QZ_BOX_t box = ktest::Box(b.l.body), plainBox = ktest::Box(plain.l.body);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], plainBox.coord[k], 1e-9);
    // The flat's strike points went where the export placed the flat.
    ExpectStrikeLinesOfEachGusset(StrikeLinesOnFaces(b.l.body), ys, 2, true,
                                  [&](const TWPoint3 &p) { return placement.Place(p); });
  }
}

// The flat pattern a host asks of the folded bracket draws each gusset's centre line, a visible
// line of code 4 (on the flat face's layer) or 3, from where the gusset met the base flat to where
// it met the upright, laid flat with it: across the bend's centre line, square to it, at the
// gusset's place along it (y or 10 - y), each end 6.242641 + 0.375 pi (the flat's part of the size
// and half the developed bend) from it on either side. The plain bracket has none.
TEST(Gusset, FlatPatternDrawsEachGussetsCentreLine) {
  struct Case {
    const char *what;
    int count;  // gussets fitted along the bend; 0 none
    double width, offset;
    std::vector<double> ys;
  };
  const Case cases[] = {
      {"plain bracket", 0, 0, 0, {}},
      {"one at y 5", 1, 4, 5, {5}},
      {"two fitted", 2, 3, 0, {10.0 / 3, 20.0 / 3}},
  };
  struct Line {
    double x0, y0, x1, y1;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bracket b;
    MakeBracket(&b);
    if (c.count) {
      TWGussetRequest r = Request(b, 5, c.width, c.offset);
      if (c.count > 1) r.patternType = kKrMGussetPatternFit, r.patternCount = c.count;
      ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
    }
    QZ_tag_t edge = 0, vertex = 0;
    FarEndOfOuterFlat(b, &edge, &vertex);
    int32_t detail = 0, count = 0, transform = 0, *curves = nullptr, *kinds = nullptr, *codes = nullptr;
    double *intervals = nullptr;
    ASSERT_EQ(ZB_api_get_flat_pattern_curves(b.l.body, edge, vertex, 1, &detail, &curves, &intervals, &kinds, &codes,
                                             &count, &transform),
              0);
    std::vector<Line> gussets, bendCentres;
    for (int i = 0; i < count; ++i) {
      QZ_VECTOR_t ends[2];
      for (int k = 0; k < 2; ++k) ASSERT_EQ(QZ_CURVE_eval(curves[i], intervals[2 * i + k], 0, &ends[k]), 0);
      const Line l{ends[0].coord[0], ends[0].coord[1], ends[1].coord[0], ends[1].coord[1]};
      if (kinds[i] == 18) bendCentres.push_back(l);
      if (kinds[i] == 9 && (codes[i] == 3 || codes[i] == 4)) gussets.push_back(l);
    }
    for (int i = 0; i < count; ++i) QZ_ENTITY_delete(1, &curves[i]);
    QZ_ENTITY_delete(1, &transform);
    ZB_api_free_flat_pattern_curves_memory(reinterpret_cast<void **>(&curves), reinterpret_cast<void **>(&intervals),
                                           reinterpret_cast<void **>(&kinds), reinterpret_cast<void **>(&codes));
    ASSERT_EQ(bendCentres.size(), 1u);
    ASSERT_EQ(gussets.size(), c.ys.size());
    // The bend's centre line: its unit direction u from its start and the normal n in the plane.
    const Line &bend = bendCentres[0];
    const double length = std::hypot(bend.x1 - bend.x0, bend.y1 - bend.y0);
    ASSERT_NEAR(length, 10, 1e-9);
    const double ux = (bend.x1 - bend.x0) / length, uy = (bend.y1 - bend.y0) / length, nx = -uy, ny = ux;
    const double half = 6.242641 + 0.375 * kPi;
    std::vector<double> along;
    for (const Line &g : gussets) {
      const double d0 = (g.x0 - bend.x0) * nx + (g.y0 - bend.y0) * ny, d1 = (g.x1 - bend.x0) * nx + (g.y1 - bend.y0) * ny;
      EXPECT_NEAR(std::min(d0, d1), -half, 1e-6);
      EXPECT_NEAR(std::max(d0, d1), half, 1e-6);
      const double a0 = (g.x0 - bend.x0) * ux + (g.y0 - bend.y0) * uy, a1 = (g.x1 - bend.x0) * ux + (g.y1 - bend.y0) * uy;
      EXPECT_NEAR(a0, a1, 1e-9);  // square to the bend
      along.push_back(a0);
    }
    std::sort(along.begin(), along.end());
    std::vector<double> mirrored;
    for (double y : c.ys) mirrored.push_back(10 - y);
    std::sort(mirrored.begin(), mirrored.end());
    for (size_t k = 0; k < along.size(); ++k)
      EXPECT_TRUE(std::fabs(along[k] - c.ys[k]) < 1e-6 || std::fabs(along[k] - mirrored[k]) < 1e-6) << along[k];
  }
}

// The id dump writes only with its switch on: a title between rules and one line per face; the
// display copies are the gusset's faces as sheets at each transform.
TEST(GussetDiagnostics, DumpAndDisplayCopies) {
  Bracket b;
  MakeBracket(&b);
  const TWGussetRequest r = Request(b, 5, 4, 5);
  ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
  char path[260];
  ASSERT_TRUE(TWBuildTempPath("gusset_smidInfo.txt", path, sizeof path));
  std::remove(path);
  TAG_LIST faces;
  for (const auto &[name, face] : GussetFaces(b.l.body)) faces.add(face);
  DumpOutSMIDInfo("off", &faces, 0);
  EXPECT_FALSE(std::ifstream(path).good());
  KrMGussetDumpSwitch() = true;
  DumpOutSMIDInfo("gusset faces", &faces, 0);
  KrMGussetDumpSwitch() = false;
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::remove(path);
  ASSERT_EQ(lines.size(), 4u + 6u + 1u);  // a blank, rule, title, rule; the faces; a rule
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(55, '-'));
  EXPECT_EQ(lines[2], "gusset faces");
  EXPECT_EQ(lines.back(), std::string(55, '-'));
  int face = 0, w[4] = {0, 0, 0, 0};
  ASSERT_EQ(std::sscanf(lines[4].c_str(), "%d      %d      %d      %d      %d", &face, &w[0], &w[1], &w[2], &w[3]), 5);
  TWSMID id{};
  ASSERT_EQ(TWSMGetSMID(face, &id), 0);
  EXPECT_EQ(w[0], id.word0);
  EXPECT_EQ(w[1], id.word1);

  const QZ_VECTOR_t shift{{0, 20, 0}};
  QZ_tag_t move = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &move), 0);
  const QZ_tag_t since = snap::HighestTag();
  KrMCreateErrorEntitiesForErrorDisplayForGusset(0, b.l.body, kFeatureId, 1, &move);
  std::vector<QZ_tag_t> shown;
  for (QZ_tag_t t : snap::AliveSince(since)) {
    QZ_class_t k = 0;
    if (QZ_ENTITY_ask_class(t, &k) == 0 && k == QZ_CLASS_body) shown.push_back(t);
  }
  // Two sheets, the outer skin and the hollow's (they share no edge), each moved 20 along the bend.
  ASSERT_EQ(shown.size(), 2u);
  for (QZ_tag_t s : shown) {
    const QZ_BOX_t box = ktest::Box(s);
    EXPECT_GT(box.coord[1], 20 + 5 - 2 - 1e-6);
    EXPECT_LT(box.coord[4], 20 + 5 + 2 + 1e-6);
  }
}

// The host's tray (t 2, inner radius 2): size 10 and width 6 at the middle of the +x bend.
TEST(Gusset, TrayBend) {
  const smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_NE(tray.body, 0);
  TWGussetRequest r{};
  int32_t picks[1] = {0};
  ASSERT_EQ(smparts::TrayGussetRequest(tray, 10, 6, kFeatureId, picks, &r), 0);
  const double before = kfix::Volume(tray.body);
  ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
  EXPECT_NEAR(GussetVolume(10, 6, 2, 2), 282.853900, 1e-6);
  EXPECT_NEAR(kfix::Volume(tray.body) - before, 282.853900, 1e-5);
  kfix::ExpectValid(tray.body);
}


// The host's tray with a gusset across its +x bend, unbent about the bottom and folded back, at an
// inner radius of the thickness and of three times it: the unbend takes the gusset off and lays the
// tray's own flat (volume, faces, box as the plain tray's unbent the same way), its strike lines
// on the flats; the rebend gives the plain tray back (volume, faces, box) with those lines kept.
TEST(Gusset, TrayRoundTripAtTwoRadii) {
  struct Case {
    const char *what;
    double r, t, size, width;
  };
  const Case cases[] = {
      {"R = T", 2, 2, 10, 6},
      {"R = 3T", 6, 2, 14, 6},
  };
  // The bend's faces and the bottom by their ids, found again after each step.
  struct Ids {
    TWSMID bend{}, bottom{};
  };
  const auto unbend = [](const smparts::FlangedTray &tray, QZ_tag_t bend, double t, Ids *ids) {
    EXPECT_EQ(TWSMGetSMID(bend, &ids->bend), 0);
    EXPECT_EQ(TWSMGetSMID(tray.bottom, &ids->bottom), 0);
    const int32_t bends[1] = {bend};
    return ZB_api_unbend(tray.body, tray.bottom, t, bends, 1, 4, 1, 0, 0);
  };
  const auto rebend = [](QZ_tag_t body, const Ids &ids, double t) {
    TAG_LIST flatBend, stationary;
    EXPECT_TRUE(TWSMConvertIDtoFace(body, ids.bend, &flatBend));
    EXPECT_TRUE(TWSMConvertIDtoFace(body, ids.bottom, &stationary));
    if (flatBend.valid_count() == 0 || stationary.valid_count() == 0) return -1;
    const int32_t bends[1] = {flatBend.to_vector().front()};
    return ZB_api_rebend(bends, 1, stationary.to_vector().front(), t, body, 4, 1, 0, 0);
  };
  const auto expectSame = [](QZ_tag_t body, QZ_tag_t like) {
    EXPECT_NEAR(kfix::Volume(body), kfix::Volume(like), 1e-7);
    EXPECT_EQ(Faces(body).size(), Faces(like).size());
    const QZ_BOX_t box = ktest::Box(body), want = ktest::Box(like);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], want.coord[k], 1e-7) << k;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const smparts::FlangedTray plain = smparts::MakeFlangedTray(c.r, c.t), folded = smparts::MakeFlangedTray(c.r, c.t),
                               tray = smparts::MakeFlangedTray(c.r, c.t);
    ASSERT_NE(plain.body, 0);
    ASSERT_NE(folded.body, 0);
    ASSERT_NE(tray.body, 0);
    TWGussetRequest r{};
    int32_t picks[1] = {0}, plainPicks[1] = {0};
    TWGussetRequest unused{};
    ASSERT_EQ(smparts::TrayGussetRequest(plain, c.size, c.width, kFeatureId, plainPicks, &unused), 0);
    ASSERT_EQ(smparts::TrayGussetRequest(tray, c.size, c.width, kFeatureId, picks, &r), 0);
    const double before = kfix::Volume(tray.body);
    ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
    EXPECT_NEAR(kfix::Volume(tray.body) - before, GussetVolume(c.size, c.width, c.r, c.t), 1e-5);
    Ids plainIds, ids;
    ASSERT_EQ(unbend(plain, plainPicks[0], c.t, &plainIds), 0);
    ASSERT_EQ(unbend(tray, picks[0], c.t, &ids), 0);
    kfix::ExpectValid(tray.body);
    expectSame(tray.body, plain.body);
    std::vector<int> kinds;
    for (const Strike &l : StrikeLinesOnFaces(tray.body)) kinds.push_back(l.kind);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{0, 0, 1, 2, 3, 3, 3, 3}));
    ASSERT_EQ(rebend(tray.body, ids, c.t), 0);
    kfix::ExpectValid(tray.body);
    expectSame(tray.body, folded.body);
    EXPECT_EQ(StrikeLinesOnFaces(tray.body).size(), 8u);
  }
}


// A gusset with a formed radius (rounds on its top-to-side edges, outside and in the hollow) comes
// off the bend as the sharp one does: the rounds go first, then the skins, the flats and bends
// healing back to the plain bracket (volume, faces), the stationary face still there (found again
// when the healing made it afresh) and the gusset's strike lines (its centre line too) on the flats.
TEST(Gusset, FacesOnBendHandlingTakesOffAFormedGusset) {
  Bracket plain;
  MakeBracket(&plain);
  const double folded = kfix::Volume(plain.l.body);
  for (double radius : {0.5, 0.3}) {
    SCOPED_TRACE(radius);
    Bracket b;
    MakeBracket(&b);
    AddFormedGusset(&b, radius);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_GT(Faces(b.l.body).size(), Faces(plain.l.body).size() + 6);
    TAG_LIST bends;
    bends.add(b.l.outerBend);
    int stationary = 0;
    // The outer flat as the gusset left it: the face whose box is the flat's.
    for (QZ_tag_t f : Faces(b.l.body)) {
      const QZ_BOX_t box = ktest::Box(f);
      if (std::fabs(box.coord[2]) < 1e-9 && std::fabs(box.coord[5]) < 1e-9 && box.coord[0] < -9) stationary = f;
    }
    ASSERT_NE(stationary, 0);
    ASSERT_EQ(TWSMHandleFacesOnBend(0, -1, b.l.body, &stationary, &bends), 0);
    kfix::ExpectValid(b.l.body);
    EXPECT_NEAR(kfix::Volume(b.l.body), folded, 1e-9);
    EXPECT_EQ(Faces(b.l.body).size(), Faces(plain.l.body).size());
    EXPECT_TRUE(TWEntityExists(stationary));
    const QZ_BOX_t box = ktest::Box(stationary);
    EXPECT_NEAR(box.coord[2], 0, 1e-9);
    EXPECT_NEAR(box.coord[5], 0, 1e-9);
    ExpectStrikeLinesOfEachGusset(StrikeLinesOnFaces(b.l.body), {5}, 1);
  }
}

// A gusset with a formed radius through the unbend and the rebend: the unbend takes it off, rounds
// and all, and lays the plain bracket's flat (volume, box, faces, ids); the rebend gives the plain
// bracket back in volume, faces and box, every face with its own sheet-metal id.
TEST(Gusset, FormedRadiusRoundTrip) {
  const auto ids = [](QZ_tag_t body) {
    std::multiset<std::pair<int, int>> out;
    for (QZ_tag_t f : Faces(body)) {
      TWSMID id{};
      if (TWSMGetSMID(f, &id) == 0) out.insert({id.word0, id.word1});
    }
    return out;
  };
  Bracket plain;
  MakeBracket(&plain);
  const double folded = kfix::Volume(plain.l.body);
  const QZ_BOX_t plainBox = ktest::Box(plain.l.body);
  const size_t plainFaces = Faces(plain.l.body).size();
  const int32_t plainBends[1] = {plain.l.outerBend};
  ASSERT_EQ(ZB_api_unbend(plain.l.body, plain.l.outerFlat1, 1.0, plainBends, 1, 4, 1, 0, 0), 0);
  const double flatVolume = kfix::Volume(plain.l.body);
  const QZ_BOX_t flatBox = ktest::Box(plain.l.body);
  const size_t flatFaces = Faces(plain.l.body).size();
  // And from the drawn arc: its top, a curved face of the gusset's own, is no round to take off;
  // from the line then the arc, whose rounds run in a tangent chain the kernel takes off whole or
  // not at all.
  std::vector<FormedCase> cases(std::begin(kFormedCases), std::end(kFormedCases));
  cases.push_back({"drawn arc, r 0.5", 0.5, DrawArc, 0});
  cases.push_back({"drawn arc, r 0.3", 0.3, DrawArc, 0});
  cases.push_back({"drawn line then arc, r 0.3", 0.3, DrawLineThenArc, 0});
  for (const FormedCase &c : cases) {
    SCOPED_TRACE(c.what);
    Bracket b;
    MakeBracket(&b);
    const std::multiset<std::pair<int, int>> before = ids(b.l.body);
    TWSMID bendId{}, stationaryId{};
    ASSERT_EQ(TWSMGetSMID(b.l.outerBend, &bendId), 0);
    ASSERT_EQ(TWSMGetSMID(b.l.outerFlat1, &stationaryId), 0);
    AddFormedGusset(&b, c.radius, c.draw);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // A drawn profile's strike points are its own.
    const std::vector<double> ys = c.draw ? std::vector<double>{} : std::vector<double>{5};
    const int32_t bends[1] = {b.l.outerBend};
    ASSERT_EQ(ZB_api_unbend(b.l.body, b.l.outerFlat1, 1.0, bends, 1, 4, 1, 0, 0), 0);
    kfix::ExpectValid(b.l.body);
    EXPECT_NEAR(kfix::Volume(b.l.body), flatVolume, 1e-9);
    const QZ_BOX_t flat = ktest::Box(b.l.body);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(flat.coord[k], flatBox.coord[k], 1e-9) << k;
    // The plain flat's faces: each side face whole again, every layer face with the id it had.
    EXPECT_EQ(Faces(b.l.body).size(), flatFaces);
    EXPECT_EQ(ids(b.l.body), before);
    ExpectStrikeLinesOfEachGusset(StrikeLinesOnFaces(b.l.body), ys, 1, true);
    TAG_LIST flatBend, stationary;
    ASSERT_TRUE(TWSMConvertIDtoFace(b.l.body, bendId, &flatBend));
    ASSERT_TRUE(TWSMConvertIDtoFace(b.l.body, stationaryId, &stationary));
    ASSERT_GT(flatBend.valid_count(), 0);
    ASSERT_GT(stationary.valid_count(), 0);
    const int32_t rebends[1] = {flatBend.to_vector().front()};
    ASSERT_EQ(ZB_api_rebend(rebends, 1, stationary.to_vector().front(), 1.0, b.l.body, 4, 1, 0, 0), 0);
    kfix::ExpectValid(b.l.body);
    EXPECT_NEAR(kfix::Volume(b.l.body), folded, 1e-9);
    EXPECT_EQ(Faces(b.l.body).size(), plainFaces);
    const QZ_BOX_t box = ktest::Box(b.l.body);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], plainBox.coord[k], 1e-9) << k;
    EXPECT_EQ(ids(b.l.body), before);
    ExpectStrikeLinesOfEachGusset(StrikeLinesOnFaces(b.l.body), ys, 1);
  }
}
// The gusset across the flanged tray's +x bend (R 2, T 2, walls 40 high), size and width 5, with
// the edit applied to the request: the export's answer (-1 when the bend is not found).
int32_t TrayGusset(const smparts::FlangedTray &tray, double size, const std::function<void(TWGussetRequest &)> &edit) {
  int32_t picks[1] = {0};
  TWGussetRequest r{};
  if (smparts::TrayGussetRequest(tray, size, 5, 71, picks, &r)) return -1;
  edit(r);
  return ZB_api_CreateGusset(&r, 0);
}

// A gusset stands in its bend's corner: sizes 40 and 44 rise above the tray's walls, and a formed
// radius or a round no larger than the smallest size (1e-6, 1e-5) rounds nothing the kernel can
// hold; each is refused with the tray and the session as they were (each was built, and the tray
// could then not be laid flat). Size 9 is built inside the tray's box.
TEST(Gusset, AGussetTheTrayCouldNotBeLaidFlatWithIsRefused) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const QZ_BOX_t box = ktest::Box(tray.body);
  std::vector<refusals::Row> rows;
  for (const double size : {40.0, 44.0})
    rows.push_back({"size " + std::to_string(size), [&tray, size] { return TrayGusset(tray, size, [](TWGussetRequest &) {}); }});
  for (const double radius : {1e-6, 1e-5})
    rows.push_back({"formed radius " + std::to_string(radius), [&tray, radius] {
                      return TrayGusset(tray, 9, [radius](TWGussetRequest &r) { r.formedRadius = radius; });
                    }});
  rows.push_back({"rounds 1e-5", [&tray] {
                    return TrayGusset(tray, 9, [](TWGussetRequest &r) {
                      r.roundType = 5;
                      r.roundRadius1 = r.roundRadius2 = 1e-5;
                    });
                  }});
  refusals::ExpectRefused(tray.body, rows);
  ASSERT_EQ(TrayGusset(tray, 9, [](TWGussetRequest &) {}), 0);
  const QZ_BOX_t after = ktest::Box(tray.body);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(after.coord[i], box.coord[i], 1e-9) << i;
}

}  // namespace

}  // namespace gusset_test

