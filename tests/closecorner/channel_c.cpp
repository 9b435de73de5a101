/*
 * Builds a small bent sheet body from blocks and bend tubes, marks its faces as paired layers and
 * bends, and gives tests ways to close, measure or cut its corner. After the unite, faces and
 * edges are found again by their coordinate boxes, so a dimension changed in a tool must change in
 * the matching box too. Flats are paired first, then the bends that refer to them, and the arcs
 * are looked up last. The closing and cutting helpers take the resulting tags and change that body
 * in place, while the face queries read whatever body they are given.
 */
#include "channel_c.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "closecorner/close_corner_driver.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"

namespace channelc {

namespace {

using smparts::Block;
using smparts::BendTube;
using smparts::kPi;

// The face of the surface class whose box is the given one (within 1e-6).
QZ_tag_t FaceInBox(QZ_tag_t body, QZ_class_t klass, const double lo[3], const double hi[3]) {
  return smparts::FirstFace(body, klass, [&](QZ_tag_t face, QZ_tag_t) {
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(face, &box)) return false;
    for (int i = 0; i < 3; ++i)
      if (std::fabs(box.coord[i] - lo[i]) > 1e-6 || std::fabs(box.coord[i + 3] - hi[i]) > 1e-6) return false;
    return true;
  });
}

// Returns the first edge whose box matches within 1e-6 and whose curve is a line or not, as
// `curved` asks. Edges whose queries fail are passed over, and 0 means no match.
QZ_tag_t EdgeInBox(QZ_tag_t body, const double lo[3], const double hi[3], bool curved) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_BOX_t box{};
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    if (QZ_TOPOL_find_box(e, &box) || QZ_EDGE_ask_curve(e, &curve) || QZ_ENTITY_ask_class(curve, &klass)) continue;
    bool in = (klass != QZ_CLASS_line) == curved;
    for (int i = 0; i < 3 && in; ++i)
      in = std::fabs(box.coord[i] - lo[i]) < 1e-6 && std::fabs(box.coord[i + 3] - hi[i]) < 1e-6;
    if (in) return e;
  }
  return 0;
}

// One bend of the channel: its two faces with layer, props bit and radius each, and both layer
// faces of the flats on either side.
struct BendSpec {
  QZ_tag_t layer1, layer2;
  int props1, props2;
  double radius1, radius2;
  QZ_tag_t face1Layer1, face1Layer2, face2Layer1, face2Layer2;
};

// Links the two faces of one bend to each other and to the flats on both sides; returns 1 at the
// first failure, with earlier settings left in place. All six ids are read before any link is
// written, because each side needs ids from other faces.
int MarkBend(const BendSpec &b) {
  if (!b.layer1 || !b.layer2 || ZB_api_PlaceSMBendAttribute(b.layer1, nullptr) ||
      ZB_api_PlaceSMBendAttribute(b.layer2, nullptr))
    return 1;
  ZB_SheetMetalId i1{}, i2{}, f11{}, f12{}, f21{}, f22{};
  if (ZB_api_FABAttrGetId(b.layer1, &i1) || ZB_api_FABAttrGetId(b.layer2, &i2) ||
      ZB_api_FABAttrGetId(b.face1Layer1, &f11) || ZB_api_FABAttrGetId(b.face1Layer2, &f12) ||
      ZB_api_FABAttrGetId(b.face2Layer1, &f21) || ZB_api_FABAttrGetId(b.face2Layer2, &f22))
    return 1;
  struct Side {
    QZ_tag_t face;
    ZB_SheetMetalId other, face1, face2;
    int layer, props;
    double radius;
  };
  // The sides mirror each other: the layer 1 face stores the id of the layer 2 face and refers to
  // the flats' layer 1 faces, and the other way round.
  for (const Side &s : {Side{b.layer1, i2, f11, f21, 1, b.props1, b.radius1},
                        Side{b.layer2, i1, f12, f22, 2, b.props2, b.radius2}}) {
    int32_t props = 0;
    // The angle is 90 degrees on both sides. Factor 0.5 with inner radius 2 and thickness 2 puts
    // the neutral radius at 2 + 0.5 * 2 = 3. The props are read first and the new bit is OR-ed in,
    // so bits already set survive.
    if (ZB_api_FABAttrSetOtherId(s.face, s.other) || ZB_api_SetSMLayer(s.face, s.layer, 1) ||
        ZB_api_FABAttrSetFace1Id(s.face, s.face1) || ZB_api_FABAttrSetFace2Id(s.face, s.face2) ||
        ZB_api_FABAttrSetBendRadius(s.face, s.radius) || ZB_api_FABAttrSetBendAngle(s.face, kPi / 2) ||
        ZB_api_TWSMSetSMNeutralFactor(s.face, 0.5) || ZB_api_FABAttrGetProps(s.face, &props) ||
        ZB_api_FABAttrSetProps(s.face, props | s.props))
      return 1;
  }
  return 0;
}

}  // namespace

