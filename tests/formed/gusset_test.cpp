// The gusset pressed across a bend: its volume by the formula of the rib less the hollow, one
// clean solid, its skins paired across the layers, strike lines and face-on-bend marks; the
// refusals with their error numbers, each leaving the part as it was.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <map>
#include <vector>

#include "base/common.h"
#include "formed/gusset.h"
#include "diagnostics/kernel_call_names.h"
#include "formed/gusset_diagnostics.h"
#include "formed/gusset_driver.h"
#include "kernel_fixtures.h"
#include "kernelaccess/entity_class.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/face_on_bend.h"
#include "moniker/monikers.h"
#include "moniker/strike_lines.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace gusset_test {
namespace {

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
    EXPECT_FALSE(TWSMIsNullSMID(idOuter));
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
      const TWPoint3 a = TWPointFrom(l.point1), c = TWPointFrom(l.point2);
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
  const bool horizontalFirst = std::fabs(own[0].point1[2]) < 1e-9;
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
      {"kind 2, one segment", kKrMGussetErrRibUser, TW_E_FAIL,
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
      if (wire) EXPECT_FALSE(TWEntityExists(wire));
    }
  }
}

// Through the export a refusal is 900 and the part and session are as they were.
TEST(Gusset, ExportRefusalsChangeNothing) {
  struct Case {
    const char *what;
    double size, width, formedRadius;
    int kind;
  };
  const Case cases[] = {
      {"rib adding no face", 0.5, 4, 0, kKrMGussetAtBend},
      {"formed radius too large", 5, 4, 50, kKrMGussetAtBend},
      {"kind 2 without a profile", 5, 4, 0, kKrMGussetFromProfile},
      {"width below twice the thickness", 5, 1.5, 0, kKrMGussetAtBend},
      {"size not a number", std::nan(""), 4, 0, kKrMGussetAtBend},
      {"negative width", 5, -4, 0, kKrMGussetAtBend},
      {"infinite size", HUGE_VAL, 4, 0, kKrMGussetAtBend},
      {"negative formed radius", 5, 4, -0.5, kKrMGussetAtBend},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bracket b;
    MakeBracket(&b);
    TWGussetRequest r = Request(b, c.size, c.width, 5);
    r.formedRadius = c.formedRadius;
    r.kind = c.kind;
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
}

// The formed radius rounds the side-to-top edges of both skins (shape 4 with its radius); a radius
// of 0 leaves them sharp.
// Two gussets of width 3 fitted along the bracket's bend add 2 x 35.356737: the copy takes the
// hollow through the sheet as well as the rib (the driver measures what the copies added).
TEST(Gusset, PatternAlongTheBendAddsEachGussetsVolume) {
  Bracket b;
  MakeBracket(&b);
  TWGussetRequest r = Request(b, 5, 3, 0);
  r.patternType = kKrMGussetPatternFit;
  r.patternCount = 2;
  const double before = kfix::Volume(b.l.body);
  ASSERT_EQ(ZB_api_CreateGusset(&r, 0), 0);
  EXPECT_NEAR(GussetVolume(5, 3), 35.356737, 1e-6);
  EXPECT_NEAR(kfix::Volume(b.l.body) - before, 2 * 35.356737, 1e-5);
  kfix::ExpectValid(b.l.body);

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
  };
  const Case cases[] = {
      {"formed radius 0.5", kKrMGussetFormedRadius, 4, 0.5, {0.5, 0.5, 0.5, 0.5}},
      {"formed radius 0", kKrMGussetFormedRadius, 4, 0, {}},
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

}  // namespace

}  // namespace gusset_test
