// Sweep, spin and revolve of profiles with their face naming and markers; thicken by version.
#include "featurecore/sweep_output.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"

namespace sweep_output_test {

namespace {

// The sweep, spin and revolve calls change a profile body in place, and these tests check its
// geometry, the names on caps and lateral faces, and the markers that move with them. The body
// keeps its tag, so a test reads the result through the tag it created; the returned laterals and
// bases run in parallel. Bodies passed through Keep are deleted when a test ends, while the
// thicken tests at the end use no fixture and delete their own. kId comes back in the names: as
// the value of a cap and as the extra of a lateral face.
constexpr int kContext = 1, kId = 7;

// Helpers that return a value use EXPECT, because ASSERT works only in void functions. After a
// kernel error the test is marked failed and goes on.
bool Has(int entity, int def) {
  int a = 0;
  EXPECT_EQ(QZ_ENTITY_ask_first_attrib(entity, def, &a), 0);
  return a != 0;
}

// The status is not passed on. The fields start at -1, which differs from kId, so a name left
// unfilled fails the value and extra checks of the callers.
KrMMonikerName NameOf(int entity) {
  KrMMonikerName n{-1, -1, -1};
  KrMGetMoniker(entity, &n);
  return n;
}

// The name of a lateral face stores this identifier of its base edge, not the edge's tag.
int Identifier(int entity) {
  int id = 0;
  EXPECT_EQ(QZ_ENTITY_ask_identifier(entity, &id), 0);
  return id;
}

// A 10 x 20 rectangle sheet in the plane z = 0 centred at (cx, 0, 0), normal +z.
QZ_tag_t Rectangle(double cx = 0) {
  QZ_AXIS2_sf_t at{{{cx, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t s = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(10, 20, &at, &s), 0);
  return s;
}

// The dm face-track attribute of the entity as {kind, value}, {0, 0} when none.
std::pair<int, int> DM(int entity) {
  int a = 0;
  EXPECT_EQ(QZ_ENTITY_ask_first_attrib(entity, TWGetDMFaceTrackAttDefEx(), &a), 0);
  if (!a) return {0, 0};
  int kind = 0, value = 0;
  EXPECT_EQ(TWGetDMFaceAttributeInfo(a, &kind, &value), 0);
  return {kind, value};
}

// Clean-up sits in TearDown so that the bodies go even when an ASSERT ends the test early.
class SweepOutput : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int b : bodies_) {
      QZ_logical_t alive = 0;
      // A registered tag may no longer name an entity by now, so each one is asked about before it
      // is deleted.
      QZ_ENTITY_is(b, &alive);
      if (alive) QZ_ENTITY_delete(1, &b);
    }
  }
  QZ_tag_t Keep(QZ_tag_t b) {
    bodies_.push_back(b);
    return b;
  }
  std::vector<int> bodies_;
};

// Runs the same sweep with cap naming on and off: only the names of the two caps swap, the
// geometry and the lateral names stay the same.
TEST_F(SweepOutput, SweptRectangleNamesCapsAndLateralFacesBothWays) {
  for (bool capNaming : {true, false}) {
    const QZ_tag_t profile = Keep(Rectangle());
    const int profileFace = kfix::Ask(QZ_BODY_ask_faces, profile).at(0);
    // Taken before the sweep, since afterwards the body has more edges and the base edges could
    // not be told apart.
    const std::vector<int> profileEdges = kfix::Ask(QZ_BODY_ask_edges, profile);
    // The direction has length 2 but the distance is 5. The expected height of 5 and volume of 10
    // x 20 x 5 = 1000 show that only the direction of the vector counts, not its length.
    const double up[3] = {0, 0, 2};
    int endCap = 0, startCap = 0, n = 0, check = 0;
    int *laterals = nullptr, *bases = nullptr;
    ASSERT_EQ(TW_SHEET_sweep(profile, up, 5.0, kContext, kId, profile, &endCap, &startCap, &n, &laterals, &bases,
                             &check, false, capNaming, nullptr, false),
              0);
    const std::vector<int> lat = kfix::Take(n, laterals), base = kfix::Take(n, bases);
    EXPECT_NEAR(kfix::Volume(profile), 1000.0, 1e-6);
    // Two caps and one lateral face for each of the four profile edges.
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, profile).size(), 6u);
    // The profile face is not replaced: it stays under its tag and becomes the start cap, and the
    // end cap is the new face.
    EXPECT_EQ(startCap, profileFace);
    ASSERT_NE(endCap, 0);
    EXPECT_NE(endCap, startCap);
    double p[3], normal[3];
    ASSERT_EQ(TWGetFaceMidPointAndNormal(endCap, p, normal), 0);
    EXPECT_NEAR(p[2], 5.0, 1e-9);

