#include "flatpattern/flat_pattern_curves.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_local.h>
#include <qz/qz_test.h>

#include <cmath>
#include <memory>
#include <vector>

#include "api/flat_curve_export.h"
#include "base/common.h"
#include "flatpattern/rendered_line_classes.h"
#include "geomlib/geomlib_curves.h"
#include "flat_svg.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "rendered_pieces.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"

namespace flat_pattern_curves_test {

namespace {

// A 20 x 10 sheet body in z = 0, marked as a sheet-metal part.
QZ_tag_t SheetBody() {
  QZ_PLANE_sf_t sf{};
  sf.basis_set.axis.coord[2] = 1;
  sf.basis_set.ref_direction.coord[0] = 1;
  QZ_tag_t plane = 0, body = 0;
  EXPECT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  const QZ_UVBOX_t box{{-10, -5, 10, 5}};
  EXPECT_EQ(QZ_SURF_make_sheet_body(plane, &box, &body), 0);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(body, 1.0));
  return body;
}

struct Refusal {
  const char *what;
  QZ_tag_t body, face;
  int makeFlat;
  int statusCell;
};

TEST(FlatPatternCurves, RefusedAndFailedExtractionsLeaveTheModelAsItWas) {
  const QZ_tag_t sheet = SheetBody();
  const smparts::Tray tray = smparts::MakeTray(0);
  ASSERT_TRUE(TWSMPlaceSMPartAttribute(tray.body, 2));
  const QZ_tag_t trayTop = smparts::PlaneFace(tray.body, 2, 2);
  ASSERT_EQ(ZB_api_FABAttrSetOtherId(trayTop, ZB_SheetMetalId{999, 999}), 0);
  const QZ_tag_t plain = smfix::MakePlateSolid(20, 10, 1);
  const QZ_tag_t plainFace = snap::Listed(QZ_BODY_ask_faces, plain).front();
  const Refusal cases[] = {
      {"make flat on a sheet body", sheet, snap::Listed(QZ_BODY_ask_faces, sheet).front(), 1, TWSM_FLAT_CURVES_NO_FLAT},
      {"make flat on a body that is no sheet-metal part", plain, plainFace, 1, TWSM_FLAT_CURVES_NO_FLAT},
      {"a flat face without sheet-metal id", plain, plainFace, 0, 0},
      {"make flat on a tray whose flat face names no twin", tray.body, trayTop, 1, TWSM_FLAT_CURVES_NO_FLAT},
  };
  for (const Refusal &c : cases) {
    const snap::Part before = snap::Take(c.body);
    const QZ_tag_t since = snap::HighestTag();
    TWSMFlatPatternCurveVector curves;
    int status = 0;
    TWTmat placing{};
    EXPECT_EQ(TWSMGetFlatPatternCurves(c.body, c.face, &curves, &status, TWWideString(), 0, 0, c.makeFlat, &placing),
              TW_E_FAIL)
        << c.what;
    EXPECT_EQ(status, c.statusCell) << c.what;
    EXPECT_EQ(snap::Diff(before, snap::Take(c.body)), "") << c.what;
    EXPECT_TRUE(snap::AliveSince(since).empty()) << c.what;
    TWSMReleaseFlatPatternCurves(&curves);
  }
}

TEST(FlatPatternCurves, TheLayerPlanesFaceOutwardFromTheFlatFaceAndItsTwin) {
  const smfix::Plate plate = smfix::MakePlate(50, 30, 1);
  TWSMID id{};
  ASSERT_EQ(TWSMGetSMIDOfEntity(plate.top, &id), 0);
  int face = 0;
  TWSMLayerPlane top{}, bottom{};
  ASSERT_TRUE(TWSMGetFlatFacePlanes(&face, plate.body, &id, &top, &bottom));
  EXPECT_EQ(face, plate.top);
  EXPECT_NEAR(top.normal[2], 1, 1e-12);
  EXPECT_NEAR(top.origin[2], 1, 1e-12);
  EXPECT_NEAR(bottom.normal[2], -1, 1e-12);
  EXPECT_NEAR(bottom.origin[2], 0, 1e-12);
  // A face without sheet-metal id has none.
  EXPECT_NE(TWSMGetSMIDOfEntity(snap::Listed(QZ_BODY_ask_faces, smfix::MakePlateSolid()).front(), &id), 0);
}

TEST(FlatPatternCurves, ThePlacingTransformCarriesThePlanes2DSystemOntoIt) {
  TWSMLayerPlane top{};
  const double origin[3] = {1, 2, 3}, normal[3] = {0, -1, 0}, xdir[3] = {0, 0, 2};
  std::copy(origin, origin + 3, top.origin);
  std::copy(normal, normal + 3, top.normal);
  std::copy(xdir, xdir + 3, top.xdir);
  TWTmat t;
  TWSMFlatPlaneTransform(top, &t);
  // x goes along the x direction, y along normal x x direction = (-1, 0, 0).
  const TWPoint3 p = TWMathTransformPoint(t, TWPoint3{2, 3, 0});
  EXPECT_NEAR(p.x, 1 - 3, 1e-12);
  EXPECT_NEAR(p.y, 2, 1e-12);
  EXPECT_NEAR(p.z, 3 + 2, 1e-12);
}

// The tray's curves asked of the tab's top face: unbent first about its bottom face (makeFlat 0),
// or folded, flattened by the extraction itself (makeFlat 1). The records and, through the
// export's conversion, the same curves as kernel curves.
struct TrayCurves {
  TWSMFlatPatternCurveVector records;
  TWTmat placing{};
  std::vector<flatsvg::Curve> kernel;
  QZ_tag_t body = 0;
  ~TrayCurves() { TWSMReleaseFlatPatternCurves(&records); }
};
void FlatTrayCurves(int holes, int makeFlat, TrayCurves *out, double holeDiameter = 5) {
  smparts::Tray tray = makeFlat ? smparts::MakeTray(holes, 2, 2, 40, 0.5, holeDiameter)
                                : smparts::MakeUnbentTray(holes, holeDiameter);
  ASSERT_NE(tray.body, 0);
  if (makeFlat) { ASSERT_TRUE(TWSMPlaceSMPartAttribute(tray.body, 2)); }
  const QZ_tag_t top = smparts::FirstFace(tray.body, QZ_CLASS_plane, [](QZ_tag_t face, QZ_tag_t) {
    QZ_BOX_t b{};
    return QZ_TOPOL_find_box(face, &b) == 0 && std::fabs(b.coord[2] - 2) < 1e-7 && std::fabs(b.coord[5] - 2) < 1e-7 &&
           std::fabs(b.coord[0] + 100) < 1e-7 && std::fabs(b.coord[4] - 75) < 1e-7;
  });
  ASSERT_NE(top, 0);
  int cell = 0;
  ASSERT_EQ(TWSMGetFlatPatternCurves(tray.body, top, &out->records, &cell, TWWideString(), 0, 0, makeFlat, &out->placing),
            0);
  out->body = tray.body;
  int32_t *curves = nullptr, *kinds = nullptr, *codes = nullptr, count = 0, transform = 0;
  double *intervals = nullptr;
  ASSERT_EQ(TWExportFlatPatternCurves(out->records, out->placing, &curves, &intervals, &kinds, &codes, &count, &transform),
            0);
  out->kernel = flatsvg::FromArrays(count, curves, intervals, kinds, codes);
  for (void *a : {static_cast<void *>(curves), static_cast<void *>(intervals), static_cast<void *>(kinds),
                  static_cast<void *>(codes)})
    std::free(a);
}

void CheckTrayCurves(const TrayCurves &tray) {
  ASSERT_GE(tray.records.size(), 4u);
  // The centre lines come first, laid back into the model by the placing transform: half the
  // developed length (4.712389 / 2) beyond the tab's top edges.
  const double h = 2.356194;
  for (size_t i = 0; i < 4; ++i) {
    const TWSMFlatPatternCurve &r = tray.records[i];
    EXPECT_EQ(r.kind, flatsvg::kBendCentre);
    ASSERT_NE(r.curve, nullptr);
    double s[2], e[2];
    ASSERT_EQ(TWG2DCurveEnds(TWG2DCurveHolder{r.curve->curve, r.curve->type}, s, e), TWG_OK);
    const TWPoint3 a = TWMathTransformPoint(tray.placing, TWPoint3{s[0], s[1], 0});
    const TWPoint3 b = TWMathTransformPoint(tray.placing, TWPoint3{e[0], e[1], 0});
    if (std::fabs(a.y - b.y) < 1e-6) {
      EXPECT_NEAR(std::fabs(a.y), 75 + h, 1e-5);
      EXPECT_NEAR(std::fabs(b.x - a.x), 200, 1e-5);
    } else {
      EXPECT_NEAR(std::fabs(a.x), 100 + h, 1e-5);
      EXPECT_NEAR(std::fabs(b.y - a.y), 150, 1e-5);
    }
  }
  // The outline: the tab with a developed flange (40.712389) beyond each edge, open corners. No
  // tangent edge between a bend and its flats is drawn: every rendered line is outline.
  double length = 0;
  for (const flatsvg::Curve &c : tray.kernel) {
    if (c.kind == flatsvg::kBendCentre) continue;
    EXPECT_EQ(c.code, flatsvg::kOutline);
    if (flatsvg::IsOutline(c)) length += flatsvg::Length(c);
  }
  EXPECT_NEAR(length, 1025.699112, 1e-5);
  const flatsvg::Box box = flatsvg::BoxOf(tray.kernel, flatsvg::IsOutline);
  EXPECT_NEAR(box.x1 - box.x0, 281.424778, 1e-5);
  EXPECT_NEAR(box.y1 - box.y0, 231.424778, 1e-5);
  const TWPoint3 centre =
      TWMathTransformPoint(tray.placing, TWPoint3{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2, 0});
  EXPECT_NEAR(centre.x, 0, 1e-5);
  EXPECT_NEAR(centre.y, 0, 1e-5);
  EXPECT_NEAR(flatsvg::OutlineArea(tray.kernel), 200 * 150 + 700 * 40.712389, 1e-3);
}

// Both roads to the flat tray give the same drawing: its bend centre lines first, then its outline,
// the tab with a developed flange (40.712389) beyond each edge, open corners.
TEST(FlatPatternCurves, TheTraysCentreLinesAndOutlineWhetherUnbentOrFlattenedHere) {
  for (int makeFlat : {0, 1}) {
    SCOPED_TRACE(makeFlat ? "flattened by the extraction" : "unbent before");
    TrayCurves tray;
    FlatTrayCurves(0, makeFlat, &tray);
    CheckTrayCurves(tray);
    // The part is flat now: the tab's 2 beside the developed flanges.
    double volume = 0;
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(tray.body, &box), 0);
    ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &tray.body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_NEAR(box.coord[5] - box.coord[2], 2, 1e-6);
    EXPECT_NEAR(volume, 116997.3445725, 1e-9 * 116997.3445725);  // 60000 + 700 (72 + 3 pi)
  }
}

