// Hollowing: wall volume by measurement, outer faces keeping their tags, inner faces paired
// with them (and carrying their attributes), removed faces leaving openings, and refusals that
// leave the body.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "kernel_fixtures.h"

namespace hollow_test {

using namespace ktest;
using kfix::ExpectValid;

namespace {

using kfix::Alive;
using kfix::Ask;
using kfix::Take;
using kfix::Volume;

// The faces of the 10 x 20 x 30 box but its top, and the bottom among them.
struct OpenBox {
  QZ_tag_t body = 0, top = 0, bottom = 0;
  std::vector<QZ_tag_t> walls;
};
OpenBox MakeOpenBox() {
  OpenBox b;
  b.body = kfix::MakeBox();
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, b.body)) {
    QZ_BOX_t box = Box(f);
    if (std::fabs(box.coord[2] - 30) < 1e-9) b.top = f;
    else b.walls.push_back(f);
    if (std::fabs(box.coord[5]) < 1e-9) b.bottom = f;
  }
  return b;
}

TEST(HollowTest, WallsOfTheListedFacesAndAnOpeningForTheRest) {
  // The x = 5 side may take its own thickness.
  const struct Case {
    double wall, side;
  } cases[] = {{-1, -1}, {-1, -2}};
  for (const Case &c : cases) {
    OpenBox b = MakeOpenBox();
    std::vector<double> offsets;
    for (QZ_tag_t f : b.walls) offsets.push_back(std::fabs(Box(f).coord[0] - 5) < 1e-9 && Box(f).coord[3] - 5 < 1e-9
                                                     ? c.side : c.wall);
    std::vector<QZ_tag_t> inner(b.walls.size());
    ASSERT_EQ(QZ_FACE_hollow(static_cast<int>(b.walls.size()), b.walls.data(), offsets.data(), 1e-6, nullptr,
                             inner.data()), 0);
    ExpectValid(b.body);
    const double t = -c.wall, ts = -c.side;
    EXPECT_NEAR(Volume(b.body), 6000 - (10 - t - ts) * (20 - 2 * t) * (30 - t), 1e-4);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, b.body).size(), 11u);  // 5 outer, 5 inner and the rim
    EXPECT_FALSE(Alive(b.top));
    for (size_t i = 0; i < b.walls.size(); ++i) {
      EXPECT_TRUE(Alive(b.walls[i]));
      ASSERT_NE(inner[i], 0);
      EXPECT_NE(inner[i], b.walls[i]);
    }
    const size_t k = std::find(b.walls.begin(), b.walls.end(), b.bottom) - b.walls.begin();
    EXPECT_NEAR(Box(inner[k]).coord[2], t, 1e-6);
    EXPECT_NEAR(Box(inner[k]).coord[5], t, 1e-6);
    QZ_ENTITY_delete(1, &b.body);
  }
}

