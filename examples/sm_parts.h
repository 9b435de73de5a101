// Sheet-metal parts a host builds for itself: the solid from kernel blocks and quarter tubes, the
// sheet-metal attributes placed through the library's attribute exports. An L-bracket and an
// open-cornered tray with a grid of holes; the demo host, the tests and the benchmarks share them.
#pragma once

#include <qz/qz.h>
#include <tinsmith/zb_api.h>
#include <tinsmith/zb_platform.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace smparts {

constexpr double kPi = 3.141592653589793;

inline QZ_tag_t Block(double x0, double y0, double z0, double x1, double y1, double z1) {
  const QZ_AXIS2_sf_t basis{{{(x0 + x1) / 2, (y0 + y1) / 2, z0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t body = 0;
  return QZ_BODY_create_solid_block(x1 - x0, y1 - y0, z1 - z0, &basis, &body) ? 0 : body;
}

inline QZ_tag_t Cylinder(const double at[3], const double axis[3], double radius, double length) {
  QZ_AXIS2_sf_t basis{{{at[0], at[1], at[2]}}, {{axis[0], axis[1], axis[2]}}, {{0, 0, 1}}};
  if (std::fabs(axis[2]) > 0.5) basis.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  QZ_tag_t body = 0;
  return QZ_BODY_create_solid_cyl(radius, length, &basis, &body) ? 0 : body;
}

// The quarter circle from a to b whose end tangents meet at the corner c, as an exact rational
// quadratic B-curve over [0, 1] (its corner weighted sqrt 2 / 2): a bend profile that makes a
// surface of no elementary class when swept. 0 when the kernel refuses.
inline QZ_tag_t RationalQuarterCircle(const double a[3], const double c[3], const double b[3]) {
  const double w = std::sqrt(2.0) / 2;
  double vertices[12] = {a[0], a[1], a[2], 1, c[0] * w, c[1] * w, c[2] * w, w, b[0], b[1], b[2], 1};
  int mult[2] = {3, 3};
  double knots[2] = {0, 1};
  QZ_BCURVE_sf_t sf{};
  sf.degree = 2;
  sf.n_vertices = 3;
  sf.vertex_dim = 4;
  sf.is_rational = QZ_LOGICAL_true;
  sf.vertex = vertices;
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_knots = 2;
  sf.knot_mult = mult;
  sf.knot = knots;
  sf.knot_type = QZ_knot_unset_c;
  QZ_tag_t curve = 0;
  return QZ_BCURVE_create(&sf, &curve) ? 0 : curve;
}

// The kernel's boolean, coplanar pieces merged unless told otherwise; the kernel's code.
inline int Boolean(QZ_tag_t target, const std::vector<QZ_tag_t> &tools, int function, bool merge = true) {
  QZ_BODY_boolean_o_t options;
  QZ_BODY_boolean_o_m(&options);
  options.function = function;
  options.merge_imprinted = merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  const int err = QZ_BODY_boolean(target, static_cast<int>(tools.size()), tools.data(), &options, &n, &bodies);
  QZ_MEMORY_free(bodies);
  return err;
}

// The solid of a 90 degree bend: a quarter tube of radii r and r + t about the line through
// `at` along `axis`, `length` long, on the side of `out` (unit, square to the axis) and of `down`.
inline QZ_tag_t BendTube(const double at[3], const double axis[3], double length, double r, double t,
                         const double out[3], const double down[3]) {
  QZ_tag_t tube = Cylinder(at, axis, r + t, length);
  const double R = r + t + 1, cut = 4 * R;
  std::vector<QZ_tag_t> cuts{Cylinder(at, axis, r, length)};
  // Two half-spaces as big blocks: behind `out` and above `-down`.
  for (const double *keep : {out, down}) {
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
      const double c = at[i] - keep[i] * cut / 2 + axis[i] * length / 2;
      const double half = std::fabs(axis[i]) > 0.5 ? length : cut / 2;
      lo[i] = c - half;
      hi[i] = c + half;
    }
    cuts.push_back(Block(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]));
  }
  return Boolean(tube, cuts, QZ_boolean_subtract_c) ? 0 : tube;
}

// The first face of the body whose surface is of the class and passes the test, 0 when none.
template <class Test>
QZ_tag_t FirstFace(QZ_tag_t body, QZ_class_t surfaceClass, Test &&test) {
  int n = 0;
  QZ_tag_t *faces = nullptr, found = 0;
  QZ_BODY_ask_faces(body, &n, &faces);
  for (int i = 0; i < n && !found; ++i) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    QZ_FACE_ask_surf(faces[i], &surf);
    QZ_ENTITY_ask_class(surf, &klass);
    if (klass == surfaceClass && test(faces[i], surf)) found = faces[i];
  }
  QZ_MEMORY_free(faces);
  return found;
}

