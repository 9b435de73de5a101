// Thickening sheets of planes and cylinders, which the kernel builds in closed form, against the
// general thick-solid builder: each sheet thickened both ways must give the same status, volume,
// counts, box, faces (origin, surface class, area, attributes), kept edges and tracking.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"

namespace thicken_closed_form_test {

using namespace ktest;

namespace {

int ClosedForms() {
  int n = -1;
  EXPECT_EQ(QZ_TEST_thicken_closed_forms(&n), 0);
  return n;
}

// A wire of lines and arcs extruded `length` along y (negative: the other way, which turns the
// faces' normals round).
QZ_tag_t Extruded(const std::vector<QZ_tag_t> &curves, const std::vector<QZ_INTERVAL_t> &bounds, double length) {
  QZ_tag_t profile = 0, sheet = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(static_cast<int>(curves.size()), curves.data(), bounds.data(), &profile), 0);
  const QZ_VECTOR_t along{{0, length > 0 ? 1.0 : -1.0, 0}};
  const QZ_BODY_extrude_o_t o{1, {QZ_bound_type_distance_c, QZ_LOGICAL_true, 0.0},
                              {QZ_bound_type_distance_c, QZ_LOGICAL_true, std::fabs(length)}};
  EXPECT_EQ(QZ_BODY_extrude(profile, &along, &o, &sheet, nullptr, nullptr), 0);
  QZ_ENTITY_delete(1, &profile);
  return sheet;
}

QZ_tag_t Line(double x, double z, double dx, double dz) {
  QZ_tag_t line = 0;
  const QZ_LINE_sf_t sf{{{{x, 0, z}}, {{dx, 0, dz}}}};
  EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
  return line;
}

// The quarter circle of radius 2.5 about the y-wise line x 0, z 3, from (0, 0, 0.5) to (2.5, 0, 3).
QZ_tag_t Quarter() {
  QZ_tag_t arc = 0;
  const QZ_CIRCLE_sf_t sf{{{{0, 0, 3}}, {{0, -1, 0}}, {{0, 0, -1}}}, 2.5};
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &arc), 0);
  return arc;
}

// A bend zone with its flats: the flat z 0.5 from x -10 to 0, the quarter cylinder, the flat
// x 2.5 from z 3 to 13, 10 wide in y.
QZ_tag_t BendWithFlats(double length) {
  return Extruded({Line(-10, 0.5, 1, 0), Quarter(), Line(2.5, 3, 0, 1)}, {{0, 10}, {0, M_PI / 2}, {0, 10}}, length);
}

// Two flats meeting square along y: creased, so their offsets part along the crease.
QZ_tag_t LOfTwoPlanes() { return Extruded({Line(-10, 0, 1, 0), Line(0, 0, 0, 1)}, {{0, 10}, {0, 6}}, 8); }

// A quarter cylinder alone, radius 2.5, 10 wide.
QZ_tag_t CylinderPatch() { return Extruded({Quarter()}, {{0, M_PI / 2}}, 10); }

// An open band round a stadium: two flats 10 long joined by half cylinders of radius 1, 4 wide in
// y; its two free loops run round its two ends.
QZ_tag_t Band() {
  QZ_tag_t right = 0, left = 0;
  const QZ_CIRCLE_sf_t r{{{{5, 0, 1}}, {{0, -1, 0}}, {{0, 0, -1}}}, 1}, l{{{{-5, 0, 1}}, {{0, -1, 0}}, {{0, 0, 1}}}, 1};
  EXPECT_EQ(QZ_CIRCLE_create(&r, &right), 0);
  EXPECT_EQ(QZ_CIRCLE_create(&l, &left), 0);
  return Extruded({Line(-5, 0, 1, 0), right, Line(5, 2, -1, 0), left}, {{0, 10}, {0, M_PI}, {0, 10}, {0, M_PI}}, 4);
}

// The bend with its flats turned about a slanted axis and shifted.
QZ_tag_t BendWithFlatsMoved() { return kbt::Turned(BendWithFlats(10), 1, 2, 3, 37, 4, -5, 6); }

// The bend with its flats mirrored in the plane x 1: its planes and cylinder turn left-handed.
QZ_tag_t BendWithFlatsMirrored() {
  const QZ_tag_t sheet = BendWithFlats(10);
  const QZ_VECTOR_t at{{1, 0, 0}}, normal{{1, 0, 0}};
  QZ_tag_t mirror = 0;
  EXPECT_EQ(QZ_TRANSF_create_reflection(&at, &normal, &mirror), 0);
  EXPECT_EQ(QZ_BODY_transform(sheet, mirror, 1e-5), 0);
  QZ_ENTITY_delete(1, &mirror);
  return sheet;
}

QZ_tag_t Rectangle() { return kfix::MakeSheetRectangle(); }

// The 10 x 4 rectangle with a square hole 2 x 1 through it.
QZ_tag_t RectangleWithHole() {
  QZ_tag_t sheet = kfix::MakeSheetRectangle();
  return kbt::Combine(sheet, kbt::Block(2, 1, 4, 1, 0, -2), QZ_boolean_subtract_c);
}

