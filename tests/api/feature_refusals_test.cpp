// Requests the newer features cannot build, made through the exports as a host makes them, one
// table per family of exports. Every row answers 900 and leaves the model as it was: the part's
// volume, its faces, edges and vertices by tag and every attribute on them, and no new entity
// alive in the session. Several rows were answered 0 before: a negative bend angle swung the
// flange through the part, a NaN gap closed the corner, a closure or treatment code that is none
// was read as another, a list of dead tags did nothing and succeeded.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bend_edit_fixtures.h"
#include "feature_tray.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "refusal_rows.h"
#include "moniker/moniker_table.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

namespace feature_refusals_test {

namespace {

// ExpectRefused judges the rows handed to it; this constant is for the base contour flange calls,
// which are checked by hand because there is no part yet to compare.
constexpr int32_t kFailed = 900;
constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Sheet thickness handed to the exports. It agrees with the tray's T 2 and with the tabs made 2
// thick, so a row is not refused merely for a thickness that does not match its part.
constexpr double T = 2;

using refusals::ExpectRefused;
using refusals::Row;

// The flanged tray (200 x 150, flanges 40 high, R 2, T 2) and its four corner edges.
struct Tray {
  // Tags are kept as int32_t because the exports take their lists as int32_t pointers; a test can
  // pass bends.data() or one element without converting.
  smparts::FlangedTray tray;
  std::vector<int32_t> bends, corners;
  int32_t edge = 0, vertex = 0;  // a top edge of the bottom and one of its vertices
};

// The function returns a value, so it can only use EXPECT: ASSERT needs a function returning void.
// A tray that fails to build is reported here, but the calling test still runs on.
Tray MakeTray() {
  Tray t;
  t.tray = smparts::MakeFlangedTray();
  EXPECT_EQ(t.tray.status, 0);
  t.bends.assign(t.tray.bends.begin(), t.tray.bends.end());
  t.corners = featuretray::CornerEdgesBetween(t.tray.bends);
  EXPECT_EQ(t.corners.size(), 4u);
  t.edge = kfix::Ask(QZ_FACE_ask_edges, t.tray.bottom).front();
  QZ_tag_t ends[2] = {0, 0};
  EXPECT_EQ(QZ_EDGE_ask_vertices(t.edge, ends), 0);
  t.vertex = ends[0];
  return t;
}

// Both exports share one signature, so one table serves the two through a function pointer. Each
// row spoils one argument and keeps the others usable, so a refusal points at the argument the row
// names.
TEST(FeatureRefusals, BendAngleEditsTakeAnAngleOfABend) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body, bottom = t.tray.bottom;
  // Tag 0 stands for a dead entity, while t.edge is alive but of the wrong class. The two need
  // separate rows, since a check that a tag is alive would let the edge through.
  const int32_t bend[1] = {t.bends[0]}, dead[2] = {0, 0}, edge[1] = {t.edge};
  using Edit = int32_t (*)(int32_t, int32_t, double, double, const int32_t *, uint32_t, int32_t, int32_t);
  std::vector<Row> rows;
  // The rows run in ExpectRefused, after this loop has ended, so the lambdas copy what they use:
  // the function pointer, the angle and the tag arrays. A reference to a loop variable would
  // dangle by then.
  for (auto [name, edit] : {std::pair<const char *, Edit>{"ChangeBendAngle", ZB_api_ChangeBendAngle},
                            {"DirectAngleEdit", ZB_api_DirectAngleEdit}}) {
    const std::string n = name;
    // The values lie on both sides of the range: zero and below, then 4.0 and 2 pi, which are
    // beyond pi (about 3.14). NaN has its own place because each ordered comparison with it is
    // false, so a test such as angle <= 0 || angle > pi does not catch it.
    for (double angle : {-1.0, 0.0, -kPi / 2, 4.0, 2 * kPi, kNaN})
      rows.push_back({n + " angle " + std::to_string(angle), [=] { return edit(body, bottom, T, angle, bend, 1, 0, 0); }});
    // An angle of 2.0 lies between 0 and pi, so in these three rows the bend list or the
    // stationary face is what is wrong.
    rows.push_back({n + " dead bends", [=] { return edit(body, bottom, T, 2.0, dead, 2, 0, 0); }});
    rows.push_back({n + " an edge for a bend", [=] { return edit(body, bottom, T, 2.0, edge, 1, 0, 0); }});
    rows.push_back({n + " dead stationary face", [=] { return edit(body, 0, T, 2.0, bend, 1, 0, 0); }});
  }
  ExpectRefused(body, rows);
}

// The count passed with each list equals its length, 4 or 1, so the refusal comes from the tags
// and not from a count that runs past the array. The rows may capture by reference, as the locals
// outlive the call that runs them.
TEST(FeatureRefusals, UnbendAndRebendRefuseDeadBends) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body, bottom = t.tray.bottom;
  const int32_t dead[4] = {0, 0, 0, 0}, edges[1] = {t.edge};
  std::vector<int32_t> mixed = t.bends;
  // The dead tag goes last, behind three live bends. An export that worked through the list as it
  // read it would have unfolded those three before meeting the 0, and the comparison of the part
  // would show it.
  mixed.back() = 0;
  ExpectRefused(body, {
      {"unbend, dead bends", [&] { return ZB_api_unbend(body, bottom, T, dead, 4, 4, 1, 0, 0); }},
      {"unbend, one dead among the bends", [&] { return ZB_api_unbend(body, bottom, T, mixed.data(), 4, 4, 1, 0, 0); }},
      {"unbend, an edge for a bend", [&] { return ZB_api_unbend(body, bottom, T, edges, 1, 4, 1, 0, 0); }},
      {"rebend, dead bends", [&] { return ZB_api_rebend(dead, 4, bottom, T, body, 4, 1, 0, 0); }},
      {"rebend, an edge for a bend", [&] { return ZB_api_rebend(edges, 1, bottom, T, body, 4, 1, 0, 0); }},
  });
}