// The planar face lying in the plane coordinate[axis] = value.
// An edge the two faces share (the last one found), 0 when none.
inline QZ_tag_t CommonEdge(QZ_tag_t a, QZ_tag_t b) {
  int n = 0, m = 0;
  QZ_tag_t *ea = nullptr, *eb = nullptr, found = 0;
  QZ_FACE_ask_edges(a, &n, &ea);
  QZ_FACE_ask_edges(b, &m, &eb);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j)
      if (ea[i] == eb[j]) found = ea[i];
  QZ_MEMORY_free(ea);
  QZ_MEMORY_free(eb);
  return found;
}

inline QZ_tag_t PlaneFace(QZ_tag_t body, int axis, double value) {
  return FirstFace(body, QZ_CLASS_plane, [&](QZ_tag_t face, QZ_tag_t) {
    QZ_BOX_t box{};
    return QZ_TOPOL_find_box(face, &box) == 0 && std::fabs(box.coord[axis] - value) < 1e-7 &&
           std::fabs(box.coord[axis + 3] - value) < 1e-7;
  });
}

// The cylindrical face of the radius about an axis through the point.
inline QZ_tag_t CylinderFace(QZ_tag_t body, double radius, const double axisPoint[3]) {
  return FirstFace(body, QZ_CLASS_cyl, [&](QZ_tag_t, QZ_tag_t surf) {
    QZ_CYL_sf_t cyl{};
    if (QZ_CYL_ask(surf, &cyl)) return false;
    const double *o = cyl.basis_set.location.coord, *a = cyl.basis_set.axis.coord;
    const double d[3] = {axisPoint[0] - o[0], axisPoint[1] - o[1], axisPoint[2] - o[2]};
    const double along = d[0] * a[0] + d[1] * a[1] + d[2] * a[2];
    const double off = std::sqrt(std::fabs(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - along * along));
    return std::fabs(cyl.radius - radius) < 1e-7 && off < 1e-7;
  });
}

// The two layer faces of one flat: face attributes, each other's id, layers 1 (outer) and 2.
inline int PairLayers(QZ_tag_t outer, QZ_tag_t inner) {
  ZB_SheetMetalId a{}, b{};
  if (!outer || !inner || ZB_api_PlaceSMFaceAttribute(outer, nullptr) || ZB_api_PlaceSMFaceAttribute(inner, nullptr) ||
      ZB_api_FABAttrGetId(outer, &a) || ZB_api_FABAttrGetId(inner, &b) || ZB_api_FABAttrSetOtherId(outer, b) ||
      ZB_api_FABAttrSetOtherId(inner, a) || ZB_api_SetSMLayer(outer, 1, 1) || ZB_api_SetSMLayer(inner, 2, 1))
    return 1;
  return 0;
}

// The two faces of a 90 degree bend between the flats face1 and face2 (outer and inner layer).
struct BendFaces {
  QZ_tag_t outer, inner, outerFace1, innerFace1, outerFace2, innerFace2;
};
inline int MarkBend(const BendFaces &b, double r, double t, double neutralFactor) {
  if (!b.outer || !b.inner || ZB_api_PlaceSMBendAttribute(b.outer, nullptr) ||
      ZB_api_PlaceSMBendAttribute(b.inner, nullptr))
    return 1;
  ZB_SheetMetalId o{}, i{}, o1{}, i1{}, o2{}, i2{};
  if (ZB_api_FABAttrGetId(b.outer, &o) || ZB_api_FABAttrGetId(b.inner, &i) || ZB_api_FABAttrGetId(b.outerFace1, &o1) ||
      ZB_api_FABAttrGetId(b.innerFace1, &i1) || ZB_api_FABAttrGetId(b.outerFace2, &o2) ||
      ZB_api_FABAttrGetId(b.innerFace2, &i2))
    return 1;
  struct Side {
    QZ_tag_t face;
    ZB_SheetMetalId other, face1, face2;
    int layer, props;
    double radius;
  };
  for (const Side &s : {Side{b.outer, i, o1, o2, 1, 0x04, r + t}, Side{b.inner, o, i1, i2, 2, 0x02, r}}) {
    int32_t props = 0;
    if (ZB_api_FABAttrSetOtherId(s.face, s.other) || ZB_api_SetSMLayer(s.face, s.layer, 1) ||
        ZB_api_FABAttrSetFace1Id(s.face, s.face1) || ZB_api_FABAttrSetFace2Id(s.face, s.face2) ||
        ZB_api_FABAttrSetBendRadius(s.face, s.radius) || ZB_api_FABAttrSetBendAngle(s.face, kPi / 2) ||
        ZB_api_TWSMSetSMNeutralFactor(s.face, neutralFactor) || ZB_api_FABAttrGetProps(s.face, &props) ||
        ZB_api_FABAttrSetProps(s.face, props | s.props))
      return 1;
  }
  return 0;
}

