// Closed planar outlines filled into one-face sheets: the face covers exactly the outline, faces
// the way asked, keeps the kernel's plain precision, and an outline bounding more than one face
// is refused without leaving anything behind.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "flange/bulge_profiles.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"

namespace planar_fill_test {

namespace {

constexpr double kPi = 3.141592653589793;
// The kernel's plain precision, with room for the rounding of a tilted plane.
constexpr double kPlainPrecision = 1e-7 * (1 + 1e-6);

int BodiesInSession() {
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  return static_cast<int>(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size());
}

// The point p turned from the XY plane into the frame with normal n and in-plane axes u, n x u.
TWPoint3 InFrame(double x, double y, const double u[3], const double n[3]) {
  const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
  return {x * u[0] + y * v[0], x * u[1] + y * v[1], x * u[2] + y * v[2]};
}

struct Outline {
  const char *name;
  std::vector<double> xy;      // closed: the last point repeats the first
  std::vector<double> bulges;  // one per segment
  double area;
};

TEST(PlanarFill, ClosedOutlinesFillExactlyTheirInsideFacingTheDirection) {
  const double s = 1 / std::sqrt(2.0);
  const std::vector<Outline> outlines = {
      {"L", {0, 0, 3, 0, 3, 1, 1, 1, 1, 2, 0, 2, 0, 0}, {0, 0, 0, 0, 0, 0}, 4.0},
      // A bulge of 1 is a half circle over the chord, here of radius 1 over the top side.
      {"arched", {0, 0, 2, 0, 2, 3, 0, 3, 0, 0}, {0, 0, 1, 0}, 6.0 + kPi / 2},
      {"triangle", {0, 0, 4, 0, 0, 3, 0, 0}, {0, 0, 0}, 6.0},
  };
  struct Frame {
    double n[3], u[3];
  };
  const Frame frames[] = {{{0, 0, 1}, {1, 0, 0}}, {{s, 0, s}, {0, 1, 0}}, {{0, -1, 0}, {0, 0, 1}}};
  for (const Outline &o : outlines)
    for (const Frame &f : frames)
      for (double side : {1.0, -1.0}) {
        SCOPED_TRACE(testing::Message() << o.name << " normal " << f.n[0] << "," << f.n[1] << "," << f.n[2] << " side "
                                        << side);
        std::vector<TWPoint3> points;
        for (size_t i = 0; i + 1 < o.xy.size(); i += 2) points.push_back(InFrame(o.xy[i], o.xy[i + 1], f.u, f.n));
        const double direction[3] = {side * f.n[0], side * f.n[1], side * f.n[2]};
        const int before = BodiesInSession();
        int body = 0;
        ASSERT_EQ(TWImprintBulgePolylineOnBody({f.n[0], f.n[1], f.n[2]}, static_cast<int>(points.size()), points.data(),
                                               o.bulges.data(), direction, &body, nullptr, 0),
                  0);
        EXPECT_EQ(BodiesInSession(), before + 1) << "only the sheet is left";
        const auto faces = kfix::Ask(QZ_BODY_ask_faces, body);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_EQ(kfix::Ask(QZ_BODY_ask_loops, body).size(), 1u);
        EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, body).size(), o.bulges.size());
        EXPECT_NEAR(kbt::Area(faces[0]), o.area, 1e-9);
        double n[3];
        ASSERT_TRUE(TWGetFaceNormalAtPoint(faces[0], nullptr, n));
        EXPECT_NEAR(n[0] * direction[0] + n[1] * direction[1] + n[2] * direction[2], 1.0, 1e-12);
        for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, body)) {
          double p[3], precision = 0;
          ASSERT_EQ(TWGetVertexPoint(v, p), 0);
          EXPECT_NEAR(p[0] * f.n[0] + p[1] * f.n[1] + p[2] * f.n[2], 0.0, 1e-12) << "every corner in the plane";
          ASSERT_EQ(QZ_VERTEX_ask_precision(v, &precision), 0);
          EXPECT_LE(precision, kPlainPrecision);
        }
        for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
          double precision = 0;
          ASSERT_EQ(QZ_EDGE_ask_precision(e, &precision), 0);
          EXPECT_LE(precision, kPlainPrecision);
        }
        kfix::ExpectValid(body);
        QZ_ENTITY_delete(1, &body);
      }
}

TEST(PlanarFill, AnOutlineBoundingTwoFacesIsRefusedAndLeavesOnlyItsWire) {
  // The bow tie crosses itself at (1, 1): two triangles, no one face.
  const std::vector<TWPoint3> bowTie = {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}};
  const std::vector<double> bulges(4, 0.0);
  const int before = BodiesInSession();
  int body = 0;
  EXPECT_EQ(TWImprintBulgePolylineOnBody({0, 0, 1}, 5, bowTie.data(), bulges.data(), nullptr, &body, nullptr, 0),
            TW_IMPRINT_NOT_ONE_PIECE);
  EXPECT_EQ(BodiesInSession(), before + 1) << "no sheet, no scratch: the wire alone";
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), 0u);
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace planar_fill_test