ChannelC MakeChannelC() {
  ChannelC c;
  const double wallAt[3] = {0, 60, 4}, alongX[3] = {1, 0, 0}, outY[3] = {0, 1, 0}, keepDown[3] = {0, 0, -1};
  const double aAt[3] = {100, 0, -2}, alongY[3] = {0, 1, 0}, outX[3] = {1, 0, 0}, keepUp[3] = {0, 0, 1};
  const double bAt[3] = {100, 66, 4}, alongZ[3] = {0, 0, 1}, keepBack[3] = {0, -1, 0};
  QZ_tag_t body = Block(0, 0, 0, 100, 60, 2);
  const std::vector<QZ_tag_t> tools{BendTube(wallAt, alongX, 100, 2, 2, outY, keepDown),
                                    Block(0, 62, 4, 100, 64, 40),
                                    BendTube(aAt, alongY, 60, 2, 2, outX, keepUp),
                                    Block(102, 0, -20, 104, 60, -2),
                                    BendTube(bAt, alongZ, 36, 2, 2, outX, keepBack),
                                    Block(102, 66, 4, 104, 84, 40)};
  if (!body) return c;
  for (QZ_tag_t t : tools)
    if (!t) return c;
  if (smparts::Boolean(body, tools, QZ_boolean_unite_c)) return c;

  const auto plane = [&](double x0, double y0, double z0, double x1, double y1, double z1) {
    const double lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    return FaceInBox(body, QZ_CLASS_plane, lo, hi);
  };
  const auto cyl = [&](double x0, double y0, double z0, double x1, double y1, double z1) {
    const double lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    return FaceInBox(body, QZ_CLASS_cyl, lo, hi);
  };
  // Each flat is looked up as a layer 1 face and the face 2 away from it, such as z = 0 and z = 2
  // for the base.
  const QZ_tag_t baseBottom = plane(0, 0, 0, 100, 60, 0), baseTop = plane(0, 0, 2, 100, 60, 2);
  const QZ_tag_t wallOut = plane(0, 64, 4, 100, 64, 40), wallIn = plane(0, 62, 4, 100, 62, 40);
  const QZ_tag_t aOut = plane(102, 0, -20, 102, 60, -2), aIn = plane(104, 0, -20, 104, 60, -2);
  const QZ_tag_t bOut = plane(102, 66, 4, 102, 84, 40), bIn = plane(104, 66, 4, 104, 84, 40);
  const QZ_tag_t wall1 = cyl(0, 60, 0, 100, 64, 4), wall2 = cyl(0, 60, 2, 100, 62, 4);
  const QZ_tag_t a1 = cyl(100, 0, -2, 102, 60, 0), a2 = cyl(100, 0, -2, 104, 60, 2);
  const QZ_tag_t b1 = cyl(100, 64, 4, 102, 66, 40), b2 = cyl(100, 62, 4, 104, 66, 40);
  // Zero means failure here, the reverse of the calls around it.
  if (!TWSMPlaceSMPartAttribute(body, 2.0)) return c;
  if (smparts::PairLayers(baseBottom, baseTop) || smparts::PairLayers(wallOut, wallIn) ||
      smparts::PairLayers(aOut, aIn) || smparts::PairLayers(bOut, bIn))
    return c;
  // Bit 0x04 goes with the radius 4 face and 0x02 with the radius 2 face. The wall bends away from
  // layer 1's side and the flanges towards it, so layer 1 has radius 4 on the wall bend but radius
  // 2 on both flange bends.
  if (MarkBend({wall1, wall2, 0x04, 0x02, 4, 2, baseBottom, baseTop, wallOut, wallIn}) ||
      MarkBend({a1, a2, 0x02, 0x04, 2, 4, baseBottom, baseTop, aOut, aIn}) ||
      MarkBend({b1, b2, 0x02, 0x04, 2, 4, wallOut, wallIn, bOut, bIn}))
    return c;
  // Both arcs lie in the plane x = 100, so their boxes have no width in x; the radius gives the
  // other extents, 4 for the outer and 2 for the inner.
  const double outerLo[3] = {100, 60, 0}, outerHi[3] = {100, 64, 4};
  const double innerLo[3] = {100, 60, 2}, innerHi[3] = {100, 62, 4};
  c.outerArc = EdgeInBox(body, outerLo, outerHi, true);
  c.innerArc = EdgeInBox(body, innerLo, innerHi, true);
  if (!c.outerArc || !c.innerArc) return c;
  // The body is stored only after the checks above have passed, so a nonzero body tells the caller
  // that the set-up is complete.
  c.body = body;
  c.wallOuter = wall1;
  c.wallInner = wall2;
  c.bendA1 = a1;
  c.bendA2 = a2;
  c.bendB1 = b1;
  c.bendB2 = b2;
  c.flangeA1 = aOut;
  c.flangeB1 = bOut;
  return c;
}