    EXPECT_EQ(NameOf(startCap).kind, capNaming ? KrMMonikerTopCap : KrMMonikerBottomCap);
    EXPECT_EQ(NameOf(endCap).kind, capNaming ? KrMMonikerBottomCap : KrMMonikerTopCap);
    EXPECT_EQ(NameOf(endCap).value, kId);
    ASSERT_EQ(lat.size(), 4u);
    // lat[i] was swept from base[i]. Its name holds the identifier of that edge as value and kId
    // as extra, whereas a cap holds kId as value.
    for (size_t i = 0; i < lat.size(); ++i) {
      EXPECT_NE(std::find(profileEdges.begin(), profileEdges.end(), base[i]), profileEdges.end());
      const KrMMonikerName name = NameOf(lat[i]);
      EXPECT_EQ(name.kind, KrMMonikerLateral);
      EXPECT_EQ(name.value, Identifier(base[i]));
      EXPECT_EQ(name.extra, kId);
    }
  }
}

TEST_F(SweepOutput, MarkersFlagsAndTheKeptProfileFace) {
  // Two profile faces: the rectangle divided by a line across it; the second carries "keep".
  const QZ_tag_t profile = Keep(Rectangle());
  // The line starts at (0, -10, 0) along +y, so the interval 0..20 used below crosses the whole
  // rectangle and leaves two faces of 5 x 20.
  QZ_LINE_sf_t sf{{{{0, -10, 0}}, {{0, 1, 0}}}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  ASSERT_EQ(QZ_BODY_imprint_curve(profile, line, 0.0, 20.0, nullptr, nullptr, nullptr, nullptr), 0);
  const std::vector<int> faces = kfix::Ask(QZ_BODY_ask_faces, profile);
  ASSERT_EQ(faces.size(), 2u);
  int a = 0;
  // The marker goes on the second face so that a start cap chosen simply as the first face would
  // fail the check below.
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[1], TW_get_keep_attribute_definition(), &a), 0);
  // A profile edge marked for deletion and carrying a design-model index; another one marked.
  int outer = 0, other = 0;  // the edges at x = -5 and x = 5
  for (int e : kfix::Ask(QZ_BODY_ask_edges, profile)) {
    double s[3], t[3];
    ASSERT_EQ(TWGetEdgeEndPositions(e, s, t), 0);
    // Both ends must lie at x = -5. The edges along y = -10 and y = 10 have at most one end there,
    // so they do not match.
    if (std::fabs(s[0] + 5) < 1e-9 && std::fabs(t[0] + 5) < 1e-9) outer = e;
    if (std::fabs(s[0] - 5) < 1e-9 && std::fabs(t[0] - 5) < 1e-9) other = e;
  }
  ASSERT_TRUE(outer && other);
  ASSERT_EQ(QZ_ATTRIB_create_empty(outer, TW_get_delete_attribute_definition(), &a), 0);
  ASSERT_EQ(QZ_ATTRIB_create_empty(other, TW_get_mark_attribute_definition(), &a), 0);
  ASSERT_EQ(TWCreateDMFaceAttributeEx(outer, 3, 42), 0);

  // The flags are combined by OR into one char, and a zero char closes the array.
  const char flags[2] = {kTWSweepFlagTransferDM | kTWSweepFlagEndCapDM | kTWSweepFlagStartCapDM, 0};
  const double up[3] = {0, 0, 1};
  int endCap = 0, startCap = 0, n = 0;
  int *laterals = nullptr, *bases = nullptr;
  ASSERT_EQ(TW_SHEET_sweep(profile, up, 3.0, kContext, kId, profile, &endCap, &startCap, &n, &laterals, &bases,
                           nullptr, true, true, flags, false),
            0);
  const std::vector<int> lat = kfix::Take(n, laterals), base = kfix::Take(n, bases);
  // Both faces are swept together: 10 x 20 x 3 = 600.
  EXPECT_NEAR(kfix::Volume(profile), 600.0, 1e-6);
  // With several profile faces the one marked "keep" is returned as the start cap. The marker then
  // moves to the end cap, and the start cap carries the delete marker instead.
  EXPECT_EQ(startCap, faces[1]);
  EXPECT_FALSE(Has(faces[1], TW_get_keep_attribute_definition()));
  EXPECT_TRUE(Has(startCap, TW_get_delete_attribute_definition()));
  EXPECT_TRUE(Has(endCap, TW_get_keep_attribute_definition()));
  // The cap flags write kind 1 on the end cap and kind 2 on the start cap, both with value 0.
  EXPECT_EQ(DM(endCap), std::make_pair(1, 0));
  EXPECT_EQ(DM(startCap), std::make_pair(2, 0));

  // find gives base.size() when the edge is missing, so the next check must pass before lat[k] is
  // read.
  const size_t k = std::find(base.begin(), base.end(), outer) - base.begin();
  ASSERT_LT(k, base.size());
  // The delete marker moves from the base edge to the face swept from it; neither the base edge
  // nor another edge of that face may still carry it.
  EXPECT_TRUE(Has(lat[k], TW_get_delete_attribute_definition()));
  EXPECT_FALSE(Has(outer, TW_get_delete_attribute_definition()));
  for (int e : kfix::Ask(QZ_FACE_ask_edges, lat[k])) EXPECT_FALSE(Has(e, TW_get_delete_attribute_definition()));
  EXPECT_FALSE(Has(other, TW_get_mark_attribute_definition()));
  // The pair {3, 42} put on the edge before the sweep arrives unchanged on its lateral face.
  EXPECT_EQ(DM(lat[k]), std::make_pair(3, 42));
}

