// A bend made from a strip of a tab, as a host makes it: the tab through ZB_api_create_tab, the
// strip marked by lines imprinted across its top and bottom faces, the bend through
// ZB_api_CreateBendFromTab, and the part through ZB_api_unbend and ZB_api_rebend and back.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "refusal_rows.h"
#include "tinsmith/zb_api.h"

namespace bend_from_tab_export_test {

namespace {

constexpr double kPi = 3.141592653589793;
// The tab: 100 x 40, 1 thick; the strip starts at x = 40 and is as wide as the neutral arc at K 0.4
// of the bend's outer radius R (neutral radius R - 0.6).
constexpr double L = 100, D = 40, T = 1, kStripStart = 40;
double Neutral(double R) { return R - T + 0.4 * T; }

void Imprint(QZ_tag_t face, double x, double z) {
  const QZ_LINE_sf_t sf{{{{x, 0, z}}, {{0, 1, 0}}}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  int ne = 0, nf = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(face, line, 0, D, &ne, &edges, &nf, &faces), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
}

// The face of the layer z = level that spans x0 .. x1.
QZ_tag_t LayerFace(QZ_tag_t body, double level, double x0, double x1) {
  for (QZ_tag_t f : kbt::FacesAt(body, 2, level)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[0] - x0) < 1e-9 && std::fabs(b.coord[3] - x1) < 1e-9) return f;
  }
  return 0;
}

// The sheet-metal ids of the part's faces, in order.
std::vector<std::pair<int32_t, int32_t>> SheetMetalIds(QZ_tag_t body) {
  std::vector<std::pair<int32_t, int32_t>> ids;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    ZB_SheetMetalId id{};
    if (ZB_api_FABAttrGetId(f, &id) == 0) ids.emplace_back(id.word0, id.word1);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

struct StripTab {
  QZ_tag_t body = 0, tab = 0, strip = 0;
};

// The tab with its strip marked for a bend turning through the angle, no narrower than minWidth.
StripTab MakeStripTab(double angle, double R, double minWidth = 0) {
  StripTab s;
  QZ_tag_t profile = kbt::SheetZ(L, D, L / 2, D / 2, 0);
  EXPECT_EQ(ZB_api_create_tab(profile, 0, 0, 1, T, 1), 0);
  s.body = profile;
  const double x1 = kStripStart + std::max(Neutral(R) * angle, minWidth);
  for (double z : {0.0, T})
    for (double x : {kStripStart, x1})
      for (QZ_tag_t f : kbt::FacesAt(s.body, 2, z)) {
        const QZ_BOX_t b = ktest::Box(f);
        if (b.coord[0] < x - 1e-6 && x + 1e-6 < b.coord[3]) Imprint(f, x, z);
      }
  s.tab = LayerFace(s.body, T, 0, kStripStart);
  s.strip = LayerFace(s.body, T, kStripStart, x1);
  return s;
}

// Turned through 60, 90 and 120 degrees, at the outer radii 3 and 4 (inner 2T and the everyday
// 3T): the bend's volume is its angle's share of the ring between the radii R - T and R, the tab
// and the web keep theirs; the part lists one bend, and unbends to the tab it was and rebends to
// the part it is, face for face.
TEST(BendFromTabExport, StripOfATabMadeThroughTheExportsBends) {
  for (const auto &[R, degrees] :
       {std::pair{3.0, 60.0}, {3.0, 90.0}, {3.0, 120.0}, {4.0, 60.0}, {4.0, 90.0}, {4.0, 120.0}}) {
    SCOPED_TRACE("R " + std::to_string(R) + ", " + std::to_string(degrees) + " degrees");
    const double a = degrees * kPi / 180, w = Neutral(R) * a;
    const StripTab s = MakeStripTab(a, R);
    ASSERT_NE(s.tab, 0);
    ASSERT_NE(s.strip, 0);
    const int32_t strip[1] = {static_cast<int32_t>(s.strip)};
    ASSERT_EQ(ZB_api_CreateBendFromTab(s.body, s.tab, 1, strip, R, a, 0.4, T, 0, 0), 0);
    const double bend = a / 2 * (R * R - (R - T) * (R - T)) * D;
    const double volume = T * D * (L - w) + bend;
    EXPECT_NEAR(kfix::Volume(s.body), volume, 1e-9 * volume);
    kfix::ExpectValid(s.body);
    // The strip folds away from the top face about the line x = 40, z = T - R: the web turns down
    // by the angle, the bend's outer face reaching x = 40 + R at a quarter turn and beyond.
    const QZ_BOX_t box = ktest::Box(s.body);
    const double web = L - kStripStart - w;
    const double xmax = a <= kPi / 2 ? kStripStart + R * std::sin(a) + web * std::cos(a) : kStripStart + R;
    const double drop = R + web * std::sin(a) - (std::cos(a) > 0 ? R - T : R) * std::cos(a);
    const double expected[6] = {0, 0, T - drop, xmax, D, T};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-6) << i;
    int32_t *bends = nullptr, count = 0;
    ASSERT_EQ(ZB_api_TWSMGetAllBends(s.body, &bends, &count), 0);
    std::vector<int32_t> listed(bends, bends + count);
    std::free(bends);
    ASSERT_FALSE(listed.empty());

    const snap::Part folded = snap::Take(s.body);
    const std::vector<std::pair<int32_t, int32_t>> ids = SheetMetalIds(s.body);
    EXPECT_EQ(ids.size(), folded.faces.size());
    const int32_t outer[1] = {listed.front()};
    ASSERT_EQ(ZB_api_unbend(s.body, s.tab, T, outer, 1, 4, 1, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(s.body), T * D * L, 1e-9 * T * D * L);
    const QZ_BOX_t flat = ktest::Box(s.body);
    EXPECT_NEAR(flat.coord[3] - flat.coord[0], L, 1e-6);
    EXPECT_NEAR(flat.coord[5] - flat.coord[2], T, 1e-9);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.body).size(), folded.faces.size());
    kfix::ExpectValid(s.body);
    // The host finds the bend laid flat among the part's bends.
    ASSERT_EQ(ZB_api_TWSMGetAllBends(s.body, &bends, &count), 0);
    std::vector<int32_t> unbent;
    for (int i = 0; i < count; ++i) {
      int32_t flat = 0;
      ASSERT_EQ(ZB_api_isBendUnfolded(bends[i], &flat), 0);
      if (flat) unbent.push_back(bends[i]);
    }
    std::free(bends);
    ASSERT_FALSE(unbent.empty());
    ASSERT_EQ(ZB_api_rebend(unbent.data(), 1, s.tab, T, s.body, 4, 1, 0, 0), 0);
    const snap::Part back = snap::Take(s.body);
    EXPECT_NEAR(back.volume, folded.volume, 1e-9 * volume);
    EXPECT_EQ(back.faces.size(), folded.faces.size());
    EXPECT_EQ(SheetMetalIds(s.body), ids);
    const QZ_BOX_t again = ktest::Box(s.body);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(again.coord[i], box.coord[i], 1e-6) << i;
    kfix::ExpectValid(s.body);
    QZ_tag_t body = s.body;
    QZ_ENTITY_delete(1, &body);
  }
}

