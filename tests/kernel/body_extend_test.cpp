// Sheet extension across boundary edges, measured by areas and boxes, and whole-body transforms
// with a local status.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace body_extend_test {

using namespace ktest;
using kfix::ExpectValid;

namespace {

using kfix::Ask;

// Sums the areas of the given faces: the amount of a set of sheet faces is their total area. The
// outputs switched off in the options are passed as null. A failed call is only recorded, since
// ASSERT can't be used in a function that returns a value.
double Area(const std::vector<QZ_tag_t> &faces) {
  double area = 0;
  QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(static_cast<int>(faces.size()), faces.data(), 1.0, &o, &area, nullptr, nullptr,
                                     nullptr, nullptr),
            0);
  return area;
}
double Area(QZ_tag_t body) { return Area(Ask(QZ_BODY_ask_faces, body)); }

QZ_BODY_extend_o_t Options(double distance) {
  return QZ_BODY_extend_o_t{8, QZ_LOGICAL_true, 22750, 22760, distance, 0,
                            {23800, 22910, 23570, 23580, 24150, 24270, 24330}};
}

struct Extended {
  // Starts nonzero so that a result never filled in can't pass for success, which is 0.
  QZ_error_t code = -1;
  int status = 0;
  // Record i puts its originals at index 2i and its products at 2i + 1.
  std::vector<std::vector<QZ_tag_t>> derived;  // originals then products of each record
};

// Gives back two separate outcomes: `code` is the call's own error, `status` how the modelling
// went. A failed extension can still return code 0, so callers check both. An empty `edges` passes
// a count of 0.
Extended Extend(QZ_tag_t body, const std::vector<QZ_tag_t> &edges, double distance) {
  Extended out;
  QZ_BODY_extend_o_t o = Options(distance);
  QZ_TOPOL_track_r_t tracking{};
  QZ_local_r_t results{};
  out.code = QZ_BODY_extend(body, static_cast<int>(edges.size()), edges.data(), &o, &tracking, &results);
  // On an error the status and the tracking are left unread and `out` keeps its defaults.
  if (out.code) return out;
  out.status = results.status;
  for (int i = 0; i < tracking.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &r = tracking.track_records[i];
    EXPECT_EQ(r.track, QZ_TOPOL_track_derive_c);
    out.derived.emplace_back(r.original_topols, r.original_topols + r.n_original_topols);
    out.derived.emplace_back(r.product_topols, r.product_topols + r.n_product_topols);
  }
  // The tags were copied into `derived` above, so the records can be freed here.
  QZ_TOPOL_track_r_f(&tracking);
  QZ_local_r_f(&results);
  return out;
}

// The boundary edge of a sheet rectangle (10 along x, 20 along y, centred) at y = +10.
QZ_tag_t EdgeAtTop(QZ_tag_t sheet) {
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, sheet)) {
    QZ_BOX_t b = Box(e);
    // Coordinates 1 and 4 are the least and greatest y. Both must be 10: the two side edges also
    // reach y = 10, but start at -10.
    if (std::fabs(b.coord[1] - 10) < 1e-9 && std::fabs(b.coord[4] - 10) < 1e-9) return e;
  }
  return 0;
}

TEST(BodyExtend, OneEdgeMovesOutAndTagsStay) {
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 20, nullptr, &sheet), 0);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, sheet), edges = Ask(QZ_BODY_ask_edges, sheet),
                              vertices = Ask(QZ_BODY_ask_vertices, sheet);
  QZ_tag_t top = EdgeAtTop(sheet);
  ASSERT_NE(top, 0);
  Extended r = Extend(sheet, {top}, 2);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.status, QZ_local_status_ok_c);
  // One record, with the edge derived from itself: it moved without being replaced.
  EXPECT_EQ(r.derived, (std::vector<std::vector<QZ_tag_t>>{{top}, {top}}));
  // Only the length in y grows, from 20 to 22; the width stays 10.
  EXPECT_NEAR(Area(sheet), 10 * 22, 1e-6);
  QZ_BOX_t b = Box(sheet);
  EXPECT_NEAR(b.coord[1], -10, 1e-9);
  EXPECT_NEAR(b.coord[4], 12, 1e-9);
  EXPECT_NEAR(b.coord[0], -5, 1e-9);
  EXPECT_NEAR(b.coord[3], 5, 1e-9);
  // The least y of the edge is 12, so the whole edge moved and not just one end.
  EXPECT_NEAR(Box(top).coord[1], 12, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet), faces);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, sheet), edges);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, sheet), vertices);
  ExpectValid(sheet);
}

