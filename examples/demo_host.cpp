// A small host of the library: it starts the kernel session, draws a rectangular profile with
// the kernel, asks the library for a sheet-metal tab of that profile, reports the part's faces
// with their sheet-metal layers, its volume and box, and writes it as a BREP file. It cuts an
// n by n grid of 5 mm holes through the tab with one sheet-metal cutout (--holes n, default 5)
// and reports the volume beside the analytic one. Then it builds a 50 by 30 L-bracket (kernel
// solids, sheet-metal attributes through the attribute exports), unbends it and reports the
// flat's volume and box beside the expected ones. Last comes the tray the way a host builds it:
// a tab 200 x 150 x 2 and a flange 40 high outside each of its four edges, through the flange
// export. Its volume and box, its volume with its four corners closed (gap 0.2, bend ends
// trimmed), its volume with the +x flange's outer top edge hemmed (an open hem, R 2, return 20),
// then those of its flat unbent whole from the bottom face, are printed beside the analytic ones.
// Another tray gets a formed louver pressed out of its +x flange, another a dimple pressed down
// out of its tab, and another a gusset across its +x bend, each volume change printed beside the
// closed form. A second tray gets the hole grid in its base, is unbent, and
// its flat-pattern curves are drawn into flat.svg (outline, holes and bend centre lines each in
// a style of their own) with the outline's box and area and the holes' length beside the
// expected ones. Last, an open box 100 x 60 x 30 of 2 thick solid walls is turned into sheet
// metal (its four outer corners ripped by the conversion, bends R 2 at the bottom) and unbent;
// the flat's size is printed beside A + 2H - 4(R + T) + (R + K T) pi on each side. The demo
// fails when a measured figure is off, so that it runs as a test.
#include <qz/qz.h>
#include <tinsmith/zb_api.h>
#include <tinsmith/zb_platform.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "flat_svg.h"
#include "sm_parts.h"

namespace {

const char *ClassName(QZ_class_t surfaceClass) {
  switch (surfaceClass) {
    case QZ_CLASS_plane: return "plane";
    case QZ_CLASS_cyl: return "cylinder";
    default: return "surface";
  }
}

int Fail(const char *what, int code) {
  std::fprintf(stderr, "demo_host: %s failed with %d\n", what, code);
  return 1;
}

constexpr double kPi = 3.141592653589793;
constexpr double kHoleRadius = 2.5;
constexpr double kMinimumPitch = 6.0;

// The tray: a tab 200 x 150 x 2 with a flange 40 high outside each edge, inner radius 2, NF 0.5.
// Each flange is 36 flat above a bend whose neutral arc is 3 pi / 2 long; its flat reaches
// 36 + 3 pi / 2 beyond the tab's outline.
constexpr double kTrayVolume = 60000 + 700 * (72 + 3 * kPi);
constexpr double kFlangeFlat = 36 + 1.5 * kPi;
constexpr double kFlatWidth = 200 + 2 * kFlangeFlat, kFlatDepth = 150 + 2 * kFlangeFlat;
constexpr double kFlatArea = 200 * 150 + 2 * (200 + 150) * kFlangeFlat;  // open corners
// The hem on the +x flange adds its half turn's neutral arc (radius 3) and its return.
constexpr double kHemmedFlatWidth = kFlatWidth + 3 * kPi + 20;

// The edge of the body along y at x and z (the +x flange's outer top edge); 0 when none.
QZ_tag_t OuterTopEdgeAtX(QZ_tag_t body, double x, double z) {
  int n = 0;
  QZ_tag_t *edges = nullptr;
  if (QZ_BODY_ask_edges(body, &n, &edges)) return 0;
  QZ_tag_t found = 0;
  for (int i = 0; i < n && !found; ++i) {
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(edges[i], &box) == 0 && std::fabs(box.coord[0] - x) < 1e-9 &&
        std::fabs(box.coord[3] - x) < 1e-9 && std::fabs(box.coord[2] - z) < 1e-9 &&
        std::fabs(box.coord[5] - z) < 1e-9 && box.coord[4] - box.coord[1] > 100)
      found = edges[i];
  }
  QZ_MEMORY_free(edges);
  return found;
}

double EdgeLength(QZ_tag_t edge) {
  QZ_BOX_t box{};
  return edge && QZ_TOPOL_find_box(edge, &box) == 0 ? box.coord[4] - box.coord[1] : 0.0;
}

