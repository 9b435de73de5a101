#include "unfold/mitred_joints.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/kernel_lists.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/corner_solids.h"

namespace {

constexpr const char *kJointAttributeName = "TW_SM_MITRE_JOINT";
// Per joint: the two ids (four words), and the five planes (point and normal each).
constexpr int kIntsPerJoint = 4, kDoublesPerJoint = 30;
constexpr int kIntField = 0, kDoubleField = 1;
// How far a point may lie off a plane and still be on it.
constexpr double kOnPlane = 10 * tw::kKernelFitTolerance;
// A bend of more than a quarter turn comes back over its own bend line's plane.
constexpr double kQuarterTurn = 1.5707963267948966 + tw::kPointTolerance;
// A joint turning by more than a quarter would take the tab's corner into its plug (the planes
// square to the axes cross inside the tab): the cosine of the turn may be this far below 0.
constexpr double kQuarterTurnJoint = tw::kPointTolerance;

int JointDefinition() {
  QZ_tag_t def = 0;
  if (QZ_ATTDEF_find(kJointAttributeName, &def) != QZ_ERROR_no_errors) return 0;
  if (def) return def;
  const QZ_class_t owners[] = {QZ_CLASS_body};
  const int fields[] = {QZ_ATTRIB_field_integer_c, QZ_ATTRIB_field_double_c};
  QZ_ATTDEF_sf_t sf{};
  sf.name = kJointAttributeName;
  sf.attdef_class = QZ_ATTDEF_class_04_c;
  sf.n_owner_types = 1;
  sf.owner_types = owners;
  sf.n_fields = 2;
  sf.field_types = fields;
  return QZ_ATTDEF_create(&sf, &def) == QZ_ERROR_no_errors ? def : 0;
}

bool PointOf(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (TWGetVertexPoint(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

// The edge's ends and middle.
bool EdgePoints(int edge, std::vector<TWPoint3> *points) {
  double start[3], end[3], mid[3];
  if (TWGetEdgeEndPositions(edge, start, end) || TWGetEdgeMidPoint(edge, mid)) return false;
  points->insert(points->end(), {TWPointFrom(start), TWPointFrom(end), TWPointFrom(mid)});
  return true;
}

bool FaceVertices(int face, std::vector<TWPoint3> *points) {
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_FACE_ask_vertices(face, vertices.count_out(), vertices.out())) return false;
  for (QZ_tag_t v : vertices.span()) {
    TWPoint3 p{};
    if (!PointOf(v, &p)) return false;
    points->push_back(p);
  }
  return true;
}

TWPoint3 Centre(const std::vector<TWPoint3> &points) {
  TWVector3 sum{0, 0, 0};
  for (const TWPoint3 &p : points) sum += TWVectorFrom(p);
  return TWPoint3{0, 0, 0} + sum / static_cast<double>(points.size());
}

double Side(const TWPoint3 &p, const TWPoint3 &at, const TWVector3 &normal) { return TWDot(p - at, normal); }

bool CylinderOf(int face, QZ_CYL_sf_t *cylinder) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  return QZ_FACE_ask_surf(face, &surf) == QZ_ERROR_no_errors && QZ_ENTITY_ask_class(surf, &klass) == 0 &&
         klass == QZ_CLASS_cyl && QZ_CYL_ask(surf, cylinder) == QZ_ERROR_no_errors;
}

// The layer-1 id a bend face stands for; false for a face that is no bend.
bool BendIdOf(int face, TWSMID *id) {
  int attribute = 0, layer = 0;
  if (!TWSMHasSMBendAttribute(face, &attribute) || TWSMGetSMLayer(face, &layer) != 0) return false;
  return (layer == 1 ? TWSMGetSMID(face, id) : TWSMGetOtherLayerSMID(face, id)) == 0 && !TWSMIsSMIDNull(*id);
}

bool SameId(const TWSMID &x, const TWSMID &y) { return x.word0 == y.word0 && x.word1 == y.word1; }
bool IdLess(const TWSMID &x, const TWSMID &y) { return std::pair(x.word0, x.word1) < std::pair(y.word0, y.word1); }

// The plane through the bend's axis square to the flat it leaves (normal `flat`), its normal
// into the bend's flange; false for a bend of more than a quarter turn, which comes back over it.
bool BendLinePlane(int face, const QZ_CYL_sf_t &cylinder, const TWVector3 &flat, TWPoint3 *at, TWVector3 *out) {
  int attribute = 0;
  double angle = 0;
  if (!TWSMHasSMBendAttribute(face, &attribute) || TWSMFABAttrGetBendAngle(&attribute, &angle) != 0 ||
      std::fabs(angle) > kQuarterTurn)
    return false;
  *at = TWPointFrom(cylinder.basis_set.location);
  *out = TWUnitVector(TWCross(flat, TWVectorFrom(cylinder.basis_set.axis)));
  std::vector<TWPoint3> corners;
  if (!FaceVertices(face, &corners) || corners.empty()) return false;
  if (Side(Centre(corners), *at, *out) < 0) *out = -*out;
  return true;
}

// A plane through the points; false when they do not span one.
bool FitPlane(const std::vector<TWPoint3> &points, TWPoint3 *at, TWVector3 *normal) {
  double best = 0;
  for (size_t i = 1; i < points.size(); ++i)
    for (size_t j = i + 1; j < points.size(); ++j) {
      const TWVector3 n = TWCross(points[i] - points[0], points[j] - points[0]);
      if (TWLength(n) > best) {
        best = TWLength(n);
        *normal = n / best;
      }
    }
  if (best < tw::kPointTolerance) return false;
  *at = points[0];
  return std::all_of(points.begin(), points.end(),
                     [&](const TWPoint3 &p) { return std::fabs(Side(p, *at, *normal)) < kOnPlane; });
}

QZ_AXIS2_sf_t Frame(const TWPoint3 &at, const TWVector3 &normal) {
  const TWVector3 n = TWUnitVector(normal);
  const TWVector3 seed = std::fabs(n.x) < 0.9 ? TWVector3{1, 0, 0} : TWVector3{0, 1, 0};
  const TWVector3 ref = TWUnitVector(TWCross(n, seed));
  return QZ_AXIS2_sf_t{TWToKernel(at), TWToKernel(n), TWToKernel(ref)};
}

// Keeps the part of the body on the normal's side of the plane; false when nothing is left or
// the cut fails.
bool KeepFront(QZ_tag_t *body, const TWPoint3 &at, const TWVector3 &normal) {
  const QZ_PLANE_sf_t sf{Frame(at, normal)};
  CTWScratchEntity plane;
  if (QZ_PLANE_create(&sf, plane.Out())) return false;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> cut;
  if (TWSMSectionWithSurface(*body, plane.Get(), QZ_section_keep_front_c, cut.Out()) || cut->n_front != 1)
    return false;
  *body = cut->front[0];
  return true;
}

// The body's box, grown on every side by its largest extent.
QZ_BOX_t GrownBox(int body) {
  QZ_BOX_t box{};
  if (QZ_TOPOL_find_box(body, &box)) return box;
  const double grow = std::max({box.coord[3] - box.coord[0], box.coord[4] - box.coord[1], box.coord[5] - box.coord[2]});
  for (int k = 0; k < 3; ++k) {
    box.coord[k] -= grow;
    box.coord[k + 3] += grow;
  }
  return box;
}

// The region beyond both flanges' square ends, as a solid over the grown box.
bool CornerRegion(int body, const TWSMMitreJoint &j, CTWScratchBody *region) {
  const QZ_BOX_t box = GrownBox(body);
  const QZ_AXIS2_sf_t base{{{0.5 * (box.coord[0] + box.coord[3]), 0.5 * (box.coord[1] + box.coord[4]), box.coord[2]}},
                           {{0, 0, 1}},
                           {{1, 0, 0}}};
  if (QZ_BODY_create_solid_block(box.coord[3] - box.coord[0], box.coord[4] - box.coord[1],
                                 box.coord[5] - box.coord[2], &base, region->Out()))
    return false;
  QZ_tag_t cut = region->Release();
  const bool made = KeepFront(&cut, j.aEndAt, j.aEndOut) && KeepFront(&cut, j.bEndAt, j.bEndOut);
  region->Reset(cut);
  return made;
}

QZ_BODY_boolean_o_t ExactOptions(int function) {
  QZ_BODY_boolean_o_t options = KrMBooleanOptions(function);
  options.merge_imprinted = QZ_LOGICAL_false;
  options.default_tol = tw::kLinearTolerance;
  return options;
}

// ---- the joint's own frame ----

// A frame fixed by the joint's two bends, whatever pose the part is in: its origin where their
// axes cross, its first axis along a's axis away from the joint, its second in the plane of both
// axes on b's side. The joint's planes are recorded in it: a rebend about another face than the
// unbend's leaves the part elsewhere, and the planes go with it.
struct JointFrame {
  TWPoint3 origin{};
  TWVector3 x{}, y{}, z{};
  TWVector3 bAway{};  // b's axis away from the joint
};

// The frame of two bends given by their cylinders and a face's corners each (which lie away from
// the joint along the axis).
bool FrameFrom(const QZ_CYL_sf_t &ca, const std::vector<TWPoint3> &aCorners, const QZ_CYL_sf_t &cb,
               const std::vector<TWPoint3> &bCorners, JointFrame *f) {
  const TWPoint3 pa = TWPointFrom(ca.basis_set.location), pb = TWPointFrom(cb.basis_set.location);
  TWVector3 da = TWUnitVector(TWVectorFrom(ca.basis_set.axis)), db = TWUnitVector(TWVectorFrom(cb.basis_set.axis));
  // The closest points of the two axes; they cross, so their middle is the crossing.
  const TWVector3 w = pa - pb;
  const double b = TWDot(da, db), d = TWDot(da, w), e = TWDot(db, w), den = 1 - b * b;
  if (den < tw::kPointTolerance) return false;
  const double s = (b * e - d) / den, t = (e - b * d) / den;
  f->origin = pa + 0.5 * (s * da + (pb - pa) + t * db);
  if (TWDot(Centre(aCorners) - f->origin, da) < 0) da = -da;
  if (TWDot(Centre(bCorners) - f->origin, db) < 0) db = -db;
  f->x = da;
  f->y = TWUnitVector(db - TWDot(db, da) * da);
  f->z = TWCross(f->x, f->y);
  f->bAway = db;
  return true;
}

// The cylinder of a face carrying the id, and that face's corners.
bool BendAxis(int body, const TWSMID &id, QZ_CYL_sf_t *cylinder, std::vector<TWPoint3> *corners) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) return false;
  for (int face : faces.to_vector())
    if (CylinderOf(face, cylinder) && FaceVertices(face, corners) && !corners->empty()) return true;
  return false;
}

