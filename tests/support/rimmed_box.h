// An open box with a rim of four pieces round its top, seamed at the box's corners: the part the
// rip and the conversion tests rip at its seams.
#pragma once

#include <qz/qz.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kernel_fixtures.h"
#include "tinsmith/zb_api.h"

namespace rimbox {

// The box is 100 x 60 x 30 outside and 2 thick, open at the top; the rim is 10 wide and 2 thick
// (z 28..30), its front and back pieces 120 long across the corners, its side pieces 60 between
// them, so that seams on both layers part the pieces at the box's corners.
inline QZ_tag_t Make() {
  QZ_tag_t box =
      kbt::Combine(kbt::Block(100, 60, 30, 50, 30, 0), kbt::Block(96, 56, 30, 50, 30, 2), QZ_boolean_subtract_c);
  box = kbt::Combine(box, kbt::Block(120, 10, 2, 50, -5, 28), QZ_boolean_unite_c);
  box = kbt::Combine(box, kbt::Block(120, 10, 2, 50, 65, 28), QZ_boolean_unite_c);
  box = kbt::Combine(box, kbt::Block(10, 60, 2, -5, 30, 28), QZ_boolean_unite_c);
  return kbt::Combine(box, kbt::Block(10, 60, 2, 105, 30, 28), QZ_boolean_unite_c);
}
inline constexpr double kVolume = 100.0 * 60 * 30 - 96.0 * 56 * 28 + 2 * 120 * 10 * 2 + 2 * 10 * 60 * 2;

// The four seams on the rim's underside, from the box's corners out to the rim's edge.
inline std::vector<int32_t> Seams(QZ_tag_t box) {
  std::vector<int32_t> seams;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, box)) {
    const QZ_BOX_t b = ktest::Box(e);
    const bool underside = std::fabs(b.coord[2] - 28) < 1e-9 && std::fabs(b.coord[5] - 28) < 1e-9;
    const bool alongX = std::fabs(b.coord[1] - b.coord[4]) < 1e-9 &&
                        (std::fabs(b.coord[1]) < 1e-9 || std::fabs(b.coord[1] - 60) < 1e-9);
    if (underside && alongX && (b.coord[3] < 1e-9 || b.coord[0] > 100 - 1e-9)) seams.push_back(static_cast<int32_t>(e));
  }
  return seams;
}

// The box's four outer vertical edges (x 0 or 100, y 0 or 60): the walls' corners.
inline std::vector<int32_t> Corners(QZ_tag_t box) {
  std::vector<int32_t> corners;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, box)) {
    const QZ_BOX_t b = ktest::Box(e);
    const bool vertical = std::fabs(b.coord[0] - b.coord[3]) < 1e-9 && std::fabs(b.coord[1] - b.coord[4]) < 1e-9;
    const bool outside = (std::fabs(b.coord[0]) < 1e-9 || std::fabs(b.coord[0] - 100) < 1e-9) &&
                         (std::fabs(b.coord[1]) < 1e-9 || std::fabs(b.coord[1] - 60) < 1e-9);
    if (vertical && outside) corners.push_back(static_cast<int32_t>(e));
  }
  return corners;
}

// The rim box ripped at its corners and seams (gap 0.5), by the conversion itself or first by the
// host, and converted about its bottom (inner radius R, K 0.5, version 4): eight bends, each R
// inside and R + 2 outside. 0 when the box cannot be made so (the export's answer is the test's to
// check).
inline QZ_tag_t Converted(bool hostRips, double *thickness, double radius = 2) {
  QZ_tag_t box = Make();
  std::vector<int32_t> rips = Corners(box);
  const std::vector<int32_t> seams = Seams(box);
  rips.insert(rips.end(), seams.begin(), seams.end());
  const bool made =
      rips.size() == 8 && (!hostRips || ZB_api_EdgeRip(static_cast<int32_t>(box), rips.data(), 8, 0.5, 4, 7) == 0) &&
      ZB_api_convert_to_SM(static_cast<int32_t>(box), hostRips ? nullptr : rips.data(), hostRips ? 0 : 8,
                           static_cast<int32_t>(kbt::FaceAt(box, 2, 0)), thickness, 44, 1, 1, radius, 0.5, 4, 9, 0,
                           0) == 0;
  if (made) return box;
  QZ_ENTITY_delete(1, &box);
  return 0;
}

}  // namespace rimbox