std::vector<long long> Rounded(const QZ_BOX_t &b) {
  std::vector<long long> out;
  for (double c : b.coord) out.push_back(std::llround(c * 1e6));
  return out;
}

// An edge as the outcome compares it: its curve's class and its length to 1e-6.
using EdgeKey = std::pair<int, long long>;

std::vector<EdgeKey> EdgesOf(QZ_tag_t body) {
  std::vector<EdgeKey> out;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t curve = 0;
    EXPECT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    out.emplace_back(curve ? ClassOf(curve) : 0, std::llround(kbt::Area(e) * 1e6));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A face's surface as the outcome compares it, to 1e-6: a plane by its normal and its distance
// from the origin along it (a wall's plane origin and reference direction are where the builder's
// fit through its loop puts them, which its fitted edges move, so they are left out); a cylinder
// by its whole frame and radius.
using Frame = std::vector<long long>;

std::vector<Frame> FramesOf(QZ_tag_t body) {
  const auto r = [](double c) { return std::llround(c * 1e6); };
  std::vector<Frame> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    const QZ_class_t klass = ClassOf(surf);
    Frame frame{klass};
    if (klass == QZ_CLASS_plane) {
      QZ_PLANE_sf_t sf{};
      EXPECT_EQ(QZ_PLANE_ask(surf, &sf), 0);
      const QZ_AXIS2_sf_t &b = sf.basis_set;
      double along = 0;
      for (int i = 0; i < 3; ++i) along += b.location.coord[i] * b.axis.coord[i], frame.push_back(r(b.axis.coord[i]));
      frame.push_back(r(along));
    } else if (klass == QZ_CLASS_cyl) {
      QZ_CYL_sf_t sf{};
      EXPECT_EQ(QZ_CYL_ask(surf, &sf), 0);
      for (const QZ_VECTOR_t &v : {sf.basis_set.location, sf.basis_set.axis, sf.basis_set.ref_direction})
        for (double c : v.coord) frame.push_back(r(c));
      frame.push_back(r(sf.radius));
    }
    out.push_back(frame);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The largest edge and vertex tolerances of the body.
std::pair<double, double> LargestTolerances(QZ_tag_t body) {
  std::pair<double, double> out{0, 0};
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    double p = 0;
    EXPECT_EQ(QZ_EDGE_ask_precision(e, &p), 0);
    out.first = std::max(out.first, p);
  }
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, body)) {
    double p = 0;
    EXPECT_EQ(QZ_VERTEX_ask_precision(v, &p), 0);
    out.second = std::max(out.second, p);
  }
  return out;
}

// A tracking record keyed by where it comes from: its kind, its original's class and place among
// the sheet's marked faces or edges, and the rounded box of each product.
using Derived = std::tuple<int, int, int, std::vector<std::vector<long long>>>;

struct Outcome {
  int error = -1;
  int status = -1;
  kbool::Signature body;
  kbool::Tracks tracks;
  std::vector<long long> box;
  int back_pairs = 0;
  std::vector<Derived> derived;  // in the order of the origins
  std::vector<EdgeKey> edges;
  std::vector<Frame> frames;
  std::pair<double, double> tolerances{0, 0};
  bool closed_form = false;
};

// The sheet thickened (the general way or not), read through marks put on its faces and edges.
Outcome Thicken(const std::function<QZ_tag_t()> &make, double front, double back, bool general) {
  const QZ_tag_t mark = kbt::Def("test/thicken_closed_form_mark");
  const QZ_tag_t sheet = make();
  const kbool::Marked before = kbool::MarkAll({sheet}, mark);
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  QZ_TOPOL_track_r_t track{};
  QZ_local_r_t res{};
  Outcome out;
  const int closed_forms = ClosedForms();
  out.error = QZ_BODY_thicken_3(sheet, front, back, 1e-8, nullptr, &track, &res);
  out.closed_form = ClosedForms() > closed_forms;
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  out.status = res.status;
  QZ_local_r_f(&res);
  for (int i = 0; i < track.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &t = track.track_records[i];
    const bool face = t.n_original_topols == 1 && t.original_classes[0] == QZ_CLASS_face;
    if (face) ++out.back_pairs;
    const int origin = t.n_original_topols == 1
                           ? kbool::Origin(t.original_topols[0], face ? before.faces : before.edges)
                           : -1;
    std::vector<std::vector<long long>> boxes;
    for (int p = 0; p < t.n_product_topols; ++p) boxes.push_back(Rounded(Box(t.product_topols[p])));
    out.derived.emplace_back(t.track, t.n_original_topols == 1 ? t.original_classes[0] : 0, origin, boxes);
  }
  std::sort(out.derived.begin(), out.derived.end(), [](const Derived &a, const Derived &b) {
    return std::tie(std::get<1>(a), std::get<2>(a)) < std::tie(std::get<1>(b), std::get<2>(b));
  });
  out.tracks = kbool::TracksOf(&track);
  out.body = kbool::SignatureOf(sheet, before, mark);
  out.box = Rounded(Box(sheet));
  out.edges = EdgesOf(sheet);
  out.frames = FramesOf(sheet);
  out.tolerances = LargestTolerances(sheet);
  if (out.status == QZ_local_status_ok_c) kfix::ExpectValid(sheet);
  QZ_ENTITY_delete(1, &sheet);
  return out;
}