TEST(FlatPatternCurves, EachHoleOfTheTrayIsOneInnerLoop) {
  TrayCurves tray;
  FlatTrayCurves(5, 0, &tray, 4);
  int holes = 0;
  double length = 0;
  for (const flatsvg::Curve &c : tray.kernel)
    if (c.kind == flatsvg::kVisible && c.code == flatsvg::kInnerLoop) ++holes, length += flatsvg::Length(c);
  EXPECT_EQ(holes, 25);
  EXPECT_NEAR(length, 314.159265, 1e-5);  // 25 circles of diameter 4
}

// A further face-and-bend attribute of the kind on the face, with its own id.
QZ_tag_t ExtraAttribute(QZ_tag_t face, int type, int idWord) {
  QZ_tag_t extra = 0;
  EXPECT_EQ(QZ_ATTRIB_create_empty(face, TWGetSMFABAttributeDef(), &extra), 0);
  // Version, Id, Props, Layer, OtherId, type.
  const int ints[8] = {1, idWord, idWord + 1, 0, 1, 0, 0, type};
  const double doubles[32] = {};
  EXPECT_EQ(QZ_ATTRIB_set_ints(extra, 0, 8, ints), 0);
  EXPECT_EQ(QZ_ATTRIB_set_doubles(extra, 1, 32, doubles), 0);
  return extra;
}

