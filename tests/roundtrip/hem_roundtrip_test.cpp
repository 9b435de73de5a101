// Round trips of the hems 207-213, each folded over the front top edge of a tab (W x D x T about
// the origin, the edge y = -D/2, z = T) through the hem export as a host builds it. With K 1/2 a
// hem's material runs along its neutral line, so every folded volume is W T (D + the developed
// length of the hem), the flat's extent across the edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "roundtrip_support.h"

namespace hem_roundtrip_test {

namespace {

using roundtrip::kPi;
using roundtrip::Part;
using roundtrip::Row;

// How far short of its limit the largest curl is swept: 0.05 degree.
constexpr double kLimitShort = 0.05 * kPi / 180;

// The tab and the hem's values: first length a, offset e, second length c, sweep g (radians).
struct Hem {
  int type = 208;
  double W = 100, D = 60, T = 1.5, R = 2, a = 0, e = 0, c = 0, g = 0;
};

Part Hemmed(const Hem &h) {
  Part p;
  p.body = roundtrip::Tab(-h.W / 2, -h.D / 2, h.W / 2, h.D / 2, h.T);
  const int32_t edge = p.body ? roundtrip::EdgeBetween(p.body, {-h.W / 2, -h.D / 2, h.T}, {h.W / 2, -h.D / 2, h.T}) : 0;
  if (!edge) return {p.body, 0, 1};
  p.status = ZB_api_CreateHemFlange(p.body, &edge, 1, h.type, h.R, h.a, h.e, h.c, h.g, 0, 44, 0, 0, 44, 0, 0, 0.5, 8,
                                    nullptr, 0, nullptr);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

// The hem's developed length at K 1/2: each fold's neutral radius (inner radius + T/2) times its
// turn, plus the straight runs. The flat hem folds by 2e-6 whatever R is given; the loop's reverse
// arc has the inner radius e and turns through acos((e + T) / (R + e + T)).
double Developed(const Hem &h) {
  const double n = h.R + h.T / 2;
  switch (h.type) {
    case 207: return (2e-6 + h.T / 2) * kPi + h.a;
    case 208: return n * kPi + h.a;
    case 209:
    case 210: return n * kPi + h.a + (h.e + h.T / 2) * kPi + h.c;
    case 211: return n * h.g;
    case 212: return n * (2 * kPi - 2 * std::atan(h.a / (h.R - 2e-6))) + h.a;
    default: return (h.e + h.T / 2) * std::acos((h.e + h.T) / (h.R + h.e + h.T)) + n * h.g;
  }
}

Row HemRow(const char *name, const Hem &h, const char *formula) {
  const double across = h.D + Developed(h);
  return Row{.name = name,
             .build = [h] { return Hemmed(h); },
             .thickness = h.T,
             .volume = h.W * h.T * across,
             .formula = formula,
             .flat = {h.W, across, h.T},
             .outline = 2 * (h.W + across),
             // The closed loop's return ends on the tab's top face, which the fold parts along the
             // line it touches; the flat has the top face whole (10 faces for the fold's 11).
             .flatFaces = h.type == 212 ? 10 : 0};
}

TEST(HemRoundTrip, EveryHemTypeFoldsBackAsBuilt) {
  const Row rows[] = {
      // The flat hem folds by 2e-6: its return lies 4e-6 over the tab, which neither the cuts at
      // its bend lines nor the refold's joins may close, also in the flat exports.
      HemRow("flat hem 207, 110 x 70 x 1.2, a 10", {.type = 207, .W = 110, .D = 70, .T = 1.2, .a = 10},
             "W T (D + (2e-6 + T/2) pi + a)"),
      HemRow("flat hem 207, 200 x 150 x 2, a 25", {.type = 207, .W = 200, .D = 150, .T = 2, .a = 25},
             "W T (D + (2e-6 + T/2) pi + a)"),
      HemRow("open hem 208, 100 x 60 x 1.5, R 2, a 20", {.type = 208, .R = 2, .a = 20},
             "W T (D + (R + T/2) pi + a)"),
      HemRow("open hem 208, 200 x 150 x 2, R 3, a 15", {.type = 208, .W = 200, .D = 150, .T = 2, .R = 3, .a = 15},
             "W T (D + (R + T/2) pi + a)"),
      HemRow("S-fold 209, 100 x 60 x 1.5, R 2, a 20, e 0.5, c 10",
             {.type = 209, .R = 2, .a = 20, .e = 0.5, .c = 10}, "W T (D + (R + T/2) pi + a + (e + T/2) pi + c)"),
      HemRow("S-fold 209, 200 x 150 x 2, R 3, a 15, e 1, c 8",
             {.type = 209, .W = 200, .D = 150, .T = 2, .R = 3, .a = 15, .e = 1, .c = 8},
             "W T (D + (R + T/2) pi + a + (e + T/2) pi + c)"),
      HemRow("reverse S-fold 210, 100 x 60 x 1.5, R 3, a 20, e 0.5, c 10",
             {.type = 210, .R = 3, .a = 20, .e = 0.5, .c = 10}, "W T (D + (R + T/2) pi + a + (e + T/2) pi + c)"),
      HemRow("reverse S-fold 210, 200 x 150 x 2, R 4, a 15, e 0.8, c 8",
             {.type = 210, .W = 200, .D = 150, .T = 2, .R = 4, .a = 15, .e = 0.8, .c = 8},
             "W T (D + (R + T/2) pi + a + (e + T/2) pi + c)"),
      HemRow("curl 211, 100 x 60 x 1.5, R 2, 90 degrees", {.type = 211, .R = 2, .g = kPi / 2},
             "W T (D + (R + T/2) g)"),
      HemRow("curl 211, 100 x 60 x 1.5, R 2, 135 degrees", {.type = 211, .R = 2, .g = 0.75 * kPi},
             "W T (D + (R + T/2) g)"),
      HemRow("curl 211, 200 x 150 x 2, R 3, 180 degrees", {.type = 211, .W = 200, .D = 150, .T = 2, .R = 3, .g = kPi},
             "W T (D + (R + T/2) g)"),
      // The largest sweeps: short of 2 pi - acos(R / (R + T)) (304.8 and 306.9 degrees), where the
      // curl's outer face would come down onto the tab.
      HemRow("curl 211, 100 x 60 x 1.5, R 2, 300 degrees", {.type = 211, .R = 2, .g = 5 * kPi / 3},
             "W T (D + (R + T/2) g)"),
      HemRow("curl 211, 200 x 150 x 2, R 3, 300 degrees",
             {.type = 211, .W = 200, .D = 150, .T = 2, .R = 3, .g = 5 * kPi / 3}, "W T (D + (R + T/2) g)"),
      // At the limit less 0.05 degree the outer face ends 0.05 degree short of the tab.
      HemRow("curl 211, 100 x 60 x 1.5, R 2, its limit less 0.05 degree",
             {.type = 211, .R = 2, .g = 2 * kPi - std::acos(2 / 3.5) - kLimitShort}, "W T (D + (R + T/2) g)"),
      HemRow("curl 211, 200 x 150 x 2, R 3, its limit less 0.05 degree",
             {.type = 211, .W = 200, .D = 150, .T = 2, .R = 3, .g = 2 * kPi - std::acos(3 / 5.0) - kLimitShort},
             "W T (D + (R + T/2) g)"),
      // The closed loop's return ends on the tab's top face, a from the edge.
      HemRow("closed loop 212, 100 x 60 x 1.5, R 2, a 20", {.type = 212, .R = 2, .a = 20},
             "W T (D + (R + T/2) (2 pi - 2 atan(a / (R - 2e-6))) + a)"),
      HemRow("closed loop 212, 200 x 150 x 2, R 3, a 8", {.type = 212, .W = 200, .D = 150, .T = 2, .R = 3, .a = 8},
             "W T (D + (R + T/2) (2 pi - 2 atan(a / (R - 2e-6))) + a)"),
      HemRow("loop 213, 100 x 60 x 1.5, R 2, e 1, 180 degrees", {.type = 213, .R = 2, .e = 1, .g = kPi},
             "W T (D + (e + T/2) acos((e + T) / (R + e + T)) + (R + T/2) g)"),
      HemRow("loop 213, 200 x 150 x 2, R 3, e 0.5, 180 degrees",
             {.type = 213, .W = 200, .D = 150, .T = 2, .R = 3, .e = 0.5, .g = kPi},
             "W T (D + (e + T/2) acos((e + T) / (R + e + T)) + (R + T/2) g)"),
      // Its two folds meet with no flat between: the second unbend slices at the line the first
      // one's union left as a straight free-form curve, which the flat's bend centre lines read.
      HemRow("loop 213, 200 x 150 x 2, R 3, e 0.5, 135 degrees",
             {.type = 213, .W = 200, .D = 150, .T = 2, .R = 3, .e = 0.5, .g = 0.75 * kPi},
             "W T (D + (e + T/2) acos((e + T) / (R + e + T)) + (R + T/2) g)"),
      HemRow("loop 213, 100 x 60 x 1.5, R 2, e 1, 120 degrees", {.type = 213, .R = 2, .e = 1, .g = 2 * kPi / 3},
             "W T (D + (e + T/2) acos((e + T) / (R + e + T)) + (R + T/2) g)"),
  };
  for (const Row &row : rows) roundtrip::Run(row);
}

// What cannot come back is refused with the part as it was: a curl swept onto the tab is not
// built; the loop at a quarter and at three eighths of a turn (R 2, e 1)
// unbends its main arc about the reverse arc, a bend with no flat between them, and lays the
// developed arc away from where the reverse arc ends, so the second pass cannot unite the pieces.
TEST(HemRoundTrip, WhatCannotComeBackIsRefusedWithThePartAsItWas) {
  struct Case {
    const char *name;
    Hem hem;
    int unbend, rebend;  // the answers expected; a build refused skips both
  };
  const Case cases[] = {
      {"curl 211 past its limit, 310 degrees", {.type = 211, .R = 2, .g = 310 * kPi / 180}, -1, -1},
      {"loop 213, R 2, e 1, 90 degrees", {.type = 213, .R = 2, .e = 1, .g = kPi / 2}, 900, 0},
      {"loop 213, R 2, e 1, 135 degrees", {.type = 213, .R = 2, .e = 1, .g = 0.75 * kPi}, 900, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    if (k.unbend < 0) {
      const QZ_tag_t tab = roundtrip::Tab(-k.hem.W / 2, -k.hem.D / 2, k.hem.W / 2, k.hem.D / 2, k.hem.T);
      ASSERT_TRUE(tab);
      const roundtrip::Measure before = roundtrip::Take(tab);
      const int32_t edge =
          roundtrip::EdgeBetween(tab, {-k.hem.W / 2, -k.hem.D / 2, k.hem.T}, {k.hem.W / 2, -k.hem.D / 2, k.hem.T});
      EXPECT_EQ(ZB_api_CreateHemFlange(tab, &edge, 1, k.hem.type, k.hem.R, k.hem.a, k.hem.e, k.hem.c, k.hem.g, 0, 44, 0,
                                       0, 44, 0, 0, 0.5, 8, nullptr, 0, nullptr),
                900);
      roundtrip::ExpectSame(before, roundtrip::Take(tab), 1e-9, "the refused curl's tab");
      continue;
    }
    const Part p = Hemmed(k.hem);
    ASSERT_EQ(p.status, 0);
    const roundtrip::Measure folded = roundtrip::Take(p.body);
    const std::vector<int32_t> bends = roundtrip::AllBends(p.body);
    ASSERT_FALSE(bends.empty());
    ASSERT_EQ(ZB_api_unbend(p.body, p.stationary, k.hem.T, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1, 0,
                            0),
              k.unbend);
    if (k.unbend != 0) {
      roundtrip::ExpectSame(folded, roundtrip::Take(p.body), 1e-9, "the part the unbend refused");
      continue;
    }
    const roundtrip::Measure flat = roundtrip::Take(p.body);
    const std::vector<int32_t> flatBends = roundtrip::AllBends(p.body);
    const QZ_tag_t stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
    EXPECT_EQ(ZB_api_rebend(flatBends.data(), static_cast<uint32_t>(flatBends.size()), stationary, k.hem.T, p.body, 4,
                            1, 0, 0),
              k.rebend);
    roundtrip::ExpectSame(flat, roundtrip::Take(p.body), 1e-9, "the flat the rebend refused");
  }
}

// A host may hold the part by an edge of the tab, as the flat exports do: the edge between the
// tab's bottom and its side face, which the edge's faces list in either order. The hems unbend
// about the bottom face it gives and rebend about it.
TEST(HemRoundTrip, UnbendHeldByAnEdgeOfTheTab) {
  const Hem hems[] = {{.type = 207, .W = 110, .D = 70, .T = 1.2, .a = 10}, {.type = 208, .R = 2, .a = 20}};
  for (const Hem &h : hems) {
    SCOPED_TRACE(h.type);
    const Part p = Hemmed(h);
    ASSERT_EQ(p.status, 0);
    const roundtrip::Measure folded = roundtrip::Take(p.body);
    const std::vector<int32_t> bends = roundtrip::AllBends(p.body);
    std::vector<ZB_SheetMetalId> ids;
    for (int32_t b : bends) ids.push_back(roundtrip::IdOf(b));
    const ZB_SheetMetalId bottom = roundtrip::IdOf(p.stationary);
    const int32_t edge = roundtrip::EdgeBetween(p.body, {-h.W / 2, -h.D / 2, 0}, {-h.W / 2, h.D / 2, 0});
    ASSERT_TRUE(edge);
    ASSERT_EQ(ZB_api_unbend(p.body, edge, h.T, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1, 0, 0), 0);
    const roundtrip::Measure flat = roundtrip::Take(p.body);
    EXPECT_NEAR(flat.volume, folded.volume, 1e-9 * folded.volume);
    EXPECT_NEAR(flat.box.coord[4] - flat.box.coord[1], h.D + Developed(h), 1e-9 * h.D);
    EXPECT_NEAR(flat.box.coord[5] - flat.box.coord[2], h.T, 1e-9);
    ASSERT_EQ(roundtrip::RebendByIds(p.body, ids, bottom, h.T, 4), 0);
    roundtrip::ExpectSame(folded, roundtrip::Take(p.body), 1e-9, "rebent about the bottom face");
    QZ_tag_t body = p.body;
    QZ_ENTITY_delete(1, &body);
  }
}

// A host rebends the bend faces ZB_api_TWSMGetAllBends lists after the unbend, in the order it keeps
// them. The loop's four (its two bends, each face either layer), each of them listed first with the
// rest as listed, come back to the folded part, with its curl short of the tab and past it.
TEST(HemRoundTrip, TheLoopFoldsBackWhicheverFlatBendIsListedFirst) {
  for (const double g : {kPi / 2, kPi}) {
    const Hem h{.type = 213, .W = 200, .D = 150, .T = 2, .R = 3, .e = 0.5, .g = g};
    for (std::size_t first = 0; first < 4; ++first) {
      SCOPED_TRACE("sweep " + std::to_string(g) + ", the flat's bend face " + std::to_string(first) + " first");
      const Part p = Hemmed(h);
      ASSERT_EQ(p.status, 0);
      const roundtrip::Measure folded = roundtrip::Take(p.body);
      const ZB_SheetMetalId held = roundtrip::IdOf(p.stationary);
      const std::vector<int32_t> bends = roundtrip::AllBends(p.body);
      ASSERT_EQ(ZB_api_unbend(p.body, p.stationary, h.T, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1, 0, 0),
                0);
      std::vector<int32_t> flat = roundtrip::AllBends(p.body);
      ASSERT_EQ(flat.size(), 4u);
      std::rotate(flat.begin(), flat.begin() + static_cast<std::ptrdiff_t>(first), flat.begin() + first + 1);
      const int32_t rebent = ZB_api_rebend(flat.data(), static_cast<uint32_t>(flat.size()),
                                           static_cast<int32_t>(roundtrip::FaceWithId(p.body, held)), h.T, p.body, 4,
                                           1, 0, 0);
      EXPECT_EQ(rebent, 0);
      if (rebent == 0) roundtrip::ExpectSame(folded, roundtrip::Take(p.body), 1e-9 * h.W, "rebent about the bottom face");
      QZ_tag_t body = p.body;
      QZ_ENTITY_delete(1, &body);
    }
  }
}

}  // namespace

}  // namespace hem_roundtrip_test
