/*
 * Makes U-channels by uniting simpler solids, recognises their faces by position and normal, and
 * writes the sheet-metal attributes the fold engine works from; the other helpers read, change or
 * measure those attributes. What they share lives on the kernel entities, so a channel has to be
 * united first, its faces found next and MarkChannel run last. Failures are recorded as test
 * failures and mostly do not stop a helper, which then returns its starting value.
 */
#include "fold_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/vector_values.h"
#include "kernel_fixtures.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal_fixtures.h"
#include "unfold/unbend_propagation.h"

namespace foldfix {
namespace {

constexpr double kPi = 3.141592653589793;

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The bracket turned half round about the vertical line x = -5, y = 5: its base falls onto the
// other bracket's base and its flange stands at the other end.
void TurnHalfRound(QZ_tag_t body) {
  // The turn takes (x, y) to (-10 - x, 10 - y): the base from -10 to 0 maps onto itself, and the
  // flange from 1 to 2 lands at -12 to -11.
  const QZ_VECTOR_t position{{-5, 5, 0}}, axis{{0, 0, 1}};
  QZ_tag_t transf = 0;
  ASSERT_EQ(QZ_TRANSF_create_rotation(&position, &axis, kPi, &transf), 0);
  ASSERT_EQ(QZ_BODY_transform(body, transf, 1e-8), 0);
  QZ_ENTITY_delete(1, &transf);
}

// Answers 0 after a recorded failure when the entity carries no attribute.
int Attribute(QZ_tag_t entity) {
  int a = 0;
  EXPECT_TRUE(TWSMGetFABAttributeTag(entity, &a)) << entity;
  return a;
}

}  // namespace

// The sides are stored as ids, not tags, so the bend attribute must be placed and both faces must
// have their ids before this runs. A failed ASSERT returns from here at once, leaving the
// attribute unwritten.
void SetBendSides(QZ_tag_t bendFace, QZ_tag_t face1, QZ_tag_t face2, double angle) {
  int bend = 0;
  TWSMID id1{}, id2{};
  ASSERT_TRUE(TWGetSMBendAttributeTag(bendFace, &bend));
  ASSERT_EQ(TWSMGetSMID(face1, &id1), 0);
  ASSERT_EQ(TWSMGetSMID(face2, &id2), 0);
  EXPECT_EQ(TWSMFABAttrSetBendAngle(&bend, angle, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetFace1Id(&bend, &id1, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetFace2Id(&bend, &id2, 1), 0);
}

// Finds the channel's faces (bend A and flange A beyond x = mid, flange A's faces at x =
// outerA and innerA) and gives them their layers, bend attributes and sides.
static void FindFacesAndMark(UChannel *c, double mid, double outerA, double innerA) {
  UChannel &u = *c;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, u.body)) {
    double radius = 0, p[3], normal[3];
    // Cylinders are sorted out first: radius 2 is the outer side, otherwise inner. The mid point
    // gives the bend; in MakeUChannel the outer face of bend A has its mid point near x = 1.41 and
    // that of bend B near -11.41, either side of mid = -5.
    if (TWSMGetCylinderFaceRadius(f, &radius) == 0) {
      EXPECT_EQ(TWGetFaceMidPointAndNormal(f, p, normal), 0);
      const bool sideA = p[0] > mid;
      (Near(radius, 2) ? (sideA ? u.outerBendA : u.outerBendB) : (sideA ? u.innerBendA : u.innerBendB)) = f;
      continue;
    }
    if (TWGetFaceMidPointAndNormal(f, p, normal) != 0) continue;
    // The order matters for upward faces: the one at z = 1 is the inner base, and those left are
    // the flange ends. Along x, flange A's outer face looks to +x and flange B's to -x, so each
    // normal is shared by one outer and one inner face, told apart by position. The two y sides
    // match no branch and are left out.
    if (Near(normal[2], -1)) u.outerBase = f;
    else if (Near(normal[2], 1) && Near(p[2], 1)) u.innerBase = f;
    else if (Near(normal[2], 1)) (p[0] > mid ? u.endA : u.endB) = f;
    else if (Near(normal[0], 1)) (Near(p[0], outerA) ? u.outerFlatA : u.innerFlatB) = f;
    else if (Near(normal[0], -1)) (Near(p[0], innerA) ? u.innerFlatA : u.outerFlatB) = f;
  }
  // Six flat layer faces, four bend faces, two flange ends and two y sides make 14. Seams left
  // between the united pieces would raise the count.
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, u.body).size(), 14u);
  MarkChannel(u);
}