std::vector<QZ_tag_t> FabAttributes(QZ_tag_t face) {
  int n = 0;
  QZ_tag_t *a = nullptr;
  EXPECT_EQ(QZ_ENTITY_ask_attribs(face, TWGetSMFABAttributeDef(), &n, &a), 0);
  std::vector<QZ_tag_t> out(a, a + n);
  QZ_MEMORY_free(a);
  return out;
}

TEST(FlatFaceAttributes, TheFlatFaceAndItsTwinKeepTheirFirstFaceAttributeOnly) {
  const smfix::Plate p = smfix::MakePlate();
  const QZ_tag_t top = FabAttributes(p.top).front(), bottom = FabAttributes(p.bottom).front();
  ExtraAttribute(p.top, TWSMFABBend, 70);
  ExtraAttribute(p.top, TWSMFABFace, 72);
  ExtraAttribute(p.bottom, TWSMFABFace, 74);
  TWSMID id{};
  ASSERT_EQ(TWSMGetSMID(p.top, &id), 0);
  EXPECT_TRUE(TWSMCleanFlatFaceAttributes(p.body, &id));
  EXPECT_EQ(FabAttributes(p.top), std::vector<QZ_tag_t>{top});
  EXPECT_EQ(FabAttributes(p.bottom), std::vector<QZ_tag_t>{bottom});
}

