// A flange whose profile runs flush with an end of the tab's edge, against one inside the edge
// and one over the whole edge, measured through the exports on the tab 200 x 150 x 2 of the relief
// tests (x 0..200, y 0..150, z 0..2) with its flange on the edge y = 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model_snapshot.h"
#include "relief_fixtures.h"

namespace flush_flange_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kRelieved = 3, kOutside = 9, kRectangular = 51;
constexpr double kR = 2.0, kT = 2.0, kTop = 30.0;

QZ_tag_t EdgeOfFaces(QZ_tag_t a, QZ_tag_t b) {
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, a))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, b), e)) return e;
  return 0;
}

struct Made {
  QZ_tag_t body = 0, profile = 0;
  int status = -1;
};

// The flange of relieftest::MakeFlangedTab over x0..x1 at the position code given.
Made MakeFlange(double x0, double x1, int position, int reliefKind, double width, unsigned version,
                snap::Part *before) {
  Made m;
  const QZ_AXIS2_sf_t basis{{{100, 75, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  if (QZ_BODY_create_sheet_rectangle(200, 150, &basis, &m.body) || ZB_api_create_tab(m.body, 0, 0, 1, kT, 1))
    return m;
  const QZ_tag_t side = kbt::FaceAt(m.body, 1, 0.0), bottom = kbt::FaceAt(m.body, 2, 0.0);
  // Position 9 keeps the whole tab and stands the bend outside it, on the side face's plane.
  const double y = position == kOutside ? 0.0 : 2.0;
  m.profile = kbt::PolylineWire({{x0, y, 0}, {x0, y, kTop}, {x1, y, kTop}, {x1, y, 0}});
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, m.profile)) {
    QZ_VECTOR_t a{}, b{};
    if (QZ_EDGE_find_end_tangents(e, &a, nullptr, &b, nullptr)) return m;
    if ((a.coord[2] < 1e-9 || b.coord[2] < 1e-9) && KrMMNKRSetSegmentId(0, e, a.coord[0] < (x0 + x1) / 2 ? 7 : 9, 0))
      return m;
  }
  const TWSMFlangeParams p{.body = m.body,
                           .profile = m.profile,
                           .sideFace = side,
                           .edge = EdgeOfFaces(side, bottom),
                           .thickness = kT,
                           .positionCode = position,
                           .bendRadius = kR,
                           .neutralFactor = 0.5,
                           .bendAngle = kPi / 2,
                           .reliefType = reliefKind,
                           .reliefWidth = width,
                           .reliefDepth = 0.0,
                           .extentCode = 13,
                           .offsetCode = 44,
                           .offset = 0.0,
                           .secondNamingTag = 0,
                           .computeVersion = version,
                           .extendRelief = 0,
                           .wantSyncData = 0,
                           .syncData = nullptr};
  if (before) *before = snap::Take(m.body);
  m.status = ZB_api_create_flange(p);
  return m;
}

struct Span {
  const char *what;
  double x0, x1;
  int insideEnds;  // ends short of the edge's ends, each with a relief when one is cut
};
constexpr Span kSpans[] = {{"inside", 20, 100, 2},
                           {"flush at start", 0, 100, 1},
                           {"flush at end", 100, 200, 1},
                           {"whole edge", 0, 200, 0}};

// The quarter bend of length L holds (pi / 4)((R + T)^2 - R^2) L; the leg stands from the bend's
// end at z = R + T up to the profile's top. Cut in (position 3), the bend takes the strip of the
// tab under it, R + T wide, and each end short of the edge a relief of width 2 and that depth;
// outside (position 9) the whole tab stays and the bend stands beyond y = 0.
TEST(FlushFlange, AFlangeFlushWithAnEndOfTheEdgeKeepsTheTab) {
  // Version 1 cuts the relief with the older tool, which had a fault of its own at a flush end.
  for (unsigned version : {1u, 7u}) {
    for (bool relieved : {true, false}) {
      for (const Span &s : kSpans) {
        SCOPED_TRACE(std::string(s.what) + (relieved ? ", relieved" : ", bend outside") + ", version " +
                     std::to_string(version));
        Made m = MakeFlange(s.x0, s.x1, relieved ? kRelieved : kOutside, kRectangular, 2.0, version, nullptr);
        ASSERT_EQ(m.status, 0);
        const double L = s.x1 - s.x0, strip = kR + kT;
        double expected = 200.0 * 150.0 * kT + kPi / 4 * (strip * strip - kR * kR) * L + (kTop - strip) * kT * L;
        if (relieved) expected -= strip * kT * L + s.insideEnds * 2.0 * strip * kT;
        EXPECT_NEAR(kfix::Volume(m.body), expected, 1e-6);
        // One solid: the void outside and one solid region.
        EXPECT_EQ(kfix::Ask(QZ_BODY_ask_regions, m.body).size(), 2u);
        kfix::ExpectValid(m.body);
        const QZ_BOX_t box = ktest::Box(m.body);
        const double expectedBox[6] = {0, relieved ? 0.0 : -strip, 0, 200, 150, kTop};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expectedBox[i], 1e-6) << "box coordinate " << i;
        QZ_tag_t bodies[2] = {m.body, m.profile};
        EXPECT_EQ(QZ_ENTITY_delete(2, bodies), 0);
      }
    }
  }
}

// The relief of version 7 cannot be cut with no width at an end short of the edge: the flange is
// refused and the tab left as it was. With no such end no relief is cut and the flange stands.
TEST(FlushFlange, AReliefOfNoWidthAtAnEndShortOfTheEdgeIsRefusedCleanly) {
  for (const Span &s : kSpans) {
    SCOPED_TRACE(s.what);
    snap::Part before;
    Made m = MakeFlange(s.x0, s.x1, kRelieved, kRectangular, 0.0, 7, &before);
    if (s.insideEnds > 0) {
      EXPECT_EQ(m.status, 900);
      EXPECT_EQ(snap::Diff(before, snap::Take(m.body)), "");
    } else {
      ASSERT_EQ(m.status, 0);
      const double L = s.x1 - s.x0, strip = kR + kT;
      EXPECT_NEAR(kfix::Volume(m.body),
                  200.0 * 150.0 * kT - strip * kT * L + kPi / 4 * (strip * strip - kR * kR) * L + (kTop - strip) * kT * L,
                  1e-6);
    }
    QZ_tag_t bodies[2] = {m.body, m.profile};
    EXPECT_EQ(QZ_ENTITY_delete(2, bodies), 0);
  }
}

}  // namespace

}  // namespace flush_flange_test