bool FrameOf(int body, const TWSMMitreJoint &j, JointFrame *f) {
  QZ_CYL_sf_t ca{}, cb{};
  std::vector<TWPoint3> aCorners, bCorners;
  return BendAxis(body, j.a, &ca, &aCorners) && BendAxis(body, j.b, &cb, &bCorners) &&
         FrameFrom(ca, aCorners, cb, bCorners, f);
}

TWVector3 Into(const JointFrame &f, const TWVector3 &v) { return {TWDot(v, f.x), TWDot(v, f.y), TWDot(v, f.z)}; }
TWPoint3 Into(const JointFrame &f, const TWPoint3 &p) { return TWPoint3{0, 0, 0} + Into(f, p - f.origin); }
TWVector3 OutOf(const JointFrame &f, const TWVector3 &v) { return v.x * f.x + v.y * f.y + v.z * f.z; }
TWPoint3 OutOf(const JointFrame &f, const TWPoint3 &p) { return f.origin + OutOf(f, p - TWPoint3{0, 0, 0}); }

// The joint's planes carried into the frame (into) or out of it.
TWSMMitreJoint Carried(const TWSMMitreJoint &j, const JointFrame &f, bool into) {
  TWSMMitreJoint c = j;
  for (auto [p, v] : {std::pair{&c.aAt, &c.aOut}, std::pair{&c.bAt, &c.bOut}, std::pair{&c.mitreAt, &c.towardsB},
                      std::pair{&c.aEndAt, &c.aEndOut}, std::pair{&c.bEndAt, &c.bEndOut}}) {
    *p = into ? Into(f, *p) : OutOf(f, *p);
    *v = into ? Into(f, *v) : OutOf(f, *v);
  }
  return c;
}

