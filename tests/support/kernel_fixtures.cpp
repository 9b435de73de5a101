/*
 * Builds small solids, sheets, wires and attributes by direct kernel calls, and reads their
 * geometry and attributes back as plain vectors and numbers. Kernel calls mostly sit inside
 * EXPECT_EQ, so a refused call fails the current test while the helper runs on with whatever it
 * initialised, usually a zero tag. List answers pass through Take, which copies the kernel's array
 * and frees it, so callers are left owning entities but no kernel memory. The wire builders stack:
 * Line feeds WireEdge, which feeds LineEdge, which feeds MakePolygonSheet. Booleans, transforms
 * and imprints change the body in place, so its tag is used again afterwards.
 */
#include "kernel_fixtures.h"

#include <gtest/gtest.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kfix {

namespace {
// The axes stay parallel to the world's (z up, x as reference), so only the origin moves.
QZ_AXIS2_sf_t Frame(double x, double y, double z) {
  return QZ_AXIS2_sf_t{{{x, y, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
}
}  // namespace

QZ_tag_t MakeBox(double x, double y, double z) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_block(x, y, z, nullptr, &body), 0);
  return body;
}

QZ_tag_t MakeSheetRectangle(double w, double h) {
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(w, h, nullptr, &sheet), 0);
  return sheet;
}

QZ_tag_t MakePlateWithHole(double w, double d, double t, double r) {
  QZ_tag_t plate = MakeBox(w, d, t);
  // The pin is 3t tall and drops by t, so it spans -t to 2t and sticks out of both plate faces;
  // for t = 2 that is -2 to 4 through a plate from 0 to 2. Ending flush would leave the boolean
  // with coincident faces.
  QZ_tag_t pin = MakeCylinder(r, 3 * t);
  QZ_tag_t tr = 0;
  QZ_VECTOR_t down{{0, 0, -t}};
  EXPECT_EQ(QZ_TRANSF_create_translation(&down, &tr), 0);
  EXPECT_EQ(QZ_BODY_transform(pin, tr, 1e-8), 0);
  EXPECT_EQ(QZ_ENTITY_delete(1, &tr), 0);
  EXPECT_EQ(QZ_TEST_boolean(plate, 1, &pin, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  return plate;
}

QZ_tag_t MakeCylinder(double r, double h) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(r, h, nullptr, &body), 0);
  return body;
}

QZ_tag_t MakeLSolid() {
  QZ_tag_t base = 0, upright = 0;
  // The upright, 5 wide about x = 17.5, is flush with the base at x = 20 and on both y sides, and
  // sinks through its full thickness. The volume is 4000 + 3000 - 500 for that overlap, and eight
  // faces come out only when the coplanar ones are merged.
  QZ_AXIS2_sf_t at_base = Frame(0, 0, 0), at_upright = Frame(17.5, 0, 0);
  EXPECT_EQ(QZ_BODY_create_solid_block(40, 20, 5, &at_base, &base), 0);
  EXPECT_EQ(QZ_BODY_create_solid_block(5, 20, 30, &at_upright, &upright), 0);
  EXPECT_EQ(QZ_TEST_boolean(base, 1, &upright, QZ_TEST_unite_c, QZ_LOGICAL_true), 0);
  return base;
}

QZ_tag_t MakePlateWithHoleGrid(int n) {
  QZ_tag_t plate = MakeBox(10.0 * n, 10.0 * n, 1);
  std::vector<QZ_tag_t> pins;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      QZ_tag_t pin = 0;
      // Pin centres are 10 apart and symmetric about the origin: n = 3 gives -10, 0 and 10.
      // Starting at z = -1 with height 3, a pin passes right through the plate, which spans 0 to
      // 1.
      QZ_AXIS2_sf_t at = Frame(10.0 * i - 5.0 * n + 5, 10.0 * j - 5.0 * n + 5, -1);
      EXPECT_EQ(QZ_BODY_create_solid_cyl(2, 3, &at, &pin), 0);
      pins.push_back(pin);
    }
  EXPECT_EQ(QZ_TEST_boolean(plate, static_cast<int>(pins.size()), pins.data(), QZ_TEST_subtract_c, QZ_LOGICAL_false),
            0);
  return plate;
}

