/*
 * Builds small sheet-metal parts by kernel booleans, finds their faces by normal, position and
 * radius, and writes the sheet-metal attributes onto them. The order matters: geometry first, then
 * the faces are named, then layers are paired, bends described and the part attribute placed. The
 * bent bracket is 1 thick, its bend axis along y through x = 0, z = 2, with radii 1 and 2; the
 * pocket cutters and the developed bracket rely on those numbers.
 */
#include "sheetmetal_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/vector_values.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/layer_pairing.h"
#include "sm_parts.h"

namespace smfix {
namespace {

// A block lx by ly by lz centred on (x, y) in x and y, standing on z.
QZ_tag_t Block(double x, double y, double z, double lx, double ly, double lz) { return kbt::Block(lx, ly, lz, x, y, z); }

// With the axis at z = 2, radius 2 touches z = 0 and radius 1 touches z = 1, so the tube meets a
// slab at z 0..1 without a step.
QZ_tag_t CylinderAlongY(double radius, double width = 10, double x = 0) {
  QZ_AXIS2_sf_t basis{{{x, 0, 2}}, {{0, 1, 0}}, {{1, 0, 0}}};
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(radius, width, &basis, &body), 0);
  return body;
}

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The kernel's boolean with coplanar pieces merged; the kernel's code.
int Boolean(QZ_tag_t target, int n, const QZ_tag_t *tools, int function, bool merge = true) {
  return smparts::Boolean(target, std::vector<QZ_tag_t>(tools, tools + n), function, merge);
}

}  // namespace

QZ_tag_t MakePlateSolid(double w, double d, double t) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_block(w, d, t, nullptr, &body), 0);
  return body;
}

Plate MakePlate(double w, double d, double t) {
  Plate p;
  p.body = MakePlateSolid(w, d, t);
  int n = 0;
  QZ_tag_t *faces = nullptr;
  EXPECT_EQ(QZ_BODY_ask_faces(p.body, &n, &faces), 0);
  for (int i = 0; i < n; ++i) {
    double normal[3];
    // This call gives true on success, while TWGetFaceMidPointAndNormal, used further down, gives
    // 0.
    if (!TWGetFaceNormalAtPoint(faces[i], nullptr, normal)) continue;
    if (Near(normal[2], -1)) p.bottom = faces[i];
    if (Near(normal[2], 1)) p.top = faces[i];
  }
  QZ_MEMORY_free(faces);
  EXPECT_EQ(TWSMPairLayerFaces(p.bottom, p.top), 0);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(p.body, t));
  return p;
}

QZ_tag_t QuarterBendTube(double x, double width, bool towardsPlusX) {
  // Quarter of a tube of radii 1 and 2 about y through (x, 2), below z = 2, on one side of x.
  QZ_tag_t tube = CylinderAlongY(2, width, x);
  // The half cut away is opposite the one kept: for plus x the block covers x - 6 to x. The blocks
  // are width + 2 long, so they run 1 past both ends of the tube.
  const double side = towardsPlusX ? -3 : 3;
  const QZ_tag_t cuts[3] = {CylinderAlongY(1, width, x), Block(x + side, width / 2, -1, 6, width + 2, 6),
                            Block(x, width / 2, 2, 6, width + 2, 6)};
  EXPECT_EQ(Boolean(tube, 3, cuts, QZ_boolean_subtract_c), 0);
  return tube;
}

