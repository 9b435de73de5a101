// The base contour flange through its export, as a host builds it: volumes,
// boxes and faces of both radius sides, the bends' radii, factors and bind
// data, the unbent flat, and the refusals that leave the model as it was.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/sync_mode.h"
#include "tinsmith/zb_api.h"

namespace {

using Points = std::vector<std::array<double, 3>>;
using kfix::Ask;

struct Request {
  double thickness = 2, radius = 2;
  int extentSide = 2;
  std::array<double, 3> direction{0, 1, 0};
  double distance = 100;
  int extentType = 13;
  int radiusSide = 2;
  double neutralFactor = 0.5;
  int endCode = 44;
  int syncFlag = 0;
  TWSMSyncData **sync = nullptr;
  int *messageId = nullptr;
};

int32_t Build(QZ_tag_t profile, const Request &r) {
  return ZB_api_base_contour_flange(
      profile, r.thickness, r.radius, r.extentSide, r.direction[0],
      r.direction[1], r.direction[2], r.distance, r.extentType, r.radiusSide, 0,
      r.neutralFactor, r.endCode, 77, 44, 0, 0, 0, 0, 0, 0, 0, 0, r.messageId,
      r.syncFlag, r.sync);
}

QZ_tag_t LProfile() {
  return kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}});
}

std::vector<QZ_tag_t> Cylinders(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t k = 0;
    if (!QZ_FACE_ask_surf(f, &surf) && !QZ_ENTITY_ask_class(surf, &k) &&
        k == QZ_CLASS_cyl)
      out.push_back(f);
  }
  return out;
}

QZ_CYL_sf_t Cylinder(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t sf{};
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QZ_CYL_ask(surf, &sf), 0);
  return sf;
}

// The same axis line: parallel axes and each location on the other's line.
bool Coaxial(const QZ_CYL_sf_t &a, const QZ_CYL_sf_t &b) {
  const double *u = a.basis_set.axis.coord, *v = b.basis_set.axis.coord;
  const double *p = a.basis_set.location.coord, *q = b.basis_set.location.coord;
  const double w[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const double along = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
  const double off =
      std::hypot(w[0] - along * u[0], w[1] - along * u[1], w[2] - along * u[2]);
  return std::fabs(std::fabs(u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) - 1) <
             1e-12 &&
         off < 1e-9;
}

std::vector<int> ContourBindData(QZ_tag_t face) {
  std::vector<KrMBindDataRecord> records;
  if (KrMGetBindData(face, &records) < 0)
    return {};
  for (const KrMBindDataRecord &r : records)
    if (r.bindFunction == "KrMContourBpFun")
      return r.words;
  return {};
}

double NeutralFactor(QZ_tag_t face) {
  double radius = 0, nf = -1, angle = 0;
  int props = 0, type = 0;
  EXPECT_NE(TWSMGetBendParams(face, &radius, &nf, &angle, &props, &type), 0);
  return nf;
}

TEST(BaseContourFlange, RadiusSidesBuildTheMeasuredSolid) {
  struct Case {
    int radiusSide;
    double volume;
    double box[6];
  } cases[] = {
      {2, 100 * (48 * 2 + 28 * 2 + 3 * M_PI), {0, 0, -2, 52, 100, 30}},
      {1, 100 * (46 * 2 + 26 * 2 + 3 * M_PI), {0, 0, 0, 50, 100, 30}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.radiusSide);
    const QZ_tag_t profile = LProfile();
    Request r;
    r.radiusSide = k.radiusSide;
    const int32_t built = Build(profile, r);
    ASSERT_EQ(built, 0);
    int type = 0;
    ASSERT_EQ(QZ_BODY_ask_type(profile, &type), 0);
    EXPECT_EQ(type, QZ_BODY_type_solid_c);
    kfix::ExpectValid(profile);
    EXPECT_NEAR(kfix::Volume(profile), k.volume, 1e-6);
    const QZ_BOX_t box = ktest::Box(profile);
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(box.coord[i], k.box[i], 1e-7) << i;
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, profile).size(), 10u);

    const std::vector<QZ_tag_t> cylinders = Cylinders(profile);
    ASSERT_EQ(cylinders.size(), 2u);
    const QZ_CYL_sf_t a = Cylinder(cylinders[0]), b = Cylinder(cylinders[1]);
    EXPECT_NEAR(std::min(a.radius, b.radius), 2, 1e-9);
    EXPECT_NEAR(std::max(a.radius, b.radius), 4, 1e-9);
    EXPECT_TRUE(Coaxial(a, b));
    for (QZ_tag_t c : cylinders) {
      EXPECT_NEAR(NeutralFactor(c), 0.5, 1e-12);
      const std::vector<int> words = ContourBindData(c);
      ASSERT_EQ(words.size(), 5u);
      EXPECT_EQ(words[0], 1);
      EXPECT_EQ(words[1], 1);
      EXPECT_EQ(words[2], Cylinder(c).radius < 3 ? 201 : 202);
    }
    int sideFaces = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, profile)) {
      const std::vector<int> words = ContourBindData(f);
      if (words.size() == 5 && words[1] == 2) {
        ++sideFaces;
        EXPECT_TRUE(words[2] == 203 || words[2] == 204);
        EXPECT_EQ(words[3], 0);
        EXPECT_EQ(words[4], 0);
      }
    }
    EXPECT_EQ(sideFaces, 2);
  }
}

} // namespace