// The other exports that take a list of faces refuse a dead tag in it rather than pass it over.
TEST(FeatureRefusals, FaceListsWithDeadTagsAreRefused) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  // The mixed list has a live bend first, so looking at the first tag alone is not enough to
  // refuse it. The edge list repeats one live edge, which gives two valid tags of a class that is
  // not a face.
  const int32_t dead[2] = {0, 0}, mixed[2] = {t.bends[0], 0}, edges[2] = {t.edge, t.edge};
  // The chaining export needs somewhere to write its answer; the value is not looked at, since the
  // row is about the status and the part.
  int32_t unused = 0;
  ExpectRefused(body, {
      {"reset refold matrix, dead bends", [&] { return ZB_api_TWSMResetRefoldMatrix(2, dead, T); }},
      {"reset refold matrix, one dead", [&] { return ZB_api_TWSMResetRefoldMatrix(2, mixed, T); }},
      {"bend attributes on face pairs, dead faces",
       [&] { return ZB_api_PlaceSMBendAttrsOnBothFaces(2, dead, dead, kPi / 2, 0.5); }},
      {"face attributes on face pairs, edges", [&] { return ZB_api_PlaceSMFaceAttrsOnBothFaces(2, edges, edges); }},
      {"bend chaining, dead bends",
       [&] { return ZB_api_CheckUnfoldBendChaining(t.tray.bottom, 2, dead, &unused); }},
  });
}