LBracket MakeLBracketSolid(double flat1, double flat2, double width) {
  LBracket l;
  QZ_tag_t tube = QuarterBendTube(0, width, true);
  l.body = Block(-flat1 / 2, width / 2, 0, flat1, width, 1);
  // The flat covers x -flat1..0 at z 0..1 and the upright x 1..2 from z 2 up, each flush with one
  // of the tube's cut faces.
  const QZ_tag_t tools[2] = {tube, Block(1.5, width / 2, 2, 1, width, flat2)};
  // The united pieces' side faces lie in one plane each and merge into one L-shaped face.
  EXPECT_EQ(Boolean(l.body, 2, tools, QZ_boolean_unite_c), 0);

  int n = 0;
  QZ_tag_t *faces = nullptr;
  EXPECT_EQ(QZ_BODY_ask_faces(l.body, &n, &faces), 0);
  for (int i = 0; i < n; ++i) {
    const QZ_tag_t f = faces[i];
    double radius = 0;
    // Cylinders are settled first, because the normal tests below are meant for planes.
    if (TWSMGetCylinderFaceRadius(f, &radius) == 0) {
      (Near(radius, 2) ? l.outerBend : l.innerBend) = f;
      continue;
    }
    double p[3], normal[3];
    if (TWGetFaceMidPointAndNormal(f, p, normal) != 0) continue;
    // Two faces look up and two look towards minus x, so position decides: z = 1 and x = 1 are the
    // inner flats, z = 2 + flat2 and x = -flat1 the ends. The side faces match no test and stay
    // unnamed.
    if (Near(normal[2], -1)) l.outerFlat1 = f;
    else if (Near(normal[2], 1) && Near(p[2], 1)) l.innerFlat1 = f;
    else if (Near(normal[2], 1)) l.end2 = f;
    else if (Near(normal[0], 1)) l.outerFlat2 = f;
    else if (Near(normal[0], -1) && Near(p[0], 1)) l.innerFlat2 = f;
    else if (Near(normal[0], -1)) l.end1 = f;
  }
  QZ_MEMORY_free(faces);
  return l;
}

LBracket MakeLBracket(double flat1, double flat2, double width) {
  LBracket l = MakeLBracketSolid(flat1, flat2, width);
  TWTmat identity;
  TWInitIdentityTmat(&identity);
  EXPECT_EQ(TWSMPairLayerFaces(l.outerFlat1, l.innerFlat1), 0);
  EXPECT_EQ(TWSMPairLayerFaces(l.outerFlat2, l.innerFlat2), 0);
  EXPECT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(l.outerBend, l.innerBend, 0.5, 1.0, &identity));
  // The bend's angle and its two sides, on each layer.
  const QZ_tag_t sides[2][3] = {{l.outerBend, l.outerFlat1, l.outerFlat2}, {l.innerBend, l.innerFlat1, l.innerFlat2}};
  // Has to follow the placing above, since the bend attribute is looked up again from its face.
  for (const auto &s : sides) {
    int bend = 0;
    TWSMID face1{}, face2{};
    EXPECT_TRUE(TWGetSMBendAttributeTag(s[0], &bend));
    EXPECT_EQ(TWSMGetSMID(s[1], &face1), 0);
    EXPECT_EQ(TWSMGetSMID(s[2], &face2), 0);
    EXPECT_EQ(TWSMFABAttrSetBendAngle(&bend, 3.141592653589793 / 2, 1), 0);
    EXPECT_EQ(TWSMFABAttrSetFace1Id(&bend, &face1, 1), 0);
    EXPECT_EQ(TWSMFABAttrSetFace2Id(&bend, &face2, 1), 0);
  }
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(l.body, 1.0));
  return l;
}

// The length at the neutral line: inner radius 1 plus half the thickness of 1 gives 1.5, and a
// quarter turn of that is about 2.356.
double DevelopedBendLength() { return 1.5 * 3.141592653589793 / 2; }

