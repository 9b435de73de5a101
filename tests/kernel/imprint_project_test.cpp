// Curves projected onto faces along the faces' normals or along a direction, and imprinted there.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace imprint_project_test {

namespace {

using namespace kbt;
using kfix::Ask;
using kfix::ExpectValid;

using ktest::Box;

// The mass-property amount of an edge is its length.
double Length(QZ_tag_t edge) { return Area(edge); }

// One derive record per imprinted edge, naming the curve and the face it went onto.
struct Track {
  // All three are tags: the curve the caller passed in, the face it was projected onto, and the
  // edge made there.
  QZ_tag_t curve, face, edge;
  int curve_class, face_class;
};
// Takes over the result: the records are copied out and the kernel's arrays then freed, so a
// caller goes on with the returned vector and calls this once per result. A zero-initialised
// result that a refused call left at no records gives an empty vector.
std::vector<Track> Records(QZ_TOPOL_track_r_t *t) {
  std::vector<Track> out;
  for (int i = 0; i < t->n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &r = t->track_records[i];
    EXPECT_EQ(r.track, QZ_TOPOL_track_derive_c);
    EXPECT_EQ(r.n_original_topols, 2);
    EXPECT_EQ(r.n_product_topols, 1);
    // The EXPECTs above report a wrong count but do not stop the function, so this test keeps the
    // indexing below within the arrays.
    if (r.n_original_topols == 2 && r.n_product_topols == 1)
      out.push_back({r.original_topols[0], r.original_topols[1], r.product_topols[0], r.original_classes[0],
                     r.original_classes[1]});
  }
  QZ_TOPOL_track_r_f(t);
  return out;
}

// The arguments come in the opposite order to the struct, which has the distance before the flag.
// The initialiser is positional, so a change to the option struct's fields has to be followed
// here. Callers that pass false for bounded give 0.0 as the distance.
QZ_imprint_cus_normal_o_t NormalOptions(bool bounded, double max_distance) {
  return QZ_imprint_cus_normal_o_t{6, QZ_imprint_complete_no_c, 23331, 23431, max_distance, bounded, 23151};
}

TEST(KernelImprintProject, NormalImprintSplitsTheFaceAndTracksCurveAndFace) {
  QZ_tag_t mark = Def("test/kp_mark");
  QZ_tag_t sheet = SheetZ(20, 20, 0, 0, 0, false);
  QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
  // The value is put on the face before the split, so that finding it on both halves afterwards
  // shows that the attribute was passed on.
  Put(face, mark, 7);
  // Above the sheet and longer than it: its projection crosses the whole face.
  QZ_tag_t line = Line(0, 0, 5, 0, 1, 0);
  // The direction is a unit vector, so the parameters are lengths: the line runs from y -50 to 50,
  // well past the 20 wide sheet on both sides.
  QZ_INTERVAL_t iv{{-50, 50}};
  QZ_imprint_cus_normal_o_t o = NormalOptions(false, 0.0);
  QZ_TOPOL_track_r_t t{};
  ASSERT_EQ(QZ_FACE_imprint_cus_normal(1, &face, 1, &line, &iv, 1e-5, &o, &t), 0);
  ExpectValid(sheet);
  auto recs = Records(&t);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].curve, line);
  EXPECT_EQ(recs[0].face, face);
  EXPECT_EQ(recs[0].curve_class, QZ_CLASS_line);
  EXPECT_EQ(recs[0].face_class, QZ_CLASS_face);
  // Of the 100 long piece of line, what remains is the 20 that lies over the sheet.
  EXPECT_NEAR(Length(recs[0].edge), 20, 1e-5);
  QZ_BOX_t b = Box(recs[0].edge);
  EXPECT_NEAR(b.coord[2], 0, 1e-5);  // on the sheet, not where the curve was
  EXPECT_NEAR(b.coord[5], 0, 1e-5);
  auto faces = Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 2u);
  // One half keeps the tag of the face that was split, so a tag held from before the imprint stays
  // usable.
  EXPECT_TRUE(Contains(faces, face));
  for (QZ_tag_t f : faces) {
    // The line at x 0 halves the 20 x 20 sheet: 400 / 2 = 200 on either side.
    EXPECT_NEAR(Area(f), 200, 1e-4);
    EXPECT_EQ(Values(f, mark), std::vector<int>{7});
  }
  QZ_ENTITY_delete(1, &sheet);
  QZ_ENTITY_delete(1, &line);
}