// ---- the record on the part ----

int WriteJoints(int body, const std::vector<TWSMMitreJoint> &joints) {
  const int def = JointDefinition();
  if (!def) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> old;
  int n = 0;
  if (QZ_PART_ask_all_attribs(body, def, &n, old.out())) return TW_E_FAIL;
  if (n > 0 && QZ_ENTITY_delete(n, old.get())) return TW_E_FAIL;
  if (joints.empty()) return TW_OK;
  std::vector<int> ints;
  std::vector<double> doubles;
  for (const TWSMMitreJoint &j : joints) {
    ints.insert(ints.end(), {j.a.word0, j.a.word1, j.b.word0, j.b.word1});
    for (const TWPoint3 &p : {j.aAt, j.bAt, j.mitreAt, j.aEndAt, j.bEndAt})
      doubles.insert(doubles.end(), {p.x, p.y, p.z});
    for (const TWVector3 &v : {j.aOut, j.bOut, j.towardsB, j.aEndOut, j.bEndOut})
      doubles.insert(doubles.end(), {v.x, v.y, v.z});
  }
  QZ_tag_t attribute = 0;
  if (QZ_ATTRIB_create_empty(body, def, &attribute) ||
      QZ_ATTRIB_set_ints(attribute, kIntField, static_cast<int>(ints.size()), ints.data()) ||
      QZ_ATTRIB_set_doubles(attribute, kDoubleField, static_cast<int>(doubles.size()), doubles.data()))
    return TW_E_FAIL;
  return TW_OK;
}

