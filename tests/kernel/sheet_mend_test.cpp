// Faces made from wires waiting for their surface, the face check that follows an attach, gap
// closing along a loop, edge precision refusals and the body mend.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace sheet_mend_test {

namespace {

using kfix::Alive;
using kfix::Ask;

QZ_tag_t LineThrough(const double a[2], const double b[2], QZ_INTERVAL_t *range) {
  const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
  QZ_LINE_sf_t sf{{{{a[0], a[1], 0}}, {{(b[0] - a[0]) / len, (b[1] - a[1]) / len, 0}}}};
  QZ_tag_t line = 0;
  EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
  *range = QZ_INTERVAL_t{{0, len}};
  return line;
}

// A 10 x 6 rectangle in z = 0, anticlockwise about +z; the last side starts `gap` off the corner
// where the third ends, so that the wire maker leaves a gap there. *first is the edge of side 0.
QZ_tag_t RectangleWire(double gap, QZ_tag_t *first) {
  const double c[4][2] = {{0, 0}, {10, 0}, {10, 6}, {0, 6}};
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> ranges(4);
  for (int i = 0; i < 4; ++i) {
    double a[2] = {c[i][0], c[i][1]};
    if (i == 3) a[1] += gap;
    curves.push_back(LineThrough(a, c[(i + 1) % 4], &ranges[i]));
  }
  QZ_CURVE_make_wire_body_o_t o{1, 1e-6, QZ_LOGICAL_false};
  QZ_tag_t wire = 0, *edges = nullptr;
  int n = 0, *index = nullptr;
  EXPECT_EQ(QZ_CURVE_make_wire_body_2(4, curves.data(), ranges.data(), &o, &wire, &n, &edges, &index), 0);
  for (int i = 0; i < n; ++i)
    if (index[i] == 0) *first = edges[i];
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(index);
  QZ_ENTITY_delete(4, curves.data());
  return wire;
}

QZ_tag_t FaceFromWire(QZ_tag_t first, QZ_logical_t sense) {
  QZ_tag_t face = 0;
  EXPECT_EQ(QZ_EDGE_make_faces_from_wire(1, &first, &sense, nullptr, &face), 0);
  return face;
}

QZ_tag_t PlaneZ() {
  QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  EXPECT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  return plane;
}

std::vector<int> FaultStates(QZ_tag_t face) {
  int n = 0;
  QZ_check_fault_t *faults = nullptr;
  EXPECT_EQ(QZ_FACE_check(face, nullptr, &n, &faults), 0);
  std::vector<int> states;
  for (int i = 0; i < n; ++i) states.push_back(faults[i].state);
  QZ_MEMORY_free(faults);
  return states;
}

QZ_tag_t SurfOf(QZ_tag_t face) {
  QZ_tag_t surf = -1;
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  return surf;
}

double Precision(QZ_tag_t edge) {
  double p = 0;
  EXPECT_EQ(QZ_EDGE_ask_precision(edge, &p), 0);
  return p;
}

// Distance from the edge's curve ends to its vertices, the larger of the two.
double EndGap(QZ_tag_t edge) {
  QZ_tag_t curve = 0, verts[2] = {0, 0};
  QZ_class_t cls = 0;
  QZ_INTERVAL_t range{};
  QZ_logical_t sense = 0;
  QZ_VECTOR_t ends[2];
  EXPECT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &cls, ends, &range, &sense), 0);
  EXPECT_EQ(QZ_EDGE_ask_vertices(edge, verts), 0);
  double worst = 0;
  for (int k = 0; k < 2; ++k) {
    QZ_VECTOR_t at{}, v{};
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    EXPECT_EQ(QZ_CURVE_eval(curve, range.value[sense ? k : 1 - k], 0, &at), 0);
    EXPECT_EQ(QZ_VERTEX_ask_point(verts[k], &point), 0);
    EXPECT_EQ(QZ_POINT_ask(point, &sf), 0);
    v = sf.position;
    worst = std::max(worst, std::hypot(at.coord[0] - v.coord[0], at.coord[1] - v.coord[1], at.coord[2] - v.coord[2]));
  }
  return worst;
}