// The L-bracket: flange x from -flat1 to 0 (z 0 to t), a bend of inner radius r about x = 0,
// z = r + t, flange x from r to r + t up to z = r + t + flat2; y from 0 to width. Face1 of the
// bend is the horizontal flange. 0 when a step fails.
struct Bracket {
  QZ_tag_t body = 0, outerFlat1 = 0, outerFlat2 = 0, outerBend = 0;
};
inline Bracket MakeBracket(double flat1, double flat2, double width, double r, double t, double neutralFactor) {
  Bracket b;
  const double axisAt[3] = {0, 0, r + t}, along[3] = {0, 1, 0}, out[3] = {1, 0, 0}, down[3] = {0, 0, -1};
  QZ_tag_t body = Block(-flat1, 0, 0, 0, width, t);
  const QZ_tag_t tools[2] = {BendTube(axisAt, along, width, r, t, out, down),
                             Block(r, 0, r + t, r + t, width, r + t + flat2)};
  if (!body || !tools[0] || !tools[1] || Boolean(body, {tools[0], tools[1]}, QZ_boolean_unite_c)) return b;
  const QZ_tag_t outer1 = PlaneFace(body, 2, 0), inner1 = PlaneFace(body, 2, t);
  const QZ_tag_t outer2 = PlaneFace(body, 0, r + t), inner2 = PlaneFace(body, 0, r);
  const BendFaces bend{CylinderFace(body, r + t, axisAt), CylinderFace(body, r, axisAt), outer1, inner1, outer2, inner2};
  if (PairLayers(outer1, inner1) || PairLayers(outer2, inner2) || MarkBend(bend, r, t, neutralFactor)) return b;
  b.body = body;
  b.outerFlat1 = outer1;
  b.outerFlat2 = outer2;
  b.outerBend = bend.outer;
  return b;
}

// The tray: a tab x from -100 to 100, y from -75 to 75, z from 0 to t, a 90 degree flange up
// outside each top edge (inner radius r, up to z = height, open corners), and an n by n grid of
// holes (diameter 5 unless asked) through the tab at pitch 150 / (n + 1). The bottom face is layer 1; each
// bend's Face1 is the tab. 0 when a step fails.
struct Tray {
  QZ_tag_t body = 0, bottom = 0;
  std::vector<QZ_tag_t> bends;
};
inline Tray MakeTray(int n, double r = 2, double t = 2, double height = 40, double neutralFactor = 0.5,
                     double holeDiameter = 5) {
  Tray tray;
  const double hx = 100, hy = 75, z = r + t;
  QZ_tag_t body = Block(-hx, -hy, 0, hx, hy, t);
  if (!body) return tray;
  // Per side: the outward direction, the axis start and direction, and the flange block.
  struct Side {
    double out[3], at[3], along[3], length;
    double box[6];
  };
  const Side sides[4] = {
      {{1, 0, 0}, {hx, -hy, z}, {0, 1, 0}, 2 * hy, {hx + r, -hy, z, hx + r + t, hy, height}},
      {{-1, 0, 0}, {-hx, -hy, z}, {0, 1, 0}, 2 * hy, {-hx - r - t, -hy, z, -hx - r, hy, height}},
      {{0, 1, 0}, {-hx, hy, z}, {1, 0, 0}, 2 * hx, {-hx, hy + r, z, hx, hy + r + t, height}},
      {{0, -1, 0}, {-hx, -hy, z}, {1, 0, 0}, 2 * hx, {-hx, -hy - r - t, z, hx, -hy - r, height}},
  };
  const double down[3] = {0, 0, -1};
  std::vector<QZ_tag_t> tools;
  for (const Side &s : sides) {
    tools.push_back(BendTube(s.at, s.along, s.length, r, t, s.out, down));
    tools.push_back(Block(s.box[0], s.box[1], s.box[2], s.box[3], s.box[4], s.box[5]));
  }
  if (Boolean(body, tools, QZ_boolean_unite_c)) return tray;
  if (n > 0) {
    std::vector<QZ_tag_t> holes;
    const double pitch = 2 * hy / (n + 1), up[3] = {0, 0, 1};
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const double at[3] = {-hy + i * pitch, -hy + j * pitch, -1};
        holes.push_back(Cylinder(at, up, holeDiameter / 2, t + 2));
      }
    if (Boolean(body, holes, QZ_boolean_subtract_c)) return tray;
  }
  const QZ_tag_t bottom = PlaneFace(body, 2, 0), top = PlaneFace(body, 2, t);
  if (PairLayers(bottom, top)) return tray;
  for (const Side &s : sides) {
    // The flange's faces lie square to its outward direction, at r + t and r beyond the edge.
    const int axis = std::fabs(s.out[0]) > 0.5 ? 0 : 1;
    const double edge = s.at[axis], sign = s.out[axis];
    const QZ_tag_t outer = PlaneFace(body, axis, edge + sign * (r + t)), inner = PlaneFace(body, axis, edge + sign * r);
    const double mid[3] = {s.at[0] + s.along[0] * s.length / 2, s.at[1] + s.along[1] * s.length / 2, z};
    const BendFaces bend{CylinderFace(body, r + t, mid), CylinderFace(body, r, mid), bottom, top, outer, inner};
    if (PairLayers(outer, inner) || MarkBend(bend, r, t, neutralFactor)) return tray;
    tray.bends.push_back(bend.outer);
  }
  tray.body = body;
  tray.bottom = bottom;
  return tray;
}