// Takes over the kernel's array: the tags are copied out before the free, and the caller's pointer
// must not be used afterwards.
std::vector<QZ_tag_t> Take(int n, QZ_tag_t *tags) {
  std::vector<QZ_tag_t> out(tags, tags + n);
  QZ_MEMORY_free(tags);
  return out;
}

std::vector<QZ_tag_t> Ask(Enquiry enquiry, QZ_tag_t entity) {
  int n = 0;
  QZ_tag_t *tags = nullptr;
  QZ_error_t e = enquiry(entity, &n, &tags);
  EXPECT_EQ(e, 0);
  // After a refused enquiry neither the count nor the array is read.
  if (e) return {};
  return Take(n, tags);
}

QZ_tag_t ReceiveBody(const char *path) {
  int n = 0;
  QZ_tag_t *parts = nullptr;
  EXPECT_EQ(QZ_PART_receive(path, nullptr, &n, &parts), 0);
  EXPECT_EQ(n, 1) << path;
  const QZ_tag_t body = n == 1 ? parts[0] : 0;
  QZ_MEMORY_free(parts);
  return body;
}

double Volume(QZ_tag_t body) {
  double v = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &v, nullptr, nullptr, nullptr, nullptr), 0);
  return v;
}

void ExpectValid(QZ_tag_t body) {
  // Starting at -1 makes a count the kernel leaves unset fail the comparison with 0. The ASSERT
  // below leaves this helper only, so the calling test carries on after it.
  int n = -1;
  QZ_check_fault_t *faults = nullptr;
  ASSERT_EQ(QZ_BODY_check(body, nullptr, &n, &faults), 0);
  EXPECT_EQ(n, 0) << "body " << body << " fails its check; first fault state " << (n > 0 ? faults[0].state : 0);
  QZ_MEMORY_free(faults);
}

// The status is ignored and the flag starts at 0, so a query that fails without setting it reads
// as not alive.
bool Alive(QZ_tag_t tag) {
  QZ_logical_t is = 0;
  QZ_ENTITY_is(tag, &is);
  return is != 0;
}

int TypeOf(QZ_tag_t body) {
  int t = 0;
  EXPECT_EQ(QZ_BODY_ask_type(body, &t), 0);
  return t;
}

int SolidRegions(QZ_tag_t body) {
  int solids = 0;
  for (QZ_tag_t r : Ask(QZ_BODY_ask_regions, body)) {
    QZ_logical_t solid = QZ_LOGICAL_false;
    EXPECT_EQ(QZ_REGION_is_solid(r, &solid), 0);
    solids += solid == QZ_LOGICAL_true;
  }
  return solids;
}

}  // namespace kfix