// Cuts the n by n grid of holes through the plate's top face (z = thickness), one profile per
// hole, pitch shorter side / (n + 1) about the origin; prints the volume beside the analytic one
// and fails when the two differ.
int CutHoleGrid(int32_t body, int n, double width, double depth, double thickness) {
  const double pitch = (width < depth ? width : depth) / (n + 1);
  if (n < 1 || pitch < kMinimumPitch) {
    std::printf("holes: %d x %d refused, pitch %.3f is under %.0f mm\n", n, n, pitch, kMinimumPitch);
    return 0;
  }
  double before = 0;
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &before, nullptr, nullptr, nullptr, nullptr);
  const int status = smparts::CutHoleGrid(body, n, pitch, kHoleRadius, thickness);
  if (status) return Fail("ZB_api_create_normal_cutout", status);
  double volume = 0;
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
  const double hole = kPi * kHoleRadius * kHoleRadius * thickness, analytic = before - hole * n * n;
  std::printf("holes: %d x %d at pitch %.3f, volume %.3f (analytic %.3f)\n", n, n, pitch, volume, analytic);
  return std::fabs(volume - analytic) > 1e-3 ? Fail("the hole grid's volume", 1) : 0;
}

// The tray from a tab and four flanges: its volume and box, then its flat; each figure beside
// the analytic one, and the demo fails when one is off.
int FlangedTray() {
  const smparts::FlangedTray tray = smparts::MakeFlangedTray();
  if (!tray.body) return Fail("building the tray with ZB_api_create_flange", tray.status);
  double volume = 0;
  QZ_tag_t body = tray.body;
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
  QZ_BOX_t box{};
  QZ_TOPOL_find_box(body, &box);
  const double w = box.coord[3] - box.coord[0], d = box.coord[4] - box.coord[1], h = box.coord[5] - box.coord[2];
  std::printf("flanged tray: %zu bends, volume %.3f (expected %.3f), box %.3f x %.3f x %.3f (expected 208 x 158 x 40)\n",
              tray.bends.size(), volume, kTrayVolume, w, d, h);
  bool ok = tray.bends.size() == 4 && std::fabs(volume - kTrayVolume) <= 1e-9 * kTrayVolume && std::fabs(w - 208) <= 1e-6 &&
            std::fabs(d - 158) <= 1e-6 && std::fabs(h - 40) <= 1e-6;
  // Its four corners closed: each flange end brought out to 0.2 short of the next flange.
  const double closedVolume = kTrayVolume + 4 * 2 * 72 * 1.8;
  int32_t corners[4] = {0, 0, 0, 0};
  int found = 0;
  for (size_t i = 0; i < tray.bends.size(); ++i)
    for (size_t j = i + 1; j < tray.bends.size() && found < 4; ++j) {
      const int32_t pair[2] = {tray.bends[i], tray.bends[j]};
      if (ZB_api_FindCornerEdge(pair, 0, &corners[found], nullptr, nullptr) == 0 && corners[found]) ++found;
    }
  double diameter = 0;
  const int closed = found == 4 ? ZB_api_close_corner(body, corners, 4, 103, 2.0, 105, &diameter, 0.2, 0.0, 7, 0, 0.0, 0,
                                                       0.0, 0.0, 0.0, 0.0, 0, nullptr, 0)
                                : 900;
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
  std::printf("closed corners: %d found, ZB_api_close_corner answered %d, volume %.3f (expected %.3f)\n", found, closed,
              volume, closedVolume);
  ok = ok && closed == 0 && std::fabs(volume - closedVolume) <= 1e-9 * closedVolume;
  // The +x flange's outer top edge hemmed: an open hem of radius 2 curls outward and its return
  // hangs down 20 (a half annulus of radii 2 and 4 and a 20 x 2 return in section). Closing the
  // corners ran that edge on by 1.8 at each end, so the hem is 153.6 long, not 150 (on the open
  // tray it adds 150 (6 pi + 40): 116400 + 3000 pi in all).
  const QZ_tag_t hemEdge = OuterTopEdgeAtX(body, 104, 40);
  const double hemLength = EdgeLength(hemEdge), kHemLength = 150 + 2 * 1.8;
  const double hemmedVolume = closedVolume + kHemLength * (6 * kPi + 40);
  const int32_t hemEdges[1] = {static_cast<int32_t>(hemEdge)};
  const int hemmed = hemEdge ? ZB_api_CreateHemFlange(body, hemEdges, 1, 208, 2.0, 20.0, 0, 0, 0, 0, 44, 0, 0, 44, 0, 0,
                                                      0.5, 8, nullptr, 0, nullptr)
                             : 900;
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
  std::printf("hemmed +x flange: ZB_api_CreateHemFlange answered %d, edge %.3f long (expected %.3f), volume %.3f "
              "(expected %.3f with the corners closed; 116400 + 3000 pi = %.3f on the open tray)\n",
              hemmed, hemLength, kHemLength, volume, hemmedVolume, 116400 + 3000 * kPi);
  ok = ok && hemmed == 0 && std::fabs(hemLength - kHemLength) <= 1e-9 &&
       std::fabs(volume - hemmedVolume) <= 1e-9 * hemmedVolume;
  // Closing and hemming gave the bends new tags: the host asks for them again.
  int32_t *bends = nullptr, bendCount = 0;
  int status = ZB_api_TWSMGetAllBends(body, &bends, &bendCount);
  if (status == 0) status = ZB_api_unbend(body, tray.bottom, 2.0, bends, static_cast<uint32_t>(bendCount), 7, 1, 0, 0);
  std::free(bends);
  if (status) {
    std::printf("ZB_api_unbend answered %d; the flanged tray is left as it was\n", status);
    ok = false;
  } else {
    QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
    QZ_TOPOL_find_box(body, &box);
    const double fw = box.coord[3] - box.coord[0], fd = box.coord[4] - box.coord[1], fh = box.coord[5] - box.coord[2];
    std::printf("unbent flanged tray: volume %.3f (expected %.3f), box %.6f x %.6f x %.3f (expected %.6f x %.6f x 2)\n",
                volume, hemmedVolume, fw, fd, fh, kHemmedFlatWidth, kFlatDepth);
    ok = ok && std::fabs(volume - hemmedVolume) <= 1e-9 * hemmedVolume && std::fabs(fw - kHemmedFlatWidth) <= 1e-5 &&
         std::fabs(fd - kFlatDepth) <= 1e-5 && std::fabs(fh - 2) <= 1e-9;
  }
  QZ_ENTITY_delete(1, &body);
  return ok ? 0 : Fail("the flanged tray's figures", 1);
}