// The volume of MakeTray's tray, folded or flat: the tab 200 x 150 x 2, four bends of mean radius 3
// through 90 degrees and four flanges 36 high, 60000 + 700 (72 + 3 pi) = 116997.344573, less the n^2
// holes of the diameter through the 2.
inline double TrayVolume(int n, double holeDiameter = 5) {
  constexpr double kPi = 3.141592653589793;
  return 60000 + 700 * (72 + 3 * kPi) - kPi * holeDiameter * holeDiameter / 4 * 2 * n * n;
}

// The tray unbent whole about its bottom face through the export (compute version 4); body 0
// when the unbend fails.
inline Tray MakeUnbentTray(int n, double holeDiameter = 5) {
  Tray tray = MakeTray(n, 2, 2, 40, 0.5, holeDiameter);
  if (tray.body && ZB_api_unbend(tray.body, tray.bottom, 2.0, tray.bends.data(),
                                 static_cast<uint32_t>(tray.bends.size()), 4, 0, 0, 0))
    tray.body = 0;
  return tray;
}

// The tray as a host builds it with the library: a tab 200 x 150 x t (x -100..100, y -75..75,
// z 0..t) from ZB_api_create_tab, then on each of its four top edges a 90 degree flange through
// ZB_api_create_flange: inner radius r, up to z = height, open corners, no reliefs or end caps.
// Another size of tab: hx and hy, its half sides.
// Each profile is drawn in the plane of its side face with its ends on the bottom face's plane;
// position code 9 moves it out by the setback less the thickness, so that the flange stands
// outside the tab's outline and the tab's top face runs into the bend. The profile's edges carry
// segment ids through the host's naming service. status is the first failing export's answer.
struct FlangedTray {
  QZ_tag_t body = 0, bottom = 0;
  std::vector<QZ_tag_t> bends;  // the outer (radius r + t) bend faces
  int status = 0;
};

// One side of the tab, x = at (axis 0) or y = at (axis 1), half as long as `half`.
struct TraySide {
  int axis;
  double at, half;
};

