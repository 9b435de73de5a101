// Hostile values refused before anything changes: sizes, distances, angles, vectors and
// transforms that are not finite or lie outside the kernel's size box; booleans whose tolerance
// is unusable or whose result fails the check; marks that bring moved bodies home; tags that a
// restarted session never hands out again.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "kernel_fixtures.h"

namespace hostile_input_test {

namespace {

using kfix::Alive;
using kfix::Ask;
using kfix::Volume;

// NaN and infinity get past different guards. Every ordered comparison with NaN is false, so a
// test like v <= 0 stops -1 and minus infinity but lets NaN by, while plus infinity passes any
// check that only asks for a positive number. That is why the tables below list them side by side.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every body of the current partition with its volume (0 for a sheet or wire).
std::vector<std::pair<QZ_tag_t, double>> Model() {
  // Asks for the session's current partition at the time of the call, so two snapshots can be
  // compared only if the current partition has not been switched in between.
  QZ_tag_t partition = 0;
  // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be used
  // in a function that returns a vector.
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  std::vector<std::pair<QZ_tag_t, double>> out;
  // Volume is asked of solids alone. The snapshots are later compared with ==, so the order of the
  // bodies, their tags and the exact doubles all have to match, with no tolerance.
  for (QZ_tag_t b : Ask(QZ_PARTITION_ask_bodies, partition))
    out.push_back({b, kfix::TypeOf(b) == QZ_BODY_type_solid_c ? Volume(b) : 0.0});
  return out;
}

// One row of a refusal table. A row holds a single code, so all its values must be refused the
// same way; a value that should give another result needs a row of its own. The run closures
// capture locals of the test by reference, so a row must not outlive the test that builds it.
struct Call {
  const char *name;
  std::function<QZ_error_t(double)> run;  // the call with one argument set to the value
  QZ_error_t code;                         // the documented refusal
  std::vector<double> bad;                 // values refused
};

// Each call with each bad value: the refusal, the same bodies of the same volumes, no new body.
TEST(KernelHostileInput, BadNumbersRefusedModelUnchanged) {
  // The box and the sheet are the operands of the rows that change or sweep an existing body. They
  // are made before the snapshot is taken, so they belong to the expected model.
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 50);
  const QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  // For true sizes, zero and negative numbers are wrong as well. 1e12 is finite, so it is the
  // value that tests the upper limit and not the finiteness check.
  const std::vector<double> sizes = {kNaN, kInf, -kInf, 0, -1, 1e12};
  // For arguments where zero or a negative number is not expected to be refused, such as a
  // translation or an offset distance.
  const std::vector<double> any = {kNaN, kInf, -kInf, 1e12};
  // Shared output of the creating calls. The loop clears it before each call, so a tag left in it
  // can only come from the call just made.
  QZ_tag_t made = 0;
  const Call calls[] = {
      {"block side", [&](double v) { return QZ_BODY_create_solid_block(v, 1, 1, &frame, &made); }, QZ_ERROR_bad_size, sizes},
      {"cylinder height", [&](double v) { return QZ_BODY_create_solid_cyl(1, v, &frame, &made); }, QZ_ERROR_bad_size, sizes},
      {"rectangle side", [&](double v) { return QZ_BODY_create_sheet_rectangle(1, v, &frame, &made); }, QZ_ERROR_bad_size,
       sizes},
      {"translation",
       [&](double v) {
         QZ_VECTOR_t t{{v, 0, 0}};
         return QZ_TRANSF_create_translation(&t, &made);
       },
       QZ_ERROR_bad_argument, any},
      {"rotation angle",
       [&](double v) {
         QZ_VECTOR_t at{{0, 0, 0}}, axis{{0, 0, 1}};
         return QZ_TRANSF_create_rotation(&at, &axis, v, &made);
       },
       QZ_ERROR_bad_argument, {kNaN, kInf, -kInf}},
      {"sweep path",
       [&](double v) {
         // v is the whole length of the path, so the 0 in this row's list gives a path with no
         // direction, which must be refused like the non-finite ones.
         QZ_VECTOR_t path{{0, 0, v}};
         int n = 0;
         return QZ_BODY_sweep(sheet, &path, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr);
       },
       QZ_ERROR_bad_argument, {kNaN, kInf, -kInf, 1e12, 0}},
      {"spin angle",
       [&](double v) {
         QZ_AXIS1_sf_t axis{{{20, 0, 50}}, {{0, 1, 0}}};
         int n = 0;
         return QZ_BODY_spin(sheet, &axis, v, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr);
       },
       QZ_ERROR_bad_argument, {kNaN, kInf, -kInf, 0}},
      {"spin axis",
       [&](double v) {
         // The angle is a good 1.0 here and only the direction is spoilt. With v = 0 the direction
         // is the zero vector, which defines no axis.
         QZ_AXIS1_sf_t axis{{{20, 0, 50}}, {{0, v, 0}}};
         int n = 0;
         return QZ_BODY_spin(sheet, &axis, 1.0, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr);
       },
       QZ_ERROR_bad_argument, {kNaN, kInf, 0}},
      {"offset", [&](double v) { return QZ_BODY_offset(box, v, 1e-6, QZ_LOGICAL_false); }, QZ_ERROR_bad_argument, any},
      {"thicken",
       [&](double v) {
         // The other thickness is fixed at 0, so v = 0 asks for a plate with no thickness at all;
         // that is why 0 is among the refused values.
         int n = 0;
         return QZ_BODY_thicken(sheet, v, 0, 1e-6, QZ_LOGICAL_false, &n, nullptr, nullptr);
       },
       QZ_ERROR_bad_size, {kNaN, kInf, -kInf, 0, 1e12}},
  };
  // Taken after the operands exist and before any row has run; building the table only stores the
  // closures.
  const auto before = Model();
  const auto box_faces = Ask(QZ_BODY_ask_faces, box);
  for (const Call &c : calls)
    for (double v : c.bad) {
      // Names the row and the value in any failure message, since all rows share the same few
      // EXPECT lines.
      SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(v));
      made = 0;
      EXPECT_EQ(c.run(v), c.code);
      // Covers objects that Model cannot see: a transform is not a body, so only its returned tag
      // would show that one was made.
      EXPECT_EQ(made, 0);
      EXPECT_EQ(Model(), before);
    }
  // Equal volume does not prove an untouched body. Comparing the face tags also catches an
  // operation that rebuilt the box with the same shape but new faces.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), box_faces);
  QZ_tag_t all[] = {box, sheet};
  QZ_ENTITY_delete(2, all);
}

