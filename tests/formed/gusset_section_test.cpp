// The gusset's placement at a bend: the start-edge candidates, the origin and axis, the section
// line with its strike points on the L-bracket's outer flanges, the refused picks, and the pattern
// positions with their wire copies (none left behind after a failure).
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/common.h"
#include "formed/gusset.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace gusset_section_test {

namespace {

constexpr double kTol = 1e-6;

void ExpectPoint(const TWPoint3 &p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, kTol);
  EXPECT_NEAR(p.y, y, kTol);
  EXPECT_NEAR(p.z, z, kTol);
}

struct Picks {
  smfix::LBracket l;
  QZ_tag_t arc0 = 0, arc10 = 0;
};
Picks MakePicks() {
  Picks p;
  p.l = smfix::MakeLBracket();
  p.arc0 = smfix::ArcOfFaceAt(p.l.outerBend, 0.0);
  p.arc10 = smfix::ArcOfFaceAt(p.l.outerBend, 10.0);
  return p;
}

KrMGussetParams AtBend(const Picks &p, double size, double offset) {
  KrMGussetParams params;
  params.size = size;
  params.width = 4;
  params.offset = offset;
  params.inputEntities.add(p.l.outerBend);
  params.inputEntities.add(p.arc0);
  return params;
}

TEST(GussetSection, StartEdgeCandidatesAreTheBendEnds) {
  const Picks p = MakePicks();
  ASSERT_TRUE(p.arc0 && p.arc10);
  TAG_LIST faces, edges;
  faces.add(p.l.outerBend);
  ASSERT_EQ(TWGetGussetStartEdgeCandidates(&faces, &edges), 0);
  ASSERT_EQ(edges.count(), 2);
  EXPECT_GE(edges.find(p.arc0), 0);
  EXPECT_GE(edges.find(p.arc10), 0);

  // Through the export as a host asks it: the same two, once each, in a C-runtime array.
  int32_t count = -1, *array = nullptr;
  ASSERT_EQ(ZB_api_GetGussetStartEdgeCandidates(p.l.outerBend, &count, &array), 0);
  ASSERT_EQ(count, 2);
  ASSERT_NE(array, nullptr);
  EXPECT_NE(array[0], array[1]);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(array[i] == p.arc0 || array[i] == p.arc10);
  std::free(array);

  // Both bend faces given: only the larger radius counts.
  faces.add(p.l.innerBend);
  ASSERT_EQ(TWGetGussetStartEdgeCandidates(&faces, &edges), 0);
  EXPECT_EQ(edges.count(), 2);
  EXPECT_GE(edges.find(p.arc0), 0);
}

TEST(GussetSection, PlanarFaceHasNoCandidates) {
  const Picks p = MakePicks();
  TAG_LIST faces, edges;
  faces.add(p.l.outerFlat1);
  edges.add(p.arc0);  // emptied on failure
  EXPECT_EQ(TWGetGussetStartEdgeCandidates(&faces, &edges), TW_E_INVALIDARG);
  EXPECT_EQ(edges.count(), 0);
  TAG_LIST none;
  EXPECT_EQ(TWGetGussetStartEdgeCandidates(&none, &edges), TW_E_FAIL);
  int32_t count = 7, *array = nullptr;
  EXPECT_EQ(ZB_api_GetGussetStartEdgeCandidates(p.l.outerFlat1, &count, &array), 900);
  EXPECT_EQ(array, nullptr);
}