// The face made from a wire reports no surface, also after a move and in a copy; the surface it
// is given puts it where the surface is, keeps every tag and leaves the free surface free.
TEST(KernelBareFace, NoSurfaceUntilAttached) {
  QZ_tag_t first = 0;
  const QZ_tag_t wire = RectangleWire(0, &first);
  const auto edges = Ask(QZ_BODY_ask_edges, wire);
  const QZ_tag_t face = FaceFromWire(first, QZ_LOGICAL_true);
  EXPECT_EQ(SurfOf(face), 0);
  QZ_VECTOR_t up{{0, 0, 5}};
  QZ_tag_t move = 0, copy = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&up, &move), 0);
  ASSERT_EQ(QZ_BODY_transform(wire, move, 1e-8), 0);
  EXPECT_EQ(SurfOf(face), 0);
  ASSERT_EQ(QZ_ENTITY_copy(wire, &copy), 0);
  EXPECT_EQ(SurfOf(Ask(QZ_BODY_ask_faces, copy).at(0)), 0);
  QZ_VECTOR_t down{{0, 0, -5}};
  QZ_tag_t back = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&down, &back), 0);
  ASSERT_EQ(QZ_BODY_transform(wire, back, 1e-8), 0);

  const QZ_tag_t plane = PlaneZ();
  const QZ_logical_t sense = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &plane, &sense), 0);
  const QZ_tag_t surf = SurfOf(face);
  ASSERT_NE(surf, 0);
  QZ_class_t cls = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(surf, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_plane);
  EXPECT_NE(surf, plane);
  EXPECT_TRUE(Alive(plane));
  EXPECT_TRUE(FaultStates(face).empty());
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(face, &box), 0);
  EXPECT_NEAR(box.coord[2], 0, 1e-9);
  EXPECT_NEAR(box.coord[5], 0, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire), edges);
  kfix::ExpectValid(wire);
  QZ_tag_t all[] = {wire, copy, plane, move, back};
  QZ_ENTITY_delete(5, all);
}

// Loops running clockwise about the attached surface's normal are reported (13826); detached
// and attached the other way they are sound. Fitting keeps the side the wire gave.
TEST(KernelBareFace, WrongSenseReportedThenTurned) {
  QZ_tag_t first = 0;
  const QZ_tag_t wire = RectangleWire(0, &first);
  const QZ_tag_t face = FaceFromWire(first, QZ_LOGICAL_false);  // normal -z by the wire's run
  const QZ_tag_t plane = PlaneZ();
  QZ_logical_t sense = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &plane, &sense), 0);
  EXPECT_EQ(FaultStates(face), std::vector<int>{QZ_check_state_bad_orient_c});
  ASSERT_EQ(QZ_TOPOL_detach_geom(1, &face), 0);
  sense = QZ_LOGICAL_false;
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &plane, &sense), 0);
  EXPECT_TRUE(FaultStates(face).empty());
  kfix::ExpectValid(wire);

  QZ_tag_t first2 = 0;
  const QZ_tag_t wire2 = RectangleWire(0, &first2);
  const QZ_tag_t face2 = FaceFromWire(first2, QZ_LOGICAL_false);
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(face2, QZ_LOGICAL_false, nullptr), 0);
  EXPECT_NE(SurfOf(face2), 0);
  QZ_tag_t surf = 0;
  QZ_logical_t orient = 0;
  QZ_PLANE_sf_t sf{};
  ASSERT_EQ(QZ_FACE_ask_oriented_surf(face2, &surf, &orient), 0);
  ASSERT_EQ(QZ_PLANE_ask(surf, &sf), 0);
  EXPECT_NEAR(orient ? sf.basis_set.axis.coord[2] : -sf.basis_set.axis.coord[2], -1, 1e-12);
  EXPECT_TRUE(FaultStates(face2).empty());
  QZ_tag_t all[] = {wire, wire2, plane};
  QZ_ENTITY_delete(3, all);
}

