#include "formed_tray.h"

#include <tinsmith/zb_api.h>
#include <tinsmith/zb_platform.h>

#include <cmath>
#include <vector>

#include "model_snapshot.h"
#include "sm_parts.h"

namespace formedtray {

namespace {

// An open wire of one line from a to b, its edge named segment 1; 0 when the kernel refuses.
QZ_tag_t NamedLine(const double a[3], const double b[3]) {
  QZ_LINE_sf_t sf{};
  double length = 0;
  for (int i = 0; i < 3; ++i) length += (b[i] - a[i]) * (b[i] - a[i]);
  length = std::sqrt(length);
  for (int i = 0; i < 3; ++i) {
    sf.basis_set.location.coord[i] = a[i];
    sf.basis_set.axis.coord[i] = (b[i] - a[i]) / length;
  }
  QZ_tag_t line = 0, wire = 0;
  const QZ_INTERVAL_t span{{0, length}};
  if (QZ_LINE_create(&sf, &line) || QZ_CURVE_make_wire_body(1, &line, &span, &wire)) return 0;
  const std::vector<QZ_tag_t> edges = snap::Listed(QZ_BODY_ask_edges, wire);
  return edges.size() == 1 && ZB_SetSegmentId(edges.front(), 1, 0) == 0 ? wire : 0;
}

// A dimple of radius 0.12 hx and depth 3 t out of the tab's top face, 0.5 hx along -x.
int Dimple(QZ_tag_t body, const Sizes &s) {
  const QZ_AXIS2_sf_t at{{{-0.5 * s.hx, 0, s.t}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t circle = 0;
  if (QZ_BODY_create_sheet_circle(0.12 * s.hx, &at, &circle)) return 1;
  const double up[3] = {0, 0, 1};
  const int status = ZB_api_create_DimpleDrawnCutout(1, body, circle, up, 0, s.t, 3 * s.t, 0, 0, 0, 0, 4, 0, 0, 0, 0, 2);
  QZ_ENTITY_delete(1, &circle);
  return status;
}

// A lanced louver 0.6 hx long in the +y flange's outer face at half its height, its flap 0.25 of
// the flange's height deep and rising 0.15 of it.
int Louver(QZ_tag_t body, const Sizes &s) {
  const double y = s.hy + s.r + s.t, z = 0.5 * s.height;
  const double first[3] = {-0.3 * s.hx, y, z}, second[3] = {0.3 * s.hx, y, z}, out[3] = {0, 1, 0};
  const QZ_tag_t slit = NamedLine(first, second);
  if (!slit) return 1;
  const int status = ZB_api_place_louver(body, slit, first, second, out, 94, 0.25 * s.height, 0, 0.15 * s.height, 0,
                                         96, 0, 0, s.t);
  QZ_ENTITY_delete(1, &slit);
  return status;
}

// A U bead 1.5 t high and 3 t wide right across the -y flange's outer face at half its height.
int Bead(QZ_tag_t body, const Sizes &s) {
  const double y = -(s.hy + s.r + s.t), z = 0.5 * s.height;
  const double a[3] = {-s.hx, y, z}, b[3] = {s.hx, y, z}, out[3] = {0, -1, 0};
  const QZ_tag_t path = NamedLine(a, b);
  if (!path || ZB_api_BeadPostProcessWire(path, 0, 1, 1)) return 1;
  const int status =
      ZB_api_create_bead(body, 1, path, out, s.t, 121, 1.5 * s.t, 3 * s.t, 0, 0, 102, 0, 0, 7, 125, 0, 7);
  QZ_ENTITY_delete(1, &path);
  return status;
}

// A gusset of size 5 t and width 3 t at the middle of the +x bend.
int Gusset(const smparts::FlangedTray &tray, const Sizes &s) {
  TWGussetRequest request{};
  int32_t picks[1] = {0};
  if (smparts::TrayGussetRequest(tray, 5 * s.t, 3 * s.t, 71, picks, &request)) return 1;
  return ZB_api_CreateGusset(&request, 0);
}

}  // namespace

FormedTray MakeFormedTray(const Sizes &s) {
  FormedTray out;
  const smparts::FlangedTray tray = smparts::MakeFlangedTray(s.r, s.t, s.height, 0.5, s.hx, s.hy);
  if (tray.status || !tray.body) {
    out.status = 1000 + tray.status;
    return out;
  }
  out.body = tray.body;
  if (int status = Dimple(tray.body, s)) out.status = 2000 + status;
  else if ((status = Louver(tray.body, s)) != 0) out.status = 3000 + status;
  else if ((status = Bead(tray.body, s)) != 0) out.status = 4000 + status;
  else if ((status = Gusset(tray, s)) != 0) out.status = 5000 + status;
  return out;
}

}  // namespace formedtray