TEST(FlatFaceAttributes, AFlatFaceWithoutFaceAttributeLosesItsOthersAndLeavesItsTwin) {
  const smfix::Plate p = smfix::MakePlate();
  TWSMID id{};
  ASSERT_EQ(TWSMGetSMID(p.top, &id), 0);
  // The top's own attribute made a bend attribute, a further bend attribute beside it.
  QZ_tag_t own = FabAttributes(p.top).front();
  ASSERT_EQ(TWSMFABAttrSetAttribType(&own, TWSMFABBend, 1), 0);
  ExtraAttribute(p.top, TWSMFABBend, 70);
  ExtraAttribute(p.bottom, TWSMFABFace, 74);
  EXPECT_TRUE(TWSMCleanFlatFaceAttributes(p.body, &id));
  EXPECT_TRUE(FabAttributes(p.top).empty());
  EXPECT_EQ(FabAttributes(p.bottom).size(), 2u);
  // Nothing left to find: the id names no face now.
  EXPECT_FALSE(TWSMCleanFlatFaceAttributes(p.body, &id));
}

TEST(FlatPatternCurves, CodesFollowTheClassAndTheSideAFormedRegionRisesTo) {
  struct Case {
    int pieceClass, side, code;
  };
  for (const Case &c : {Case{TWSM_CLASS_PLAIN, 0, 0}, Case{TWSM_CLASS_FORMED, 1, 4}, Case{TWSM_CLASS_FORMED, 2, 3},
                        Case{TWSM_CLASS_FORMED, 0, 4}, Case{TWSM_CLASS_INNER_LOOP, 0, 6},
                        Case{TWSM_CLASS_OUTER_LOOP, 0, 5}, Case{TWSM_CLASS_SHEET_TO_FORMED, 0, -1}, Case{0, 0, -1}})
    EXPECT_EQ(TWSMFlatCurveCode(c.pieceClass, c.side), c.code) << c.pieceClass << " " << c.side;
}

// Pieces of the given curves, classes and segment flags, as the classification lists them.
using rpfix::PieceList;

