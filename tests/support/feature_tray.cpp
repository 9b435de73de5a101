/*
 * Builds a flanged tray and then works three features into the same body in turn: closed corners,
 * a hem on the -x side and a contour flange on the +x side. The steps find their edges by
 * position, computed from the shared dimensions, so those must agree with the tray that was built.
 * The first step that fails ends the build with its own status, and the bottom and bend faces are
 * looked up only after the last one succeeds.
 */
#include "feature_tray.h"

#include <tinsmith/zb_api.h>
#include <tinsmith/zb_platform.h>

#include <cmath>

#include "model_snapshot.h"
#include "sm_parts.h"

namespace featuretray {

namespace {

// The side flanges' outer faces stand at x = +-(kHalfX + R + T) = +-104. kHalfX is not passed to
// MakeFlangedTray, so it has to follow the base that function builds.
constexpr double T = 2, R = 2, kHalfX = 100, kHeight = 40;

bool Near(double a, double b) { return std::fabs(a - b) < 1e-7; }

// The edge along the top of a side flange's outer face, x = at, z = the flange's height.
QZ_tag_t OuterTopEdge(QZ_tag_t body, double at) {
  for (QZ_tag_t e : snap::Listed(QZ_BODY_ask_edges, body)) {
    QZ_BOX_t box{};
    // Equal x at both ends of the box and equal z leave an edge running along y; the length over
    // 100 passes over short edges on the same line.
    if (QZ_TOPOL_find_box(e, &box) == 0 && Near(box.coord[0], at) && Near(box.coord[3], at) &&
        Near(box.coord[2], kHeight) && Near(box.coord[5], kHeight) && box.coord[4] - box.coord[1] > 100)
      return e;
  }
  return 0;
}

// The end of the edge with the lower y.
bool LowEnd(QZ_tag_t edge, double point[3]) {
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, ends)) return false;
  // The first vertex is taken whatever its y, because the caller's point holds nothing yet to
  // compare with.
  bool found = false;
  for (QZ_tag_t v : ends) {
    QZ_tag_t p = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_VERTEX_ask_point(v, &p) || QZ_POINT_ask(p, &sf)) return false;
    if (!found || sf.position.coord[1] < point[1])
      for (int i = 0; i < 3; ++i) point[i] = sf.position.coord[i];
    found = true;
  }
  return found;
}

// Closes the four corners: overlap none, gap 0.2, the corner cut of treatment 105.
int CloseCorners(const smparts::FlangedTray &tray) {
  // Any count but four stops here with 1, which MakeFeatureTray reports as 2001.
  std::vector<int32_t> corners = CornerEdgesBetween(tray.bends);
  if (corners.size() != 4) return 1;
  double diameter = 0;
  return ZB_api_close_corner(tray.body, corners.data(), 4, 103, T, 105, &diameter, 0.2, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0,
                             nullptr, 0);
}

// An open hem folded out along the top of the -x flange.
int Hem(QZ_tag_t body) {
  const int32_t edge = static_cast<int32_t>(OuterTopEdge(body, -(kHalfX + R + T)));
  if (!edge) return 1;
  return ZB_api_CreateHemFlange(body, &edge, 1, 208, R, 10, 0, 0, 0, 0, 44, 0, 0, 44, 0, 0, 0.5, 8, nullptr, 0,
                                nullptr);
}

// A contour flange run out 30 from the top of the +x flange along all of it, its one chain edge
// named first.
int ContourFlange(QZ_tag_t body) {
  const QZ_tag_t edge = OuterTopEdge(body, kHalfX + R + T);
  double at[3];
  QZ_BOX_t box{};
  if (!edge || !LowEnd(edge, at) || QZ_TOPOL_find_box(edge, &box)) return 1;
  const double run = box.coord[4] - box.coord[1];
  const int32_t chain[1] = {static_cast<int32_t>(edge)}, tokens[1] = {500};
  if (ZB_api_TokenizeEntities(chain, 1, tokens, 0) != 0) return 2;
  // The profile starts at the edge's low-y end and runs 30 along +x, away from the tray; run, the
  // edge's length in y, is how far the flange goes along it.
  const QZ_LINE_sf_t sf{{{{at[0], at[1], at[2]}}, {{1, 0, 0}}}};
  QZ_tag_t line = 0, profile = 0;
  const QZ_INTERVAL_t span{{0, 30}};
  if (QZ_LINE_create(&sf, &line) || QZ_CURVE_make_wire_body(1, &line, &span, &profile)) return 3;
  const std::vector<QZ_tag_t> edges = snap::Listed(QZ_BODY_ask_edges, profile);
  if (edges.size() != 1 || ZB_SetSegmentId(edges.front(), 1, 0) != 0) return 4;
  return ZB_api_chained_contour_flange(body, profile, chain[0], chain, 1, T, R, 0, 2, 0, 1, 0, run, 13, 0, 0.5, 51, 2,
                                       2, 56, 44, 76, 76, 0, 0, 0, 0, 0, 0, 0, 175, 0, 8, 0, R, 0, nullptr, 0, nullptr);
}

}  // namespace

std::vector<int32_t> CornerEdgesBetween(const std::vector<QZ_tag_t> &bends) {
  std::vector<int32_t> corners;
  for (size_t i = 0; i < bends.size(); ++i)
    for (size_t j = i + 1; j < bends.size(); ++j) {
      // Each pair is asked once, as j starts after i. Opposite bends share no corner, so a failing
      // status or a zero edge just skips the pair.
      const int32_t pair[2] = {static_cast<int32_t>(bends[i]), static_cast<int32_t>(bends[j])};
      int32_t edge = 0;
      if (ZB_api_FindCornerEdge(pair, 0, &edge, nullptr, nullptr) == 0 && edge) corners.push_back(edge);
    }
  return corners;
}

FeatureTray MakeFeatureTray() {
  FeatureTray f;
  const smparts::FlangedTray tray = smparts::MakeFlangedTray(R, T, kHeight);
  if (tray.status || !tray.body) {
    f.status = 1000 + tray.status;
    return f;
  }
  f.body = tray.body;
  if (const int s = CloseCorners(tray)) {
    f.status = 2000 + s;
    return f;
  }
  if (const int s = Hem(f.body)) {
    f.status = 3000 + s;
    return f;
  }
  if (const int s = ContourFlange(f.body)) {
    f.status = 4000 + s;
    return f;
  }
  f.bottom = smparts::PlaneFace(f.body, 2, 0);
  for (QZ_tag_t face : snap::Listed(QZ_BODY_ask_faces, f.body)) {
    QZ_tag_t surf = 0;
    QZ_class_t k = 0;
    QZ_CYL_sf_t cyl{};
    // The outer side of a bend has radius R + T = 4, which tells it from the inner side's R = 2.
    if (QZ_FACE_ask_surf(face, &surf) == 0 && QZ_ENTITY_ask_class(surf, &k) == 0 && k == QZ_CLASS_cyl &&
        QZ_CYL_ask(surf, &cyl) == 0 && std::fabs(cyl.radius - (R + T)) < 1e-7)
      f.bends.push_back(face);
  }
  return f;
}

}  // namespace featuretray