int ReadJoints(int body, std::vector<TWSMMitreJoint> *joints) {
  joints->clear();
  QZ_tag_t def = 0;
  if (QZ_ATTDEF_find(kJointAttributeName, &def)) return TW_E_FAIL;
  if (!def) return TW_OK;
  TWKernelArray<QZ_tag_t> found;
  int n = 0;
  if (QZ_PART_ask_all_attribs(body, def, &n, found.out())) return TW_E_FAIL;
  if (n == 0) return TW_OK;
  TWKernelArray<int> ints;
  TWKernelArray<double> doubles;
  int ni = 0, nd = 0;
  if (QZ_ATTRIB_ask_ints(found[0], kIntField, &ni, ints.out()) ||
      QZ_ATTRIB_ask_doubles(found[0], kDoubleField, &nd, doubles.out()) || ni % kIntsPerJoint != 0 ||
      nd != ni / kIntsPerJoint * kDoublesPerJoint)
    return TW_E_FAIL;
  for (int k = 0; k < ni / kIntsPerJoint; ++k) {
    const int *w = ints.get() + k * kIntsPerJoint;
    const double *d = doubles.get() + k * kDoublesPerJoint;
    TWSMMitreJoint j;
    j.a = {w[0], w[1]};
    j.b = {w[2], w[3]};
    j.aAt = TWPointFrom(d);
    j.bAt = TWPointFrom(d + 3);
    j.mitreAt = TWPointFrom(d + 6);
    j.aEndAt = TWPointFrom(d + 9);
    j.bEndAt = TWPointFrom(d + 12);
    j.aOut = TWVectorFrom(d + 15);
    j.bOut = TWVectorFrom(d + 18);
    j.towardsB = TWVectorFrom(d + 21);
    j.aEndOut = TWVectorFrom(d + 24);
    j.bEndOut = TWVectorFrom(d + 27);
    joints->push_back(j);
  }
  return TW_OK;
}

// ---- putting a plug back ----

bool Folded(int body, const TWSMID &id) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces) || faces.valid_count() == 0) return false;
  faces.reset();
  int unfolded = 0;
  return TWSMIsBendUnfolded(faces.next(), &unfolded) == 0 && !unfolded;
}

// The flange's square end: the planar faces on its end plane, facing along its normal and lying
// beyond the flange's own bend line.
bool SquareEnd(int body, const TWPoint3 &endAt, const TWVector3 &endOut, const TWPoint3 &ownAt,
               const TWVector3 &ownOut, std::vector<QZ_tag_t> *faces) {
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_faces(body, all.count_out(), all.out())) return false;
  for (QZ_tag_t f : all.span()) {
    TWPlane plane;
    if (!TWGetOrientedFacePlane(f, &plane) || TWDot(plane.normal, endOut) < 1 - tw::kPointTolerance) continue;
    std::vector<TWPoint3> corners;
    if (!FaceVertices(f, &corners)) return false;
    const bool on = std::all_of(corners.begin(), corners.end(), [&](const TWPoint3 &p) {
      return std::fabs(Side(p, endAt, endOut)) < kOnPlane && Side(p, ownAt, ownOut) > -kOnPlane;
    });
    if (on) faces->push_back(f);
  }
  return !faces->empty();
}