// A formed louver pressed out of the tray's +x flange: the slit along y from -30 to 30 at z 20 on
// the flange's outer face (x = 104), depth 8 downwards, height 4, no rounds. The hood adds its
// section (area 18.710846, first moment 80 about the apex line) swept 44 and turned at both ends,
// and the footprint (44 x 8 + 32 pi) leaves the 2 thick sheet: 169.543 in all.
int LouveredTray() {
  const smparts::FlangedTray tray = smparts::MakeFlangedTray();
  if (!tray.body) return Fail("building the tray with ZB_api_create_flange", tray.status);
  const QZ_tag_t line = [] {
    const QZ_LINE_sf_t sf{{{{104, -30, 20}}, {{0, 1, 0}}}};
    QZ_tag_t l = 0;
    QZ_LINE_create(&sf, &l);
    return l;
  }();
  const QZ_INTERVAL_t span{{0, 60}};
  QZ_tag_t slit = 0;
  int n = 0;
  QZ_tag_t *edges = nullptr;
  if (!line || QZ_CURVE_make_wire_body(1, &line, &span, &slit) || QZ_BODY_ask_edges(slit, &n, &edges) || n != 1 ||
      ZB_SetSegmentId(edges[0], 1, 0))
    return Fail("drawing the louver's slit", 1);
  QZ_MEMORY_free(edges);
  double before = 0, after = 0;
  QZ_tag_t body = tray.body;
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &before, nullptr, nullptr, nullptr, nullptr);
  const double first[3] = {104, -30, 20}, second[3] = {104, 30, 20}, normal[3] = {1, 0, 0};
  const int status = ZB_api_place_louver(body, slit, first, second, normal, 93, 8.0, 0, 4.0, 0, 96, 0.0, 0.0, 2.0);
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &after, nullptr, nullptr, nullptr, nullptr);
  const double expected = 18.710845722327 * 44 + 80 * kPi - 2 * (44 * 8 + 32 * kPi);
  std::printf("formed louver on the +x flange: ZB_api_place_louver answered %d, volume change %.3f (expected %.3f)\n",
              status, after - before, expected);
  return status == 0 && std::fabs(after - before - expected) <= 1e-6 ? 0 : Fail("the louver's figures", 1);
}