namespace kbt {

using kfix::Ask;

std::array<double, 3> RegularPolygonCorner(int sides, int i, double z) {
  // Corners run counter-clockwise seen from +z. With 4 sides, corner 0 is at 45 degrees, about
  // (70.7, 70.7).
  const double a = 2 * std::numbers::pi * (i + 0.5) / sides;
  return {100 * std::cos(a), 100 * std::sin(a), z};
}

QZ_tag_t RegularPolygonSheet(int sides) {
  std::vector<QZ_VECTOR_t> corners;
  for (int i = 0; i < sides; ++i) {
    const std::array<double, 3> c = RegularPolygonCorner(sides, i, 0);
    corners.push_back(QZ_VECTOR_t{{c[0], c[1], c[2]}});
  }
  QZ_BODY_sheet_planar_o_t options{};
  options.o_t_version = 1;
  options.plane.axis.coord[2] = 1;
  QZ_tag_t sheet = 0;
  // A refusal is returned as 0 without failing the test, unlike most builders here, so the caller
  // decides whether it matters.
  return QZ_BODY_create_sheet_planar(sides, corners.data(), &options, &sheet) ? 0 : sheet;
}

QZ_tag_t Block(double x, double y, double z, double cx, double cy, double cz) {
  QZ_tag_t b = 0;
  QZ_AXIS2_sf_t at = kfix::Frame(cx, cy, cz);
  EXPECT_EQ(QZ_BODY_create_solid_block(x, y, z, &at, &b), 0);
  return b;
}

QZ_tag_t Rod(double r, double h, double cx, double cy, double cz) {
  QZ_tag_t c = 0;
  QZ_AXIS2_sf_t at = kfix::Frame(cx, cy, cz);
  EXPECT_EQ(QZ_BODY_create_solid_cyl(r, h, &at, &c), 0);
  return c;
}

QZ_tag_t Combine(QZ_tag_t target, QZ_tag_t tool, int function) {
  // The options hold nothing defined until the macro fills in the defaults, so the function has to
  // be set after it.
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = function;
  QZ_boolean_r_t r{};
  EXPECT_EQ(QZ_BODY_boolean_2(target, 1, &tool, &o, nullptr, &r), 0);
  QZ_boolean_r_f(&r);
  return target;
}

QZ_tag_t SheetZ(double x, double y, double cx, double cy, double cz, bool down) {
  QZ_tag_t b = 0;
  // Turning the normal over keeps x as the reference direction, so the width still runs along x
  // and the rectangle covers the same area either way up.
  QZ_AXIS2_sf_t at{{{cx, cy, cz}}, {{0, 0, down ? -1.0 : 1.0}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(x, y, &at, &b), 0);
  return b;
}

QZ_tag_t FaceAt(QZ_tag_t body, int axis, double value) {
  const std::vector<QZ_tag_t> faces = FacesAt(body, axis, value);
  return faces.empty() ? 0 : faces.front();
}

std::vector<QZ_tag_t> FacesAt(QZ_tag_t body, int axis, double value) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(f, &b);
    // A box holds the three minima and then the three maxima, so coord[axis] and coord[axis + 3]
    // are the face's extent along that axis. Both must equal the value, which means the face is
    // flat and square to the axis: for axis 1 and value 0, coord[1] and coord[4] are both near 0.
    if (std::fabs(b.coord[axis] - value) < 1e-6 && std::fabs(b.coord[axis + 3] - value) < 1e-6) out.push_back(f);
  }
  return out;
}

QZ_tag_t Def(const char *name, int klass) {
  QZ_tag_t d = 0;
  // An existing definition of this name is reused as it stands, so klass matters only in the call
  // that creates it.
  QZ_ATTDEF_find(name, &d);
  if (d) return d;
  int field = QZ_ATTRIB_field_integer_c;
  QZ_ATTDEF_sf_t sf{};
  sf.name = name;
  sf.attdef_class = klass;
  sf.n_fields = 1;
  sf.field_types = &field;
  EXPECT_EQ(QZ_ATTDEF_create(&sf, &d), 0);
  return d;
}

QZ_tag_t Put(QZ_tag_t owner, QZ_tag_t def, int value) {
  QZ_tag_t a = 0;
  EXPECT_EQ(QZ_ATTRIB_create_empty(owner, def, &a), 0);
  EXPECT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &value), 0);
  return a;
}

std::vector<QZ_tag_t> Attribs(QZ_tag_t owner, QZ_tag_t def) {
  int n = 0;
  QZ_tag_t *attribs = nullptr;
  EXPECT_EQ(QZ_ENTITY_ask_attribs(owner, def, &n, &attribs), 0);
  return kfix::Take(n, attribs);
}

// The transform is an entity of its own and is deleted once applied; otherwise it would stay in
// the session as a leftover.
QZ_tag_t Transformed(QZ_tag_t body, const QZ_TRANSF_sf_t &matrix) {
  QZ_tag_t t = 0;
  EXPECT_EQ(QZ_TRANSF_create(&matrix, &t), 0);
  EXPECT_EQ(QZ_BODY_transform(body, t, 1e-5), 0);
  QZ_ENTITY_delete(1, &t);
  return body;
}