TEST(FeatureRefusals, CloseCornerReadsOnlyItsCodes) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  const std::vector<int32_t> corners = t.corners;
  const int32_t dead[2] = {0, 0};
  // Fixes the arguments the rows do not vary. The diameter is a fresh local on each call, so
  // nothing one row might write there reaches the next, and version 7 is the default so that just
  // one row has to name an older one.
  auto close = [&](const int32_t *edges, uint32_t n, int32_t closure, int32_t treatment, double gap, int version = 7) {
    double diameter = 0;
    return ZB_api_close_corner(body, edges, n, closure, T, treatment, &diameter, gap, 0, version, 0, 0, 0, 0, 0, 0, 0,
                               0, nullptr, 0);
  };
  // The mask starts at 104, so four edges allow 104 to 119. The 120 row has bit 4 set, for which
  // there is no edge. The 106 row is 104 + 2 and would fit four edges; there it is version 5 that
  // rules a mask out.
  std::vector<Row> rows = {
      {"NaN gap", [&] { return close(corners.data(), 4, 103, 105, kNaN); }},
      {"negative gap", [&] { return close(corners.data(), 4, 103, 105, -0.2); }},
      {"dead corner edges", [&] { return close(dead, 2, 103, 105, 0.2); }},
      // Four corner edges carry a mask of four bits: 104 + 16 is one too many.
      {"closure mask beyond the edges", [&] { return close(corners.data(), 4, 120, 105, 0.2); }},
      {"closure mask below version 6", [&] { return close(corners.data(), 4, 106, 105, 0.2, 5); }},
  };
  // 102 lies just under the 103 used by the other rows, and INT_MIN is there because subtracting
  // the mask's base of 104 from it would overflow. The closure is captured by value since the loop
  // variable is gone when the row runs; close and corners outlive the rows and can be referenced.
  for (int32_t closure : {INT_MIN, 0, 1, -1, 44, 102, 173, INT_MAX})
    rows.push_back({"closure " + std::to_string(closure), [&, closure] { return close(corners.data(), 4, closure, 105, 0.2); }});
  // The closure stays at 103 and the gap at 0.2, so the treatment code alone differs from one row
  // to the next.
  for (int32_t treatment : {0, -1, INT_MIN, 43, 108, 223, INT_MAX})
    rows.push_back(
        {"treatment " + std::to_string(treatment), [&, treatment] { return close(corners.data(), 4, 103, treatment, 0.2); }});
  ExpectRefused(body, rows);
}

// A mask that fits the edges is read as one: corner edges with bit 1 close by 105, the others by
// 104, and the corners close.
TEST(FeatureRefusals, CloseCornerTakesAMaskThatFitsTheEdges) {
  const Tray t = MakeTray();
  const double open = kfix::Volume(t.tray.body);
  double diameter = 0;
  // 0b1010 is 10, so the closure passed is 114, with bits 1 and 3 set. That is within the 104 to
  // 119 that four edges allow, unlike the 120 refused in the table above.
  ASSERT_EQ(ZB_api_close_corner(t.tray.body, t.corners.data(), 4, 104 + 0b1010, T, 105, &diameter, 0.2, 1, 7, 0, 0, 0,
                                0, 0, 0, 0, 0, nullptr, 0),
            0);
  // A status of 0 alone could come from a call that did nothing. Closing the corners adds
  // material, so the volume must have grown strictly.
  EXPECT_GT(kfix::Volume(t.tray.body), open);
  kfix::ExpectValid(t.tray.body);
}