LBracket MakeDevelopedLBracket() {
  const double L = DevelopedBendLength();
  LBracket l;
  l.body = Block(-5, 5, 0, 10, 10, 1);
  const QZ_tag_t tools[2] = {Block(L / 2, 5, 0, L, 10, 1), Block(L + 5, 5, 0, 10, 10, 1)};
  // Unmerged, the slab keeps the strip boundaries on its top and bottom.
  EXPECT_EQ(Boolean(l.body, 2, tools, QZ_boolean_unite_c, false), 0);
  int n = 0;
  QZ_tag_t *faces = nullptr;
  EXPECT_EQ(QZ_BODY_ask_faces(l.body, &n, &faces), 0);
  for (int i = 0; i < n; ++i) {
    double p[3], normal[3];
    if (TWGetFaceMidPointAndNormal(faces[i], p, normal) != 0) continue;
    const bool bottom = Near(normal[2], -1), top = Near(normal[2], 1);
    if (bottom || top) {
      // The strips are x -10..0, 0..L and L..L + 10, so midpoints at -5, about 1.18 and about 7.36
      // pick the first flat, the bend and the second flat.
      QZ_tag_t &slot = p[0] < 0 ? (bottom ? l.outerFlat1 : l.innerFlat1)
                       : p[0] < L ? (bottom ? l.outerBend : l.innerBend)
                                  : (bottom ? l.outerFlat2 : l.innerFlat2);
      slot = faces[i];
    } else if (Near(normal[0], -1)) {
      l.end1 = faces[i];
    } else if (Near(normal[0], 1)) {
      l.end2 = faces[i];
    }
  }
  QZ_MEMORY_free(faces);
  EXPECT_EQ(TWSMPairLayerFaces(l.outerFlat1, l.innerFlat1), 0);
  EXPECT_EQ(TWSMPairLayerFaces(l.outerFlat2, l.innerFlat2), 0);
  int outer = 0, inner = 0;
  // Both bend attributes have to exist before either is filled, since each stores the other's id.
  EXPECT_TRUE(TWSMPlaceSMBendAttribute(l.outerBend, &outer).Success());
  EXPECT_TRUE(TWSMPlaceSMBendAttribute(l.innerBend, &inner).Success());
  TWSMID outerId{}, innerId{};
  EXPECT_EQ(TWSMFABAttrGetId(&outer, &outerId), 0);
  EXPECT_EQ(TWSMFABAttrGetId(&inner, &innerId), 0);
  const struct {
    int *attribute;
    QZ_tag_t face1, face2;
    const TWSMID *other;
    double radius;
    int props, layer;
  } sides[2] = {{&outer, l.outerFlat1, l.outerFlat2, &innerId, 2.0, TWSMFABPropOuter | TWSMFABPropUnfolded, 1},
                {&inner, l.innerFlat1, l.innerFlat2, &outerId, 1.0, TWSMFABPropInner | TWSMFABPropUnfolded, 2}};
  // The bend strips are flat here and have no radius to measure, so the radii of the bent state, 2
  // and 1, are written by hand along with the unfolded flag.
  for (const auto &s : sides) {
    TWSMID face1{}, face2{};
    EXPECT_EQ(TWSMGetSMID(s.face1, &face1), 0);
    EXPECT_EQ(TWSMGetSMID(s.face2, &face2), 0);
    EXPECT_EQ(TWSMFABAttrSetOtherId(s.attribute, s.other, 1), 0);
    EXPECT_EQ(TWSMFABAttrSetRadius(s.attribute, s.radius, 1), 0);
    EXPECT_EQ(TWSMFABAttrSetProps(s.attribute, s.props, 1), 0);
    EXPECT_EQ(TWSMFABAttrSetLayer(s.attribute, s.layer, 1), 0);
    EXPECT_EQ(TWSMFABAttrSetNF(s.attribute, 0.5, 1), 0);
    EXPECT_EQ(TWSMFABAttrSetBendAngle(s.attribute, 3.141592653589793 / 2, 1), 0);
    EXPECT_EQ(TWSMFABAttrSetFace1Id(s.attribute, &face1, 1), 0);
    EXPECT_EQ(TWSMFABAttrSetFace2Id(s.attribute, &face2, 1), 0);
  }
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(l.body, 1.0));
  return l;
}

QZ_tag_t LBracketSideFace(const LBracket &l) {
  int n = 0;
  QZ_tag_t *faces = nullptr;
  EXPECT_EQ(QZ_BODY_ask_faces(l.body, &n, &faces), 0);
  QZ_tag_t side = 0;
  for (int i = 0; i < n && !side; ++i) {
    double normal[3];
    // This is the side at y = 0; on the merged bracket it is one L-shaped face.
    if (TWGetFaceNormalAtPoint(faces[i], nullptr, normal) && Near(normal[1], -1)) side = faces[i];
  }
  QZ_MEMORY_free(faces);
  return side;
}