// Builds the axis-angle rotation matrix with the shift in its last column, so the shift applies
// after the turn. The axis may have any length except zero, since it is divided by its norm.
// Example: 90 degrees about x takes (0, 1, 0) to (0, 0, 1), and a sheet's +z normal to -y.
QZ_tag_t Turned(QZ_tag_t body, double x, double y, double z, double degrees, double dx, double dy, double dz) {
  const double n = std::sqrt(x * x + y * y + z * z);
  x /= n, y /= n, z /= n;
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
  const QZ_TRANSF_sf_t turn{{{t * x * x + c, t * x * y - s * z, t * x * z + s * y, dx},
                             {t * x * y + s * z, t * y * y + c, t * y * z - s * x, dy},
                             {t * x * z - s * y, t * y * z + s * x, t * z * z + c, dz},
                             {0, 0, 0, 1}}};
  return Transformed(body, turn);
}

// Visits the body, its faces, its edges and its vertices, so an attribute on another kind of
// entity, such as a loop, does not appear. Sorting by tag removes the visiting order, which lets
// the list be compared with another gathering.
std::vector<QZ_tag_t> WalkedAttribs(QZ_tag_t body, QZ_tag_t def) {
  std::vector<QZ_tag_t> out = Attribs(body, def);
  for (auto enquiry : {QZ_BODY_ask_faces, QZ_BODY_ask_edges, QZ_BODY_ask_vertices})
    for (QZ_tag_t t : kfix::Ask(enquiry, body)) {
      const std::vector<QZ_tag_t> a = Attribs(t, def);
      out.insert(out.end(), a.begin(), a.end());
    }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<QZ_tag_t> PartWideAttribs(QZ_tag_t body, QZ_tag_t def) {
  int n = 0;
  QZ_tag_t *attribs = nullptr;
  EXPECT_EQ(QZ_PART_ask_all_attribs(body, def, &n, &attribs), 0);
  // The tags come in the kernel's own order, so sort them before comparing with WalkedAttribs.
  return kfix::Take(n, attribs);
}

int AttribCount(QZ_tag_t owner, QZ_tag_t def) { return static_cast<int>(Attribs(owner, def).size()); }

// The result is sorted by value, so it does not line up with the order of Attribs; equal values
// are kept as duplicates.
std::vector<int> Values(QZ_tag_t owner, QZ_tag_t def) {
  std::vector<int> out;
  for (QZ_tag_t a : Attribs(owner, def)) {
    int v = 0;
    QZ_ATTRIB_ask_nth_int(a, 0, 0, &v);
    out.push_back(v);
  }
  std::sort(out.begin(), out.end());
  return out;
}

double Area(QZ_tag_t topol) {
  double amount = 0;
  // Mass, centre of gravity, inertia and periphery are switched off, leaving just the amount.
  // Volume reads the same output slot for a solid, so what the number measures depends on the
  // topology passed in.
  QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &topol, 0.99, &o, &amount, nullptr, nullptr, nullptr, nullptr), 0);
  return amount;
}