TEST(FlatPatternCurves, PiecesBecomeRecordsAndRepeatedLinesAndArcsAreLeftOut) {
  PieceList list;
  list.Add('s', TWG2DLine{{0, 0}, {1, 0}, 0, 50}, TWSM_CLASS_OUTER_LOOP, TWVHL_SEG_VISIBLE);
  // The bottom twin of the outline, ending elsewhere and off by less than the tolerance.
  list.Add('s', TWG2DLine{{3e-9, -4e-9}, {1, 0}, 0, 49}, TWSM_CLASS_OUTER_LOOP, TWVHL_SEG_HIDDEN);
  // Another start parameter: a line of its own.
  list.Add('s', TWG2DLine{{0, 0}, {1, 0}, 1, 50}, TWSM_CLASS_INNER_LOOP, TWVHL_SEG_HIDDEN);
  list.Add('t', TWG2DArc{{5, 5}, {1, 0}, 2, 1, 0, M_PI}, TWSM_CLASS_FORMED, TWVHL_SEG_VISIBLE);
  // The same arc's leading values with another range end: kept; with the same: left out.
  list.Add('t', TWG2DArc{{5, 5}, {1, 0}, 2, 1, 0, M_PI / 2}, TWSM_CLASS_FORMED, TWVHL_SEG_VISIBLE);
  list.Add('t', TWG2DArc{{5, 5}, {1, 0}, 2, 1, 0, M_PI}, TWSM_CLASS_FORMED, TWVHL_SEG_HIDDEN);
  list.Add('h', TWG2DConic{{0, 0}, {2, 0}, {0, 2}, 0, 2 * M_PI}, TWSM_CLASS_INNER_LOOP, TWVHL_SEG_INVISIBLE);
  TWSMFlatPatternCurveVector curves;
  ASSERT_TRUE(TWSMAppendClassifiedPieces(list.pieces, &curves));
  std::vector<std::pair<int, int>> kindsAndCodes;
  for (const TWSMFlatPatternCurve &c : curves) {
    kindsAndCodes.push_back({c.kind, c.code});
    EXPECT_NE(c.curve->curve, nullptr);
  }
  EXPECT_EQ(kindsAndCodes, (std::vector<std::pair<int, int>>{{9, 5}, {10, 6}, {9, 4}, {9, 4}, {9, 6}}));
  // Records own copies: the pieces' curves can go first.
  list.pieces.pieces.clear();
  TWSMReleaseFlatPatternCurves(&curves);
}

TEST(FlatPatternCurves, AVisibleLineAfterItsHiddenTwinIsKeptVisibleInItsPlace) {
  PieceList list;
  list.Add('s', TWG2DLine{{0, 0}, {1, 0}, 0, 49}, TWSM_CLASS_OUTER_LOOP, TWVHL_SEG_HIDDEN);
  list.Add('s', TWG2DLine{{0, 5}, {1, 0}, 0, 50}, TWSM_CLASS_OUTER_LOOP, TWVHL_SEG_HIDDEN);
  list.Add('s', TWG2DLine{{0, 0}, {1, 0}, 0, 50}, TWSM_CLASS_OUTER_LOOP, TWVHL_SEG_VISIBLE);
  // A hidden twin after the visible line changes nothing.
  list.Add('s', TWG2DLine{{0, 0}, {1, 0}, 0, 48}, TWSM_CLASS_OUTER_LOOP, TWVHL_SEG_HIDDEN);
  TWSMFlatPatternCurveVector curves;
  ASSERT_TRUE(TWSMAppendClassifiedPieces(list.pieces, &curves));
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].kind, TWSM_LINE_VISIBLE);
  EXPECT_EQ(static_cast<const TWG2DLine *>(curves[0].curve->curve)->t1, 50);  // the visible line's own end
  EXPECT_EQ(curves[1].kind, TWSM_LINE_HIDDEN);
  TWSMReleaseFlatPatternCurves(&curves);
}

TEST(FlatPatternCurves, AnUnknownClassEndsTheListKeepingWhatCameBefore) {
  PieceList list;
  list.Add('s', TWG2DLine{{0, 0}, {1, 0}, 0, 50}, TWSM_CLASS_OUTER_LOOP, TWVHL_SEG_VISIBLE);
  list.Add('s', TWG2DLine{{0, 1}, {1, 0}, 0, 50}, TWSM_CLASS_SHEET_TO_FORMED, TWVHL_SEG_VISIBLE);
  list.Add('s', TWG2DLine{{0, 2}, {1, 0}, 0, 50}, TWSM_CLASS_OUTER_LOOP, TWVHL_SEG_VISIBLE);
  TWSMFlatPatternCurveVector curves;
  EXPECT_FALSE(TWSMAppendClassifiedPieces(list.pieces, &curves));
  EXPECT_EQ(curves.size(), 1u);
  TWSMReleaseFlatPatternCurves(&curves);
}

}  // namespace