// Fields not set here, the closure code and gap among them, keep the defaults of the parameter
// struct.
int CloseCornerWith106(const ChannelC &c) {
  TAG_LIST edges;
  edges.add(static_cast<int>(c.outerArc));
  TWSMCloseCornerParams params;
  params.Thickness = 2;
  params.TreatmentCode = 106;
  params.Version = 7;
  params.Option = 1;
  return TWSMCloseCorners(5, static_cast<int>(c.body), &edges, params);
}

int HostCloseCorner(const ChannelC &c, int treatment, double *diameter) {
  const int32_t edges[1] = {static_cast<int32_t>(c.outerArc)};
  return ZB_api_close_corner(static_cast<int32_t>(c.body), edges, 1, 103, 2.0, treatment, diameter, 0, 0, 7, 0, 0, 0, 0,
                             0, 0, 0, 0, nullptr, 0);
}

QZ_tag_t BaseBottom(QZ_tag_t body) {
  // Only the z range and the upper x and y bounds are compared, so a face starting elsewhere than
  // x = 0 or y = 0 also matches.
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t b{};
    if (QZ_TOPOL_find_box(f, &b) == 0 && std::abs(b.coord[2]) < 1e-9 && std::abs(b.coord[5]) < 1e-9 &&
        std::abs(b.coord[3] - 100) < 1e-9 && std::abs(b.coord[4] - 60) < 1e-9)
      return f;
  }
  return 0;
}

std::vector<MitredEnd> MitredEnds(QZ_tag_t body) {
  std::vector<MitredEnd> ends;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    QZ_PLANE_sf_t plane{};
    if (QZ_FACE_ask_surf(f, &surf) || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_plane ||
        QZ_PLANE_ask(surf, &plane))
      continue;
    const double *n = plane.basis_set.axis.coord, *at = plane.basis_set.location.coord;
    // Either direction of the normal passes, but y and z must have equal signs: (0, 1, -1) scaled
    // to unit length is refused.
    if (std::fabs(n[0]) > 1e-9 || std::fabs(n[1] - n[2]) > 1e-9 || std::fabs(std::fabs(n[1]) - std::sqrt(0.5)) > 1e-9)
      continue;
    MitredEnd end;
    // With this normal, y + z is the same at every point of the plane, so any location on it gives
    // the level: (102, 60, -2) gives 58.
    end.level = at[1] + at[2];
    for (QZ_tag_t v : kfix::Ask(QZ_FACE_ask_vertices, f)) {
      QZ_tag_t point = 0;
      QZ_POINT_sf_t sf{};
      if (QZ_VERTEX_ask_point(v, &point) || QZ_POINT_ask(point, &sf)) continue;
      end.corners.push_back({sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]});
    }
    ends.push_back(end);
  }
  std::sort(ends.begin(), ends.end(), [](const MitredEnd &a, const MitredEnd &b) { return a.level < b.level; });
  return ends;
}

WallArcPieces SplitWallCornerArc(const ChannelC &c) {
  WallArcPieces pieces;
  // The second cut goes into whichever piece holds its point.
  for (double angle : {kPi / 6, kPi / 3}) {
    // The point lies on the radius 4 arc about y = 60, z = 4, with the angle counted from the
    // base: 30 degrees gives y = 62, z = 0.54, and 60 degrees gives y = 63.46, z = 2.
    QZ_POINT_sf_t sf{{{100, 60 + 4 * std::sin(angle), 4 - 4 * std::cos(angle)}}};
    QZ_tag_t point = 0, vertex = 0, piece = 0;
    if (QZ_POINT_create(&sf, &point)) return pieces;
    bool cut = false;
    // The edges are asked for again at each angle, and the point is offered to them in turn until
    // one accepts it.
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, c.wallOuter))
      if (!cut && QZ_EDGE_imprint_point(e, point, &vertex, &piece) == 0) cut = true;
    if (!cut) return pieces;
  }
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, c.wallOuter)) {
    QZ_BOX_t box{};
    // Keeps only edges lying wholly at x = 100; the bend's straight edges start at x = 0 and its
    // far arc lies there.
    if (QZ_TOPOL_find_box(e, &box) || std::fabs(box.coord[0] - 100) > 1e-9 || std::fabs(box.coord[3] - 100) > 1e-9)
      continue;
    const double low = box.coord[2];  // lowest z: 0 at the base, 4 - 4 cos 30 deg, 4 - 4 cos 60 deg
    (low < 1e-9 ? pieces.atBase : low < 1 ? pieces.middle : pieces.atWall) = e;
  }
  return pieces;
}

}  // namespace channelc