// The strip folds to the bend's closed form (with faces faces, when given) and the unbend of every
// bend lays the whole tab flat again.
void ExpectBuiltAndLaidFlat(const StripTab &s, double R, double a, size_t faces = 0) {
  const int32_t strip[1] = {static_cast<int32_t>(s.strip)};
  ASSERT_EQ(ZB_api_CreateBendFromTab(s.body, s.tab, 1, strip, R, a, 0.4, T, 0, 0), 0);
  const double volume = T * D * (L - Neutral(R) * a) + a / 2 * (R * R - (R - T) * (R - T)) * D;
  EXPECT_NEAR(kfix::Volume(s.body), volume, 1e-9 * volume);
  if (faces) {
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.body).size(), faces);
  }
  int32_t *bends = nullptr, count = 0;
  ASSERT_EQ(ZB_api_TWSMGetAllBends(s.body, &bends, &count), 0);
  std::vector<int32_t> listed(bends, bends + count);
  std::free(bends);
  ASSERT_FALSE(listed.empty());
  ASSERT_EQ(ZB_api_unbend(s.body, s.tab, T, listed.data(), static_cast<uint32_t>(listed.size()), 4, 1, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(s.body), T * D * L, 1e-9 * T * D * L);
}

// A request off the part's sheet is refused with the tab and the session as they were: a thickness
// 1e-6 either side of the tab's (the web was not found across it and the update dropped it: 0 with
// 2243 of the tab's 4000 gone), and an outer radius 1e-8 above the thickness (an inner radius the
// bend folds sharp: 0, then the unbend answered 900). The inner radius 1e-5 builds the bend of
// its closed form and unbends to the whole tab.
TEST(BendFromTabExport, ABendOffThePartsSheetIsRefused) {
  const double a = kPi / 2;
  struct Case {
    const char *name;
    double R, thickness;
  };
  for (const Case &c : {Case{"thickness 1 - 1e-6", 3, T - 1e-6}, Case{"thickness 1 + 1e-6", 3, T + 1e-6},
                        Case{"inner radius 1e-8", T + 1e-8, T}}) {
    const StripTab s = MakeStripTab(a, c.R);
    ASSERT_NE(s.strip, 0);
    const int32_t strip[1] = {static_cast<int32_t>(s.strip)};
    refusals::ExpectRefused(s.body, {{c.name, [&] {
                                        return ZB_api_CreateBendFromTab(s.body, s.tab, 1, strip, c.R, a, 0.4, c.thickness,
                                                                        0, 0);
                                      }}});
  }
  const double R = T + 1e-5;
  ExpectBuiltAndLaidFlat(MakeStripTab(a, R), R, a);
}

// A turn too small to lay flat again is refused with the tab as it was: from 1e-8 to 1.3e-3 the
// update split the bend's faces (19 for 14, the volume short) and the unbend then answered 900.
// The narrowest strip is 1e-3, which folds to a quarter turn and back. A turn of 2e-3 builds its
// closed form and lays flat to the whole tab.
TEST(BendFromTabExport, ATurnTooSmallToLayFlatIsRefused) {
  const double R = 3, narrowest = 1e-3;
  for (double a : {1e-8, 1e-6, 1e-3, 1.3e-3}) {
    const StripTab s = MakeStripTab(a, R, narrowest);
    ASSERT_NE(s.strip, 0);
    const int32_t strip[1] = {static_cast<int32_t>(s.strip)};
    char name[32];
    std::snprintf(name, sizeof name, "turn %g", a);
    refusals::ExpectRefused(s.body, {{name, [&] {
                                        return ZB_api_CreateBendFromTab(s.body, s.tab, 1, strip, R, a, 0.4, T, 0, 0);
                                      }}});
    QZ_tag_t body = s.body;
    QZ_ENTITY_delete(1, &body);
  }
  const double a = 2e-3;
  const StripTab s = MakeStripTab(a, R);
  const size_t tabFaces = kfix::Ask(QZ_BODY_ask_faces, s.body).size();
  // Each side face parts into the tab's, the bend's end and the web's.
  ExpectBuiltAndLaidFlat(s, R, a, tabFaces + 4);
  QZ_tag_t body = s.body;
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace bend_from_tab_export_test