// Every call that takes points, directions, frames, parameters or values to store, with one
// coordinate or number not finite: its refusal, nothing made and the model as it was. A NaN point
// once sent the planar sheet maker into a loop inside the trimmed-curve set-up.
TEST(KernelHostileInput, NonFinitePointsAndParametersRefused) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 50);
  // Ten along x from the first sheet, as its partner for the sewing row, where only the gap value
  // is bad.
  const QZ_tag_t next_sheet = kbt::SheetZ(10, 10, 10, 0, 50);
  const QZ_tag_t top = kbt::FaceAt(box, 2, 30);
  // Starts at (0, 0, 30) and runs along x, so it lies in the plane of the top face. The imprint
  // rows therefore fail for their spoilt number and not for a curve away from the face.
  const QZ_tag_t line = kbt::Line(0, 0, 30, 1, 0, 0);
  // A valid cubic: four vertices of degree 3 need 4 + 3 + 1 = 8 knots, and the two distinct knots
  // of multiplicity 4 give 8. Only the knot being added can then be at fault.
  const QZ_tag_t cubic = kbt::BCurve(3, {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0}, {0, 1}, {4, 4});
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 60}, {5, 0, 60}, {5, 5, 60}});
  const QZ_tag_t box_edge = Ask(QZ_FACE_ask_edges, top).front();
  QZ_tag_t wire_corner = 0;
  // The wire runs (0, 0), (5, 0), (5, 5) at z = 60. Testing x = 5 and y = 0 together picks the
  // middle vertex, the only one where two edges meet and a corner round makes sense.
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, wire))
    if (std::fabs(ktest::Box(v).coord[0] - 5) < 1e-9 && std::fabs(ktest::Box(v).coord[1]) < 1e-9) wire_corner = v;
  ASSERT_NE(wire_corner, 0);
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(top, &plane), 0);
  QZ_tag_t attrib = 0;
  {
    // Field 0 takes doubles and field 1 vectors, so one attribute serves both attribute rows; the
    // indices passed in those rows must follow this order.
    const int fields[2] = {QZ_ATTRIB_field_double_c, QZ_ATTRIB_field_vector_c};
    QZ_ATTDEF_sf_t sf{};
    sf.name = "hostile input doubles";
    sf.attdef_class = QZ_ATTDEF_class_01_c;
    sf.n_fields = 2;
    sf.field_types = fields;
    QZ_tag_t def = 0;
    ASSERT_EQ(QZ_ATTDEF_create(&sf, &def), 0);
    ASSERT_EQ(QZ_ATTRIB_create_empty(box, def, &attrib), 0);
    // A known value stored beforehand. It is read back at the end of the test to show that the
    // refused writes did not replace it.
    const double one = 1;
    ASSERT_EQ(QZ_ATTRIB_set_doubles(attrib, 0, 1, &one), 0);
  }
  const std::vector<double> bad = {kNaN, kInf, -kInf};
  QZ_tag_t made = 0;
  // Shared outputs of the rows that return lists. Rows with two list outputs pass the same pair
  // twice, which is enough here because each call is expected to refuse and leave the count at 0.
  int n = 0;
  QZ_tag_t *list = nullptr;
  // Builds the standard frame and replaces one of its nine numbers: 0 to 2 are the location, 3 to
  // 5 the axis, 6 to 8 the reference direction. So frame(v, 1) spoils the location's y and
  // frame(v, 5) the axis's z, while frame(0, 0) writes 0 over 0 and gives the plain frame.
  auto frame = [](double v, int at) {
    QZ_AXIS2_sf_t f{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    (&f.location.coord[0])[at] = v;
    return f;
  };
  // The index at runs through the four points first, three numbers each, then the plane. 4 is the
  // y of the second point and 2 the z of the first; from 12 on, 13 is 13 - 12 = 1, the y of the
  // plane's location, and 15 is 3, the x of its normal. Bad points and a bad plane are refused
  // with different codes.
  auto planar = [&](double v, int at) {
    // The square (104, -75, 40) .. (104, 75, 40) in the plane x = 104, one value spoilt.
    QZ_VECTOR_t p[4] = {{{104, -75, 40}}, {{104, -75, 0}}, {{104, 75, 0}}, {{104, 75, 40}}};
    // The plane passes through x = 104 with its normal along x, so all four points lie in it and
    // the input is valid until one number is replaced.
    QZ_BODY_sheet_planar_o_t o{1, {{{104, 0, 0}}, {{1, 0, 0}}}};
    if (at < 12) (&p[0].coord[0])[at] = v;
    else (&o.plane.location.coord[0])[at - 12] = v;
    return QZ_BODY_create_sheet_planar(4, p, &o, &made);
  };
  const Call calls[] = {
      {"planar sheet point y", [&](double v) { return planar(v, 4); }, QZ_ERROR_bad_argument, bad},
      {"planar sheet point z", [&](double v) { return planar(v, 2); }, QZ_ERROR_bad_argument, bad},
      {"planar sheet plane location", [&](double v) { return planar(v, 13); }, QZ_ERROR_bad_basis, bad},
      {"planar sheet plane normal", [&](double v) { return planar(v, 15); }, QZ_ERROR_bad_basis, bad},
      {"block frame location",
       [&](double v) {
         const auto f = frame(v, 1);
         return QZ_BODY_create_solid_block(1, 1, 1, &f, &made);
       },
       QZ_ERROR_bad_basis, bad},
      {"cylinder frame axis",
       [&](double v) {
         const auto f = frame(v, 5);
         return QZ_BODY_create_solid_cyl(1, 1, &f, &made);
       },
       QZ_ERROR_bad_basis, bad},
      {"cone angle",
       [&](double v) { return QZ_BODY_create_solid_cone(1, 1, v, nullptr, &made); }, QZ_ERROR_bad_size, bad},
      {"circle sheet radius",
       [&](double v) { return QZ_BODY_create_sheet_circle(v, nullptr, &made); }, QZ_ERROR_bad_size, bad},
      {"point",
       [&](double v) {
         const QZ_POINT_sf_t sf{{{1, v, 0}}};
         return QZ_POINT_create(&sf, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"line location",
       [&](double v) {
         const QZ_LINE_sf_t sf{{{{v, 0, 0}}, {{1, 0, 0}}}};
         return QZ_LINE_create(&sf, &made);
       },
       QZ_ERROR_bad_basis, bad},
      {"line direction",
       [&](double v) {
         const QZ_LINE_sf_t sf{{{{0, 0, 0}}, {{1, v, 0}}}};
         return QZ_LINE_create(&sf, &made);
       },
       QZ_ERROR_bad_basis, bad},
      {"circle radius",
       [&](double v) {
         // The frame is valid and only the radius is bad, which gives a size error; the next row
         // spoils the centre instead and expects a basis error.
         const QZ_CIRCLE_sf_t sf{frame(0, 0), v};
         return QZ_CIRCLE_create(&sf, &made);
       },
       QZ_ERROR_bad_size, bad},
      {"circle centre",
       [&](double v) {
         const QZ_CIRCLE_sf_t sf{frame(v, 0), 1};
         return QZ_CIRCLE_create(&sf, &made);
       },
       QZ_ERROR_bad_basis, bad},
      {"ellipse radius",
       [&](double v) {
         const QZ_ELLIPSE_sf_t sf{frame(0, 0), v, 1};
         return QZ_ELLIPSE_create(&sf, &made);
       },
       QZ_ERROR_bad_size, bad},
      {"plane location",
       [&](double v) {
         const QZ_PLANE_sf_t sf{frame(v, 2)};
         return QZ_PLANE_create(&sf, &made);
       },
       QZ_ERROR_bad_basis, bad},
      {"cylinder surface radius",
       [&](double v) {
         const QZ_CYL_sf_t sf{frame(0, 0), v};
         return QZ_CYL_create(&sf, &made);
       },
       QZ_ERROR_bad_size, bad},
      {"cone surface radius",
       [&](double v) {
         const QZ_CONE_sf_t sf{frame(0, 0), v, 0.5};
         return QZ_CONE_create(&sf, &made);
       },
       QZ_ERROR_bad_size, bad},
      {"sphere radius",
       [&](double v) {
         const QZ_SPHERE_sf_t sf{frame(0, 0), v};
         return QZ_SPHERE_create(&sf, &made);
       },
       QZ_ERROR_bad_size, bad},
      {"torus radius",
       [&](double v) {
         const QZ_TORUS_sf_t sf{frame(0, 0), 5, v};
         return QZ_TORUS_create(&sf, &made);
       },
       QZ_ERROR_bad_size, bad},
      {"B-curve vertex",
       [&](double v) {
         // v is the y of the second vertex. The rest is a valid straight piece: 2 vertices of
         // degree 1 need 2 + 1 + 1 = 4 knots, and the multiplicities 2 and 2 supply them.
         double vertex[6] = {0, 0, 0, 1, v, 0};
         int mult[2] = {2, 2};
         double knot[2] = {0, 1};
         QZ_BCURVE_sf_t sf{};
         sf.degree = 1, sf.n_vertices = 2, sf.vertex_dim = 3, sf.vertex = vertex;
         sf.n_knots = 2, sf.knot_mult = mult, sf.knot = knot;
         return QZ_BCURVE_create(&sf, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"B-curve knot",
       [&](double v) {
         double vertex[6] = {0, 0, 0, 1, 1, 0};
         int mult[2] = {2, 2};
         // With plus infinity the knots 0 and v still increase, so a check of their order alone
         // would accept them; finiteness has to be checked as well.
         double knot[2] = {0, v};
         QZ_BCURVE_sf_t sf{};
         sf.degree = 1, sf.n_vertices = 2, sf.vertex_dim = 3, sf.vertex = vertex;
         sf.n_knots = 2, sf.knot_mult = mult, sf.knot = knot;
         return QZ_BCURVE_create(&sf, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"B-surface vertex",
       [&](double v) {
         // v is the z of the last of the four vertices, so a check that stops before the end of
         // the array would miss it.
         double vertex[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, v};
         int mult[2] = {2, 2};
         double knot[2] = {0, 1};
         QZ_BSURF_sf_t sf{};
         sf.u_degree = sf.v_degree = 1, sf.n_u_vertices = sf.n_v_vertices = 2, sf.vertex_dim = 3;
         sf.vertex = vertex, sf.n_u_knots = sf.n_v_knots = 2;
         // Both directions share one set of knots and multiplicities, which works because the
         // surface has degree 1 and two vertices in each.
         sf.u_knot_mult = sf.v_knot_mult = mult, sf.u_knot = sf.v_knot = knot;
         return QZ_BSURF_create(&sf, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"splinewise position",
       [&](double v) {
         QZ_VECTOR_t p[3] = {{{0, 0, 0}}, {{1, v, 0}}, {{2, 0, 0}}};
         const QZ_BCURVE_splinewise_o_t o{1, 3, p, QZ_BCURVE_end_open_c, QZ_BCURVE_end_open_c,
                                          QZ_BCURVE_fit_interpolate_c};
         return QZ_BCURVE_create_splinewise(&o, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"knot added",
       [&](double v) { return QZ_BCURVE_add_knot(cubic, v); }, QZ_ERROR_bad_argument, bad},
      {"wire bounds",
       [&](double v) {
         const QZ_INTERVAL_t bounds{{0, v}};
         return QZ_CURVE_make_wire_body(1, &line, &bounds, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"sheet of a surface, box",
       [&](double v) {
         const QZ_UVBOX_t uv{{0, 0, v, 1}};
         return QZ_SURF_make_sheet_body(plane, &uv, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"isoparameter", [&](double v) { return QZ_SURF_make_curve_u_isoparam(plane, v, &made); }, QZ_ERROR_bad_argument,
       bad},
      {"surface offset", [&](double v) { return QZ_SURF_offset(plane, v, &made); }, QZ_ERROR_bad_argument, bad},
      {"wire offset",
       [&](double v) {
         const QZ_VECTOR_t normal{{0, 0, 1}};
         return QZ_BODY_offset_planar_wire(wire, v, &normal, 0, &n, &list);
       },
       QZ_ERROR_bad_argument, bad},
      {"wire offset normal",
       [&](double v) {
         // The distance is a good 1 and only the normal is spoilt. Its z stays 1, so the vector is
         // not refused merely for being zero.
         const QZ_VECTOR_t normal{{0, v, 1}};
         return QZ_BODY_offset_planar_wire(wire, 1, &normal, 0, &n, &list);
       },
       QZ_ERROR_bad_argument, bad},
      {"face offset", [&](double v) { return QZ_FACE_offset(1, &top, &v, 1e-6, QZ_LOGICAL_false); },
       QZ_ERROR_bad_argument, bad},
      {"curve sweep",
       [&](double v) {
         const QZ_VECTOR_t path{{0, 0, v}};
         return QZ_CURVE_sweep(line, &path, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"curve imprinted, start",
       [&](double v) { return QZ_FACE_imprint_curve(top, line, v, 1, &n, &list, &n, &list); },
       QZ_ERROR_bad_argument, bad},
      {"face split parameter",
       [&](double v) { return QZ_FACE_split_at_param(top, QZ_LOGICAL_true, v, &n, &list, &n, &list); },
       QZ_ERROR_bad_argument, bad},
      {"blend radius",
       [&](double v) { return QZ_EDGE_set_blend_constant(1, &box_edge, v, nullptr, &n, &list); }, QZ_ERROR_bad_size,
       bad},
      {"taper angle",
       [&](double v) {
         // The side is the face at x = 5. It is looked up on each run, which also relies on the
         // earlier refused calls having left the box whole.
         const QZ_tag_t side = kbt::FaceAt(box, 0, 5);
         const QZ_VECTOR_t up{{0, 0, 1}};
         return QZ_FACE_taper(1, &side, &box_edge, &up, v, 1e-6, nullptr, nullptr, nullptr);
       },
       QZ_ERROR_bad_argument, bad},
      {"taper direction",
       [&](double v) {
         const QZ_tag_t side = kbt::FaceAt(box, 0, 5);
         const QZ_VECTOR_t up{{0, v, 1}};
         return QZ_FACE_taper(1, &side, &box_edge, &up, 0.1, 1e-6, nullptr, nullptr, nullptr);
       },
       QZ_ERROR_bad_argument, bad},
      {"hollow offset", [&](double v) { return QZ_FACE_hollow(1, &top, &v, 1e-6, nullptr, nullptr); },
       QZ_ERROR_bad_argument, bad},
      {"sew gap",
       [&](double v) {
         const QZ_tag_t sheets[2] = {sheet, next_sheet};
         return QZ_BODY_sew_bodies(2, sheets, v, nullptr, &n, &list);
       },
       QZ_ERROR_bad_argument, bad},
      {"imprint direction",
       [&](double v) {
         const QZ_VECTOR_t down{{0, v, -1}};
         const QZ_INTERVAL_t interval{{0, 1}};
         return QZ_BODY_imprint_curves_vector(box, 1, &line, &interval, &down, 1e-6, &n, &list);
       },
       QZ_ERROR_bad_argument, bad},
      {"isocline direction",
       [&](double v) {
         const QZ_VECTOR_t d{{0, v, 1}};
         // These outputs are local because n and list already take the first pair. The loop
         // therefore checks only the first count for this row.
         int m = 0;
         QZ_tag_t *under = nullptr;
         return QZ_FACE_imprint_curves_isocline(1, &top, &d, 0.1, 1e-6, &n, &list, &m, &under);
       },
       QZ_ERROR_bad_argument, bad},
      {"edge precision", [&](double v) { return QZ_EDGE_set_precision(box_edge, v, &n, &list); },
       QZ_ERROR_bad_argument, bad},
      {"vertex precision",
       [&](double v) { return QZ_VERTEX_set_precision(Ask(QZ_BODY_ask_vertices, box).front(), v); },
       QZ_ERROR_bad_argument, bad},
      {"transform matrix",
       [&](double v) {
         // v sits in the last column of the second row, the y translation, while the rotation part
         // stays the identity. A check of the 3 x 3 part alone would not notice it.
         QZ_TRANSF_sf_t sf{{{1, 0, 0, 0}, {0, 1, 0, v}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
         return QZ_TRANSF_create(&sf, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"scale",
       [&](double v) {
         const QZ_VECTOR_t at{{0, 0, 0}};
         return QZ_TRANSF_create_equal_scale(&at, v, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"thickened back",
       [&](double v) { return QZ_BODY_thicken_2(sheet, 1, v, 1e-6, nullptr, nullptr, nullptr); }, QZ_ERROR_bad_size,
       bad},
      {"curve imprinted on a body, end",
       [&](double v) { return QZ_BODY_imprint_curve(box, line, 0, v, &n, &list, &n, &list); },
       QZ_ERROR_bad_argument, bad},
      {"chamfer range",
       [&](double v) { return QZ_EDGE_set_blend_chamfer(1, &box_edge, 1, v, nullptr, nullptr, &n, &list); },
       QZ_ERROR_bad_size, bad},
      {"reflection normal",
       [&](double v) {
         const QZ_VECTOR_t at{{0, 0, 0}}, normal{{0, v, 1}};
         return QZ_TRANSF_create_reflection(&at, &normal, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"scale centre",
       [&](double v) {
         // The factor 2 is valid, so the refusal must come from the centre; the earlier scale row
         // does the reverse, with a good centre and a bad factor.
         const QZ_VECTOR_t at{{v, 0, 0}};
         return QZ_TRANSF_create_equal_scale(&at, 2, &made);
       },
       QZ_ERROR_bad_argument, bad},
      {"corner round radius", [&](double v) { return QZ_VERTEX_make_blend(wire_corner, v, 1, &made); },
       QZ_ERROR_bad_argument, bad},
      {"attribute doubles", [&](double v) { return QZ_ATTRIB_set_doubles(attrib, 0, 1, &v); }, QZ_ERROR_bad_argument,
       bad},
      {"attribute vectors",
       [&](double v) {
         const QZ_VECTOR_t p{{0, v, 0}};
         return QZ_ATTRIB_set_vectors(attrib, 1, 1, &p);
       },
       QZ_ERROR_bad_argument, bad},
  };
  // The snapshot holds bodies only. Curves, surfaces, points and transforms are not in it, so for
  // those rows the check that made stays 0 is the one that counts.
  const auto before = Model();
  const auto box_faces = Ask(QZ_BODY_ask_faces, box);
  for (const Call &c : calls)
    for (double v : c.bad) {
      SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(v));
      // All three are cleared together, so a row that does not write one of them still passes the
      // checks below, and nothing carries over from the row before.
      made = 0, n = 0, list = nullptr;
      EXPECT_EQ(c.run(v), c.code);
      EXPECT_EQ(made, 0);
      EXPECT_EQ(n, 0);
      EXPECT_EQ(Model(), before);
    }
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), box_faces);
  // Reads the attribute back after all the rows. A count of 1 with the value 1.0 shows that no
  // refused write changed the length or the content.
  int count = 0;
  double *stored = nullptr;
  ASSERT_EQ(QZ_ATTRIB_ask_doubles(attrib, 0, &count, &stored), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(stored[0], 1.0);
  // The array was allocated for the caller by the enquiry, so it is released here.
  QZ_MEMORY_free(stored);
  QZ_tag_t all[] = {box, sheet, next_sheet, wire};
  QZ_ENTITY_delete(4, all);
}

// Enquiries with a position, parameter or ray that is not finite: refused, never answered with
// garbage or left to loop.
TEST(KernelHostileInput, EnquiriesRefuseNonFinitePositions) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t top = kbt::FaceAt(box, 2, 30);
  const QZ_tag_t edge = Ask(QZ_FACE_ask_edges, top).front();
  const QZ_tag_t line = kbt::Line(0, 0, 30, 1, 0, 0);
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(top, &plane), 0);
  const std::vector<double> bad = {kNaN, kInf, -kInf};
  // Shared places for answers. The test never reads them; only the returned code is judged.
  QZ_VECTOR_t p{};
  double t = 0;
  QZ_tag_t topol = 0;
  const Call calls[] = {
      {"curve at", [&](double v) { return QZ_CURVE_eval(line, v, 0, &p); }, QZ_ERROR_bad_argument, bad},
      {"surface at",
       [&](double v) {
         const QZ_UV_t uv{{v, 0}};
         return QZ_SURF_eval(plane, uv, 0, 0, QZ_LOGICAL_false, &p);
       },
       QZ_ERROR_bad_argument, bad},
      {"curve parameter of",
       [&](double v) {
         // For a finite v this point lies on the line, so nothing but the non-finite coordinate
         // can cause the refusal.
         const QZ_VECTOR_t q{{v, 0, 30}};
         return QZ_CURVE_parameterise_vector(line, &q, &t);
       },
       QZ_ERROR_bad_argument, bad},
      {"surface parameters of",
       [&](double v) {
         const QZ_VECTOR_t q{{0, v, 30}};
         QZ_UV_t uv{};
         return QZ_SURF_parameterise_vector(plane, &q, &uv);
       },
       QZ_ERROR_bad_argument, bad},
      {"curve length",
       [&](double v) {
         const QZ_INTERVAL_t interval{{0, v}};
         return QZ_CURVE_find_length(line, &interval, &t);
       },
       QZ_ERROR_bad_argument, bad},
      {"geometry range",
       [&](double v) {
         const QZ_VECTOR_t q{{0, 0, v}};
         QZ_range_r_t r{};
         return QZ_GEOM_range_vector(line, &q, nullptr, &r);
       },
       QZ_ERROR_bad_argument, bad},
      {"topology range",
       [&](double v) {
         const QZ_VECTOR_t q{{v, 0, 0}};
         QZ_range_r_t r{};
         return QZ_TOPOL_range_vector(box, &q, nullptr, &r);
       },
       QZ_ERROR_bad_argument, bad},
      {"body contains",
       [&](double v) {
         // With a small finite v the point (0, v, 10) would lie inside the box, so a plain
         // "outside" would be a wrong answer here and not a harmless one.
         const QZ_VECTOR_t q{{0, v, 10}};
         int containment = 0;
         return QZ_BODY_contains_vector(box, &q, &containment, &topol);
       },
       QZ_ERROR_bad_argument, bad},
      {"face contains",
       [&](double v) {
         const QZ_VECTOR_t q{{0, v, 30}};
         QZ_tag_t *topols = nullptr;
         return QZ_FACE_contains_vectors(top, nullptr, 1, &q, &topols);
       },
       QZ_ERROR_bad_argument, bad},
      {"edge contains",
       [&](double v) {
         const QZ_VECTOR_t q{{v, 0, 30}};
         return QZ_EDGE_contains_vector(edge, &q, &topol);
       },
       QZ_ERROR_bad_argument, bad},
      {"curve meets curve, interval",
       [&](double v) {
         // With minus infinity the interval from v to 1 is still in order, so it must be refused
         // for not being finite, not for being reversed. The second curve is the same line with no
         // interval given.
         const QZ_INTERVAL_t interval{{v, 1}};
         int n = 0;
         return QZ_CURVE_intersect_curve(line, &interval, line, nullptr, nullptr, &n, nullptr, nullptr, nullptr,
                                         nullptr);
       },
       QZ_ERROR_bad_argument, bad},
      {"face meets curve, interval",
       [&](double v) {
         const QZ_INTERVAL_t interval{{0, v}};
         int n = 0;
         return QZ_FACE_intersect_curve(top, line, &interval, nullptr, &n, nullptr, nullptr, nullptr, nullptr);
       },
       QZ_ERROR_bad_argument, bad},
      {"smallest radius, interval",
       [&](double v) {
         // A line has no curvature and so no smallest radius. The bad interval still has to be
         // refused, not answered with "none found".
         const QZ_INTERVAL_t interval{{v, 1}};
         QZ_logical_t found = 0;
         return QZ_CURVE_find_min_radius(line, &interval, &found, &t, nullptr);
       },
       QZ_ERROR_bad_argument, bad},
      {"extreme direction",
       [&](double v) {
         const QZ_VECTOR_t d1{{0, v, 1}}, d2{{1, 0, 0}}, d3{{0, 1, 0}};
         return QZ_BODY_find_extreme(box, &d1, &d2, &d3, &p, &topol);
       },
       QZ_ERROR_bad_argument, bad},
      {"pick ray",
       [&](double v) {
         // The ray starts above the box at z = 100 and points down at it, so it would hit if its y
         // direction were finite.
         const QZ_AXIS1_sf_t ray{{{0, 0, 100}}, {{0, v, -1}}};
         QZ_BODY_pick_topols_r_t r{};
         return QZ_BODY_pick_topols(1, &box, nullptr, &ray, nullptr, &r);
       },
       QZ_ERROR_bad_argument, bad},
  };
  // No snapshot is compared here, since these calls only ask questions; the code alone is checked.
  for (const Call &c : calls)
    for (double v : c.bad) {
      SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(v));
      EXPECT_EQ(c.run(v), c.code);
    }
  QZ_ENTITY_delete(1, &box);
}

// A subtraction that would leave a broken body is refused when checked, the target as it was; an
// unusable tolerance is refused before any work, the tool not consumed.
TEST(KernelHostileInput, BooleanHonoursItsCheckAndTolerance) {
  // A code of 0 means that the call itself succeeds and reports the failure in its result; the
  // other rows expect the call to return an error.
  struct Case {
    const char *name;
    double tol;
    int check;
    QZ_error_t code;
  } cases[] = {{"tolerance 100, checked", 100, QZ_boolean_check_fa_yes_c, 0},
               {"infinite tolerance", kInf, QZ_boolean_check_fa_yes_c, QZ_ERROR_bad_argument},
               {"NaN tolerance", kNaN, QZ_boolean_check_fa_no_c, QZ_ERROR_bad_argument},
               {"negative tolerance", -1, QZ_boolean_check_fa_no_c, QZ_ERROR_bad_argument}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t target = kbt::Block(10, 10, 10, 0, 0, 0);
    // Shifted by 5 along each axis, the tool overlaps the target in 5 x 5 x 5 = 125. A subtraction
    // that went through would leave 875, so the volume of 1000 expected below shows that the
    // target was not cut.
    const QZ_tag_t tool = kbt::Block(10, 10, 10, 5, 5, 5);
    const auto faces = Ask(QZ_BODY_ask_faces, target);
    QZ_BODY_boolean_o_t o{};
    o.o_t_version = 14;
    o.function = QZ_boolean_subtract_c;
    // Two rows run with the check off, so their refusal has to come from the tolerance and cannot
    // come from checking a finished body.
    o.check_fa = c.check;
    o.default_tol = c.tol;
    // Zeroed first, because it is freed below on every row, including those where the call refuses
    // and may not have filled it.
    QZ_boolean_r_t r{};
    ASSERT_EQ(QZ_BODY_boolean_2(target, 1, &tool, &o, nullptr, &r), c.code);
    // The refusal of a broken result shows up here and not in the return code, so a caller that
    // looks only at the code would take it for a success.
    if (!c.code) { EXPECT_EQ(r.result, QZ_boolean_result_failed_c); }
    QZ_boolean_r_f(&r);
    EXPECT_NEAR(Volume(target), 1000, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, target), faces);
    EXPECT_TRUE(Alive(tool));
    QZ_tag_t all[] = {target, tool};
    QZ_ENTITY_delete(2, all);
  }
}

// A body moved from partition B into the marked partition A after the mark comes back to B,
// alive with its tag and volume, when A goes back to its mark.
TEST(KernelHostileInput, MarkGotoReturnsAMovedBodyToItsPartition) {
  QZ_tag_t a = 0, b = 0, home = 0;
  // Remembered so that the session's current partition can be put back at the end; later tests in
  // the same process build and list their bodies there.
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&home), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&a), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&b), 0);
  // New bodies go into the current partition, so B must be current before the box is made.
  ASSERT_EQ(QZ_PARTITION_set_current(b), 0);
  const QZ_tag_t body = kfix::MakeBox();
  const auto faces = Ask(QZ_BODY_ask_faces, body);
  QZ_tag_t mark = 0;
  // The mark is taken while A is still empty and before the move. Going back to it must therefore
  // take the body out of A, and the test asks that it return to B and not be destroyed as
  // something newer than the mark.
  ASSERT_EQ(QZ_PARTITION_make_pmark(a, &mark), 0);
  ASSERT_EQ(QZ_BODY_change_partition(body, a), 0);
  ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(Alive(body));
  QZ_tag_t in = 0;
  ASSERT_EQ(QZ_ENTITY_ask_partition(body, &in), 0);
  EXPECT_EQ(in, b);
  // The body's own record of its partition was checked just above; this and the next line check
  // the lists kept by the partitions, which must agree with it: listed once in B and not at all in
  // A.
  EXPECT_EQ(Ask(QZ_PARTITION_ask_bodies, b), std::vector<QZ_tag_t>{body});
  EXPECT_TRUE(Ask(QZ_PARTITION_ask_bodies, a).empty());
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, body), faces);
  EXPECT_NEAR(Volume(body), 6000, 1e-6);
  // Deleted, the body leaves B's list; brought back by B's mark, it is listed again.
  QZ_tag_t mark_b = 0;
  // This mark is taken with the body already back in B, so unlike the first one it has to revive a
  // deleted body.
  ASSERT_EQ(QZ_PARTITION_make_pmark(b, &mark_b), 0);
  ASSERT_EQ(QZ_ENTITY_delete(1, &body), 0);
  EXPECT_TRUE(Ask(QZ_PARTITION_ask_bodies, b).empty());
  ASSERT_EQ(QZ_PMARK_goto(mark_b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Ask(QZ_PARTITION_ask_bodies, b), std::vector<QZ_tag_t>{body});
  // Restored before the clean-up, so that the tests that follow do not work in B.
  ASSERT_EQ(QZ_PARTITION_set_current(home), 0);
  QZ_ENTITY_delete(1, &body);
}

// A session started after a stop hands out tags above every tag of the one before.
TEST(KernelHostileInput, TagsAreNotReusedAfterARestart) {
  const QZ_tag_t before = kfix::MakeBox();
  // Stopping ends the session with all its bodies, so the first box needs no delete. The restart
  // that follows is also what leaves a running session for later tests.
  ASSERT_EQ(QZ_SESSION_stop(), 0);
  ASSERT_EQ(QZ_SESSION_start(), 0);
  // The old tag is put to the new session, which must not know it. It is asked before the second
  // box is made, when nothing new could yet answer to it.
  EXPECT_FALSE(Alive(before));
  const QZ_tag_t after = kfix::MakeBox();
  // Both boxes are made the same way, so a session that counted from the start again could give
  // the second a tag no higher than the first, and a tag kept from before the stop might then name
  // a new body.
  EXPECT_GT(after, before);
  QZ_ENTITY_delete(1, &after);
}

}  // namespace

}  // namespace hostile_input_test