// The plug of one flange: its square end run along its axis past the mitre, cut back to the mitre
// plane (keeping the side `keep` points to).
bool FlangePlug(int body, const std::vector<QZ_tag_t> &end, const TWVector3 &run, const TWSMMitreJoint &j,
                const TWVector3 &keep, CTWScratchBody *plug) {
  std::vector<TWPoint3> corners;
  for (QZ_tag_t f : end)
    if (!FaceVertices(f, &corners)) return false;
  const double across = TWDot(run, j.towardsB);
  if (std::fabs(across) < tw::kPointTolerance) return false;
  double reach = 0;
  for (const TWPoint3 &p : corners) reach = std::max(reach, TWDot(j.mitreAt - p, j.towardsB) / across);
  const QZ_BOX_t box = GrownBox(body);
  reach += 0.5 * (box.coord[3] - box.coord[0]) / 3;  // well past the mitre: the cut sets the end
  CTWScratchBody sheet;
  if (QZ_FACE_make_sheet_body(static_cast<int>(end.size()), end.data(), sheet.Out())) return false;
  const QZ_VECTOR_t path = TWToKernel(TWUnitVector(run));
  QZ_BODY_extrude_o_t options{1, {QZ_bound_type_distance_c, QZ_LOGICAL_true, 0.0},
                              {QZ_bound_type_distance_c, QZ_LOGICAL_true, reach}};
  if (QZ_BODY_extrude(sheet.Get(), &path, &options, plug->Out(), nullptr, nullptr)) return false;
  QZ_tag_t cut = plug->Release();
  const bool made = KeepFront(&cut, j.mitreAt, keep);
  plug->Reset(cut);
  return made;
}

bool SameSurface(QZ_tag_t f, QZ_tag_t g) {
  TWPlane p, q;
  if (TWGetFacePlane(f, &p) && TWGetFacePlane(g, &q))
    return std::fabs(std::fabs(TWDot(p.normal, q.normal)) - 1) < tw::kLinearTolerance &&
           std::fabs(Side(q.point, p.point, TWAsVector(p.normal))) < kOnPlane;
  QZ_CYL_sf_t x{}, y{};
  if (!CylinderOf(f, &x) || !CylinderOf(g, &y) || std::fabs(x.radius - y.radius) > kOnPlane) return false;
  const TWVector3 ax = TWVectorFrom(x.basis_set.axis), ay = TWVectorFrom(y.basis_set.axis);
  const TWVector3 off = TWPointFrom(y.basis_set.location) - TWPointFrom(x.basis_set.location);
  return std::fabs(std::fabs(TWDot(ax, ay)) - 1) < tw::kLinearTolerance &&
         TWLength(TWCross(off, ax)) < kOnPlane;
}

