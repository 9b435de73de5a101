// Faces made from wires and put onto a plane or a cylinder keep the curves of their edges: a
// line, a circle or an ellipse that lies on the surface stays what it is, at the kernel's
// precision, and areas and thickened volumes come out exact. Only an edge off the surface is
// fitted onto it.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace exact_face_edges_test {

namespace {

using kfix::Ask;

constexpr double kPrecision = 1e-7;

struct Piece {
  QZ_tag_t curve = 0;
  QZ_INTERVAL_t range{};
};

Piece LineFrom(const double a[3], const double b[3]) {
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  QZ_LINE_sf_t sf{{{{a[0], a[1], a[2]}}, {{d[0] / len, d[1] / len, d[2] / len}}}};
  Piece p;
  EXPECT_EQ(QZ_LINE_create(&sf, &p.curve), 0);
  p.range = QZ_INTERVAL_t{{0, len}};
  return p;
}

Piece Arc(const QZ_AXIS2_sf_t &frame, double radius, double from, double to) {
  QZ_CIRCLE_sf_t sf{frame, radius};
  Piece p;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &p.curve), 0);
  p.range = QZ_INTERVAL_t{{from, to}};
  return p;
}

Piece EllipseArc(const QZ_AXIS2_sf_t &frame, double major, double minor, double from, double to) {
  QZ_ELLIPSE_sf_t sf{frame, major, minor};
  Piece p;
  EXPECT_EQ(QZ_ELLIPSE_create(&sf, &p.curve), 0);
  p.range = QZ_INTERVAL_t{{from, to}};
  return p;
}

// A wire of the pieces filled with one face (per loop: the first piece of each later loop is a
// hole of the first); the face waits for its surface.
QZ_tag_t WireFace(const std::vector<std::vector<Piece>> &loops, QZ_tag_t *face) {
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> ranges;
  std::vector<int> firsts;
  for (const auto &loop : loops) {
    firsts.push_back(static_cast<int>(curves.size()));
    for (const Piece &p : loop) {
      curves.push_back(p.curve);
      ranges.push_back(p.range);
    }
  }
  const QZ_CURVE_make_wire_body_o_t options{1, 0, QZ_LOGICAL_true};
  QZ_tag_t wire = 0, *edges = nullptr;
  int n = 0, *index = nullptr;
  EXPECT_EQ(QZ_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), ranges.data(), &options, &wire,
                                      &n, &edges, &index),
            0);
  std::vector<QZ_tag_t> starts;
  std::vector<int> shared;
  for (int first : firsts)
    for (int i = 0; i < n; ++i)
      if (index[i] == first) {
        shared.push_back(starts.empty() ? -1 : 0);
        starts.push_back(edges[i]);
      }
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(index);
  std::vector<QZ_tag_t> faces(starts.size());
  EXPECT_EQ(QZ_EDGE_make_faces_from_wire(static_cast<int>(starts.size()), starts.data(), nullptr, shared.data(),
                                         faces.data()),
            0);
  *face = faces.at(0);
  for (QZ_tag_t c : curves) QZ_ENTITY_delete(1, &c);
  return wire;
}

// The same face put onto the surface.
QZ_tag_t FaceOn(const std::vector<std::vector<Piece>> &loops, QZ_tag_t surf, QZ_tag_t *face) {
  const QZ_tag_t wire = WireFace(loops, face);
  EXPECT_EQ(QZ_FACE_attach_surfs(1, face, &surf, nullptr), 0);
  return wire;
}

struct EdgeCurveInfo {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_INTERVAL_t range{};
};

EdgeCurveInfo EdgeCurve(QZ_tag_t edge) {
  EdgeCurveInfo out;
  QZ_VECTOR_t ends[2];
  QZ_logical_t sense = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_false, &out.curve, &out.klass, ends, &out.range, &sense), 0);
  return out;
}

// The classes of the body's edge curves, in the body's order, and the worst edge precision.
std::vector<QZ_class_t> CurveClasses(QZ_tag_t body, double *worst) {
  std::vector<QZ_class_t> classes;
  *worst = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body)) {
    classes.push_back(EdgeCurve(e).klass);
    double precision = 0;
    EXPECT_EQ(QZ_EDGE_ask_precision(e, &precision), 0);
    *worst = std::max(*worst, precision);
  }
  std::sort(classes.begin(), classes.end());
  return classes;
}