// A full turn closes on itself and leaves no caps. The cases bracket the tolerance: 1e-12 short of
// 2 pi still counts as full, 1e-6 short does not, and a negative full turn counts too.
TEST_F(SweepOutput, SpinNamesCapsOnlyShortOfAFullTurn) {
  const double origin[3] = {0, 0, 0}, yAxis[3] = {0, 1, 0};
  const struct {
    double angle;
    bool caps;
  } cases[] = {{2 * tw::kPi - 1e-12, false}, {-2 * tw::kPi, false}, {2 * tw::kPi - 1e-6, true}, {tw::kPi / 2, true}};
  for (const auto &c : cases) {
    const QZ_tag_t profile = Keep(Rectangle(20));  // x from 15 to 25, beside the y axis
    const int profileFace = kfix::Ask(QZ_BODY_ask_faces, profile).at(0);
    // The caps start at -1, so the zeros expected after a full turn must have been written by the
    // call.
    int endCap = -1, startCap = -1, n = 0;
    int *laterals = nullptr, *bases = nullptr;
    ASSERT_EQ(TW_SHEET_spin(profile, origin, yAxis, c.angle, kContext, kId, profile, &endCap, &startCap, &n,
                            &laterals, &bases, nullptr, true, nullptr),
              0)
        << c.angle;
    const std::vector<int> lat = kfix::Take(n, laterals);
    kfix::Take(n, bases);
    EXPECT_EQ(lat.size(), 4u);
    for (int f : lat) EXPECT_EQ(NameOf(f).kind, KrMMonikerLateral);
    if (c.caps) {
      EXPECT_EQ(startCap, profileFace);
      EXPECT_NE(endCap, 0);
      EXPECT_EQ(NameOf(startCap).kind, KrMMonikerTopCap);
      EXPECT_EQ(NameOf(endCap).kind, KrMMonikerBottomCap);
    } else {
      EXPECT_EQ(startCap, 0);
      EXPECT_EQ(endCap, 0);
      // Only the four lateral faces remain, and the tag of the old profile face must not answer
      // with a name.
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, profile).size(), 4u);
      EXPECT_FALSE(KrMHasMoniker(profileFace));
    }
  }
}