// Precision refusals leave the edge as it was; a precision the edge meets is set with no fault.
TEST(KernelEdgePrecision, RefusalsByWhatTheGeometryNeeds) {
  QZ_tag_t first = 0;
  const QZ_tag_t wire = RectangleWire(5e-7, &first);
  QZ_tag_t gapped = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, wire))
    if (EndGap(e) > 1e-7) gapped = e;
  ASSERT_NE(gapped, 0);
  const double before = Precision(gapped);
  struct Case {
    double precision;
    QZ_error_t code;
  } cases[] = {{5e-9, QZ_ERROR_precision_below_session},
               {5e-8, QZ_ERROR_precision_too_tight},
               {NAN, QZ_ERROR_bad_argument},
               {-1, QZ_ERROR_bad_argument}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.precision);
    int n = -1;
    EXPECT_EQ(QZ_EDGE_set_precision(gapped, c.precision, &n, nullptr), c.code);
    EXPECT_EQ(Precision(gapped), before);
  }
  int n = -1;
  QZ_tag_t *faults = nullptr;
  ASSERT_EQ(QZ_EDGE_set_precision(gapped, 1e-5, &n, &faults), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(faults, nullptr);
  EXPECT_NEAR(Precision(gapped), 1e-5, 1e-15);
  QZ_ENTITY_delete(1, &wire);
}

// The gap left by the wire maker is closed in the loop: no curve end is off its vertex, the
// edges keep their tags. A gap wider than the tolerance is refused with the loop unchanged.
TEST(KernelCloseGaps, GapClosedTagsKept) {
  QZ_tag_t first = 0;
  const QZ_tag_t wire = RectangleWire(5e-7, &first);
  const QZ_tag_t face = FaceFromWire(first, QZ_LOGICAL_true);
  const auto edges = Ask(QZ_BODY_ask_edges, wire);
  const QZ_tag_t loop = Ask(QZ_FACE_ask_loops, face).at(0);
  double widest = 0;
  for (QZ_tag_t e : edges) widest = std::max(widest, EndGap(e));
  ASSERT_GT(widest, 1e-7);

  QZ_LOOP_close_gaps_o_t narrow{4, QZ_LOOP_close_gaps_join_c, QZ_LOOP_close_gaps_geometry_c, 1e-7,
                                QZ_LOOP_close_gaps_keep_tags_c};
  EXPECT_EQ(QZ_LOOP_close_gaps(loop, &narrow, nullptr), QZ_ERROR_not_connected);
  double still = 0;
  for (QZ_tag_t e : edges) still = std::max(still, EndGap(e));
  EXPECT_EQ(still, widest);

  QZ_LOOP_close_gaps_o_t o = narrow;
  o.tolerance = 1e-6;
  QZ_TOPOL_track_r_t tracking{};
  ASSERT_EQ(QZ_LOOP_close_gaps(loop, &o, &tracking), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire), edges);
  EXPECT_TRUE(Alive(loop));
  for (QZ_tag_t e : edges) EXPECT_LE(EndGap(e), 1e-8);
  ASSERT_EQ(tracking.n_track_records, 2);  // the two edges meeting at the gapped corner
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(tracking.track_records[i].original_topols[0], tracking.track_records[i].product_topols[0]);
  QZ_TOPOL_track_r_f(&tracking);
  EXPECT_EQ(QZ_LOOP_close_gaps(face, &o, nullptr), QZ_ERROR_wrong_class);
  QZ_ENTITY_delete(1, &wire);
}