// The order is needed: SetBendSides looks up the attributes that the bend placement puts on the
// faces, and reads the ids of the flat faces. Each bend face is tied to the flats of its own
// layer, outer to outer and inner to inner.
void MarkChannel(const UChannel &u) {
  EXPECT_EQ(TWSMPairLayerFaces(u.outerBase, u.innerBase), 0);
  EXPECT_EQ(TWSMPairLayerFaces(u.outerFlatA, u.innerFlatA), 0);
  EXPECT_EQ(TWSMPairLayerFaces(u.outerFlatB, u.innerFlatB), 0);
  TWTmat identity;
  TWInitIdentityTmat(&identity);
  EXPECT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(u.outerBendA, u.innerBendA, 0.5, 1.0, &identity));
  EXPECT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(u.outerBendB, u.innerBendB, 0.5, 1.0, &identity));
  SetBendSides(u.outerBendA, u.outerBase, u.outerFlatA, kPi / 2);
  SetBendSides(u.innerBendA, u.innerBase, u.innerFlatA, kPi / 2);
  SetBendSides(u.outerBendB, u.outerBase, u.outerFlatB, kPi / 2);
  SetBendSides(u.innerBendB, u.innerBase, u.innerFlatB, kPi / 2);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(u.body, 1.0));
}

UChannel MakeUChannel() {
  UChannel u;
  const smfix::LBracket a = smfix::MakeLBracketSolid();
  const smfix::LBracket b = smfix::MakeLBracketSolid();
  TurnHalfRound(b.body);
  u.body = a.body;
  QZ_tag_t tool = b.body;
  bool united = false;
  EXPECT_EQ(TW_BODY_boolean(&tool, &u.body, QZ_boolean_unite_c, nullptr, 0, &united), 0);

  // With the base from -10 to 0, its middle is x = -5, and flange A lies between x = 1 and x = 2.
  FindFacesAndMark(&u, -5, 2, 1);
  return u;
}

UChannel MakeChannel(double base, double flatA, double flatB, double width) {
  UChannel u;
  u.body = kbt::Block(base, width, 1, base / 2, width / 2, 0);
  // The pieces only touch: the tubes fill the corners between the base's ends and the flange
  // blocks, which start at z = 2. Block takes its centre in x and y but its bottom in z, so a
  // centre of base + 1.5 spans base + 1 to base + 2.
  const QZ_tag_t tools[4] = {smfix::QuarterBendTube(base, width, true), smfix::QuarterBendTube(0, width, false),
                             kbt::Block(1, width, flatA, base + 1.5, width / 2, 2),
                             kbt::Block(1, width, flatB, -1.5, width / 2, 2)};
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  QZ_BODY_boolean_o_t options;
  QZ_BODY_boolean_o_m(&options);
  options.function = QZ_boolean_unite_c;
  // The pieces meet along whole faces, so the seams have to be merged away for each y side to
  // become the single face that the count of 14 expects.
  options.merge_imprinted = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_BODY_boolean(u.body, 4, tools, &options, &n, &bodies), 0);
  // Only the returned array is freed; the united solid goes on under the target's tag in u.body.
  QZ_MEMORY_free(bodies);

  FindFacesAndMark(&u, base / 2, base + 2, base + 1);
  return u;
}

TWSMID IdOf(QZ_tag_t entity) {
  TWSMID id{};
  EXPECT_EQ(TWSMGetSMID(entity, &id), 0) << entity;
  return id;
}

TWSMID OtherIdOf(QZ_tag_t entity) {
  TWSMID id{};
  EXPECT_EQ(TWSMGetOtherLayerSMID(entity, &id), 0) << entity;
  return id;
}

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

TWTmat TmatOf(QZ_tag_t entity) {
  TWTmat t = TWMathIdentityTmat();
  int a = Attribute(entity);
  EXPECT_EQ(TWSMFABAttrGetTmat(&a, &t), 0) << entity;
  return t;
}

TWTmat RefoldMatOf(QZ_tag_t entity) {
  TWTmat t = TWMathIdentityTmat();
  int a = Attribute(entity);
  EXPECT_EQ(TWSMFABAttrGetRefoldMat(&a, &t), 0) << entity;
  return t;
}

int PropsOf(QZ_tag_t entity) {
  int props = 0;
  EXPECT_EQ(TWSMGetSMProps(entity, &props), 0) << entity;
  return props;
}

void SetTmatOf(QZ_tag_t entity, const TWTmat &t) {
  int a = Attribute(entity);
  EXPECT_EQ(TWSMFABAttrSetTmat(&a, &t, 1), 0);
}