TEST(GussetSection, OriginAndAxisThroughTheExport) {
  const Picks p = MakePicks();
  const snap::Part before = snap::Take(p.l.body);
  const QZ_tag_t since = snap::HighestTag();
  double point[3] = {9, 9, 9}, direction[3] = {9, 9, 9};
  ASSERT_EQ(ZB_api_GetGussetOriginAndAxis(p.l.outerBend, p.arc0, point, direction), 0);
  ExpectPoint(TWPointFrom(point), 0, 0, 2);
  ExpectPoint(TWPointFrom(direction), 0, 1, 0);
  // From the other end the axis still runs into the bend.
  ASSERT_EQ(ZB_api_GetGussetOriginAndAxis(p.l.outerBend, p.arc10, point, direction), 0);
  ExpectPoint(TWPointFrom(point), 0, 10, 2);
  ExpectPoint(TWPointFrom(direction), 0, -1, 0);
  // A query: the part and the session as they were.
  EXPECT_EQ(snap::Diff(before, snap::Take(p.l.body)), "");
  EXPECT_TRUE(snap::AliveSince(since).empty());

  // A planar face is no bend: 900 and nothing written.
  double untouched[3] = {7, 7, 7};
  EXPECT_EQ(ZB_api_GetGussetOriginAndAxis(p.l.outerFlat1, p.arc0, untouched, direction), 900);
  ExpectPoint(TWPointFrom(untouched), 7, 7, 7);
}

// Size 5 at offset 5: the base on the outer bend, the section line through C square to the
// bisector, meeting the outer flanges at the strike points.
TEST(GussetSection, SectionLineAndStrikePoints) {
  const Picks p = MakePicks();
  KrMGussetParams params = AtBend(p, 5, 5);
  KrMGussetSectionOutputs out;
  int number = -1;
  ASSERT_EQ(TWCreateSectionWireForBendAxisAndPoint(&params, &out, &number, p.l.body), 0);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(params.bendFace, p.l.outerBend);
  ExpectPoint(out.origin, 0, 0, 2);
  ExpectPoint(params.sectionPlane.origin, -2.121320, 5, 4.121320);
  ExpectPoint(TWPointFrom(TWToKernel(params.sectionPlane.normal)), 0, 1, 0);
  EXPECT_TRUE(out.flange1 == p.l.outerFlat1 || out.flange1 == p.l.outerFlat2);
  EXPECT_TRUE(out.flange2 == p.l.outerFlat1 || out.flange2 == p.l.outerFlat2);
  EXPECT_NE(out.flange1, out.flange2);
  EXPECT_TRUE(params.materialSide == 1 || params.materialSide == 2);
  ASSERT_NE(out.sectionWire, 0);
  TWPoint3 a{}, b{};
  bool both = false;
  ASSERT_EQ(ValidateSectionProfiles(out.sectionWire, p.l.outerFlat1, p.l.outerFlat2, &a, &b, &both), 0);
  EXPECT_TRUE(both);
  ExpectPoint(a, -6.242641, 5, 0);
  ExpectPoint(b, 2, 5, 8.242641);
  EXPECT_EQ(QZ_ENTITY_delete(1, &out.sectionWire), 0);
}

// A pick the gusset cannot start from: the error number and the status, nothing made.
TEST(GussetSection, RefusedPicks) {
  const Picks p = MakePicks();
  const QZ_tag_t since = snap::HighestTag();
  {
    SCOPED_TRACE("two edges");
    KrMGussetParams params = AtBend(p, 5, 5);
    params.inputEntities.add(p.arc10);
    KrMGussetSectionOutputs out;
    int number = 0;
    EXPECT_EQ(TWCreateSectionWireForBendAxisAndPoint(&params, &out, &number, p.l.body), TW_E_FAIL);
    EXPECT_EQ(number, kKrMGussetErrNotOneEdge);
  }
  {
    SCOPED_TRACE("no edge");
    KrMGussetParams params;
    params.inputEntities.add(p.l.outerBend);
    KrMGussetSectionOutputs out;
    int number = 0;
    EXPECT_EQ(TWCreateSectionWireForBendAxisAndPoint(&params, &out, &number, p.l.body), TW_E_FAIL);
    EXPECT_EQ(number, kKrMGussetErrNotOneEdge);
  }
  {
    SCOPED_TRACE("unbent bend");
    int props = 0;
    ASSERT_EQ(TWSMGetSMProps(p.l.outerBend, &props), 0);
    ASSERT_EQ(TWSMSetSMProps(p.l.outerBend, props | TWSMFABPropUnfolded), 0);
    KrMGussetParams params = AtBend(p, 5, 5);
    KrMGussetSectionOutputs out;
    int number = 0;
    EXPECT_EQ(TWCreateSectionWireForBendAxisAndPoint(&params, &out, &number, p.l.body), TW_E_FAIL);
    EXPECT_EQ(number, kKrMGussetErrUnbent);
    ASSERT_EQ(TWSMSetSMProps(p.l.outerBend, props), 0);
  }
  EXPECT_TRUE(snap::AliveSince(since).empty());
}