QZ_tag_t CommonEdge(QZ_tag_t faceA, QZ_tag_t faceB) {
  int n = 0;
  QZ_tag_t *edges = nullptr;
  EXPECT_EQ(QZ_FACE_find_edges_common(faceA, faceB, &n, &edges), 0);
  const QZ_tag_t edge = n > 0 ? edges[0] : 0;
  QZ_MEMORY_free(edges);
  return edge;
}

namespace {

// About the bend axis line through (0, *, 2), from y0 for the length.
QZ_tag_t BendAxisCylinder(double radius, double y0, double length) {
  QZ_AXIS2_sf_t basis{{{0, y0, 2}}, {{0, 1, 0}}, {{1, 0, 0}}};
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(radius, length, &basis, &body), 0);
  return body;
}

void Boolean(QZ_tag_t target, QZ_tag_t tool, int function) {
  QZ_BODY_boolean_o_t options;
  QZ_BODY_boolean_o_m(&options);
  options.function = function;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_boolean(target, 1, &tool, &options, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
}

}  // namespace

PocketBracket MakePocketBracket(bool inner) {
  PocketBracket p;
  p.l = MakeLBracket();
  QZ_tag_t pocket = 0;
  if (inner) {
    // Between the walls 0.5 either side of the plane through the bend axis at 45 degrees.
    pocket = BendAxisCylinder(1.5, 3, 4);
    // The slab is 1 thick and reaches 5 either way from the axis; minus 45 degrees about y tips
    // its lower half towards plus x, into the middle of the bend. Cut to radius 1.5, it removes
    // the material between radii 1 and 1.5.
    QZ_tag_t slab = kbt::Block(1, 4, 10, 0, 5, -3), turn = 0;
    const QZ_VECTOR_t at{{0, 0, 2}}, axis{{0, 1, 0}};
    EXPECT_EQ(QZ_TRANSF_create_rotation(&at, &axis, -0.7853981633974483, &turn), 0);
    EXPECT_EQ(QZ_BODY_transform(slab, turn, 1e-8), 0);
    Boolean(pocket, slab, QZ_boolean_intersect_c);
  } else {
    pocket = BendAxisCylinder(3, 3, 4);
    // Leaves a ring from 1.5 to 3 over y 3..7; the core is 1 longer at both ends, so no end faces
    // coincide.
    Boolean(pocket, BendAxisCylinder(1.5, 2, 6), QZ_boolean_subtract_c);
    // Keeps x from 0.5 and z up to 1.5, so the pocket stays 0.5 clear of the planes x = 0 and z =
    // 2 where the flats begin.
    Boolean(pocket, kbt::Block(2.5, 4, 2.5, 1.75, 5, -1), QZ_boolean_intersect_c);
  }
  Boolean(p.l.body, pocket, QZ_boolean_subtract_c);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.l.body)) {
    double radius = 0;
    // The bend's own cylinders have radii 1 and 2, so 1.5 marks the pocket's floor.
    if (TWSMGetCylinderFaceRadius(f, &radius) == 0 && std::fabs(radius - 1.5) < 1e-6) p.floor = f;
  }
  EXPECT_NE(p.floor, 0);
  return p;
}


QZ_tag_t ArcOfFaceAt(QZ_tag_t face, double at) {
  int n = 0;
  QZ_tag_t *edges = nullptr;
  QZ_FACE_ask_edges(face, &n, &edges);
  QZ_tag_t found = 0;
  for (int i = 0; i < n && !found; ++i) {
    QZ_tag_t curve = 0, v[2] = {0, 0}, pt = 0;
    QZ_class_t k = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_EDGE_ask_curve(edges[i], &curve) || QZ_ENTITY_ask_class(curve, &k) || k != QZ_CLASS_circle) continue;
    // One end's y is enough for an arc lying across the bend axis. An edge with a failed query is
    // passed over, and 0 comes back when no arc lies at that y.
    if (QZ_EDGE_ask_vertices(edges[i], v) || QZ_VERTEX_ask_point(v[0], &pt) || QZ_POINT_ask(pt, &sf)) continue;
    if (std::fabs(sf.position.coord[1] - at) < 1e-9) found = edges[i];
  }
  QZ_MEMORY_free(edges);
  return found;
}

}  // namespace smfix