// The request of the flange up along one side of the tab (top at z = t): the open profile of three
// lines from z = 0 up to the height and back, with segment ids 1 to 3, the side face and the tab's
// top edge along it. The profile is the caller's to delete. A kernel or library status, 1 when
// the side has no face or edge.
inline int SideFlangeRequest(QZ_tag_t body, const TraySide &s, double r, double t, double height, double neutralFactor,
                             TWSMFlangeParams *p) {
  const QZ_tag_t side = PlaneFace(body, s.axis, s.at), top = PlaneFace(body, 2, t);
  const QZ_tag_t edge = CommonEdge(side, top);
  const auto point = [&](double along, double z) {
    QZ_VECTOR_t q{{0, 0, z}};
    q.coord[s.axis] = s.at;
    q.coord[1 - s.axis] = along;
    return q;
  };
  const QZ_VECTOR_t corners[4] = {point(-s.half, 0), point(-s.half, height), point(s.half, height), point(s.half, 0)};
  QZ_tag_t lines[3] = {0, 0, 0}, profile = 0;
  QZ_INTERVAL_t bounds[3];
  for (int i = 0; i < 3; ++i) {
    QZ_LINE_sf_t line{};
    line.basis_set.location = corners[i];
    double len = 0;
    for (int k = 0; k < 3; ++k) len += std::pow(corners[i + 1].coord[k] - corners[i].coord[k], 2);
    len = std::sqrt(len);
    for (int k = 0; k < 3; ++k) line.basis_set.axis.coord[k] = (corners[i + 1].coord[k] - corners[i].coord[k]) / len;
    bounds[i] = QZ_INTERVAL_t{{0, len}};
    if (int status = QZ_LINE_create(&line, &lines[i])) return status;
  }
  if (int status = QZ_CURVE_make_wire_body(3, lines, bounds, &profile)) return status;
  int nEdges = 0, id = 1, status = 0;
  QZ_tag_t *edges = nullptr;
  QZ_BODY_ask_edges(profile, &nEdges, &edges);
  for (int i = 0; i < nEdges; ++i)
    if (ZB_SetSegmentId(edges[i], id++, 0)) status = 1;
  QZ_MEMORY_free(edges);
  if (status || !side || !edge) {
    QZ_ENTITY_delete(1, &profile);
    return 1;
  }
  *p = TWSMFlangeParams{};
  p->body = body;
  p->profile = profile;
  p->sideFace = side;
  p->edge = edge;
  p->thickness = t;
  p->positionCode = 9;
  p->bendRadius = r;
  p->neutralFactor = neutralFactor;
  p->bendAngle = kPi / 2;
  p->reliefType = 51;
  p->extentCode = 13;
  p->offsetCode = 44;
  p->computeVersion = 7;
  return 0;
}

inline FlangedTray MakeFlangedTray(double r = 2, double t = 2, double height = 40, double neutralFactor = 0.5,
                                   double hx = 100, double hy = 75) {
  FlangedTray tray;
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t body = 0;
  if ((tray.status = QZ_BODY_create_sheet_rectangle(2 * hx, 2 * hy, &basis, &body)) != 0) return tray;
  if ((tray.status = ZB_api_create_tab(body, 0, 0, 1, t, 1)) != 0) return tray;
  const TraySide sides[4] = {{0, hx, hy}, {0, -hx, hy}, {1, hy, hx}, {1, -hy, hx}};
  for (const TraySide &s : sides) {
    TWSMFlangeParams p{};
    if ((tray.status = SideFlangeRequest(body, s, r, t, height, neutralFactor, &p)) != 0) return tray;
    tray.status = ZB_api_create_flange(p);
    QZ_ENTITY_delete(1, &p.profile);
    if (tray.status) return tray;
  }
  tray.body = body;
  tray.bottom = PlaneFace(body, 2, 0);
  int n = 0;
  QZ_tag_t *faces = nullptr;
  QZ_BODY_ask_faces(body, &n, &faces);
  for (int i = 0; i < n; ++i) {
    QZ_tag_t surf = 0;
    QZ_class_t k = 0;
    QZ_CYL_sf_t cyl{};
    if (QZ_FACE_ask_surf(faces[i], &surf) == 0 && QZ_ENTITY_ask_class(surf, &k) == 0 && k == QZ_CLASS_cyl &&
        QZ_CYL_ask(surf, &cyl) == 0 && std::fabs(cyl.radius - (r + t)) < 1e-7)
      tray.bends.push_back(faces[i]);
  }
  QZ_MEMORY_free(faces);
  return tray;
}