TEST(FeatureRefusals, ContourFlangesAndHemTakePlanarProfilesAndLiveEdges) {
  const QZ_tag_t tab = snap::MakeTab(200, 150, 2);
  QZ_tag_t front = 0;  // the top face's edge along y = -75
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, kbt::FaceAt(tab, 2, 2))) {
    const QZ_BOX_t box = ktest::Box(e);
    // Coordinates 1 and 4 of the box are its least and greatest y. Both must be -75: the two side
    // edges of the top face touch that line with one end only and would pass a test of the minimum
    // alone.
    if (std::fabs(box.coord[1] + 75) < 1e-9 && std::fabs(box.coord[4] + 75) < 1e-9) front = e;
  }
  ASSERT_NE(front, 0);
  // Segment ids on every profile edge, as the host sets them.
  auto profile = [](const std::vector<std::array<double, 3>> &points) {
    const QZ_tag_t wire = kbt::PolylineWire(points);
    int id = 1;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, wire)) EXPECT_EQ(ZB_SetSegmentId(e, id++, 0), 0);
    return wire;
  };
  // Run along +y, the profile's plane is not square to the run: its second segment climbs in z
  // as it goes. The base flange made of it had a corner face that is no bend.
  const QZ_tag_t twisted = profile({{0, 0, 0}, {60, 0, 0}, {60, 20, 35}});
  // In no plane at all.
  const QZ_tag_t warped = profile({{0, 0, 0}, {60, 0, 0}, {60, 0, 35}, {60, 20, 35}});
  // The usable profile: it starts at the front edge's end (-100, -75, 2) and rises straight to z =
  // 40. It goes with the rows whose fault is in the connect edge or the chain.
  const QZ_tag_t standing = profile({{-100, -75, 2}, {-100, -75, 40}});
  for (QZ_tag_t p : {twisted, warped}) {
    const snap::Part profileBefore = snap::Take(p);
    // The base flange starts from a profile and has no part to compare, so the check is made by
    // hand here. The highest tag has to be read before the call, as it is the mark from which new
    // entities are counted.
    const QZ_tag_t since = snap::HighestTag();
    EXPECT_EQ(ZB_api_base_contour_flange(p, T, 2, 2, 0, 1, 0, 100, 13, 2, 0, 0.5, 44, 77, 44, 0, 0, 0, 0, 0, 0, 0, 0,
                                         nullptr, 0, nullptr),
              kFailed);
    EXPECT_EQ(snap::Diff(profileBefore, snap::Take(p)), "");
    EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  }

  const int32_t dead[2] = {0, 0}, edges[1] = {static_cast<int32_t>(front)};
  // These lambdas hold the long argument lists at fixed values and leave open only what the rows
  // spoil. A new parameter in an export has to be added in one place for the whole table.
  auto secondary = [&](int32_t wire, int32_t connect) {
    return ZB_api_secondary_contour_flange(tab, wire, connect, T, 2, 0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, 44, 76,
                                           76, 0, 0, 0, 0, 0, 0, 0, 8, 0, nullptr, 0, nullptr);
  };
  auto chained = [&](int32_t wire, const int32_t *chain, uint32_t n) {
    return ZB_api_chained_contour_flange(tab, wire, front, chain, n, T, 2, 0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56,
                                         44, 76, 76, 0, 0, 0, 0, 0, 0, 0, 175, 0, 8, 0, 2, 0, nullptr, 0, nullptr);
  };
  auto hem = [&](const int32_t *e, uint32_t n, int32_t type) {
    return ZB_api_CreateHemFlange(tab, e, n, type, 2, 20, 0, 0, 0, 0, 44, 0, 0, 44, 0, 0, 0.5, 8, nullptr, 0, nullptr);
  };
  ExpectRefused(tab, {
      {"secondary, profile in no plane", [&] { return secondary(twisted, front); }},
      {"secondary, dead connect edge", [&] { return secondary(standing, 0); }},
      {"secondary, a face for the connect edge", [&] { return secondary(standing, kbt::FaceAt(tab, 2, 2)); }},
      {"chained, profile in no plane", [&] { return chained(twisted, edges, 1); }},
      {"chained, dead chain", [&] { return chained(standing, dead, 2); }},
      {"hem, dead edges", [&] { return hem(dead, 2, 208); }},
      {"hem, type 206", [&] { return hem(edges, 1, 206); }},
      {"hem, type 214", [&] { return hem(edges, 1, 214); }},
      {"hem, type -1", [&] { return hem(edges, 1, -1); }},
  });
  // The profiles are bodies of their own and do not go away with the tab, so all four are deleted
  // here, after the table has made its last comparison.
  QZ_tag_t made[4] = {tab, twisted, warped, standing};
  QZ_ENTITY_delete(4, made);
}