// Joins across edges on the planes the faces that lie on one surface, the face with a
// sheet-metal id (else the older one) taking the other in. false when a join fails.
bool JoinAcross(int body, const std::vector<std::pair<TWPoint3, TWVector3>> &planes) {
  for (bool joined = true; joined;) {
    joined = false;
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) return false;
    for (QZ_tag_t e : edges.span()) {
      std::vector<TWPoint3> points;
      if (!EdgePoints(e, &points)) continue;
      const bool onPlane = std::any_of(planes.begin(), planes.end(), [&](const auto &plane) {
        return std::all_of(points.begin(), points.end(),
                           [&](const TWPoint3 &p) { return std::fabs(Side(p, plane.first, plane.second)) < kOnPlane; });
      });
      if (!onPlane) continue;
      TWKernelArray<QZ_tag_t> fins;
      if (QZ_EDGE_ask_fins(e, fins.count_out(), fins.out()) || fins.count() != 2) continue;
      QZ_tag_t faces[2] = {0, 0};
      QZ_logical_t positive[2] = {QZ_LOGICAL_false, QZ_LOGICAL_false};
      for (int k = 0; k < 2; ++k)
        if (QZ_FIN_ask_face(fins[k], &faces[k]) || QZ_FIN_is_positive(fins[k], &positive[k])) return false;
      if (faces[0] == faces[1] || !SameSurface(faces[0], faces[1])) continue;
      TWSMID id0{}, id1{};
      const bool named0 = TWSMGetSMID(faces[0], &id0) == 0 && !TWSMIsSMIDNull(id0);
      const bool named1 = TWSMGetSMID(faces[1], &id1) == 0 && !TWSMIsSMIDNull(id1);
      // Faces of two sheet-metal ids stay apart.
      if (named0 && named1 && !SameId(id0, id1)) continue;
      const int keep = named0 != named1 ? (named0 ? 0 : 1) : (faces[0] < faces[1] ? 0 : 1);
      // The face of the positive fin goes: delete the other one's side.
      if (QZ_EDGE_euler_delete_with_face(e, positive[keep] ? QZ_LOGICAL_false : QZ_LOGICAL_true)) return false;
      joined = true;
      break;
    }
  }
  return true;
}

}  // namespace

int TWSMFindMitredJoints(int body, TAG_LIST *bends, std::vector<TWSMMitreJoint> *joints) {
  joints->clear();
  if (!bends) return TW_E_INVALIDARG;
  std::vector<TWSMID> listed;
  for (int bend : bends->to_vector()) {
    TWSMID id{};
    if (BendIdOf(bend, &id)) listed.push_back(id);
  }
  if (listed.empty()) return TW_OK;
  const auto isListed = [&](const TWSMID &id) {
    return std::any_of(listed.begin(), listed.end(), [&](const TWSMID &l) { return SameId(l, id); });
  };
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) return TW_E_FAIL;
  // The edges two cylindrical bends with crossing axes share, by the pair of ids (in id order),
  // and a face of each bend. Bends one after another on one flange share edges along their axes
  // and are no joint.
  using Key = std::pair<std::pair<int, int>, std::pair<int, int>>;
  std::map<Key, std::vector<QZ_tag_t>> shared;
  std::map<std::pair<int, int>, QZ_tag_t> faceOf;
  for (QZ_tag_t e : edges.span()) {
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(e, faces.count_out(), faces.out()) || faces.count() != 2) continue;
    TWSMID x{}, y{};
    QZ_CYL_sf_t cx{}, cy{};
    if (!BendIdOf(faces[0], &x) || !BendIdOf(faces[1], &y) || SameId(x, y) || (!isListed(x) && !isListed(y)) ||
        !CylinderOf(faces[0], &cx) || !CylinderOf(faces[1], &cy) ||
        TWLength(TWCross(TWVectorFrom(cx.basis_set.axis), TWVectorFrom(cy.basis_set.axis))) < tw::kPointTolerance)
      continue;
    faceOf[{x.word0, x.word1}] = faces[0];
    faceOf[{y.word0, y.word1}] = faces[1];
    if (IdLess(y, x)) std::swap(x, y);
    shared[{{x.word0, x.word1}, {y.word0, y.word1}}].push_back(e);
  }
  for (const auto &[pair, common] : shared) {
    TWSMMitreJoint j;
    j.a = {pair.first.first, pair.first.second};
    j.b = {pair.second.first, pair.second.second};
    const QZ_tag_t aFace = faceOf[pair.first], bFace = faceOf[pair.second];
    QZ_CYL_sf_t ca{}, cb{};
    std::vector<TWPoint3> points, bCorners;
    for (QZ_tag_t e : common)
      if (!EdgePoints(e, &points)) return TW_E_FAIL;
    if (!CylinderOf(aFace, &ca) || !CylinderOf(bFace, &cb) || !FaceVertices(bFace, &bCorners)) return TW_E_FAIL;
    std::vector<TWPoint3> aCorners;
    JointFrame frame;
    if (!FaceVertices(aFace, &aCorners) || !FrameFrom(ca, aCorners, cb, bCorners, &frame)) return TW_E_FAIL;
    // Both bends leave one flat, which holds both axes' directions.
    const TWVector3 flat = TWUnitVector(TWCross(TWVectorFrom(ca.basis_set.axis), TWVectorFrom(cb.basis_set.axis)));
    if (!FitPlane(points, &j.mitreAt, &j.towardsB) || !BendLinePlane(aFace, ca, flat, &j.aAt, &j.aOut) ||
        !BendLinePlane(bFace, cb, flat, &j.bAt, &j.bOut))
      return TW_E_FAIL;
    j.aEndAt = j.bEndAt = frame.origin;
    j.aEndOut = -frame.x;
    j.bEndOut = -frame.bAway;
    // Each flange's axis runs on towards the joint into the other flange, and the axes turn by no
    // more than a quarter.
    if (TWDot(frame.x, frame.bAway) > kQuarterTurnJoint || TWDot(j.aEndOut, j.bOut) <= 0 ||
        TWDot(j.bEndOut, j.aOut) <= 0)
      return TW_E_FAIL;
    if (Side(Centre(bCorners), j.mitreAt, j.towardsB) < 0) j.towardsB = -j.towardsB;
    joints->push_back(j);
  }
  return TW_OK;
}