// The request of a gusset across the tray's +x bend (its outer face, the one whose axis lies at the
// largest x), started from the bend's arc at its low-y end and placed at the middle of the bend:
// size and width as given, formed radius 0, no rounds, taper or pattern. picks holds the bend face
// for the request's entity array. 1 when the bend or its arc is not found.
inline int TrayGussetRequest(const FlangedTray &tray, double size, double width, int32_t featureId,
                             int32_t picks[1], TWGussetRequest *r) {
  QZ_tag_t bend = 0;
  double axisX = -1e300, length = 0;
  for (QZ_tag_t f : tray.bends) {
    QZ_tag_t surf = 0;
    QZ_CYL_sf_t cyl{};
    if (QZ_FACE_ask_surf(f, &surf) || QZ_CYL_ask(surf, &cyl) || std::fabs(cyl.basis_set.axis.coord[1]) < 0.5) continue;
    if (cyl.basis_set.location.coord[0] > axisX) axisX = cyl.basis_set.location.coord[0], bend = f;
  }
  QZ_tag_t arc = 0;
  double lowY = 1e300, highY = -1e300;
  int n = 0;
  QZ_tag_t *edges = nullptr;
  if (bend) QZ_FACE_ask_edges(bend, &n, &edges);
  for (int i = 0; i < n; ++i) {
    QZ_tag_t curve = 0, v[2] = {0, 0}, pt = 0;
    QZ_class_t k = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_EDGE_ask_curve(edges[i], &curve) || QZ_ENTITY_ask_class(curve, &k) || QZ_EDGE_ask_vertices(edges[i], v) ||
        QZ_VERTEX_ask_point(v[0], &pt) || QZ_POINT_ask(pt, &sf))
      continue;
    const double y = sf.position.coord[1];
    highY = std::max(highY, y);
    if (k == QZ_CLASS_circle && y < lowY) lowY = y, arc = edges[i];
  }
  QZ_MEMORY_free(edges);
  if (!bend || !arc) return 1;
  length = highY - lowY;
  *r = TWGussetRequest{};
  r->featureId = featureId;
  r->kind = 1;
  r->size = size;
  r->width = width;
  r->shape = 4;
  r->offset = 0.5 * length;
  r->patternType = 0;  // no pattern; 44 would also drop the offset
  r->thicknessSide = 3;
  r->materialSide = 44;
  r->body = tray.body;
  picks[0] = bend;
  r->entityCount = 1;
  r->entities = picks;
  r->extraEntity = arc;
  return 0;
}

// The body's edge whose two vertices lie at `from` and `to`, and its vertex at `from`; zeros when
// there is none.
struct EdgeAndVertex {
  QZ_tag_t edge = 0, vertex = 0;
};
inline EdgeAndVertex EdgeBetween(QZ_tag_t body, const double from[3], const double to[3]) {
  auto at = [](QZ_tag_t vertex, const double p[3]) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    return QZ_VERTEX_ask_point(vertex, &point) == 0 && QZ_POINT_ask(point, &sf) == 0 &&
           std::hypot(sf.position.coord[0] - p[0], sf.position.coord[1] - p[1], sf.position.coord[2] - p[2]) < 1e-7;
  };
  EdgeAndVertex found;
  int n = 0;
  QZ_tag_t *edges = nullptr;
  QZ_BODY_ask_edges(body, &n, &edges);
  for (int i = 0; i < n && !found.edge; ++i) {
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edges[i], v) || !v[0] || !v[1]) continue;
    for (int k = 0; k < 2 && !found.edge; ++k)
      if (at(v[k], from) && at(v[1 - k], to)) found = {edges[i], v[k]};
  }
  QZ_MEMORY_free(edges);
  return found;
}

// An n by n grid of round holes of the radius through a plate lying on z from 0 to thickness,
// centred on the origin at pitch `pitch`, cut through the sheet-metal cutout export as a host does
// (through all against the top face's normal, no profile extension). The export's status; 1 when
// a profile could not be made.
inline int CutHoleGrid(int32_t body, int n, double pitch, double radius, double thickness) {
  std::vector<int32_t> profiles;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = (i - 0.5 * (n - 1)) * pitch, y = (j - 0.5 * (n - 1)) * pitch;
      const QZ_AXIS2_sf_t at{{{x, y, thickness}}, {{0, 0, 1}}, {{1, 0, 0}}};
      QZ_tag_t circle = 0;
      if (QZ_BODY_create_sheet_circle(radius, &at, &circle)) return 1;
      profiles.push_back(circle);
    }
  const double plane[6] = {0, 0, thickness, 0, 0, 1};
  int32_t part = body;
  return ZB_api_create_normal_cutout(&part, static_cast<int32_t>(profiles.size()), profiles.data(), plane, 4, 1, 0, 0,
                                     nullptr, nullptr, nullptr, nullptr, 14, 1, 0.0, 0, 0, 0.0, 0.0, 44, 0.0, 44,
                                     nullptr, nullptr, 0, -1);
}

}  // namespace smparts