std::array<double, 3> VertexAt(QZ_tag_t vertex) {
  QZ_tag_t point = 0;
  QZ_POINT_sf_t sf{};
  EXPECT_EQ(QZ_VERTEX_ask_point(vertex, &point), 0);
  EXPECT_EQ(QZ_POINT_ask(point, &sf), 0);
  return {sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
}

// The steps are even in the curve's parameter, not necessarily in length. samples must be at least
// 1, as it is the divisor; 2 gives both ends and the parameter midpoint.
std::vector<QZ_VECTOR_t> EdgePoints(QZ_tag_t edge, int samples) {
  QZ_tag_t curve = 0;
  QZ_INTERVAL_t t{};
  EXPECT_EQ(QZ_EDGE_ask_curve(edge, &curve), 0);
  EXPECT_EQ(QZ_EDGE_find_interval(edge, &t), 0);
  std::vector<QZ_VECTOR_t> points(samples + 1);
  for (int i = 0; i <= samples; ++i)
    EXPECT_EQ(QZ_CURVE_eval(curve, t.value[0] + (t.value[1] - t.value[0]) * i / samples, 0, &points[i]), 0);
  return points;
}

// Only the sampled points are measured, so the result is a lower bound on how far the whole edge
// strays.
double OffSurface(QZ_tag_t edge, QZ_tag_t surf) {
  double worst = 0;
  for (const QZ_VECTOR_t &p : EdgePoints(edge, 32)) {
    QZ_range_r_t range{};
    EXPECT_EQ(QZ_GEOM_range_vector(surf, &p, nullptr, &range), 0);
    worst = std::max(worst, range.distance);
  }
  return worst;
}

QZ_tag_t FaceOfWire(QZ_tag_t wire) {
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  const QZ_logical_t sense = QZ_LOGICAL_true;
  const int shared = -1;
  QZ_tag_t face = 0;
  // Checked before the first edge's address is taken, which an empty vector does not have.
  if (edges.empty()) return 0;
  EXPECT_EQ(QZ_EDGE_make_faces_from_wire(1, &edges[0], &sense, &shared, &face), 0);
  return face;
}

QZ_tag_t ExpectEdgesHeld(QZ_tag_t face, double off, double precision) {
  QZ_tag_t surf = 0;
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_NE(surf, 0);
  // A face still waiting for its surface stops here, after the failed expectation, because the
  // distance queries below need a surface.
  if (!surf) return 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) {
    EXPECT_LT(OffSurface(e, surf), off) << e;
    double p = 1;
    EXPECT_EQ(QZ_EDGE_ask_precision(e, &p), 0);
    EXPECT_LT(p, precision) << e;
  }
  return surf;
}

bool Contains(const std::vector<QZ_tag_t> &v, QZ_tag_t t) { return std::find(v.begin(), v.end(), t) != v.end(); }

QZ_tag_t Line(double px, double py, double pz, double dx, double dy, double dz) {
  QZ_tag_t l = 0;
  QZ_LINE_sf_t sf{{{{px, py, pz}}, {{dx, dy, dz}}}};
  EXPECT_EQ(QZ_LINE_create(&sf, &l), 0);
  return l;
}

// The new edges and faces are freed unread; callers look the split faces up again, as
// BSurfaceEndPlate does with FacesAt.
void Imprint(QZ_tag_t face, QZ_tag_t curve, double t0, double t1) {
  int ne = 0, nf = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  EXPECT_EQ(QZ_FACE_imprint_curve(face, curve, t0, t1, &ne, &edges, &nf, &faces), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
}

std::vector<QZ_tag_t> RoomSheets(double over) {
  // The caps keep their near edge at x = 5 whatever `over` is, because the centre moves by half of
  // what the width gains: over = 1 gives width 4 about x = 7, so 5 to 9. The walls are made flat
  // at the origin, then turned upright and shifted; the 90 degree turn about x sends the sheet's y
  // extent of 4 into z, giving 2 to 6.
  return {SheetZ(3 + over, 4, 6.5 + over / 2, 0, 2), SheetZ(3 + over, 4, 6.5 + over / 2, 0, 6),
          Turned(SheetZ(3, 4, 0, 0, 0), 1, 0, 0, 90, 6.5, -2, 4), Turned(SheetZ(3, 4, 0, 0, 0), 1, 0, 0, 90, 6.5, 2, 4),
          Turned(SheetZ(4, 4, 0, 0, 0), 0, 1, 0, 90, 8, 0, 4)};
}

// n points give n - 1 lines. Directions are scaled to unit length so that a line's parameter is
// distance, which makes [0, len] end exactly at the next point. Neighbouring points must differ,
// or the division is by zero.
QZ_tag_t PolylineWire(const std::vector<std::array<double, 3>> &points) {
  std::vector<QZ_tag_t> lines;
  std::vector<QZ_INTERVAL_t> bounds;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const auto &a = points[i], &b = points[i + 1];
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    lines.push_back(Line(a[0], a[1], a[2], d[0] / len, d[1] / len, d[2] / len));
    bounds.push_back({{0.0, len}});
  }
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(static_cast<int>(lines.size()), lines.data(), bounds.data(), &wire), 0);
  return wire;
}