// A dimple pressed down out of the tray's tab: a circle of radius 20 about the middle of the tab's
// top face (z = 2), depth 8, no rounds. The cup's wall, r 18..20, stands d - t below the tab's
// bottom: pi (d - t) t (2r - t) = 456 pi = 1432.566.
int DimpledTray() {
  const smparts::FlangedTray tray = smparts::MakeFlangedTray();
  if (!tray.body) return Fail("building the tray with ZB_api_create_flange", tray.status);
  const QZ_AXIS2_sf_t basis{{{0, 0, 2}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t circle = 0;
  if (QZ_BODY_create_sheet_circle(20, &basis, &circle)) return Fail("drawing the dimple's circle", 1);
  double before = 0, after = 0;
  QZ_tag_t body = tray.body;
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &before, nullptr, nullptr, nullptr, nullptr);
  const double down[3] = {0, 0, -1};
  const int status =
      ZB_api_create_DimpleDrawnCutout(1, body, circle, down, 0, 2.0, 8.0, 0, 0.0, 0.0, 0.0, 4, 0.0, 0, 0, 0, 2);
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &after, nullptr, nullptr, nullptr, nullptr);
  const double expected = 456 * kPi;
  std::printf("dimple in the tab: ZB_api_create_DimpleDrawnCutout answered %d, volume change %.6f (expected %.6f)\n",
              status, after - before, expected);
  return status == 0 && std::fabs(after - before - expected) <= 1e-6 ? 0 : Fail("the dimple's figures", 1);
}

// A gusset across the tray's +x bend at its middle: size 10, width 6 in the 2 thick sheet of inner
// radius 2 (d = 10 - 2 - 2 = 6). The rib adds w A_rib and the hollow, open on the outside of the
// sheet, takes back (w - 2t) A_cav: 282.853900.
int GussetedTray() {
  const smparts::FlangedTray tray = smparts::MakeFlangedTray();
  if (!tray.body) return Fail("building the tray with ZB_api_create_flange", tray.status);
  TWGussetRequest request{};
  int32_t picks[1] = {0};
  if (smparts::TrayGussetRequest(tray, 10, 6, 1, picks, &request)) return Fail("finding the +x bend", 1);
  double before = 0, after = 0;
  QZ_tag_t body = tray.body;
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &before, nullptr, nullptr, nullptr, nullptr);
  const int status = ZB_api_CreateGusset(&request, 0);
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &after, nullptr, nullptr, nullptr, nullptr);
  const double expected = 282.853900;
  std::printf("gusset across the +x bend: ZB_api_CreateGusset answered %d, volume change %.6f (expected %.6f)\n",
              status, after - before, expected);
  return status == 0 && std::fabs(after - before - expected) <= 1e-5 ? 0 : Fail("the gusset's figures", 1);
}