namespace {

// The copy holds the marked face where the body holds it; the body's face keeps the mark alone
// (a marker it had before is gone).
TEST(FlatPatternCurves, TheCopiedBodyFindsItsFlatFaceByTheMark) {
  const smfix::Plate plate = smfix::MakePlate(50, 30, 1);
  ASSERT_EQ(KrMSMPutAttribute(plate.top, 10007), 0);
  int copy = 0, face = 0;
  ASSERT_TRUE(TWSMCopyBodyWithMarkedFace(plate.body, plate.top, &copy, &face));
  ASSERT_NE(copy, 0);
  EXPECT_NE(copy, plate.body);
  EXPECT_NEAR(kfix::Volume(copy), kfix::Volume(plate.body), 1e-9);
  const QZ_BOX_t a = ktest::Box(face), b = ktest::Box(plate.top);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(a.coord[k], b.coord[k], 1e-12) << k;
  EXPECT_EQ(KrMSMHasAttributeValue(plate.top, kTWSMCopiedFlatFaceMarker), 1);
  EXPECT_EQ(KrMSMHasAttributeValue(plate.top, 10007), 0);
  // Nothing to copy: no face in a copy.
  EXPECT_FALSE(TWSMCopyBodyWithMarkedFace(0, plate.top, &copy, &face));
}

// The tray made flat about the top of its base for the curves: the same volume, 2 thick, and that
// face's SM id read; a flat face without an id stops before the flat is made.
TEST(FlatPatternCurves, TheFlatForTheCurvesIsMadeAboutTheFlatFace) {
  const smparts::Tray tray = smparts::MakeTray(0);
  ASSERT_TRUE(TWSMPlaceSMPartAttribute(tray.body, 2));
  const QZ_tag_t top = smparts::FirstFace(tray.body, QZ_CLASS_plane, [](QZ_tag_t face, QZ_tag_t) {
    QZ_BOX_t b{};
    return QZ_TOPOL_find_box(face, &b) == 0 && std::fabs(b.coord[2] - 2) < 1e-7 && std::fabs(b.coord[5] - 2) < 1e-7 &&
           std::fabs(b.coord[0] + 100) < 1e-7 && std::fabs(b.coord[4] - 75) < 1e-7;
  });
  ASSERT_NE(top, 0);
  const double volume = kfix::Volume(tray.body);
  TWSMID expected{}, id{};
  ASSERT_EQ(TWSMGetSMIDOfEntity(top, &expected), 0);
  TWSMFlatPlacement placement{};
  int flat = 0, error = 0;
  ASSERT_GE(TWSMMakeFlatPatternForCurves(tray.body, 0, 0, &placement, &flat, &id, 1, top, &error), 0);
  ASSERT_NE(flat, 0);
  EXPECT_EQ(id.word0, expected.word0);
  EXPECT_EQ(id.word1, expected.word1);
  EXPECT_NEAR(kfix::Volume(flat), volume, 1e-9 * volume);
  const QZ_BOX_t box = ktest::Box(flat);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 2, 1e-9);
  const QZ_tag_t plain = smfix::MakePlateSolid(20, 10, 1);
  int untouched = -1;
  EXPECT_LT(TWSMMakeFlatPatternForCurves(plain, 0, 0, &placement, &untouched, &id, 1,
                                         snap::Listed(QZ_BODY_ask_faces, plain).front(), &error),
            0);
  EXPECT_EQ(untouched, -1);
}

}  // namespace

