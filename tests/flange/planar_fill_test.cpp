// Closed planar outlines filled into one-face sheets: the face covers exactly the outline, faces
// the way asked, keeps the kernel's plain precision (also where a sheet made straight on the
// plane is brought back to it, compared with the imprinted one), and an outline bounding more
// than one face is refused without leaving anything behind.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "flange/bulge_profiles.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/library_shortcuts.h"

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

struct Frame {
  double n[3], u[3];
};

const std::vector<Outline> &Outlines() {
  static const std::vector<Outline> outlines = {
      {"L", {0, 0, 3, 0, 3, 1, 1, 1, 1, 2, 0, 2, 0, 0}, {0, 0, 0, 0, 0, 0}, 4.0},
      // A bulge of 1 is a half circle over the chord, here of radius 1 over the top side.
      {"arched", {0, 0, 2, 0, 2, 3, 0, 3, 0, 0}, {0, 0, 1, 0}, 6.0 + kPi / 2},
      {"triangle", {0, 0, 4, 0, 0, 3, 0, 0}, {0, 0, 0}, 6.0},
  };
  return outlines;
}

const std::vector<Frame> &Frames() {
  static const double s = 1 / std::sqrt(2.0);
  static const std::vector<Frame> frames = {{{0, 0, 1}, {1, 0, 0}}, {{s, 0, s}, {0, 1, 0}}, {{0, -1, 0}, {0, 0, 1}}};
  return frames;
}

std::vector<TWPoint3> PointsOf(const Outline &o, const Frame &f) {
  std::vector<TWPoint3> points;
  for (size_t i = 0; i + 1 < o.xy.size(); i += 2) points.push_back(InFrame(o.xy[i], o.xy[i + 1], f.u, f.n));
  return points;
}

TEST(PlanarFill, ClosedOutlinesFillExactlyTheirInsideFacingTheDirection) {
  const std::vector<Outline> &outlines = Outlines();
  const std::vector<Frame> &frames = Frames();
  for (const Outline &o : outlines)
    for (const Frame &f : frames)
      for (double side : {1.0, -1.0}) {
        SCOPED_TRACE(testing::Message() << o.name << " normal " << f.n[0] << "," << f.n[1] << "," << f.n[2] << " side "
                                        << side);
        const std::vector<TWPoint3> points = PointsOf(o, f);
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

// What a fill left: its status, the face's area and normal, the corners (sorted) and the largest
// precision of any edge or vertex; taken counts the plane sheets kept at a precision the kernel
// had only rounded up.
struct Fill {
  int status = -1;
  long taken = 0;
  size_t edges = 0;
  double area = 0, largestPrecision = 0;
  std::vector<double> normal;
  std::vector<std::vector<double>> corners;
};

Fill FillOutline(const Outline &o, const Frame &f) {
  Fill out;
  const std::vector<TWPoint3> points = PointsOf(o, f);
  const long before = TWLibraryShortcutsTaken(TWLibraryShortcut::PlaneFillRoundedPrecision);
  int body = 0;
  out.status = TWImprintBulgePolylineOnBody({f.n[0], f.n[1], f.n[2]}, static_cast<int>(points.size()), points.data(),
                                            o.bulges.data(), f.n, &body, nullptr, 0);
  out.taken = TWLibraryShortcutsTaken(TWLibraryShortcut::PlaneFillRoundedPrecision) - before;
  if (out.status) return out;
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, body);
  EXPECT_EQ(faces.size(), 1u);
  out.area = kbt::Area(faces.at(0));
  double n[3] = {0, 0, 0};
  EXPECT_TRUE(TWGetFaceNormalAtPoint(faces[0], nullptr, n));
  out.normal.assign(n, n + 3);
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, body)) {
    double p[3], precision = 0;
    EXPECT_EQ(TWGetVertexPoint(v, p), 0);
    EXPECT_EQ(QZ_VERTEX_ask_precision(v, &precision), 0);
    out.corners.push_back({p[0], p[1], p[2]});
    out.largestPrecision = std::max(out.largestPrecision, precision);
  }
  // Sorted by place to 1e-9, so that a coordinate of 1e-16 and one of 0 sort alike.
  const auto key = [](const std::vector<double> &p) {
    std::vector<long> k;
    for (double c : p) k.push_back(std::lround(c * 1e9));
    return k;
  };
  std::sort(out.corners.begin(), out.corners.end(),
            [&](const std::vector<double> &a, const std::vector<double> &b) { return key(a) < key(b); });
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, body);
  out.edges = edges.size();
  for (QZ_tag_t e : edges) {
    double precision = 0;
    EXPECT_EQ(QZ_EDGE_ask_precision(e, &precision), 0);
    out.largestPrecision = std::max(out.largestPrecision, precision);
  }
  kfix::ExpectValid(body);
  QZ_ENTITY_delete(1, &body);
  return out;
}

struct ShortcutsBackOn {
  ~ShortcutsBackOn() { TWSetLibraryShortcuts(true); }
};

// A sheet made straight on the plane that the kernel gave a precision only rounded up (1.0001e-7)
// is brought back to the plain one rather than imprinted afresh: the same face either way.
TEST(PlanarFill, SheetsKeptAtARoundedPrecisionAreTheImprintedOnes) {
  ShortcutsBackOn backOn;
  long taken = 0;
  for (const Outline &o : Outlines())
    for (const Frame &f : Frames()) {
      SCOPED_TRACE(testing::Message() << o.name << " normal " << f.n[0] << "," << f.n[1] << "," << f.n[2]);
      TWSetLibraryShortcuts(true);
      const Fill fast = FillOutline(o, f);
      TWSetLibraryShortcuts(false);
      const Fill general = FillOutline(o, f);
      ASSERT_EQ(fast.status, 0);
      ASSERT_EQ(general.status, 0);
      EXPECT_EQ(general.taken, 0);
      taken += fast.taken;
      EXPECT_EQ(fast.edges, general.edges);
      EXPECT_NEAR(fast.area, general.area, 1e-9 * general.area);
      for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(fast.normal.at(i), general.normal.at(i), 1e-12) << i;
      ASSERT_EQ(fast.corners.size(), general.corners.size());
      for (size_t i = 0; i < fast.corners.size(); ++i)
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(fast.corners[i][k], general.corners[i][k], 1e-12) << i;
      EXPECT_LE(fast.largestPrecision, kPlainPrecision);
      EXPECT_LE(general.largestPrecision, kPlainPrecision);
    }
  EXPECT_GT(taken, 0) << "some outline's sheet comes back rounded up";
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