// A wire of straight segments through the points.
QZ_tag_t Polyline(const std::vector<std::array<double, 3>> &pts) {
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> bounds;
  // Writing i + 1 < size() keeps an empty list from wrapping the unsigned subtraction; n points
  // give n - 1 segments.
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    double d[3] = {pts[i + 1][0] - pts[i][0], pts[i + 1][1] - pts[i][1], pts[i + 1][2] - pts[i][2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The direction is divided by its length so that the line parameter measures distance and the
    // interval 0..len ends on the next point. From (5, 0, 0) to (5, 0, 10) the length is 10 and
    // the direction (0, 0, 1). Neighbouring points must differ, or the division is by zero.
    QZ_LINE_sf_t sf{{{{pts[i][0], pts[i][1], pts[i][2]}}, {{d[0] / len, d[1] / len, d[2] / len}}}};
    QZ_tag_t l = 0;
    EXPECT_EQ(QZ_LINE_create(&sf, &l), 0);
    curves.push_back(l);
    bounds.push_back(QZ_INTERVAL_t{{0, len}});
  }
  QZ_tag_t w = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(static_cast<int>(curves.size()), curves.data(), bounds.data(), &w), 0);
  return w;
}

TEST_F(SweepOutput, RevolveOfAnOpenWireClosesItAlongTheAxisFirst) {
  const double origin[3] = {0, 0, 0}, zAxis[3] = {0, 0, 1}, side[3] = {0, 1, 0};
  // Both ends of this wire lie on the z axis, at z = 0 and z = 10, which is what allows it to be
  // closed along the axis.
  const QZ_tag_t wire = Keep(Polyline({{0, 0, 0}, {5, 0, 0}, {5, 0, 10}, {0, 0, 10}}));
  ASSERT_EQ(TWRevolveProfile(wire, 2 * tw::kPi, side, origin, zAxis, 0, kContext, kId, wire), 0);
  const std::vector<int> faces = kfix::Ask(QZ_BODY_ask_faces, wire);
  EXPECT_EQ(faces.size(), 3u);  // two discs and the cylinder; the axis edge makes no face
  double area = 0;
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(static_cast<int>(faces.size()), faces.data(), 1.0, nullptr, &area, nullptr,
                                     nullptr, nullptr, nullptr),
            0);
  // Cylinder side 2 pi x 5 x 10 plus two discs of pi x 25 each, about 471.24.
  EXPECT_NEAR(area, 2 * tw::kPi * 5 * 10 + 2 * tw::kPi * 25, 1e-4);

  // The last point is at x = 1, off the axis, so the profile cannot be closed along it.
  const QZ_tag_t offAxis = Keep(Polyline({{0, 0, 0}, {5, 0, 0}, {5, 0, 10}, {1, 0, 10}}));
  // Capturing must begin before the call, because the message text is compared as well as the
  // status.
  testing::internal::CaptureStderr();
  EXPECT_EQ(TWRevolveProfile(offAxis, 2 * tw::kPi, side, origin, zAxis, 0, kContext, kId, offAxis),
            TW_OPEN_PROFILE_OFF_AXIS);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error open profile ends not on axis : revolve\n");
  int type = 0;
  // The refused profile must still be a wire, not a half-made sheet.
  ASSERT_EQ(QZ_BODY_ask_type(offAxis, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_wire_c);
}

TEST_F(SweepOutput, RevolveTurnsTowardTheSideAndSymmetricSplitsTheAngle) {
  const double origin[3] = {0, 0, 0}, yAxis[3] = {0, 1, 0};
  // The farthest points are at radius 25, so a quarter turn to one side reaches z = 25 or -25. The
  // symmetric case turns 45 degrees each way and reaches 25 x sin(45 degrees), about 17.68, on
  // both sides.
  const struct {
    double side[3];
    int extent;
    double zLow, zHigh;  // box of the quarter turn of the rectangle x 15..25 about y
  } cases[] = {
      {{0, 0, -1}, 0, -25, 0},  // a positive turn about y carries +x toward -z
      {{0, 0, 1}, 0, 0, 25},
      {{0, 0, 1}, kTWRevolveExtentFlip, -25, 0},
      {{0, 0, 1}, kTWRevolveExtentSymmetric, -25 * std::sin(tw::kPi / 4), 25 * std::sin(tw::kPi / 4)},
  };
  for (const auto &c : cases) {
    const QZ_tag_t profile = Keep(Rectangle(20));
    ASSERT_EQ(TWRevolveProfile(profile, tw::kPi / 2, c.side, origin, yAxis, c.extent, kContext, kId, profile), 0);
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(profile, &b), 0);
    // A box holds its three minima first and then its three maxima, so index 2 is the lowest z and
    // index 5 the highest.
    EXPECT_NEAR(b.coord[2], c.zLow, 1e-6) << c.extent;
    EXPECT_NEAR(b.coord[5], c.zHigh, 1e-6) << c.extent;
  }
}