TEST(FeatureRefusals, InsertedBendJogAndBreakCornerReadOnlyTheirCodes) {
  const QZ_tag_t body = bendfix::MakeFlatTab(T);
  // The bend line lies on the tab's upper side, at z = 2 = T, and crosses it at x = 100 from y = 0
  // to 150. It is a single segment, so the one id 1 is enough.
  const QZ_tag_t line = kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}});
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, line)) ASSERT_EQ(ZB_SetSegmentId(e, 1, 0), 0);
  // The rows start from angle pi / 2, direction 7, side 2 and position 3 and change one of them at
  // a time.
  auto insert = [&](double angle, int32_t direction, int32_t side, int32_t position) {
    return ZB_api_insert_bend(body, line, T, 2, angle, 0, 0, 1, direction, side, position, 51, 2, 1, 0, 0, 0, 0, 0.5,
                              0, 0, nullptr);
  };
  auto jog = [&](double angle, double height, int32_t direction, int32_t position) {
    return ZB_api_jog(body, line, 0, 0, 1, T, 2, angle, height, 0, direction, 2, position, 51, 2, 1, 0, 0, 0, 1, 0.5,
                      0, 0, nullptr);
  };
  const int32_t corner[1] = {static_cast<int32_t>(kfix::Ask(QZ_BODY_ask_edges, body).front())}, dead[1] = {0};
  std::vector<Row> rows;
  for (int32_t position : {0, -1, 6, INT_MAX, INT_MIN})
    rows.push_back({"insert, position " + std::to_string(position), [&, position] { return insert(kPi / 2, 7, 2, position); }});
  for (double angle : {-1.0, 0.0, 4.0, kNaN})
    rows.push_back({"insert, angle " + std::to_string(angle), [&, angle] { return insert(angle, 7, 2, 3); }});
  rows.push_back({"insert, direction 0", [&] { return insert(kPi / 2, 0, 2, 3); }});
  rows.push_back({"insert, side 3", [&] { return insert(kPi / 2, 7, 3, 3); }});
  // Position 3 is among the refused ones here, although the insert rows pass it as their ordinary
  // value; the jog rows use 4 instead. The two exports do not read the same set of position codes.
  for (int32_t position : {0, 3, 6, INT_MAX})
    rows.push_back({"jog, position " + std::to_string(position), [&, position] { return jog(kPi / 2, 20, 7, position); }});
  for (double angle : {-1.0, 0.0, kNaN})
    rows.push_back({"jog, angle " + std::to_string(angle), [&, angle] { return jog(angle, 20, 7, 4); }});
  for (double height : {0.0, -20.0})
    rows.push_back({"jog, height " + std::to_string(height), [&, height] { return jog(kPi / 2, height, 7, 4); }});
  rows.push_back({"jog, direction -1", [&] { return jog(kPi / 2, 20, -1, 4); }});
  rows.push_back({"break corner, dead corner", [&] { return ZB_api_place_brkcnr(body, dead, 1, 1.0, 39, 10); }});
  // Type 40 lies between 39 and 41, which the neighbouring rows pass, so a check of the range 39
  // to 41 would wrongly let it in.
  rows.push_back({"break corner, type 40", [&] { return ZB_api_place_brkcnr(body, corner, 1, 1.0, 40, 10); }});
  for (double value : {0.0, -1.0, kNaN})
    rows.push_back({"break corner, value " + std::to_string(value),
                    [&, value] { return ZB_api_place_brkcnr(body, corner, 1, value, 41, 10); }});
  ExpectRefused(body, rows);
  QZ_tag_t made[2] = {body, line};
  QZ_ENTITY_delete(2, made);
}