void SetRefoldMatOf(QZ_tag_t entity, const TWTmat &t) {
  int a = Attribute(entity);
  EXPECT_EQ(TWSMFABAttrSetRefoldMat(&a, &t, 1), 0);
}

Extent MovedExtent(QZ_tag_t face, const TWTmat &t) {
  // The box starts inside out so that the first vertex sets every bound; a face without vertices
  // returns it that way, lo above hi. Only vertices count, so a curved edge bulging past its ends
  // is not covered.
  Extent e{{1e9, 1e9, 1e9}, {-1e9, -1e9, -1e9}};
  for (QZ_tag_t v : kfix::Ask(QZ_FACE_ask_vertices, face)) {
    double p[3];
    EXPECT_EQ(TWGetVertexPoint(v, p), 0);
    const TWPoint3 q = TWMathTransformPoint(t, TWPoint3{p[0], p[1], p[2]});
    const double c[3] = {q.x, q.y, q.z};
    for (int i = 0; i < 3; ++i) {
      e.lo[i] = std::min(e.lo[i], c[i]);
      e.hi[i] = std::max(e.hi[i], c[i]);
    }
  }
  return e;
}

Extent FoldedExtent(QZ_tag_t face) { return MovedExtent(face, TmatOf(face)); }

TWTmat SomeMotion(double angle, double shift) {
  const TWTmat turn = TWMathRotationTmat(TWPoint3{1, 2, 3}, TWVector3{0.3, -0.4, 0.5}, angle);
  TWTmat move = TWMathIdentityTmat();
  // A shift of 3 moves by (3, 0, -6). With an angle of 0 the motion is a plain shift, which
  // commutes with other shifts.
  move.translation[0] = shift;
  move.translation[2] = -2 * shift;
  return TWMathTmatProduct(turn, move);
}

bool TmatsNear(const TWTmat &a, const TWTmat &b) {
  for (int i = 0; i < 3; ++i) {
    // The tolerance is absolute, so large translations are held to the same 1e-9 as the matrix
    // entries.
    for (int j = 0; j < 3; ++j)
      if (std::fabs(a.matrix.m[i][j] - b.matrix.m[i][j]) > 1e-9) return false;
    if (std::fabs(a.translation[i] - b.translation[i]) > 1e-9) return false;
  }
  return std::fabs(a.scale - b.scale) <= 1e-9;
}

TWTmat DevelopBend(QZ_tag_t stationary, QZ_tag_t moving, QZ_tag_t bend, const TWTmat &U, double *angle) {
  TAG_LIST s, m, b;
  s.add(stationary);
  m.add(moving);
  b.add(bend);
  double developed = 0;
  TWTmat M = TWMathIdentityTmat();
  // The call takes lists, so each face goes in as a list of one. A failure is recorded, but the
  // function still returns M.
  EXPECT_TRUE(TWSMComputeUnbendTransform(nullptr, &s, &m, &b, &U, 1.0, 0.5, 0, &developed, &M).Success());
  if (angle) *angle = developed;
  return M;
}

// The arc at the neutral radius 1 + 0.5 = 1.5 over a quarter turn, about 2.356.
double RightAngleAllowance() { return (1.0 + 0.5 * 1.0) * kPi / 2; }

std::vector<std::vector<double>> PointsOf(const std::vector<QZ_tag_t> &vertices) {
  std::vector<std::vector<double>> points;
  for (QZ_tag_t v : vertices) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    EXPECT_EQ(QZ_VERTEX_ask_point(v, &point), 0);
    EXPECT_EQ(QZ_POINT_ask(point, &sf), 0);
    // A point that cannot be read still adds an entry, so the result keeps the same indexes as the
    // vertices.
    points.push_back({sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]});
  }
  return points;
}

UnbentBracket UnbendBracket(const smfix::LBracket &l, int version) {
  UnbentBracket u;
  // The ids are read before the unbend because the faces are looked up by them afterwards, when
  // the old tags may no longer name the same faces.
  const TWSMID bendId = IdOf(l.outerBend), stationaryId = IdOf(l.outerFlat1);
  const int32_t bends[1] = {l.outerBend};
  // The status is handed back unchecked, so a test can also expect a refusal.
  u.status = ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, version, 1, 0, 0);
  TAG_LIST flat, stationary;
  if (TWSMConvertIDtoFace(l.body, bendId, &flat) && flat.valid_count() > 0) u.bend = flat.to_vector().front();
  if (TWSMConvertIDtoFace(l.body, stationaryId, &stationary) && stationary.valid_count() > 0)
    u.stationary = stationary.to_vector().front();
  return u;
}

}  // namespace foldfix