namespace {

// A plate 50 x 30 x 1 with a frustum rising from its top (10 x 10 at z = 1, its walls leaning
// in): the frustum's foot is an inner loop of the sheet face, four edges seen from above. The
// segment of one of them makes the whole rim the formed region's, on the side given.
TEST(FlatPatternCurves, AnEdgeOnAnInnerLoopOfTheSheetFaceTakesTheWholeRim) {
  const smfix::Plate plate = smfix::MakePlate(50, 30, 1);
  const QZ_BOX_t plateBox = ktest::Box(plate.body);
  const double cx = (plateBox.coord[0] + plateBox.coord[3]) / 2, cy = (plateBox.coord[1] + plateBox.coord[4]) / 2;
  QZ_tag_t boss = kbt::Block(10, 10, 3, cx, cy, plateBox.coord[5]);
  const QZ_VECTOR_t up{{0, 0, 1}};
  for (QZ_tag_t side : kfix::Ask(QZ_BODY_ask_faces, boss)) {
    const QZ_BOX_t b = ktest::Box(side);
    if (b.coord[5] - b.coord[2] < 1) continue;  // the top and the bottom
    QZ_tag_t foot = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, side)) {
      const QZ_BOX_t eb = ktest::Box(e);
      if (std::fabs(eb.coord[5] - plateBox.coord[5]) < 1e-9 && std::fabs(eb.coord[2] - plateBox.coord[5]) < 1e-9)
        foot = e;
    }
    ASSERT_NE(foot, 0);
    QZ_FACE_taper_o_t options{};
    options.o_t_version = 9;
    QZ_local_r_t results{};
    ASSERT_EQ(QZ_FACE_taper(1, &side, &foot, &up, -0.3, 1e-6, &options, nullptr, &results), 0);
    QZ_local_r_f(&results);
  }
  ASSERT_LT(kfix::Volume(boss), 300);
  ASSERT_EQ(QZ_TEST_boolean(plate.body, 1, &boss, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
  TWSMID id{};
  ASSERT_EQ(TWSMGetSMIDOfEntity(plate.top, &id), 0);
  int flatFace = plate.top;
  TWSMLayerPlane top{}, bottom{};
  ASSERT_TRUE(TWSMGetFlatFacePlanes(&flatFace, plate.body, &id, &top, &bottom));
  CVHLRenderer renderer;
  ASSERT_TRUE(TWSMRenderFlatBody(plate.body, &top, &renderer));
  const CVHLEntityItem *item = renderer.GetItem(0);
  ASSERT_NE(item, nullptr);
  // The rim: the edges of the sheet face's inner loop.
  std::vector<const CVHLLine *> rim;
  for (const auto &[key, line] : item->lines) {
    bool onTop = false;
    for (QZ_tag_t f : kfix::Ask(QZ_EDGE_ask_faces, line->tag)) onTop = onTop || f == flatFace;
    const QZ_BOX_t b = ktest::Box(line->tag);
    if (onTop && b.coord[0] > cx - 6 && b.coord[3] < cx + 6) rim.push_back(line.get());
  }
  ASSERT_EQ(rim.size(), 4u);
  size_t visible = 0;
  for (const CVHLLine *line : rim)
    for (const auto &s : line->segments) visible += (s->flags & TWVHL_SEG_INVISIBLE) ? 0 : 1;
  ASSERT_GE(visible, 4u);
  TWSMSharedCurve curve = TWSMMakeSharedCurve();
  int degenerate = 0;
  ASSERT_GE(rim[0]->ProjectToView(&top, curve.get(), &degenerate, 0), 0);
  const int side = 1;
  TWSMClassifiedPieces pieces;
  ASSERT_TRUE(TWSMClassifyInnerLoopOfEdge(rim[0]->segments[0].get(), rim[0], item, curve, &side, rim[0]->tag, &top,
                                          &pieces));
  EXPECT_EQ(pieces.pieces.size(), visible);
  for (const TWSMClassifiedPiece &p : pieces.pieces) {
    EXPECT_EQ(p.pieceClass, TWSM_CLASS_FORMED);
    EXPECT_EQ(p.side, side);
  }
  // An edge of the outline lies on the sheet face's outer loop: a plain line.
  TWSMClassifiedPieces outline;
  for (const auto &[key, line] : item->lines) {
    const QZ_BOX_t b = ktest::Box(line->tag);
    if (std::fabs(b.coord[0] - plateBox.coord[0]) > 1e-9 || std::fabs(b.coord[3] - plateBox.coord[0]) > 1e-9 ||
        std::fabs(b.coord[2] - plateBox.coord[5]) > 1e-9 || line->segments.empty())
      continue;
    ASSERT_TRUE(TWSMClassifyInnerLoopOfEdge(line->segments[0].get(), line.get(), item, curve, &side, line->tag, &top,
                                            &outline));
    break;
  }
  ASSERT_EQ(outline.pieces.size(), 1u);
  EXPECT_EQ(outline.pieces[0].pieceClass, TWSM_CLASS_PLAIN);
}

}  // namespace

}  // namespace flat_pattern_curves_test