int TWSMTakeOutMitrePlugs(int body, const std::vector<TWSMMitreJoint> &joints) {
  if (joints.empty()) return TW_OK;
  // Recorded in each joint's own frame, read while both bends are whole.
  std::vector<TWSMMitreJoint> local;
  for (const TWSMMitreJoint &j : joints) {
    JointFrame frame;
    if (!FrameOf(body, j, &frame)) return TW_E_FAIL;
    local.push_back(Carried(j, frame, true));
  }
  for (const TWSMMitreJoint &j : joints) {
    CTWScratchBody region;
    if (!CornerRegion(body, j, &region)) return TW_E_FAIL;
    QZ_tag_t tool = region.Release();
    const QZ_BODY_boolean_o_t options = ExactOptions(QZ_boolean_subtract_c);
    TWKernelArray<QZ_tag_t> results;
    int n = 0;
    if (QZ_BODY_boolean(body, 1, &tool, &options, &n, results.out()) || n != 1 || results[0] != body)
      return TW_E_FAIL;
  }
  std::vector<TWSMMitreJoint> recorded;
  if (ReadJoints(body, &recorded) != TW_OK) return TW_E_FAIL;
  recorded.insert(recorded.end(), local.begin(), local.end());
  return WriteJoints(body, recorded);
}

int TWSMPutBackMitrePlugs(int body) {
  std::vector<TWSMMitreJoint> recorded, left;
  if (ReadJoints(body, &recorded) != TW_OK) return TW_E_FAIL;
  if (recorded.empty()) return TW_OK;
  for (const TWSMMitreJoint &record : recorded) {
    if (!Folded(body, record.a) || !Folded(body, record.b)) {
      left.push_back(record);
      continue;
    }
    JointFrame frame;
    if (!FrameOf(body, record, &frame)) return TW_E_FAIL;
    const TWSMMitreJoint j = Carried(record, frame, false);
    // Each flange ends on its own end plane, beyond its own bend line.
    std::vector<QZ_tag_t> aEnd, bEnd;
    CTWScratchBody aPlug, bPlug;
    if (!SquareEnd(body, j.aEndAt, j.aEndOut, j.aAt, j.aOut, &aEnd) ||
        !SquareEnd(body, j.bEndAt, j.bEndOut, j.bAt, j.bOut, &bEnd) ||
        !FlangePlug(body, aEnd, j.aEndOut, j, -j.towardsB, &aPlug) ||
        !FlangePlug(body, bEnd, j.bEndOut, j, j.towardsB, &bPlug))
      return TW_E_FAIL;
    QZ_tag_t tools[2] = {aPlug.Release(), bPlug.Release()};
    const QZ_BODY_boolean_o_t options = ExactOptions(QZ_boolean_unite_c);
    TWKernelArray<QZ_tag_t> results;
    int n = 0;
    if (QZ_BODY_boolean(body, 2, tools, &options, &n, results.out()) || n != 1 || results[0] != body) {
      TWDeleteScratch(2, tools);
      return TW_E_FAIL;
    }
    if (!JoinAcross(body, {{j.aEndAt, j.aEndOut}, {j.bEndAt, j.bEndOut}, {j.mitreAt, j.towardsB}})) return TW_E_FAIL;
  }
  return WriteJoints(body, left);
}