TEST(KernelImprintProject, NormalImprintOnABodyHonoursTheDistanceBound) {
  // A line lying on the top of a block: bounded, only the top takes it (the bottom, 10 away along
  // the same normal, would take it too without the bound).
  const struct {
    const char *name;
    double z, max_distance;
    bool bounded;
    QZ_error_t code;
    // A block starts with 6 faces and an edge right across a face makes two of it: 7 with the top
    // split, 8 with the bottom split as well.
    size_t records, faces_after;
  } cases[] = {
      {"on the top, bounded", 10, 1e-5, true, 0, 1, 7},
      {"above the top, out of the bound", 12, 1.0, true, QZ_ERROR_missed_face, 0, 6},
      {"above the top, unbounded", 12, 0.0, false, 0, 2, 8},
  };
  // The line crosses the top from side to side, 25 long on it.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
    // Looked up before the imprint, while a single face lies at z 10, to be compared with the face
    // named in the records.
    QZ_tag_t top = FaceAt(box, 2, 10);
    // The direction (0.6, 0.8) has length 1. The line leaves the top where y is 10 or -10, at
    // parameters 12.5 and -12.5, with x at 7.5 and -7.5 still inside the block, hence an edge of
    // 25.
    QZ_tag_t line = Line(0, 0, c.z, 0.6, 0.8, 0);
    QZ_INTERVAL_t iv{{-50, 50}};
    QZ_imprint_cus_normal_o_t o = NormalOptions(c.bounded, c.max_distance);
    QZ_TOPOL_track_r_t t{};
    ASSERT_EQ(QZ_BODY_imprint_cus_normal(box, 1, &line, &iv, 1e-6, &o, &t), c.code);
    auto recs = Records(&t);
    EXPECT_EQ(recs.size(), c.records);
    for (const Track &r : recs) EXPECT_NEAR(Length(r.edge), 25, 1e-5);
    // With two records the order of top and bottom is left open, so the top may be first or last.
    // With one record both sides of the test look at the same one, which then has to be the top.
    if (!recs.empty()) {
      EXPECT_TRUE(recs[0].face == top || recs[recs.size() - 1].face == top);
    }
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), c.faces_after);
    // Imprinting divides faces without moving any surface, so the volume stays 20 x 20 x 10.
    EXPECT_NEAR(kfix::Volume(box), 4000, 1e-6);
    ExpectValid(box);
    QZ_ENTITY_delete(1, &box);
    QZ_ENTITY_delete(1, &line);
  }
}

TEST(KernelImprintProject, VectorImprintReachesForwardOnly) {
  // A line above a block, crossing it in y: projected downwards it meets the top and the bottom.
  const struct {
    const char *name;
    // The z component of the direction. The line is at z 20, 10 above the top, so -1 and -3 both
    // lead to the block and must give the same edges, while 1 leads away from it.
    double dz;
    QZ_error_t code;
    size_t records, faces_after;
  } cases[] = {
      {"downwards through top and bottom", -1, 0, 2, 8},
      {"upwards it meets nothing", 1, QZ_ERROR_missed_face, 0, 6},
      {"a direction that is not unit", -3, 0, 2, 8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
    QZ_tag_t line = Line(0, 0, 20, 0, 1, 0);
    QZ_INTERVAL_t iv{{-50, 50}};
    QZ_VECTOR_t dir{{0, 0, c.dz}};
    QZ_imprint_cus_vec_o_t o{1, QZ_imprint_connect_none_c};
    QZ_TOPOL_track_r_t t{};
    ASSERT_EQ(QZ_BODY_imprint_cus_vec(box, 1, &line, &iv, &dir, 1e-8, &o, &t), c.code);
    auto recs = Records(&t);
    ASSERT_EQ(recs.size(), c.records);
    for (const Track &r : recs) {
      // The line runs along y across the full 20 of the block. The same length is expected for dz
      // -3, so the length of the direction must not scale the result.
      EXPECT_NEAR(Length(r.edge), 20, 1e-6);
      EXPECT_TRUE(r.face == FaceAt(box, 2, 10) || r.face == FaceAt(box, 2, 0));
    }
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), c.faces_after);
    EXPECT_NEAR(kfix::Volume(box), 4000, 1e-6);
    ExpectValid(box);
    QZ_ENTITY_delete(1, &box);
    QZ_ENTITY_delete(1, &line);
  }
}