TEST(FeatureRefusals, FlatPatternTakesItsSwitchAndAReferenceVertex) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  int32_t detail = 0, count = 0, transform = 0, *curves = nullptr, *kinds = nullptr, *codes = nullptr;
  double *intervals = nullptr;
  // The count is cleared before each call, so a number left by one row cannot pass for the result
  // of the next. The edge is always a live one; the vertex and the make-flat switch are what the
  // rows vary.
  auto curvesOf = [&](int32_t vertex, int32_t option) {
    count = 0;
    return ZB_api_get_flat_pattern_curves(body, t.edge, vertex, option, &detail, &curves, &intervals, &kinds, &codes,
                                          &count, &transform);
  };
  std::vector<Row> rows;
  // -1 and 2 are the nearest values outside a switch of 0 and 1, so reading any nonzero number as
  // true would not refuse them.
  for (int32_t option : {-1, 2, INT_MAX, INT_MIN})
    rows.push_back({"curves, make-flat " + std::to_string(option), [&, option] { return curvesOf(t.vertex, option); }});
  rows.push_back({"curves, vertex 0", [&] { return curvesOf(0, 1); }});
  rows.push_back({"curves, a face for the vertex", [&] { return curvesOf(t.tray.bottom, 1); }});
  rows.push_back({"flatten, vertex 0", [&] {
                    return ZB_api_FlattenAsSolid(body, t.edge, 0, 0, 0, 13, 44, 44, 0, 0, 44, 44, 0, 0, 1, 0, 0);
                  }});
  ExpectRefused(body, rows);
}

// Statuses that were not the one failure status: the kernel's argument codes, a geometry
// library's numbers, the library's own negative code.
TEST(FeatureRefusals, EveryFailureIs900) {
  const QZ_tag_t tab = snap::MakeTab(20, 10, 2);
  const QZ_tag_t top = kbt::FaceAt(tab, 2, 2);
  // The last point repeats the first to close the outline, which lies on the top face at z = 2. No
  // segment ids are set on its edges, unlike the profiles in the tests above, and the
  // unnamed-profile row depends on that.
  const QZ_tag_t square = kbt::PolylineWire({{5, 2, 2}, {15, 2, 2}, {15, 8, 2}, {5, 8, 2}, {5, 2, 2}});
  int32_t edge = 7, convexity = 7;
  // The tab exports take the body by address, so they get this copy; tab itself stays constant for
  // the comparison and for the deletion at the end.
  int32_t body = tab;
  ExpectRefused(tab, {
      {"edge with segment id, dead body", [&] { return ZB_api_FindEdgeWithThisSegId(0, 1, &edge); }},
      {"edge with segment id, a face for the body", [&] { return ZB_api_FindEdgeWithThisSegId(top, 1, &edge); }},
      {"edge convexity, dead edge", [&] { return ZB_api_FindEdgeConvexity(0, &convexity); }},
      {"edge convexity, a face", [&] { return ZB_api_FindEdgeConvexity(top, &convexity); }},
      {"closed-profile tab, dead sketch face", [&] { return ZB_api_sec_tab_closed_profile(&body, square, 0, 0, 0, 1, 2); }},
      {"closed-profile tab, unnamed profile", [&] { return ZB_api_sec_tab_closed_profile(&body, square, top, 0, 0, 1, 2); }},
      {"closed-profile tab, far direction", [&] { return ZB_api_sec_tab_closed_profile(&body, square, top, 1e9, 0, 1, 2); }},
      {"open-profile tab, dead sketch face",
       [&] { return ZB_api_sec_tab_open_profile(&body, square, 0, 0, 0, 1, 2, 4, 20); }},
  });
  // It started at 7, so a 0 shows that the refused search cleared its answer instead of leaving
  // the caller's old value to be taken for an edge.
  EXPECT_EQ(edge, 0);
  QZ_tag_t made[2] = {tab, square};
  QZ_ENTITY_delete(2, made);
}

}  // namespace

}  // namespace feature_refusals_test