// The flanged tray with its hole grid, folded as built, and its flat pattern as curves, drawn
// into out/flat.svg. The export flattens the tray itself (make-flat on) from the top face's edge
// along y = -75 at (-100, -75, 2).
// The open box 100 x 60 x 30 outside, 2 thick, as a plain solid: the conversion rips its four outer
// vertical edges, bends its walls off the bottom with R 2 (NF 0.5) and the unbend lays it flat:
// A + 2H - 4(R + T) + (R + K T) pi = 153.424778 by 113.424778, 2 thick, the volume kept.
int ConvertedBox() {
  const QZ_tag_t box = smparts::Block(0, 0, 0, 100, 60, 30);
  if (!box || smparts::Boolean(box, {smparts::Block(2, 2, 2, 98, 58, 30)}, QZ_boolean_subtract_c))
    return Fail("building the open box", 1);
  int n = 0;
  QZ_tag_t *edges = nullptr;
  if (QZ_BODY_ask_edges(box, &n, &edges)) return Fail("listing the box's edges", 1);
  std::vector<int32_t> corners;
  for (int i = 0; i < n; ++i) {
    QZ_BOX_t b{};
    if (QZ_TOPOL_find_box(edges[i], &b)) continue;
    const bool vertical = std::fabs(b.coord[0] - b.coord[3]) < 1e-9 && std::fabs(b.coord[1] - b.coord[4]) < 1e-9;
    const bool outside = (std::fabs(b.coord[0]) < 1e-9 || std::fabs(b.coord[0] - 100) < 1e-9) &&
                         (std::fabs(b.coord[1]) < 1e-9 || std::fabs(b.coord[1] - 60) < 1e-9);
    if (vertical && outside) corners.push_back(static_cast<int32_t>(edges[i]));
  }
  QZ_MEMORY_free(edges);
  const QZ_tag_t bottom = smparts::PlaneFace(box, 2, 0);
  double thickness = 0;
  const int converted = ZB_api_convert_to_SM(static_cast<int32_t>(box), corners.data(),
                                             static_cast<uint32_t>(corners.size()), static_cast<int32_t>(bottom),
                                             &thickness, 44, 1, 1, 2, 0.5, 7, 9, 0, 0);
  double bentVolume = 0;
  QZ_TOPOL_eval_mass_props(1, &box, 1.0, nullptr, &bentVolume, nullptr, nullptr, nullptr, nullptr);
  int32_t *bends = nullptr, bendCount = 0;
  int status = converted;
  if (status == 0) status = ZB_api_TWSMGetAllBends(static_cast<int32_t>(box), &bends, &bendCount);
  const int found = bendCount;
  if (status == 0)
    status = ZB_api_unbend(static_cast<int32_t>(box), static_cast<int32_t>(smparts::PlaneFace(box, 2, 0)), 2.0, bends,
                           static_cast<uint32_t>(bendCount), 7, 1, 0, 0);
  std::free(bends);
  double volume = 0;
  QZ_BOX_t flat{};
  QZ_TOPOL_eval_mass_props(1, &box, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
  QZ_TOPOL_find_box(box, &flat);
  QZ_ENTITY_delete(1, &box);
  const double across = 3 * kPi - 16;  // (R + K T) pi - 4 (R + T)
  const double fw = flat.coord[3] - flat.coord[0], fd = flat.coord[4] - flat.coord[1], fh = flat.coord[5] - flat.coord[2];
  std::printf("converted open box: ZB_api_convert_to_SM answered %d, thickness %.3f, %d bend faces, unbend %d, flat "
              "%.6f x %.6f x %.3f (expected %.6f x %.6f x 2), volume %.6f (bent %.6f)\n",
              converted, thickness, found, status, fw, fd, fh, 160 + across, 120 + across, volume, bentVolume);
  const bool ok = status == 0 && std::fabs(thickness - 2) <= 1e-9 && std::fabs(volume - bentVolume) <= 1e-6 &&
                  std::fabs(fw - (160 + across)) <= 1e-6 &&
                  std::fabs(fd - (120 + across)) <= 1e-6 && std::fabs(fh - 2) <= 1e-9;
  return ok ? 0 : Fail("the converted box's figures", 1);
}

int FlatPatternPicture(int holes, const std::string &out) {
  const smparts::FlangedTray tray = smparts::MakeFlangedTray();
  if (!tray.body) return Fail("building the tray with ZB_api_create_flange", tray.status);
  if (CutHoleGrid(tray.body, holes, 200.0, 150.0, 2.0)) return 1;
  const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
  const smparts::EdgeAndVertex ref = smparts::EdgeBetween(tray.body, from, to);
  if (!ref.edge) return Fail("finding the tray's reference edge", 1);
  int32_t detail = 0, count = 0, transform = 0;
  int32_t *curves = nullptr, *kinds = nullptr, *codes = nullptr;
  double *intervals = nullptr;
  const int status = ZB_api_get_flat_pattern_curves(tray.body, ref.edge, ref.vertex, 1, &detail, &curves, &intervals,
                                                    &kinds, &codes, &count, &transform);
  if (status) {
    std::printf("ZB_api_get_flat_pattern_curves answered %d (detail %d); no flat.svg written\n", status, detail);
    return Fail("ZB_api_get_flat_pattern_curves of the flat tray", status);
  }
  const std::vector<flatsvg::Curve> flat = flatsvg::FromArrays(count, curves, intervals, kinds, codes);
  int outline = 0, inner = 0, centre = 0;
  double innerLength = 0;
  for (const flatsvg::Curve &c : flat) {
    outline += flatsvg::IsOutline(c);
    if (c.kind == flatsvg::kVisible && c.code == flatsvg::kInnerLoop) {
      ++inner;
      innerLength += flatsvg::Length(c);
    }
    centre += c.kind == flatsvg::kBendCentre;
  }
  // The holes the grid cut: none when its pitch was refused.
  const int cut = holes >= 1 && 150.0 / (holes + 1) >= kMinimumPitch ? holes * holes : 0;
  const double holesLength = cut * 2 * kPi * kHoleRadius;
  const flatsvg::Box box = flatsvg::BoxOf(flat, flatsvg::IsOutline);
  const double area = flatsvg::OutlineArea(flat);
  std::printf("flat pattern: %d curves: %d outline, %d inner loop of length %.3f (expected %d holes, %.3f), %d bend "
              "centre lines (expected 4)\n",
              count, outline, inner, innerLength, cut, holesLength, centre);
  std::printf("outline box %.6f x %.6f (expected %.6f x %.6f), area %.3f (expected %.3f)\n", box.x1 - box.x0,
              box.y1 - box.y0, kFlatWidth, kFlatDepth, area, kFlatArea);
  // The holes' circles all drawn; the outline's area is the tab's and the four flanges' flats.
  const bool ok = std::fabs(innerLength - holesLength) <= 1e-3 && centre == 4 && std::fabs(box.x1 - box.x0 - kFlatWidth) <= 1e-5 &&
                  std::fabs(box.y1 - box.y0 - kFlatDepth) <= 1e-5 && std::fabs(area - kFlatArea) <= 1e-3;
  const std::string path = out + "/flat.svg";
  const int written = flatsvg::Write(path, flat);
  ZB_api_free_flat_pattern_curves_memory(reinterpret_cast<void **>(&curves), reinterpret_cast<void **>(&intervals),
                                         reinterpret_cast<void **>(&kinds), reinterpret_cast<void **>(&codes));
  if (written) return Fail(("writing " + path).c_str(), written);
  std::printf("wrote %s\n", path.c_str());
  return ok ? 0 : Fail("the flat pattern's figures", 1);
}

}  // namespace