// The two ways agree on everything the outcome holds.
void ExpectSame(const Outcome &quick, const Outcome &general) {
  EXPECT_EQ(quick.error, general.error);
  EXPECT_EQ(quick.status, general.status);
  kbool::ExpectSame(quick.body, general.body);
  EXPECT_EQ(quick.tracks, general.tracks);
  EXPECT_EQ(quick.box, general.box);
  EXPECT_EQ(quick.back_pairs, general.back_pairs);
  EXPECT_EQ(quick.derived, general.derived);
  EXPECT_EQ(quick.edges, general.edges);
  EXPECT_EQ(quick.frames, general.frames);
  EXPECT_NEAR(quick.tolerances.first, general.tolerances.first, 1e-12);
  EXPECT_NEAR(quick.tolerances.second, general.tolerances.second, 1e-12);
}

}  // namespace

TEST(ThickenClosedFormTest, SheetsOfPlanesAndCylindersThickenAsTheGeneralBuilderDoes) {
  struct Sheet {
    const char *name;
    std::function<QZ_tag_t()> make;
    int sheet_faces;
    size_t faces;  // of the solid: the sheet's, their back faces and a wall on each free edge
    double mid_area;  // of the sheet, whose solid 0.5 thick has that area times 0.5 when split
                      // evenly about it (0: creased, the volume is the builder's)
    bool closed_form;
  } sheets[] = {
      {"rectangle", Rectangle, 1, 6, 40, true},
      {"rectangle with a hole", RectangleWithHole, 1, 10, 38, false},  // the cut leaves looser edges
      {"L of two planes", LOfTwoPlanes, 2, 10, 0, false},
      {"bend with flats", [] { return BendWithFlats(10); }, 3, 14, 200 + 25 * M_PI / 2, true},
      {"bend with flats, turned", [] { return BendWithFlats(-10); }, 3, 14, 200 + 25 * M_PI / 2, true},
      {"cylinder patch", CylinderPatch, 1, 6, 25 * M_PI / 2, true},
  };
  struct Sides {
    double front, back;
  } sides[] = {{0, 0.5}, {0.5, 0}, {0.25, 0.25}};
  for (const Sheet &sh : sheets)
    for (const Sides &sd : sides) {
      SCOPED_TRACE(testing::Message() << sh.name << ", front " << sd.front << ", back " << sd.back);
      const Outcome quick = Thicken(sh.make, sd.front, sd.back, false);
      const Outcome general = Thicken(sh.make, sd.front, sd.back, true);
      ASSERT_EQ(quick.error, 0);
      EXPECT_EQ(quick.closed_form, sh.closed_form);
      EXPECT_FALSE(general.closed_form);
      EXPECT_EQ(quick.status, QZ_local_status_ok_c);
      EXPECT_EQ(quick.body.counts.faces, sh.faces);
      EXPECT_EQ(quick.back_pairs, sh.sheet_faces);
      if (sh.mid_area > 0 && sd.front == sd.back) {
        EXPECT_NEAR(quick.body.volume, 0.5 * sh.mid_area, 1e-9 * sh.mid_area);
      }
      ExpectSame(quick, general);
    }
}

// Where the closed form stops: each row is thickened both ways, which must agree, and the row says
// whether the closed form took it.
TEST(ThickenClosedFormTest, ConditionsOfTheClosedFormAgreeWithTheGeneralBuilder) {
  struct Row {
    const char *name;
    std::function<QZ_tag_t()> make;
    double front, back;
    bool closed_form;
  } rows[] = {
      {"band with two free loops", Band, 0, 0.5, true},
      {"band with two free loops, to the other side", Band, 0.5, 0, true},
      {"bend with flats moved", BendWithFlatsMoved, 0.25, 0.25, true},
      {"bend with flats mirrored", BendWithFlatsMirrored, 0, 0.5, true},
      {"bend with flats mirrored, to the other side", BendWithFlatsMirrored, 0.5, 0, true},
      // Radius 2.5 thickened 2.0 toward its axis keeps 0.5, a fifth of it; 2.3 keeps under a tenth.
      {"cylinder patch toward its axis, 2.0", CylinderPatch, 0, 2.0, true},
      {"cylinder patch toward its axis, 2.3", CylinderPatch, 0, 2.3, false},
      {"cylinder patch away from its axis, 2.3", CylinderPatch, 2.3, 0, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome quick = Thicken(row.make, row.front, row.back, false);
    const Outcome general = Thicken(row.make, row.front, row.back, true);
    ASSERT_EQ(quick.error, 0);
    EXPECT_EQ(quick.status, QZ_local_status_ok_c);
    EXPECT_EQ(quick.closed_form, row.closed_form);
    EXPECT_FALSE(general.closed_form);
    ExpectSame(quick, general);
  }
}

}  // namespace thicken_closed_form_test