// A D-shaped solid 2 high: a 10 x 6 profile whose right side is a half circle of radius 3 that
// stops `gap` short of the top side's start, extruded up from z = 0. *arc is the half circle's
// edge, *cap the face at z = 0 (its loop holds the gap).
QZ_tag_t GappedDSolid(double gap, QZ_tag_t *arc, QZ_tag_t *cap) {
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> ranges(4);
  const double bottom[2][2] = {{0, 0}, {10, 0}}, top[2][2] = {{10, 6}, {0, 6}}, left[2][2] = {{0, 6}, {0, 0}};
  curves.push_back(LineThrough(bottom[0], bottom[1], &ranges[0]));
  QZ_CIRCLE_sf_t circle{{{{10, 3, 0}}, {{0, 0, 1}}, {{0, -1, 0}}}, 3};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&circle, &c), 0);
  curves.push_back(c);
  ranges[1] = QZ_INTERVAL_t{{0, M_PI - gap / 3}};
  curves.push_back(LineThrough(top[0], top[1], &ranges[2]));
  curves.push_back(LineThrough(left[0], left[1], &ranges[3]));
  QZ_CURVE_make_wire_body_o_t o{1, 1e-6, QZ_LOGICAL_false};
  QZ_tag_t wire = 0, *edges = nullptr, first = 0;
  int n = 0, *index = nullptr;
  EXPECT_EQ(QZ_CURVE_make_wire_body_2(4, curves.data(), ranges.data(), &o, &wire, &n, &edges, &index), 0);
  for (int i = 0; i < n; ++i)
    if (index[i] == 0) first = edges[i];
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(index);
  QZ_ENTITY_delete(4, curves.data());
  const QZ_tag_t face = FaceFromWire(first, QZ_LOGICAL_true), plane = PlaneZ();
  const QZ_logical_t sense = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_FACE_attach_surfs(1, &face, &plane, &sense), 0);
  QZ_BODY_extrude_o_t up{
      1, {QZ_bound_type_distance_c, QZ_LOGICAL_true, 0}, {QZ_bound_type_distance_c, QZ_LOGICAL_true, 2}};
  const QZ_VECTOR_t z{{0, 0, 1}};
  QZ_tag_t solid = 0;
  EXPECT_EQ(QZ_BODY_extrude(wire, &z, &up, &solid, nullptr, nullptr), 0);
  QZ_tag_t gone[] = {wire, plane};
  QZ_ENTITY_delete(2, gone);
  *cap = kbt::FaceAt(solid, 2, 0);
  *arc = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, *cap)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (b.coord[3] > 12) *arc = e;
  }
  return solid;
}

// The gap closed in a loop whose edge a curved face shares: the new edge lies on the curved face
// too, so the body stays sound, and a boolean on it (which classifies the solid) still works.
TEST(KernelCloseGaps, AnEdgeSharedWithACurvedFaceLiesOnItAfterwards) {
  QZ_tag_t arc = 0, cap = 0;
  const QZ_tag_t solid = GappedDSolid(4e-7, &arc, &cap);
  ASSERT_NE(arc, 0);
  ASSERT_NE(cap, 0);
  const double volume = kfix::Volume(solid);
  EXPECT_NEAR(volume, 2 * (60 + M_PI * 4.5), 1e-5);
  ASSERT_GT(EndGap(arc), 1e-7) << "the joined end lies between the two, off the half circle";
  const auto faces = Ask(QZ_BODY_ask_faces, solid), edges = Ask(QZ_BODY_ask_edges, solid);

  QZ_LOOP_close_gaps_o_t o{4, QZ_LOOP_close_gaps_join_c, QZ_LOOP_close_gaps_geometry_c, 1e-6,
                           QZ_LOOP_close_gaps_keep_tags_c};
  ASSERT_EQ(QZ_LOOP_close_gaps(Ask(QZ_FACE_ask_loops, cap).at(0), &o, nullptr), 0);
  EXPECT_LE(EndGap(arc), 1e-8);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, solid), faces);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, solid), edges);
  kfix::ExpectValid(solid);
  for (QZ_tag_t face : faces) EXPECT_TRUE(FaultStates(face).empty()) << "face " << face;
  EXPECT_NEAR(kfix::Volume(solid), volume, 1e-5);

  // A slot through the half circle (x 10..14, y 2..4, through the height): cut as on any sound
  // solid, taking the part of the half disc between y 2 and 4.
  const QZ_tag_t slot = kbt::Block(4, 2, 4, 12, 3, -1);
  kbt::Combine(solid, slot, QZ_boolean_subtract_c);
  EXPECT_NEAR(kfix::Volume(solid), volume - 2 * (std::sqrt(8.0) + 9 * std::asin(1.0 / 3)), 1e-5);
  kfix::ExpectValid(solid);
  QZ_ENTITY_delete(1, &solid);
}