QZ_tag_t BCurve(int degree, const std::vector<double> &vertices, const std::vector<double> &knots,
                const std::vector<int> &mults) {
  // The kernel's struct takes pointers to writable data, so the const inputs are copied into
  // locals that outlive the call.
  std::vector<double> v = vertices, k = knots;
  std::vector<int> m = mults;
  QZ_BCURVE_sf_t sf{};
  sf.degree = degree;
  sf.vertex_dim = 3;
  sf.n_vertices = static_cast<int>(v.size() / 3);
  sf.vertex = v.data();
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_knots = static_cast<int>(k.size());
  sf.knot = k.data();
  sf.knot_mult = m.data();
  sf.knot_type = QZ_knot_unset_c;
  QZ_tag_t curve = 0;
  EXPECT_EQ(QZ_BCURVE_create(&sf, &curve), 0);
  return curve;
}

// End knots of multiplicity degree + 1 with nothing between them make a single Bezier span.
// Degrees 2 and 1 with dim 3 need 3 x 2 vertices, that is 18 numbers.
QZ_tag_t BezierPatch(int u_degree, int v_degree, int dim, const std::vector<double> &vertices) {
  std::vector<double> v = vertices;
  int u_mult[2] = {u_degree + 1, u_degree + 1}, v_mult[2] = {v_degree + 1, v_degree + 1};
  double knots[2] = {0, 1};
  QZ_BSURF_sf_t sf{};
  sf.u_degree = u_degree;
  sf.v_degree = v_degree;
  sf.n_u_vertices = u_degree + 1;
  sf.n_v_vertices = v_degree + 1;
  sf.vertex_dim = dim;
  sf.is_rational = dim == 4 ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  sf.vertex = v.data();
  sf.n_u_knots = sf.n_v_knots = 2;
  sf.u_knot_mult = u_mult;
  sf.v_knot_mult = v_mult;
  sf.u_knot = sf.v_knot = knots;
  QZ_tag_t surf = 0;
  EXPECT_EQ(QZ_BSURF_create(&sf, &surf), 0);
  return surf;
}

QZ_tag_t BSurfaceEndPlate(QZ_tag_t *bulged, QZ_tag_t *flat) {
  const QZ_tag_t plate = Block(10, 20, 2, 5, 10, 0);
  const QZ_tag_t end = FaceAt(plate, 1, 0);
  Imprint(end, Line(5, 0, 0, 0, 0, 1), 0, 2);
  // Asked again because the imprint split the end face. Unless exactly two halves are found, 0 is
  // returned and neither output is written.
  std::vector<QZ_tag_t> ends = FacesAt(plate, 1, 0);
  EXPECT_EQ(ends.size(), 2u);
  if (ends.size() != 2) return 0;
  // Puts the half x 0..5 first: the other half's box starts at x = 5, which is above 1.
  if (ktest::Box(ends[0]).coord[0] > 1) std::swap(ends[0], ends[1]);
  // x runs -1..6 linearly in u; y(u) is the quadratic with controls -1.5, -0.5, 7.5 / 36, which is
  // 0 at u = 6 / 7, that is at x = 5; v runs z 0..2.
  const double yc[3] = {-1.5, -0.5, 7.5 / 36}, xc[3] = {-1, 2.5, 6};
  // z is the outer loop, so the three controls along x are pushed together, in the u-fastest order
  // BezierPatch expects.
  std::vector<double> vertex;
  for (double z : {0.0, 2.0})
    for (int i = 0; i < 3; ++i) vertex.insert(vertex.end(), {xc[i], yc[i], z});
  const QZ_tag_t bsurf = BezierPatch(2, 1, 3, vertex);
  int check = 0;
  EXPECT_EQ(QZ_FACE_replace_surfs(1, &ends[0], &bsurf, 1e-6, QZ_LOGICAL_true, &check), 0);
  EXPECT_EQ(check, QZ_local_check_ok_c);
  *bulged = ends[0];
  *flat = ends[1];
  return plate;
}