TEST(KernelImprintProject, NormalImprintOnACylinder) {
  // A long line beside the cylinder and parallel to its axis lands on the side along its height.
  QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  QZ_tag_t side = ktest::FaceOfClass(cyl, QZ_CLASS_cyl);
  ASSERT_TRUE(side);
  const double c = 8 / std::sqrt(2.0);
  QZ_tag_t line = Line(c, c, 0, 0, 0, 1);
  QZ_INTERVAL_t iv{{-1000, 1000}};
  QZ_imprint_cus_normal_o_t o = NormalOptions(false, 0.0);
  QZ_TOPOL_track_r_t t{};
  ASSERT_EQ(QZ_FACE_imprint_cus_normal(1, &side, 1, &line, &iv, 1e-8, &o, &t), 0);
  auto recs = Records(&t);
  // The normal at the opposite side of the cylinder, near (-3.54, -3.54), also passes through the
  // line. Even without a distance bound a single edge is expected, and the box below places it on
  // the near side.
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].face, side);
  EXPECT_NEAR(Length(recs[0].edge), 20, 1e-6);
  QZ_BOX_t b = Box(recs[0].edge);
  // The nearest point of the side keeps the 45 degree direction at radius 5, so x and y are both
  // about 3.536.
  EXPECT_NEAR(b.coord[0], 5 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(b.coord[1], 5 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(kfix::Volume(cyl), M_PI * 25 * 20, 1e-3);
  ExpectValid(cyl);
  QZ_ENTITY_delete(1, &cyl);
  QZ_ENTITY_delete(1, &line);
}

TEST(KernelImprintProject, VectorImprintOnACylinderFromInside) {
  // A chord inside the cylinder, pushed outwards across its axis plane, lands once on the side.
  QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  QZ_tag_t side = ktest::FaceOfClass(cyl, QZ_CLASS_cyl);
  ASSERT_TRUE(side);
  QZ_tag_t line = Line(0, 2, 0, 0, 0, 1);
  // Along z the line covers 5 to 15, short of both ends of the 20 high side, so the edge keeps the
  // interval's length of 10 and its end heights.
  QZ_INTERVAL_t iv{{5, 15}};
  // From y 2 the direction +y meets the side at y 5. The crossing at y -5 lies behind the line and
  // must not be recorded.
  QZ_VECTOR_t dir{{0, 1, 0}};
  QZ_TOPOL_track_r_t t{};
  ASSERT_EQ(QZ_FACE_imprint_cus_vec(1, &side, 1, &line, &iv, &dir, 1e-8, nullptr, &t), 0);
  auto recs = Records(&t);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].face, side);
  EXPECT_NEAR(Length(recs[0].edge), 10, 1e-6);
  QZ_BOX_t b = Box(recs[0].edge);
  EXPECT_NEAR(b.coord[1], 5, 1e-6);
  EXPECT_NEAR(b.coord[2], 5, 1e-6);
  EXPECT_NEAR(b.coord[5], 15, 1e-6);
  EXPECT_NEAR(kfix::Volume(cyl), M_PI * 25 * 20, 1e-3);
  ExpectValid(cyl);
  QZ_ENTITY_delete(1, &cyl);
  QZ_ENTITY_delete(1, &line);
}

TEST(KernelImprintProject, OlderFormsListTheImprintedEdges) {
  QZ_VECTOR_t down{{0, 0, -1}};
  const struct {
    const char *name;
    int form;  // 0 body normal, 1 body vector, 2 face vector
    size_t edges, faces_after;
  } cases[] = {
      {"body along normals", 0, 1, 2},
      {"body along a vector", 1, 1, 2},
      {"faces along a vector", 2, 1, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each form, because an imprint splits the sheet and the next form has to start
    // from one face.
    QZ_tag_t sheet = SheetZ(20, 20, 0, 0, 0, false);
    QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
    QZ_tag_t line = Line(0, 0, 3, 1, 0, 0);
    QZ_INTERVAL_t iv{{-50, 50}};
    int n = 0;
    QZ_tag_t *edges = nullptr;
    // The three forms get the same line and sheet, and their results come back as a count and an
    // array of edges instead of track records.
    QZ_error_t code = c.form == 0   ? QZ_BODY_imprint_curves_normal(sheet, 1, &line, &iv, 1e-6, &n, &edges)
                      : c.form == 1 ? QZ_BODY_imprint_curves_vector(sheet, 1, &line, &iv, &down, 1e-6, &n, &edges)
                                    : QZ_FACE_imprint_cus_vector(1, &face, 1, &line, &iv, &down, 1e-6, &n, &edges);
    ASSERT_EQ(code, 0);
    auto got = kfix::Take(n, edges);
    ASSERT_EQ(got.size(), c.edges);
    EXPECT_NEAR(Length(got[0]), 20, 1e-5);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), c.faces_after);
    ExpectValid(sheet);
    QZ_ENTITY_delete(1, &sheet);
    QZ_ENTITY_delete(1, &line);
  }
}

