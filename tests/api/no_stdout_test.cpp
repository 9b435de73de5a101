// The host's standard output is the host's: no export writes to it, whether it succeeds or
// fails (the library's failure messages go to standard error). Each family of exports is
// called once to succeed and once to fail with descriptor 1 captured.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bend_edit_fixtures.h"
#include "kernel_fixtures.h"
#include "sm_parts.h"
#include "stream_capture.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

namespace no_stdout_test {

namespace {

constexpr double kPi = 3.141592653589793;

// Copies the bend list out of the array the export allocates, then frees that array through the
// library's own ZB_api_FreeTWMemory. A failed query gives an empty vector, which a caller can't
// tell from a part without bends.
std::vector<int32_t> AllBends(int32_t body) {
  int32_t *bends = nullptr, count = 0;
  if (ZB_api_TWSMGetAllBends(body, &bends, &count) != 0) return {};
  std::vector<int32_t> out(bends, bends + count);
  ZB_api_FreeTWMemory(reinterpret_cast<void **>(&bends));
  return out;
}

// One row of the table. The loop at the end runs succeed and then fail, row after row, so a lambda
// may rely on what earlier ones left in the captured locals.
struct Family {
  const char *name;
  std::function<int32_t()> succeed;  // must answer 0
  std::function<int32_t()> fail;     // must answer a failure
};

TEST(NoStandardOutput, NoExportWritesToTheHostsStandardOutput) {
  // The tray the later families work on is built by the first (four flanges on a tab).
  smparts::FlangedTray tray;
  // These stay 0 or empty until the flange row's succeed has run. The lambdas capture them by
  // reference, so they read the values of the moment they are called, not of the moment the table
  // is built.
  int32_t body = 0, bottom = 0;
  std::vector<int32_t> folded, unbent;  // the bends before the unbend, and the flat ones after it
  // A tag taken to name no entity; most failing halves pass it where an export expects a live
  // body, edge or face.
  const int32_t dead = 999999999;

  // The order of the rows matters: flange fills the shared tray, unbend must come before rebend,
  // and flat pattern uses the tray up last. Rows that would otherwise change the tray on success
  // build a part of their own.
  const std::vector<Family> families = {
      {"flange",
       [&] {
         tray = smparts::MakeFlangedTray();
         body = tray.body;
         bottom = tray.bottom;
         // Taken while the tray is still folded, because both the unbend and the rebend's failing
         // half need these tags later.
         folded = AllBends(body);
         return tray.status;
       },
       [&] {
         TWSMFlangeParams p{};
         p.body = body;
         p.profile = dead;
         return ZB_api_create_flange(p);
       }},
      {"flatten as solid",
       [&] {
         // A second tray rather than a copy of the shared one, so the shared tray stays folded for
         // the later rows.
         const QZ_tag_t copy = smparts::MakeFlangedTray().body;
         const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
         const smparts::EdgeAndVertex ref = smparts::EdgeBetween(copy, from, to);
         return ZB_api_FlattenAsSolid(copy, ref.edge, ref.vertex, 0, 0, 1, 44, 44, 0, 0, 44, 44, 0, 1e-5, 0, 0, 0);
       },
       [&] { return ZB_api_FlattenAsSolid(body, dead, 0, 0, 0, 1, 44, 44, 0, 0, 44, 44, 0, 1e-5, 0, 0, 0); }},
      {"contour flange",
       [] {
         const QZ_tag_t profile = kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}});
         // The three points give a wire of two edges, which get the segment ids 1 and 2 in the
         // order the kernel lists them.
         int id = 1;
         for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, profile)) (void)ZB_SetSegmentId(e, id++, 0);
         return ZB_api_base_contour_flange(profile, 2, 2, 2, 0, 1, 0, 100, 13, 2, 0, 0.5, 44, 77, 44, 0, 0, 0, 0, 0, 0,
                                           0, 0, nullptr, 0, nullptr);
       },
       [&] {
         return ZB_api_base_contour_flange(dead, 2, 2, 2, 0, 1, 0, 100, 13, 2, 0, 0.5, 44, 77, 44, 0, 0, 0, 0, 0, 0, 0,
                                           0, nullptr, 0, nullptr);
       }},
      {"close corner and hem",
       [] {
         const smparts::FlangedTray second = smparts::MakeFlangedTray();
         int32_t corners[4] = {0, 0, 0, 0};
         int found = 0;
         // Tries each unordered pair of bends once. The test on found keeps corners[found] inside
         // the array: after the fourth hit the inner loop no longer runs.
         for (size_t i = 0; i < second.bends.size(); ++i)
           for (size_t j = i + 1; j < second.bends.size() && found < 4; ++j) {
             const int32_t pair[2] = {second.bends[i], second.bends[j]};
             // found moves on only for a pair that answers 0 and a nonzero edge, so the slot of a
             // pair without a corner is written again by the next pair.
             if (ZB_api_FindCornerEdge(pair, 0, &corners[found], nullptr, nullptr) == 0 && corners[found]) ++found;
           }
         double diameter = 0;
         // The close is called only when all four corners were found; a missing corner or a
         // nonzero status makes the row fail with 1.
         if (found != 4 || ZB_api_close_corner(second.body, corners, 4, 103, 2.0, 105, &diameter, 0.2, 0.0, 7, 0, 0.0,
                                               0, 0.0, 0.0, 0.0, 0.0, 0, nullptr, 0))
           return 1;
         // Looked up only now, by its end points, since the close has just edited the body the hem
         // goes on.
         const double from[3] = {104, -76.8, 40}, to[3] = {104, 76.8, 40};
         const int32_t edge = static_cast<int32_t>(smparts::EdgeBetween(second.body, from, to).edge);
         return edge ? ZB_api_CreateHemFlange(second.body, &edge, 1, 208, 2.0, 20.0, 0, 0, 0, 0, 44, 0, 0, 44, 0, 0,
                                              0.5, 8, nullptr, 0, nullptr)
                     : 1;
       },
       [&] {
         double diameter = 0;
         const int32_t closed = ZB_api_close_corner(body, &dead, 1, 103, 2.0, 105, &diameter, 0.2, 0.0, 7, 0, 0.0, 0,
                                                    0.0, 0.0, 0.0, 0.0, 0, nullptr, 0);
         const int32_t hemmed = ZB_api_CreateHemFlange(body, &dead, 1, 208, 2.0, 20.0, 0, 0, 0, 0, 44, 0, 0, 44, 0, 0,
                                                       0.5, 8, nullptr, 0, nullptr);
         // Both calls have to fail. If either answers 0 the result is 0, which the loop's check on
         // failed reports; returning closed alone would hide a hem that wrongly went through.
         return closed && hemmed ? closed : 0;
       }},
      {"queries",
       [&] {
         double thickness = 0;
         return ZB_api_getPartThickness(body, &thickness);
       },
       [&] {
         double angle = 0;
         return ZB_api_FindBendAngle(bottom, &angle);
       }},
      {"attributes",
       [&] {
         // The same face serves both halves: its layer can be read, while the set call on it has
         // to be refused.
         int32_t layer = 0;
         return ZB_api_GetSMLayer(bottom, &layer);
       },
       [&] { return ZB_api_SetSMLayer(bottom, 7, 1); }},
      {"tab",
       [] { return bendfix::MakeFlatTab(2) ? 0 : 1; },
       [&] { return ZB_api_create_tab(dead, 0, 0, 1, 2, 1); }},
      {"insert bend",
       [] {
         // The bend line runs across a fresh tab at x = 100, from y = 0 to y = 150, at z = 2.
         const QZ_tag_t tab = bendfix::MakeFlatTab(2), line = kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}});
         return ZB_api_insert_bend(tab, line, 2, 2, kPi / 2, 0, 0, 1, 7, 2, 3, 51, 2, 1, 0, 0, 0, 0, 0.5, 0, 0,
                                   nullptr);
       },
       [&] {
         return ZB_api_insert_bend(body, dead, 2, 2, kPi / 2, 0, 0, 1, 7, 2, 3, 51, 2, 1, 0, 0, 0, 0, 0.5, 0, 0,
                                   nullptr);
       }},
      {"jog",
       [] {
         const QZ_tag_t tab = bendfix::MakeFlatTab(2), line = kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}});
         return ZB_api_jog(tab, line, 0, 0, 1, 2, 2, kPi / 2, 20, 0, 7, 2, 4, 51, 2, 1, 0, 0, 0, 1, 0.5, 0, 0,
                           nullptr);
       },
       [&] {
         return ZB_api_jog(body, dead, 0, 0, 1, 2, 2, kPi / 2, 20, 0, 7, 2, 4, 51, 2, 1, 0, 0, 0, 1, 0.5, 0, 0,
                           nullptr);
       }},
      {"unbend",
       [&] {
         const int32_t status = ZB_api_unbend(body, bottom, 2, folded.data(), static_cast<uint32_t>(folded.size()), 4,
                                              1, 0, 0);
         // Read before the rebend row, which takes these tags as its input.
         unbent = AllBends(body);
         return status;
       },
       [&] { return ZB_api_unbend(body, bottom, 2, &dead, 1, 4, 1, 0, 0); }},
      // After the unbend the folded tags are dead: the rebend refuses them (the library's
      // message of that failure is the one a host most often met on its output).
      {"rebend",
       [&] {
         // This folds the shared tray again, so the failing half meets a folded tray and still
         // hands over the tags from before the unbend.
         return ZB_api_rebend(unbent.data(), static_cast<uint32_t>(unbent.size()), bottom, 2, body, 4, 1, 0, 0);
       },
       [&] {
         return ZB_api_rebend(folded.data(), static_cast<uint32_t>(folded.size()), bottom, 2, body, 4, 1, 0, 0);
       }},
      {"corner break",
       [&] {
         const QZ_tag_t tab = bendfix::MakeFlatTab(2);
         std::vector<int32_t> corners;
         for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, tab)) {
           int32_t valid = 0;
           if (ZB_api_IsEdgeValidForBreak(e, &valid) == 0 && valid) corners.push_back(e);
         }
         // Only the first valid edge is broken, as the count is 1. The failing half instead passes
         // a count of 0, an empty selection.
         return corners.empty() ? 1 : ZB_api_place_brkcnr(tab, corners.data(), 1, 2, 41, 10);
       },
       [&] { return ZB_api_place_brkcnr(body, &dead, 0, 2, 41, 10); }},
      {"cutout",
       [] {
         const QZ_tag_t tab = bendfix::MakeFlatTab(2);
         return smparts::CutHoleGrid(tab, 1, 50, 5, 2) == 0 ? 0 : 1;
       },
       [&] { return smparts::CutHoleGrid(dead, 1, 50, 5, 2); }},
      {"wires and memory",
       [] {
         const ZB_GLineRecord line{{0, 0, 0, 1, 0, 0}, 0, 10};
         int32_t wire = 0;
         return ZB_CreateWireBodyFromGLine(&line, &wire);
       },
       [] {
         // Differs from the succeeding record only in the 1 turned to 0, which leaves the line
         // without a direction.
         const ZB_GLineRecord line{{0, 0, 0, 0, 0, 0}, 0, 10};
         int32_t wire = 0;
         return ZB_CreateWireBodyFromGLine(&line, &wire);
       }},
      {"flat pattern",
       [&] {
         // Last of all: it flattens the tray the other families worked on.
         const QZ_tag_t copy = body;
         // copy is just another name for the shared tray's tag, so this works on the tray itself,
         // folded again by the rebend row.
         int32_t *curves = nullptr, *kinds = nullptr, *codes = nullptr, count = 0, transform = 0;
         double *intervals = nullptr;
         const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
         const smparts::EdgeAndVertex ref = smparts::EdgeBetween(copy, from, to);
         const int32_t status = ZB_api_get_flat_pattern_curves(copy, ref.edge, ref.vertex, 1, nullptr, &curves,
                                                               &intervals, &kinds, &codes, &count, &transform);
         // Runs whatever the status was, which is why the status is kept first and the pointers
         // start as null.
         ZB_api_free_flat_pattern_curves_memory(reinterpret_cast<void **>(&curves),
                                                reinterpret_cast<void **>(&intervals),
                                                reinterpret_cast<void **>(&kinds), reinterpret_cast<void **>(&codes));
         return status;
       },
       [&] {
         int32_t *curves = nullptr, *kinds = nullptr, *codes = nullptr, count = 0, transform = 0;
         double *intervals = nullptr;
         return ZB_api_get_flat_pattern_curves(body, dead, dead, 1, nullptr, &curves, &intervals, &kinds, &codes,
                                               &count, &transform);
       }},
  };
  for (const Family &f : families) {
    SCOPED_TRACE(f.name);
    // Both start at values that fail the checks below, so a half that never ran can't pass as a
    // good one.
    int32_t succeeded = -1, failed = 0;
    {
      // The block ends the capture before the statuses are checked, because gtest prints its
      // failure reports to standard output too.
      CTWStreamCapture out(1);
      succeeded = f.succeed();
      failed = f.fail();
      // The text covers both halves and any fixture building inside them, so the trace names the
      // family but not which half wrote.
      EXPECT_EQ(out.Text(), "");
    }
    EXPECT_EQ(succeeded, 0);
    EXPECT_NE(failed, 0);
  }
}

}  // namespace

}  // namespace no_stdout_test