// Each source of a derive record is paired with each of its products, so 2 sources and 3 products
// give 6 pairs, source by source. The value of a pair is the class of its source. The create
// record has no sources and adds no pairs, so 99 never appears.
TEST(ThickenOutput, TrackRecordsBecomeSourceProductPairs) {
  int src[2] = {11, 12}, classes[2] = {5004, 5002}, prod[3] = {21, 22, 23}, other[1] = {99};
  QZ_TOPOL_track_record_t records[2] = {{QZ_TOPOL_track_derive_c, 2, src, classes, 3, prod},
                                        {QZ_TOPOL_track_create_c, 0, nullptr, nullptr, 1, other}};
  const QZ_TOPOL_track_r_t tracking{2, records};
  int count = -1;
  int *sources = nullptr, *products = nullptr, *values = nullptr;
  ASSERT_EQ(TWGetQZBodyThickenOutputFromQZBodyThicken3(&tracking, &count, &sources, &products, &values), 0);
  ASSERT_EQ(count, 6);
  const std::vector<int> s(sources, sources + 6), p(products, products + 6), v(values, values + 6);
  EXPECT_EQ(s, (std::vector<int>{11, 11, 11, 12, 12, 12}));
  EXPECT_EQ(p, (std::vector<int>{21, 22, 23, 21, 22, 23}));
  EXPECT_EQ(v, (std::vector<int>{5004, 5004, 5004, 5002, 5002, 5002}));
  // The three arrays belong to the caller, who releases them with the kernel's own free.
  QZ_MEMORY_free(sources);
  QZ_MEMORY_free(products);
  QZ_MEMORY_free(values);

  // The count is required and its absence gives 906; the values array is optional, as the
  // successful call below shows.
  EXPECT_EQ(TWGetQZBodyThickenOutputFromQZBodyThicken3(&tracking, nullptr, &sources, &products, nullptr), 906);
  const QZ_TOPOL_track_r_t onlyCreate{1, records + 1};
  ASSERT_EQ(TWGetQZBodyThickenOutputFromQZBodyThicken3(&onlyCreate, &count, &sources, &products, nullptr), 0);
  EXPECT_EQ(count, 0);
  // sources still held the address freed above, so a null here shows that it was reset and that
  // there is nothing to free.
  EXPECT_EQ(sources, nullptr);
}

// Thickens by 2.0 on one side and 0.0 on the other: 10 x 20 x 2 = 400 for both versions.
TEST(ThickenOutput, BothVersionsThickenTheSheetAndPairItsFace) {
  for (int version : {1, 3}) {
    const QZ_tag_t sheet = Rectangle();
    const int face = kfix::Ask(QZ_BODY_ask_faces, sheet).at(0);
    int count = 0;
    int *sources = nullptr, *products = nullptr;
    ASSERT_EQ(TW_QZ_BODY_thicken_by_version(sheet, 2.0, 0.0, 1e-5, 0, version, &count, &sources, &products), 0);
    const std::vector<int> s = kfix::Take(count, sources), p = kfix::Take(count, products);
    EXPECT_NEAR(kfix::Volume(sheet), 400.0, 1e-6) << version;
    // Looks up the pair whose source is the original face. Its product must be a different face
    // that belongs to the same body, as the sheet is thickened in place.
    const auto k = std::find(s.begin(), s.end(), face) - s.begin();
    ASSERT_LT(k, static_cast<long>(s.size())) << version;
    int owner = 0;
    ASSERT_EQ(QZ_FACE_ask_body(p[k], &owner), 0);
    EXPECT_EQ(owner, sheet);
    EXPECT_NE(p[k], face);
    QZ_ENTITY_delete(1, &sheet);
  }
  const QZ_tag_t sheet = Rectangle();
  // The simple form returns no pairs. Here the thickness is 1.0 on each side, which gives the same
  // volume of 400.
  EXPECT_EQ(TW_QZ_BODY_thicken_simple_by_version(sheet, 1.0, 1.0, 1e-5, 1, 3), 0);
  EXPECT_NEAR(kfix::Volume(sheet), 400.0, 1e-6);
  QZ_ENTITY_delete(1, &sheet);
}

}  // namespace

}  // namespace sweep_output_test