TEST(HollowTest, OlderAndNewerHollowPairTheWalls) {
  for (int which : {2, 3}) {
    OpenBox b = MakeOpenBox();
    QZ_tag_t attdef = 0, attrib = 0;
    QZ_ATTDEF_find("hollow_test_mark", &attdef);
    if (!attdef) {
      const int fields[] = {QZ_ATTRIB_field_integer_c};
      QZ_ATTDEF_sf_t sf{};
      sf.name = "hollow_test_mark";
      sf.attdef_class = QZ_ATTDEF_class_01_c;
      sf.n_fields = 1;
      sf.field_types = fields;
      ASSERT_EQ(QZ_ATTDEF_create(&sf, &attdef), 0);
    }
    ASSERT_EQ(QZ_ATTRIB_create_empty(b.bottom, attdef, &attrib), 0);
    const int n = static_cast<int>(b.walls.size());
    std::vector<double> offsets(n, -1.0);
    std::vector<std::pair<QZ_tag_t, QZ_tag_t>> pairs;
    if (which == 2) {
      int m = 0;
      QZ_tag_t *src = nullptr, *prod = nullptr;
      ASSERT_EQ(QZ_FACE_hollow_2(n, b.walls.data(), offsets.data(), 1e-6, nullptr, &m, &src, &prod), 0);
      std::vector<QZ_tag_t> s = Take(m, src), p = Take(m, prod);
      for (int i = 0; i < m; ++i) pairs.emplace_back(s[i], p[i]);
    } else {
      QZ_FACE_hollow_o_t o{7, QZ_check_fa_fa_yes_c, {22150, 22310, 22640, 24120}, QZ_LOGICAL_true};
      QZ_TOPOL_track_r_t tracking{};
      QZ_local_r_t local{};
      ASSERT_EQ(QZ_FACE_hollow_3(n, b.walls.data(), offsets.data(), 1e-6, &o, &tracking, &local), 0);
      EXPECT_EQ(local.status, QZ_local_status_ok_c);
      for (int i = 0; i < tracking.n_track_records; ++i) {
        const QZ_TOPOL_track_record_t &r = tracking.track_records[i];
        EXPECT_EQ(r.track, QZ_TOPOL_track_derive_c);
        ASSERT_EQ(r.n_original_topols, 1);
        ASSERT_EQ(r.n_product_topols, 1);
        pairs.emplace_back(r.original_topols[0], r.product_topols[0]);
      }
      QZ_TOPOL_track_r_f(&tracking);
      QZ_local_r_f(&local);
    }
    ExpectValid(b.body);
    ASSERT_EQ(pairs.size(), b.walls.size());
    for (size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(pairs[i].first, b.walls[i]);
    const QZ_tag_t inner_bottom = pairs[std::find(b.walls.begin(), b.walls.end(), b.bottom) - b.walls.begin()].second;
    int count = 0;
    QZ_tag_t *attribs = nullptr;
    ASSERT_EQ(QZ_ENTITY_ask_attribs(inner_bottom, attdef, &count, &attribs), 0);
    EXPECT_EQ(Take(count, attribs).size(), 1u);
    QZ_ENTITY_delete(1, &b.body);
  }
}

// A circular segment swept 100 along z: the arc of radius 6 about (0, -4), its chord on y = -1, so
// a segment of height 3. Only the arc face is kept (offset -1); the chord face and both caps leave
// openings, which the thick-solid builder refuses: the walls come from the solid less its core.
// The shell between the radii 6 and 5 holds 100 [seg(6, 3) - seg(5, 2)] (the inner arc tops at
// y = 1), seg(ρ, h) = ρ² acos((ρ - h)/ρ) - (ρ - h)√(2ρh - h²); the arc face keeps its tag and pairs with the new inner face of
// radius 5; the chord face and the caps are gone.
TEST(HollowTest, OneKeptFaceAmongOpeningsHollowsIntoAShell) {
  const auto seg = [](double rho, double h) {
    return rho * rho * std::acos((rho - h) / rho) - (rho - h) * std::sqrt(2 * rho * h - h * h);
  };
  const QZ_AXIS2_sf_t frame{{{0, -4, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t body = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cyl(6, 100, &frame, &body), 0);
  kbt::Combine(body, kbt::Block(20, 20, 120, 0, -11, -10), QZ_boolean_subtract_c);
  ASSERT_NEAR(Volume(body), 100 * seg(6, 3), 1e-6);
  const QZ_tag_t arc = FaceOfClass(body, QZ_CLASS_cyl);
  ASSERT_NE(arc, 0);
  std::vector<QZ_tag_t> gone;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body))
    if (f != arc) gone.push_back(f);
  ASSERT_EQ(gone.size(), 3u);
  const double offset = -1;
  int m = 0;
  QZ_tag_t *src = nullptr, *prod = nullptr;
  ASSERT_EQ(QZ_FACE_hollow_2(1, &arc, &offset, 1e-5, nullptr, &m, &src, &prod), 0);
  const std::vector<QZ_tag_t> sources = Take(m, src), products = Take(m, prod);
  ExpectValid(body);
  EXPECT_NEAR(Volume(body), 100 * (seg(6, 3) - seg(5, 2)), 1e-6);
  ASSERT_EQ(sources, std::vector<QZ_tag_t>{arc});
  ASSERT_EQ(products.size(), 1u);
  QZ_tag_t surf = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(products[0], &surf), 0);
  QZ_CYL_sf_t cyl{};
  ASSERT_EQ(QZ_CYL_ask(surf, &cyl), 0);
  EXPECT_NEAR(cyl.radius, 5, 1e-9);
  EXPECT_TRUE(Alive(arc));
  for (QZ_tag_t f : gone) EXPECT_FALSE(Alive(f));
  // Outer and inner arcs, the rim on the chord's plane (two strips) and on each cap.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), 6u);
  QZ_ENTITY_delete(1, &body);
}

TEST(HollowTest, RefusalsLeaveTheBody) {
  OpenBox b = MakeOpenBox();
  const int n = static_cast<int>(b.walls.size());
  std::vector<QZ_tag_t> inner(n);
  std::vector<double> mixed(n, -1.0);
  mixed[0] = 1.0;
  EXPECT_EQ(QZ_FACE_hollow(n, b.walls.data(), mixed.data(), 1e-6, nullptr, inner.data()), QZ_ERROR_bad_size);
  std::vector<double> zero(n, 0.0);
  EXPECT_EQ(QZ_FACE_hollow(n, b.walls.data(), zero.data(), 1e-6, nullptr, inner.data()), QZ_ERROR_bad_size);
  EXPECT_EQ(QZ_FACE_hollow(n, b.walls.data(), nullptr, 1e-6, nullptr, inner.data()), QZ_ERROR_bad_argument);
  const double one = -1;
  EXPECT_EQ(QZ_FACE_hollow(1, &b.body, &one, 1e-6, nullptr, inner.data()), QZ_ERROR_wrong_class);
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 4, nullptr, &sheet), 0);
  QZ_tag_t sheet_face = Ask(QZ_BODY_ask_faces, sheet)[0];
  EXPECT_EQ(QZ_FACE_hollow(1, &sheet_face, &one, 1e-6, nullptr, inner.data()), QZ_ERROR_bad_body_type);

  // Walls thicker than the box is wide cannot be built.
  std::vector<double> thick(n, -6.0);
  EXPECT_EQ(QZ_FACE_hollow(n, b.walls.data(), thick.data(), 1e-6, nullptr, inner.data()), QZ_ERROR_offset_failed);
  QZ_local_r_t local{};
  ASSERT_EQ(QZ_FACE_hollow_3(n, b.walls.data(), thick.data(), 1e-6, nullptr, nullptr, &local), 0);
  EXPECT_NE(local.status, QZ_local_status_ok_c);
  QZ_local_r_f(&local);
  EXPECT_NEAR(Volume(b.body), 6000, 1e-6);
  EXPECT_TRUE(Alive(b.top));
  ExpectValid(b.body);
  QZ_tag_t gone[] = {b.body, sheet};
  QZ_ENTITY_delete(2, gone);
}

}  // namespace

}  // namespace hollow_test