// No edges listed means every boundary edge; edges between two faces stay where they are.
TEST(BodyExtend, AllBoundaryEdges) {
  // `area` is the expected area after extending by `distance`.
  struct Case {
    const char *what;
    QZ_tag_t (*make)();
    double distance, area;
  };
  const Case cases[] = {
      {"rectangle", [] {
         // Each side moves out by 1, so 10 x 20 becomes 12 x 22.
         QZ_tag_t s = 0;
         EXPECT_EQ(QZ_BODY_create_sheet_rectangle(10, 20, nullptr, &s), 0);
         return s;
       },
       1, 12.0 * 22},
      {"disc", [] {
         // The radius grows from 5 to 6, hence 36 pi.
         QZ_tag_t s = 0;
         EXPECT_EQ(QZ_BODY_create_sheet_circle(5, nullptr, &s), 0);
         return s;
       },
       1, M_PI * 36},
      {"cylinder wall", [] {
         // The wall is bounded by its two end circles, so only its height grows, from 20 to 20 + 2
         // + 2 = 24; the radius stays 5.
         QZ_tag_t s = 0, wall = FaceOfClass(kfix::MakeCylinder(5, 20), QZ_CLASS_cyl);
         EXPECT_EQ(QZ_FACE_make_sheet_body(1, &wall, &s), 0);
         return s;
       },
       2, 2 * M_PI * 5 * 24},
      // Two faces at a right angle along their common edge of 10: the boundary grows by 2 all
      // round, the common edge by 2 at each end.
      {"two faces at a corner", [] {
         QZ_tag_t box = kfix::MakeBox(10, 20, 30), s = 0;
         std::vector<QZ_tag_t> pair;
         for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box)) {
           QZ_BOX_t b = Box(f);
           // A greatest z of 0 picks the bottom, as the box stands on z = 0.
           if (std::fabs(b.coord[5]) < 1e-9 || (std::fabs(b.coord[1] + 10) < 1e-9 && std::fabs(b.coord[4] + 10) < 1e-9))
             pair.push_back(f);  // the bottom, and the side at y = -10
         }
         EXPECT_EQ(pair.size(), 2u);
         EXPECT_EQ(QZ_FACE_make_sheet_body(2, pair.data(), &s), 0);
         // Along the common edge the sheet measures 10 + 2 + 2 = 14; across it, 20 + 30 plus 2 at
         // each far edge, 54 in all.
         return s;
       },
       2, 14.0 * (20 + 30 + 4)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QZ_tag_t sheet = c.make();
    // Counted beforehand, because the extension must enlarge the existing faces and not add new
    // ones beside them.
    const size_t n_faces = Ask(QZ_BODY_ask_faces, sheet).size();
    Extended r = Extend(sheet, {}, c.distance);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.status, QZ_local_status_ok_c);
    EXPECT_FALSE(r.derived.empty());
    EXPECT_NEAR(Area(sheet), c.area, 1e-6 * c.area);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), n_faces);
    ExpectValid(sheet);
  }
}

TEST(BodyExtend, Refusals) {
  QZ_tag_t sheet = 0, other = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 20, nullptr, &sheet), 0);
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 20, nullptr, &other), 0);
  // The foreign edge comes from an identical sheet, so only its owner can be the ground for
  // refusing it.
  QZ_tag_t foreign = EdgeAtTop(other), top = EdgeAtTop(sheet);
  EXPECT_EQ(Extend(sheet, {foreign}, 1).code, QZ_ERROR_bad_argument);
  EXPECT_EQ(Extend(sheet, {top}, 0).code, QZ_ERROR_bad_argument);
  EXPECT_EQ(Extend(sheet, {top}, -1).code, QZ_ERROR_bad_argument);
  // A solid is refused by its body type, while the edge passed as a body on the next line is
  // refused by its class.
  EXPECT_EQ(Extend(kfix::MakeBox(), {}, 1).code, QZ_ERROR_bad_body_type);
  EXPECT_EQ(Extend(top, {}, 1).code, QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_BODY_extend(sheet, 0, nullptr, nullptr, nullptr, nullptr), QZ_ERROR_bad_argument);
  EXPECT_NEAR(Area(sheet), 200, 1e-6);  // nothing changed

  // A face of a kind this kernel cannot extend: a failed status, the body as it was.
  QZ_tag_t cone = 0, sheet_of_cone = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cone(5, 10, 0.3, nullptr, &cone), 0);
  QZ_tag_t side = FaceOfClass(cone, QZ_CLASS_cone);
  ASSERT_EQ(QZ_FACE_make_sheet_body(1, &side, &sheet_of_cone), 0);
  // Measured before the attempt, to compare with afterwards.
  const double area = Area(sheet_of_cone);
  Extended r = Extend(sheet_of_cone, {}, 1);
  // The call itself succeeds; the failure shows only in the status.
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.status, QZ_local_status_failed_c);
  EXPECT_TRUE(r.derived.empty());
  EXPECT_NEAR(Area(sheet_of_cone), area, 1e-9);
  ExpectValid(sheet_of_cone);
}

TEST(BodyTransform2, MovesWithOkStatusAndKeepsTags) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30), shift = 0;
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, box);
  QZ_VECTOR_t d{{0, 0, 7}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&d, &shift), 0);
  QZ_BODY_transform_o_t o{2, QZ_LOGICAL_true, QZ_check_fa_fa_yes_c, 24330};
  QZ_TOPOL_track_r_t tracking{};
  QZ_local_r_t results{};
  ASSERT_EQ(QZ_BODY_transform_2(box, shift, 1e-5, &o, &tracking, &results), 0);
  EXPECT_EQ(results.status, QZ_local_status_ok_c);
  // The faces keep their tags, and the move reports no tracking records.
  EXPECT_EQ(tracking.n_track_records, 0);
  QZ_TOPOL_track_r_f(&tracking);
  QZ_local_r_f(&results);
  QZ_BOX_t b = Box(box);
  // The box stood at z 0..30, so a shift of 7 puts it at 7..37.
  EXPECT_NEAR(b.coord[2], 7, 1e-9);
  EXPECT_NEAR(b.coord[5], 37, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), faces);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  ExpectValid(box);

  // A body given as the transform, then a transform given as the body: each argument's class is
  // checked.
  EXPECT_EQ(QZ_BODY_transform_2(box, box, 1e-5, &o, nullptr, nullptr), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_BODY_transform_2(shift, shift, 1e-5, &o, nullptr, nullptr), QZ_ERROR_wrong_class);
  // The options are null here too, yet the error reported is the one for the null transform.
  EXPECT_EQ(QZ_BODY_transform_2(box, 0, 1e-5, nullptr, nullptr, nullptr), QZ_ERROR_not_an_entity);
  // Still 7, so the refused calls did not move the box.
  EXPECT_NEAR(Box(box).coord[2], 7, 1e-9);
}

}  // namespace

}  // namespace body_extend_test