int main(int argc, char **argv) {
  int holes = 5;
  std::string out = "out";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--holes") == 0 && i + 1 < argc)
      holes = std::atoi(argv[++i]);
    else
      out = argv[i];
  }
  mkdir(out.c_str(), 0755);
  int status = QZ_SESSION_start();
  if (status) return Fail("QZ_SESSION_start", status);

  // A 100 by 60 rectangle in the XY plane, centred on the origin.
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t profile = 0;
  status = QZ_BODY_create_sheet_rectangle(100, 60, &basis, &profile);
  if (status) return Fail("QZ_BODY_create_sheet_rectangle", status);

  // The tab starts a new part; the profile sheet becomes the plate.
  const double thickness = 2.0;
  status = ZB_api_create_tab(profile, 0, 0, 1, thickness, 1);
  if (status) return Fail("ZB_api_create_tab", status);
  const QZ_tag_t body = profile;

  uint8_t sheetMetal = 0;
  double partThickness = 0;
  ZB_api_isSheetMetalPart(body, &sheetMetal);
  ZB_api_getPartThickness(body, &partThickness);
  std::printf("tab body %d: sheet metal %d, thickness %.3f\n", body, sheetMetal, partThickness);

  int n = 0;
  QZ_tag_t *faces = nullptr;
  status = QZ_BODY_ask_faces(body, &n, &faces);
  if (status) return Fail("QZ_BODY_ask_faces", status);
  std::printf("%d faces:\n", n);
  for (int i = 0; i < n; ++i) {
    QZ_tag_t surface = 0;
    QZ_class_t surfaceClass = 0;
    QZ_FACE_ask_surf(faces[i], &surface);
    QZ_ENTITY_ask_class(surface, &surfaceClass);
    int32_t layer = 0, hasFace = 0, props = 0, fab = 0;
    ZB_api_HasSMFaceAttribute(faces[i], &hasFace);
    const bool sheet = ZB_api_GetSMLayer(faces[i], &layer) == 0 && hasFace;
    if (ZB_api_TWSMGetFABAttributeTag(faces[i], &fab) == 0) {
      ZB_SheetMetalId id{}, other{};
      ZB_api_FABAttrGetId(faces[i], &id);
      ZB_api_FABAttrGetOtherId(faces[i], &other);
      std::printf("  face %d  %-8s  layer %d  id (%d, %d)  other (%d, %d)", faces[i], ClassName(surfaceClass),
                  sheet ? layer : 0, id.word0, id.word1, other.word0, other.word1);
    } else {
      std::printf("  face %d  %-8s  thickness face", faces[i], ClassName(surfaceClass));
    }
    ZB_api_FABAttrGetProps(faces[i], &props);
    std::printf("  props %d\n", props);
  }
  QZ_MEMORY_free(faces);

  double volume = 0;
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
  std::printf("volume %.3f (expected %.3f)\n", volume, 100.0 * 60.0 * thickness);
  if (std::fabs(volume - 100.0 * 60.0 * thickness) > 1e-6) return Fail("the tab's volume", 1);
  QZ_BOX_t box{};
  QZ_TOPOL_find_box(body, &box);
  std::printf("box (%.3f, %.3f, %.3f) - (%.3f, %.3f, %.3f)\n", box.coord[0], box.coord[1], box.coord[2],
              box.coord[3], box.coord[4], box.coord[5]);

  const std::string path = out + "/tab.brep";
  QZ_PART_transmit_o_t options{};
  options.o_t_version = 3;
  options.format = QZ_transmit_format_text_c;
  status = QZ_PART_transmit(1, &body, path.c_str(), &options);
  if (status) return Fail("QZ_PART_transmit", status);
  std::printf("wrote %s\n", path.c_str());

  // The tab's holes; the tray gets its own below.
  if (CutHoleGrid(body, holes, 100.0, 60.0, thickness)) return 1;

  // The bracket: outside legs 50 and 30, thickness 1, inner radius 1, neutral factor 0.5,
  // width 20; its flat is 48 + 28 + 1.5 pi / 2 long.
  const smparts::Bracket bracket = smparts::MakeBracket(48, 28, 20, 1, 1, 0.5);
  if (!bracket.body) return Fail("building the bracket", 1);
  QZ_TOPOL_eval_mass_props(1, &bracket.body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
  // Its flat is 48 + 28 + 1.5 pi / 2 long, 20 wide and 1 thick.
  const double bracketFlat = 76 + 0.75 * kPi, bracketVolume = bracketFlat * 20;
  std::printf("bracket body %d: volume %.3f (expected %.3f)\n", bracket.body, volume, bracketVolume);
  bool bracketOk = std::fabs(volume - bracketVolume) <= 1e-3;
  const int32_t bends[1] = {bracket.outerBend};
  status = ZB_api_unbend(bracket.body, bracket.outerFlat1, 1.0, bends, 1, 1, 1, 0, 0);
  if (status) {
    // The model is rolled back by the export: report it and go on with the tray.
    QZ_TOPOL_eval_mass_props(1, &bracket.body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
    std::printf("ZB_api_unbend answered %d; the bracket is left as it was (volume %.3f)\n", status, volume);
    bracketOk = false;
  } else {
    QZ_TOPOL_eval_mass_props(1, &bracket.body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
    QZ_TOPOL_find_box(bracket.body, &box);
    const double len = box.coord[3] - box.coord[0], wid = box.coord[4] - box.coord[1], thick = box.coord[5] - box.coord[2];
    std::printf("unbent bracket: volume %.3f (expected %.3f), box %.6f x %.3f x %.3f (expected %.6f x 20 x 1)\n",
                volume, bracketVolume, len, wid, thick, bracketFlat);
    bracketOk = bracketOk && std::fabs(volume - bracketVolume) <= 1e-3 && std::fabs(len - bracketFlat) <= 1e-5 &&
                std::fabs(wid - 20) <= 1e-9 && std::fabs(thick - 1) <= 1e-9;
  }
  if (!bracketOk) return Fail("the bracket's figures", 1);
  if (FlangedTray()) return 1;
  if (LouveredTray()) return 1;
  if (DimpledTray()) return 1;
  if (GussetedTray()) return 1;
  if (FlatPatternPicture(holes, out)) return 1;
  return ConvertedBox();
}