// An edge that does not touch the bend gives way to the candidate nearest its start point.
TEST(GussetSection, FarPickTakesTheNearestCandidate) {
  const Picks p = MakePicks();
  // The outer flange's far edge at x = -10, y = 0 .. 10, its start at y = 0 or 10.
  const QZ_tag_t far = smfix::CommonEdge(p.l.outerFlat1, p.l.end1);
  ASSERT_NE(far, 0);
  KrMGussetParams params;
  params.inputEntities.add(p.l.outerBend);
  params.inputEntities.add(far);
  KrMGussetSectionOutputs out;
  out.originOnly = true;
  ASSERT_EQ(TWCreateSectionWireForBendAxisAndPoint(&params, &out, nullptr, p.l.body), 0);
  EXPECT_EQ(params.bendFace, p.l.outerBend);
  EXPECT_NEAR(out.origin.x, 0, kTol);
  EXPECT_NEAR(out.origin.z, 2, kTol);
  EXPECT_TRUE(std::fabs(out.origin.y) < kTol || std::fabs(out.origin.y - 10) < kTol);
}

TEST(GussetSection, RadiiWithinTheToleranceShareAnEntry) {
  // Two faces of one radius a hair apart, one of a smaller radius.
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t bodies[3] = {0, 0, 0};
  const double radii[3] = {1.0, 2.0, 2.0 + 5e-6};
  KrMGussetRadiusMap map;
  TAG_LIST faces;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(QZ_BODY_create_solid_cyl(radii[i], 1.0, &basis, &bodies[i]), 0);
    int n = 0;
    QZ_tag_t *fs = nullptr;
    QZ_BODY_ask_faces(bodies[i], &n, &fs);
    for (int k = 0; k < n; ++k) {
      QZ_tag_t s = 0;
      QZ_class_t c = 0;
      if (QZ_FACE_ask_surf(fs[k], &s) == 0 && QZ_ENTITY_ask_class(s, &c) == 0 && c == QZ_CLASS_cyl) faces.add(fs[k]);
    }
    QZ_MEMORY_free(fs);
  }
  ASSERT_EQ(faces.count(), 3);
  ASSERT_EQ(KrMSortBendFacesBasedOnRadius(faces, &map), 0);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_NEAR(map.begin()->first, 2.0, 1e-5);
  EXPECT_EQ(map.begin()->second.size(), 2u);
  EXPECT_EQ(std::next(map.begin())->second.size(), 1u);
  QZ_ENTITY_delete(3, bodies);
}