QZ_tag_t WireEdge(QZ_tag_t curve, double t0, double t1) {
  const QZ_INTERVAL_t bounds{{t0, t1}};
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &curve, &bounds, &wire), 0);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  return edges.empty() ? 0 : edges.front();
}

QZ_tag_t LineEdge(double px, double py, double pz, double qx, double qy, double qz) {
  // The unit direction makes the parameter a distance: from (0, 0, 0) to (3, 4, 0) the direction
  // is (0.6, 0.8, 0) and the interval 0 to 5.
  const double d[3] = {qx - px, qy - py, qz - pz};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  return WireEdge(Line(px, py, pz, d[0] / length, d[1] / length, d[2] / length), 0, length);
}

PolygonSheet MakePolygonSheet(const std::vector<std::array<double, 3>> &points) {
  PolygonSheet w;
  std::vector<QZ_tag_t> source;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The modulo pairs the last point with the first, so four points give four edges, where
    // PolylineWire would give three.
    const auto &p = points[i], &q = points[(i + 1) % points.size()];
    source.push_back(LineEdge(p[0], p[1], p[2], q[0], q[1], q[2]));
  }
  const QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_false, 1e-6};
  int n = 0;
  QZ_tag_t *made = nullptr;
  EXPECT_EQ(QZ_EDGE_make_wire_body(static_cast<int>(source.size()), source.data(), &options, &w.sheet, &n, &made), 0);
  w.edges.assign(made, made + n);
  QZ_MEMORY_free(made);
  EXPECT_EQ(QZ_EDGE_make_faces_from_wire(1, w.edges.data(), nullptr, nullptr, &w.face), 0);
  return w;
}

QZ_tag_t SaddleTopCylinder(QZ_tag_t *top) {
  QZ_tag_t post = kfix::MakeCylinder(5, 20), cutter = 0;
  // The cutter's axis runs along x at z = 35, so its underside is at z = 15 over y = 0 and rises
  // to 35 - sqrt(400 - 25), about 15.64, at y = 5 and -5. The post is 20 high, so its whole flat
  // top is cut away.
  QZ_AXIS2_sf_t across{{{-30, 0, 35}}, {{1, 0, 0}}, {{0, 1, 0}}};
  EXPECT_EQ(QZ_BODY_create_solid_cyl(20, 60, &across, &cutter), 0);
  EXPECT_EQ(QZ_TEST_boolean(post, 1, &cutter, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  *top = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, post)) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(f, &b);
    // The saddle's lowest point is at z = 15, while the side and the bottom start at z = 0, so the
    // box minimum tells them apart.
    if (b.coord[2] > 14) *top = f;
  }
  return post;
}

}  // namespace kbt

namespace ktest {

QZ_BOX_t Box(QZ_tag_t topol) {
  QZ_BOX_t b{};
  EXPECT_EQ(QZ_TOPOL_find_box(topol, &b), 0);
  return b;
}

QZ_class_t ClassOf(QZ_tag_t entity) {
  QZ_class_t c = 0;
  EXPECT_EQ(QZ_ENTITY_ask_class(entity, &c), 0);
  return c;
}

QZ_class_t SurfaceClass(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  return surf ? ClassOf(surf) : 0;
}

QZ_tag_t FaceOfClass(QZ_tag_t body, int cls) {
  QZ_tag_t found = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (SurfaceClass(f) == cls) found = f;
  return found;
}

}  // namespace ktest