// The mend turns loops that run against their face and reports the body sound; a sound box
// keeps every tag.
TEST(KernelMend, TurnsBadLoopsAndKeepsSoundBodies) {
  QZ_tag_t first = 0;
  const QZ_tag_t wire = RectangleWire(0, &first);
  const QZ_tag_t face = FaceFromWire(first, QZ_LOGICAL_false);
  const QZ_tag_t plane = PlaneZ();
  const QZ_logical_t sense = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &plane, &sense), 0);
  ASSERT_FALSE(FaultStates(face).empty());
  int status = -1;
  ASSERT_EQ(QZ_BODY_mend(wire, &status), 0);
  EXPECT_EQ(status, QZ_BODY_mend_ok_c);
  ASSERT_TRUE(Alive(face));
  EXPECT_TRUE(FaultStates(face).empty());

  const QZ_tag_t box = kfix::MakeBox();
  const auto faces = Ask(QZ_BODY_ask_faces, box), edges = Ask(QZ_BODY_ask_edges, box);
  ASSERT_EQ(QZ_BODY_mend(box, &status), 0);
  EXPECT_EQ(status, QZ_BODY_mend_ok_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), faces);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, box), edges);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  EXPECT_EQ(QZ_BODY_mend(box, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BODY_mend(face, &status), QZ_ERROR_wrong_class);
  QZ_tag_t all[] = {wire, plane, box};
  QZ_ENTITY_delete(3, all);
}

}  // namespace

namespace {

std::vector<QZ_tag_t> Sorted(std::vector<QZ_tag_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The face mend turns loops that run the wrong way about the surface, keeping the face's, its
// edges' and its vertices' tags and the face's attribute; a sound face is left as it is.
TEST(KernelFaceMend, TurnsWrongLoopsAndKeepsTags) {
  QZ_tag_t first = 0;
  const QZ_tag_t wire = RectangleWire(0, &first);
  const QZ_tag_t face = FaceFromWire(first, QZ_LOGICAL_false);
  const QZ_tag_t plane = PlaneZ();
  QZ_logical_t sense = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &plane, &sense), 0);
  ASSERT_EQ(FaultStates(face), std::vector<int>{QZ_check_state_bad_orient_c});
  const QZ_tag_t mark = kbt::Put(face, kbt::Def("face_mend_mark"), 7);
  const auto edges = Ask(QZ_FACE_ask_edges, face);
  const auto vertices = Ask(QZ_FACE_ask_vertices, face);

  int status = -1;
  ASSERT_EQ(QZ_FACE_mend(face, &status), 0);
  EXPECT_EQ(status, QZ_BODY_mend_ok_c);
  EXPECT_TRUE(FaultStates(face).empty());
  EXPECT_EQ(Sorted(Ask(QZ_FACE_ask_edges, face)), Sorted(edges));
  EXPECT_EQ(Sorted(Ask(QZ_FACE_ask_vertices, face)), Sorted(vertices));
  EXPECT_TRUE(Alive(mark));
  double area = 0;
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &face, 1.0, nullptr, &area, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(area, 60, 1e-9);

  // A second mend finds nothing to do.
  ASSERT_EQ(QZ_FACE_mend(face, &status), 0);
  EXPECT_EQ(status, QZ_BODY_mend_ok_c);
  EXPECT_EQ(Sorted(Ask(QZ_FACE_ask_edges, face)), Sorted(edges));

  EXPECT_EQ(QZ_FACE_mend(first, &status), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_FACE_mend(face, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_FACE_mend(0, &status), QZ_ERROR_not_an_entity);
  QZ_tag_t all[] = {wire, plane};
  QZ_ENTITY_delete(2, all);
}

// On a box, the mend of one sound face changes nothing: the volume and every tag stay.
TEST(KernelFaceMend, SoundFaceOfASolidStays) {
  const QZ_tag_t box = kfix::MakeBox();
  const auto faces = Ask(QZ_BODY_ask_faces, box);
  const auto edges = Ask(QZ_BODY_ask_edges, box);
  int status = -1;
  ASSERT_EQ(QZ_FACE_mend(faces[0], &status), 0);
  EXPECT_EQ(status, QZ_BODY_mend_ok_c);
  EXPECT_EQ(Sorted(Ask(QZ_BODY_ask_faces, box)), Sorted(faces));
  EXPECT_EQ(Sorted(Ask(QZ_BODY_ask_edges, box)), Sorted(edges));
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  kfix::ExpectValid(box);
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace sheet_mend_test