// The bend face for a gusset: the largest radius wins (both faces of a bend given), and of its
// faces the one nearest the point; the rest go to the other list. A planar face is refused, no
// face fails.
TEST(GussetSection, BendFaceForAGussetNearAPoint) {
  struct Cylinder {
    double radius, x;
  };
  const Cylinder cylinders[3] = {{2.0, 0.0}, {1.0, 0.0}, {2.0, 10.0}};
  QZ_tag_t bodies[3] = {0, 0, 0}, cyl[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const QZ_AXIS2_sf_t basis{{{cylinders[i].x, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    ASSERT_EQ(QZ_BODY_create_solid_cyl(cylinders[i].radius, 1.0, &basis, &bodies[i]), 0);
    for (QZ_tag_t f : snap::Listed(QZ_BODY_ask_faces, bodies[i])) {
      QZ_tag_t surf = 0;
      QZ_class_t c = 0;
      if (QZ_FACE_ask_surf(f, &surf) == 0 && QZ_ENTITY_ask_class(surf, &c) == 0 && c == QZ_CLASS_cyl) cyl[i] = f;
    }
    ASSERT_NE(cyl[i], 0);
  }
  TAG_LIST given;
  for (QZ_tag_t f : cyl) given.add(f);
  struct Case {
    TWPoint3 point;
    QZ_tag_t face;
  };
  for (const Case &c : {Case{{10, 3, 0.5}, cyl[2]}, Case{{-1, -3, 0.5}, cyl[0]}}) {
    int face = 0;
    TAG_LIST faces, others;
    ASSERT_EQ(KrMGetBendFaceForGusset(given, c.point, &face, &faces, &others), 0);
    EXPECT_EQ(face, c.face);
    EXPECT_EQ(faces.to_vector(), (std::vector<int>{std::min(cyl[0], cyl[2]), std::max(cyl[0], cyl[2])}));
    EXPECT_EQ(others.to_vector(), std::vector<int>{cyl[1]});
  }
  // A planar face: 0x80070057, the out lists untouched; no face at all: 0x80004005.
  TAG_LIST withPlane = given;
  for (QZ_tag_t f : snap::Listed(QZ_BODY_ask_faces, bodies[0]))
    if (f != cyl[0]) withPlane.add(f);
  int face = 0;
  TAG_LIST faces, others;
  EXPECT_EQ(KrMGetBendFaceForGusset(withPlane, {0, 0, 0}, &face, &faces, &others), TW_E_INVALIDARG);
  EXPECT_EQ(KrMGetBendFaceForGusset(TAG_LIST{}, {0, 0, 0}, &face, &faces, &others), TW_E_FAIL);
  EXPECT_EQ(face, 0);
  EXPECT_EQ(faces.valid_count() + others.valid_count(), 0);
  QZ_ENTITY_delete(3, bodies);
}

// ---- pattern positions, without geometry -----------------------------------------------------

struct PatternCase {
  const char *what;
  int type, count;
  double spacing, width, offset, length;
  int status;
  std::vector<double> at;  // positions of the copies along the axis from the origin
};

TEST(GussetPattern, PositionsByType) {
  const PatternCase cases[] = {
      // Fill: 30 remain after the first gusset at 10.
      {"fill 10", kKrMGussetPatternFill, 0, 10, 4, 10, 40, 0, {20, 30}},
      {"fill 7", kKrMGussetPatternFill, 0, 7, 4, 10, 40, 0, {17, 24, 31, 38}},
      {"fill 0", kKrMGussetPatternFill, 0, 0, 4, 10, 40, 0, {}},
      {"count and spacing", kKrMGussetPatternCountSpacing, 2, 6, 4, 5, 40, 0, {11, 17}},
      {"spacing below width", kKrMGussetPatternCountSpacing, 1, 3, 4, 5, 40, TW_E_FAIL, {}},
      {"spacing below width, no copy", kKrMGussetPatternCountSpacing, 0, 3, 4, 5, 40, 0, {}},
      {"fit 3 on 40", kKrMGussetPatternFit, 2, 0, 4, 10, 40, 0, {20, 30}},
      {"fit, single", kKrMGussetPatternFit, 0, 0, 4, 10, 40, 0, {}},
      {"no pattern", kKrMGussetPatternNone, 3, 10, 4, 10, 40, 0, {}},
  };
  for (const PatternCase &c : cases) {
    SCOPED_TRACE(c.what);
    KrMGussetOccurrences out;
    KrMGussetPatternRequest r;
    r.width = c.width, r.offset = c.offset, r.bendLength = c.length;
    r.origin = {1, 2, 3}, r.axis = {0, 1, 0};
    r.patternType = c.type, r.count = c.count, r.spacing = c.spacing;
    r.out = &out;
    ASSERT_EQ(KrMCreateGussetOccurrences(r), c.status);
    ASSERT_EQ(out.size(), c.at.size());
    for (size_t i = 0; i < out.size(); ++i) {
      // Without a section wire only the translations: from the first gusset to the copy.
      EXPECT_EQ(out[i].wireCopy, 0);
      EXPECT_FALSE(out[i].valid);
      QZ_TRANSF_sf_t sf{};
      ASSERT_EQ(QZ_TRANSF_ask(out[i].transform, &sf), 0);
      EXPECT_NEAR(sf.matrix[1][3], c.at[i] - c.offset, kTol);
      EXPECT_NEAR(sf.matrix[0][3], 0, kTol);
    }
    KrMDeleteGussetOccurrenceEntities(&out);
  }
}

// The spacing a pattern type asks of a bend 40 long: fit 3 places the first at 10.
TEST(GussetPattern, SpacingOfTheBend) {
  struct Case {
    const char *what;
    int type, count;
    double spacing;
    int status;
    double expected;
  };
  const Case cases[] = {
      {"fit 3", kKrMGussetPatternFit, 3, 0, 0, 10},
      {"fit 0", kKrMGussetPatternFit, 0, 0, TW_E_FAIL, -1},
      {"count and spacing", kKrMGussetPatternCountSpacing, 2, 7, 0, 7},
      {"count 0", kKrMGussetPatternCountSpacing, 0, 7, TW_E_FAIL, -1},
      {"fill 10", kKrMGussetPatternFill, 0, 10, 0, 10},
      {"fill 0", kKrMGussetPatternFill, 0, 0, TW_E_FAIL, -1},
      {"none", 44, 2, 7, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    KrMGussetParams params;
    params.patternType = c.type, params.patternCount = c.count, params.patternSpacing = c.spacing;
    double s = -1;
    EXPECT_EQ(KrMComputeGussetPatternSpacing(40, params, &s), c.status);
    EXPECT_DOUBLE_EQ(s, c.expected);
  }
}

// On the bracket, the copies of the section line move along the bend and still meet both outer
// flanges; a failing pattern leaves no copy behind.
TEST(GussetPattern, WireCopiesAlongTheBend) {
  const Picks p = MakePicks();
  KrMGussetParams params = AtBend(p, 5, 0);
  params.width = 3;
  params.patternType = kKrMGussetPatternFit;
  params.patternCount = 2;
  KrMGussetOccurrences occurrences;
  KrMGussetSectionOutputs out;
  out.occurrences = &occurrences;
  ASSERT_EQ(TWCreateSectionWireForBendAxisAndPoint(&params, &out, nullptr, p.l.body), 0);
  EXPECT_NEAR(params.offset, 10.0 / 3, kTol);
  ExpectPoint(params.sectionPlane.origin, -2.121320, 10.0 / 3, 4.121320);
  ASSERT_EQ(occurrences.size(), 1u);
  EXPECT_TRUE(occurrences[0].valid);
  // Point A lies on the first flange, point B on the second.
  const bool firstIsHorizontal = out.flange1 == p.l.outerFlat1;
  ExpectPoint(firstIsHorizontal ? occurrences[0].pointA : occurrences[0].pointB, -6.242641, 20.0 / 3, 0);
  ExpectPoint(firstIsHorizontal ? occurrences[0].pointB : occurrences[0].pointA, 2, 20.0 / 3, 8.242641);
  KrMDeleteGussetOccurrenceEntities(&occurrences);
  EXPECT_EQ(QZ_ENTITY_delete(1, &out.sectionWire), 0);

  // Width 4 on a spacing of 10/3: refused, and the first wire and every copy gone.
  const QZ_tag_t since = snap::HighestTag();
  params = AtBend(p, 5, 0);
  params.width = 4;
  params.patternType = kKrMGussetPatternFit;
  params.patternCount = 2;
  KrMGussetOccurrences refused;
  KrMGussetSectionOutputs out2;
  out2.occurrences = &refused;
  EXPECT_EQ(TWCreateSectionWireForBendAxisAndPoint(&params, &out2, nullptr, p.l.body), TW_E_FAIL);
  EXPECT_TRUE(refused.empty());
  for (QZ_tag_t t : snap::AliveSince(since)) ADD_FAILURE() << "left alive: " << t << " class " << [&] { QZ_class_t k = 0; QZ_ENTITY_ask_class(t, &k); return k; }();
}

}  // namespace

}  // namespace gusset_section_test