// Thickens the sheet by `by` (behind it when `behind`) into a solid whose every edge is a line
// or a circle at the kernel's precision; its volume.
double Thickened(QZ_tag_t sheet, double by, bool behind = false) {
  int n = 0;
  QZ_tag_t *fronts = nullptr, *backs = nullptr;
  EXPECT_EQ(QZ_BODY_thicken(sheet, behind ? 0 : by, behind ? by : 0, 1e-6, QZ_LOGICAL_false, &n, &fronts, &backs), 0);
  QZ_MEMORY_free(fronts);
  QZ_MEMORY_free(backs);
  double worst = 0;
  for (QZ_class_t k : CurveClasses(sheet, &worst)) EXPECT_TRUE(k == QZ_CLASS_line || k == QZ_CLASS_circle) << k;
  EXPECT_LE(worst, kPrecision);
  kfix::ExpectValid(sheet);
  return kfix::Volume(sheet);
}

const QZ_class_t L = QZ_CLASS_line, C = QZ_CLASS_circle, E = QZ_CLASS_ellipse, B = QZ_CLASS_bcurve;

// A plate 40 x 30 in z = 0 with a round hole of radius 5: four lines and a circle, on a plane.
TEST(ExactFaceEdges, PlateWithAHole) {
  const double p[4][3] = {{0, 0, 0}, {40, 0, 0}, {40, 30, 0}, {0, 30, 0}};
  std::vector<Piece> outer;
  for (int i = 0; i < 4; ++i) outer.push_back(LineFrom(p[i], p[(i + 1) % 4]));
  const QZ_AXIS2_sf_t centre{{{20, 15, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  const std::vector<Piece> hole{Arc(centre, 5, 0, 2 * M_PI)};
  const QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0, face = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  QZ_tag_t sheet = FaceOn({outer, hole}, plane, &face);
  double worst = 0;
  EXPECT_EQ(CurveClasses(sheet, &worst), (std::vector<QZ_class_t>{L, L, L, L, C}));
  EXPECT_LE(worst, kPrecision);
  const double area = 1200 - 25 * M_PI;
  EXPECT_NEAR(kbt::Area(face), area, 1e-12 * area);
  kfix::ExpectValid(sheet);
  EXPECT_NEAR(Thickened(sheet, 2), 2 * area, 1e-11 * area);
  QZ_tag_t all[] = {sheet, plane};
  QZ_ENTITY_delete(2, all);
}

// A patch of the cylinder of radius 4 about the x axis: two arcs at x = 0 and 5 (30 to 60
// degrees) and two rulings; and an annular sector in z = 0: two arcs of radii 2 and 5 about the
// origin (0 to 120 degrees) and two radial lines. Each keeps its lines and circles.
TEST(ExactFaceEdges, CylinderPatchAndAnnularSector) {
  {
    const double r = 4, a = M_PI / 6, b = M_PI / 3, len = 5;
    const QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
    QZ_AXIS2_sf_t far = frame;
    far.location.coord[0] = len;
    const double a0[3] = {0, r * std::cos(a), r * std::sin(a)}, a1[3] = {len, a0[1], a0[2]};
    const double b0[3] = {0, r * std::cos(b), r * std::sin(b)}, b1[3] = {len, b0[1], b0[2]};
    const std::vector<Piece> loop{Arc(frame, r, a, b), LineFrom(a0, a1), Arc(far, r, a, b), LineFrom(b0, b1)};
    const QZ_CYL_sf_t sf{frame, r};
    QZ_tag_t cyl = 0, face = 0;
    ASSERT_EQ(QZ_CYL_create(&sf, &cyl), 0);
    QZ_tag_t sheet = FaceOn({loop}, cyl, &face);
    double worst = 0;
    EXPECT_EQ(CurveClasses(sheet, &worst), (std::vector<QZ_class_t>{L, L, C, C}));
    EXPECT_LE(worst, kPrecision);
    const double area = r * (b - a) * len;
    EXPECT_NEAR(kbt::Area(face), area, 1e-12 * area);
    kfix::ExpectValid(sheet);
    // Thickened outward by 1: the annular sector of radii 4 and 5 swept 5 along x.
    const double volume = (b - a) / 2 * ((r + 1) * (r + 1) - r * r) * len;
    EXPECT_NEAR(Thickened(sheet, 1), volume, 1e-12 * volume);
    QZ_tag_t all[] = {sheet, cyl};
    QZ_ENTITY_delete(2, all);
  }
  {
    const double r1 = 2, r2 = 5, a = 2 * M_PI / 3;
    const QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    const double o1[3] = {r1, 0, 0}, o2[3] = {r2, 0, 0};
    const double e1[3] = {r1 * std::cos(a), r1 * std::sin(a), 0}, e2[3] = {r2 * std::cos(a), r2 * std::sin(a), 0};
    const std::vector<Piece> loop{Arc(frame, r2, 0, a), LineFrom(o1, o2), Arc(frame, r1, 0, a), LineFrom(e1, e2)};
    const QZ_PLANE_sf_t sf{frame};
    QZ_tag_t plane = 0, face = 0;
    ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
    QZ_tag_t sheet = FaceOn({loop}, plane, &face);
    double worst = 0;
    EXPECT_EQ(CurveClasses(sheet, &worst), (std::vector<QZ_class_t>{L, L, C, C}));
    EXPECT_LE(worst, kPrecision);
    const double area = a / 2 * (r2 * r2 - r1 * r1);
    EXPECT_NEAR(kbt::Area(face), area, 1e-12 * area);
    EXPECT_NEAR(Thickened(sheet, 1.5, true), 1.5 * area, 1e-12 * area);
    QZ_tag_t all[] = {sheet, plane};
    QZ_ENTITY_delete(2, all);
  }
}


// The cylinder patch of radius 4 about the x axis (30 to 60 degrees) cut at x = 0 and by the
// plane x = 5 + z / 2: an arc, two rulings and the ellipse the slanted plane cuts. The ellipse
// stays one. Its parameter-plane image is a sine, which only a fit can follow, so the area is
// measured to the fit's 1e-8.
TEST(ExactFaceEdges, CylinderPatchCutBySlantedPlaneKeepsItsEllipse) {
  const double r = 4, a = M_PI / 6, b = M_PI / 3, len = 5, k = 0.5, q = std::sqrt(1 + k * k);
  const QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  // Major axis along (k, 0, 1), minor along y: the point at angle phi of the cylinder is the
  // ellipse's at pi/2 - phi.
  const QZ_AXIS2_sf_t cut{{{len, 0, 0}}, {{-1 / q, 0, k / q}}, {{k / q, 0, 1 / q}}};
  const double a0[3] = {0, r * std::cos(a), r * std::sin(a)}, a1[3] = {len + k * a0[2], a0[1], a0[2]};
  const double b0[3] = {0, r * std::cos(b), r * std::sin(b)}, b1[3] = {len + k * b0[2], b0[1], b0[2]};
  const std::vector<Piece> loop{Arc(frame, r, a, b), LineFrom(a0, a1), EllipseArc(cut, r * q, r, M_PI / 2 - b, M_PI / 2 - a),
                                LineFrom(b0, b1)};
  const QZ_CYL_sf_t sf{frame, r};
  QZ_tag_t cyl = 0, face = 0;
  ASSERT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  QZ_tag_t sheet = FaceOn({loop}, cyl, &face);
  double worst = 0;
  EXPECT_EQ(CurveClasses(sheet, &worst), (std::vector<QZ_class_t>{L, L, C, E}));
  EXPECT_LE(worst, kPrecision);
  const double area = r * (len * (b - a) + k * r * (std::cos(a) - std::cos(b)));
  EXPECT_NEAR(kbt::Area(face), area, 1e-8 * area);
  kfix::ExpectValid(sheet);
  QZ_tag_t all[] = {sheet, cyl};
  QZ_ENTITY_delete(2, all);
}

// A frustum sector of the cone about z (radius 4 at z = 0, half-angle 30 degrees) between
// z = 0 and 3 and the rulings at 0 and 90 degrees: circles and lines on a cone stay so too.
TEST(ExactFaceEdges, ConeSectorKeepsItsCirclesAndRulings) {
  const double r0 = 4, half = M_PI / 6, h = 3, r1 = r0 + h * std::tan(half), turn = M_PI / 2;
  const QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_AXIS2_sf_t top = frame;
  top.location.coord[2] = h;
  const double p0[3] = {r0, 0, 0}, p1[3] = {r1, 0, h}, q0[3] = {0, r0, 0}, q1[3] = {0, r1, h};
  const std::vector<Piece> loop{Arc(frame, r0, 0, turn), LineFrom(p0, p1), Arc(top, r1, 0, turn), LineFrom(q0, q1)};
  const QZ_CONE_sf_t sf{frame, r0, half};
  QZ_tag_t cone = 0, face = 0;
  ASSERT_EQ(QZ_CONE_create(&sf, &cone), 0);
  QZ_tag_t sheet = FaceOn({loop}, cone, &face);
  double worst = 0;
  EXPECT_EQ(CurveClasses(sheet, &worst), (std::vector<QZ_class_t>{L, L, C, C}));
  EXPECT_LE(worst, kPrecision);
  const double area = turn / 2 * (r0 + r1) * h / std::cos(half);
  EXPECT_NEAR(kbt::Area(face), area, 1e-9 * area);
  kfix::ExpectValid(sheet);
  QZ_tag_t all[] = {sheet, cone};
  QZ_ENTITY_delete(2, all);
}

// The cylinder patch whose ruling at 60 degrees is an arc bowing 1e-4 off the cylinder: that edge
// alone is fitted onto the cylinder, within the precision; the others stay lines and circles.
TEST(ExactFaceEdges, OnlyAnEdgeOffTheSurfaceIsFitted) {
  const double r = 4, a = M_PI / 6, b = M_PI / 3, len = 5, sag = 1e-4;
  const QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  QZ_AXIS2_sf_t far = frame;
  far.location.coord[0] = len;
  const double a0[3] = {0, r * std::cos(a), r * std::sin(a)}, a1[3] = {len, a0[1], a0[2]};
  const double ny = std::cos(b), nz = std::sin(b), half = len / 2;
  const double bow = (half * half + sag * sag) / (2 * sag), sweep = std::atan2(half, bow - sag);
  const QZ_AXIS2_sf_t bowed{{{half, (r - bow + sag) * ny, (r - bow + sag) * nz}}, {{0, -nz, ny}}, {{0, ny, nz}}};
  const std::vector<Piece> loop{Arc(frame, r, a, b), LineFrom(a0, a1), Arc(far, r, a, b), Arc(bowed, bow, -sweep, sweep)};
  const QZ_CYL_sf_t sf{frame, r};
  QZ_tag_t cyl = 0, face = 0;
  ASSERT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  QZ_tag_t sheet = FaceOn({loop}, cyl, &face);
  double worst = 0;
  EXPECT_EQ(CurveClasses(sheet, &worst), (std::vector<QZ_class_t>{L, C, C, B}));
  EXPECT_LE(worst, kPrecision);
  // The fitted curve lies on the cylinder: its points are r from the x axis.
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, sheet)) {
    const EdgeCurveInfo c = EdgeCurve(e);
    if (c.klass != B) continue;
    for (int i = 0; i <= 20; ++i) {
      QZ_VECTOR_t p{};
      const double t = c.range.value[0] + (c.range.value[1] - c.range.value[0]) * i / 20;
      ASSERT_EQ(QZ_CURVE_eval(c.curve, t, 0, &p), 0);
      EXPECT_NEAR(std::hypot(p.coord[1], p.coord[2]), r, kPrecision);
    }
  }
  const double area = r * (b - a) * len;
  EXPECT_NEAR(kbt::Area(face), area, 1e-9 * area);
  kfix::ExpectValid(sheet);
  QZ_tag_t all[] = {sheet, cyl};
  QZ_ENTITY_delete(2, all);
}

// A loop of three arcs in three planes and a line whose four vertices happen to lie in one plane
// (-x + y - z = -40): the arcs bulge off it by up to ~0.6, so a fitted surface is no plane and
// spans the loop where its edges are.
TEST(ExactFaceEdges, ArcsOffThePlaneOfTheirVerticesAreNotPlaned) {
  const QZ_AXIS2_sf_t in_z{{{100, 66, 4}}, {{0, 0, 1}}, {{0, -1, 0}}};
  const QZ_AXIS2_sf_t in_y{{{100, 60, -2}}, {{0, -1, 0}}, {{1, 0, 0}}};
  const QZ_AXIS2_sf_t in_x{{{100, 60, 4}}, {{1, 0, 0}}, {{0, 0, -1}}};
  const double p[3] = {102, 66, 4}, q[3] = {102, 60, -2};
  const std::vector<Piece> loop{Arc(in_z, 2, 0, M_PI / 2), LineFrom(p, q), Arc(in_y, 2, 0, M_PI / 2),
                                Arc(in_x, 4, 0, M_PI / 2)};
  QZ_tag_t face = 0;
  const QZ_tag_t sheet = WireFace({loop}, &face);
  int check = 0;
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_true, &check), 0);
  EXPECT_EQ(check, QZ_local_check_ok_c);
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  ASSERT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
  EXPECT_NE(klass, QZ_CLASS_plane);
  double worst = 0;
  EXPECT_EQ(CurveClasses(sheet, &worst), (std::vector<QZ_class_t>{L, C, C, C}));
  const QZ_BOX_t box = ktest::Box(face);
  EXPECT_NEAR(box.coord[0], 100, 1e-6);
  EXPECT_NEAR(box.coord[3], 102, 1e-6);
  // Each arc's middle is still on the face.
  const double h = std::sqrt(2.0);
  const QZ_VECTOR_t middles[] = {{{100 + h, 66 - h, 4}}, {{100 + h, 60, -2 + h}}, {{100, 60 + 2 * h, 4 - 2 * h}}};
  for (const QZ_VECTOR_t &m : middles) {
    QZ_range_r_t r{};
    ASSERT_EQ(QZ_TOPOL_range_vector(face, &m, nullptr, &r), 0);
    EXPECT_LT(r.distance, 1e-6) << m.coord[0] << " " << m.coord[1] << " " << m.coord[2];
  }
  kfix::ExpectValid(sheet);
  QZ_ENTITY_delete(1, &sheet);
}

}  // namespace

}  // namespace exact_face_edges_test