TEST(KernelImprintProject, RefusalsLeaveTheBodyAlone) {
  QZ_tag_t sheet = SheetZ(20, 20, 0, 0, 0, false);
  QZ_tag_t other = SheetZ(20, 20, 0, 0, 50, false);
  QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
  QZ_tag_t both[] = {face, Ask(QZ_BODY_ask_faces, other)[0]};
  // The upright line is parallel to the downward direction, so its projection shrinks to a point
  // and there is no edge to imprint.
  QZ_tag_t line = Line(0, 0, 3, 1, 0, 0), upright = Line(0, 0, 3, 0, 0, 1);
  QZ_INTERVAL_t iv{{-50, 50}}, empty{{1, 1}};
  QZ_VECTOR_t zero{{0, 0, 0}}, down{{0, 0, -1}};
  // Shared by the calls in the table that follows, so the single count checked at the end covers
  // them together.
  QZ_TOPOL_track_r_t t{};
  // The calls run while this table is being initialised, in the order written, and the loop below
  // merely compares the stored codes. They share one sheet, so a refusal that changed it would
  // show in the checks after the loop.
  const struct {
    const char *name;
    QZ_error_t got, code;
  } cases[] = {
      {"no curves", QZ_FACE_imprint_cus_normal(1, &face, 0, &line, &iv, 1e-6, nullptr, &t), QZ_ERROR_bad_argument},
      {"no intervals", QZ_FACE_imprint_cus_normal(1, &face, 1, &line, nullptr, 1e-6, nullptr, &t),
       QZ_ERROR_bad_argument},
      {"negative tolerance", QZ_FACE_imprint_cus_normal(1, &face, 1, &line, &iv, -1, nullptr, &t),
       QZ_ERROR_bad_argument},
      {"empty interval", QZ_FACE_imprint_cus_normal(1, &face, 1, &line, &empty, 1e-6, nullptr, &t),
       QZ_ERROR_bad_argument},
      {"faces of two bodies", QZ_FACE_imprint_cus_normal(2, both, 1, &line, &iv, 1e-6, nullptr, &t),
       QZ_ERROR_bad_argument},
      {"a face given as curve", QZ_FACE_imprint_cus_normal(1, &face, 1, &face, &iv, 1e-6, nullptr, &t),
       QZ_ERROR_wrong_class},
      {"a curve given as body", QZ_BODY_imprint_cus_normal(line, 1, &line, &iv, 1e-6, nullptr, &t),
       QZ_ERROR_wrong_class},
      {"a zero direction", QZ_BODY_imprint_cus_vec(sheet, 1, &line, &iv, &zero, 1e-6, nullptr, &t),
       QZ_ERROR_bad_argument},
      {"no direction", QZ_FACE_imprint_cus_vec(1, &face, 1, &line, &iv, nullptr, 1e-6, nullptr, &t),
       QZ_ERROR_bad_argument},
      {"a curve along the direction", QZ_BODY_imprint_cus_vec(sheet, 1, &upright, &iv, &down, 1e-6, nullptr, &t),
       QZ_ERROR_missed_face},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.code);
  }
  EXPECT_EQ(t.n_track_records, 0);
  // The sheet began with one face, and a curve imprinted across it by mistake would have left two.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 1u);
  ExpectValid(sheet);
  QZ_tag_t all[] = {sheet, other, line, upright};
  QZ_ENTITY_delete(4, all);
}

}  // namespace

}  // namespace imprint_project_test
