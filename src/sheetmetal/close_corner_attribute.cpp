/*
 * Writes, reads, copies and re-expresses the close-corner record of an entity, with the integers
 * in field 0 and the doubles in field 1 of the attribute. The put-writers differ in how they
 * arrange their values and all end in Put, which creates the attribute and fills both fields. Most
 * setters and readers start from FirstAttribute and check how many numbers the field holds before
 * they index it. The distance and version setters refuse an entity without a full record, so a put
 * has to come before them. Copying keeps that order: it reads the source, puts a record on the
 * target, then adds distance and version.
 */
#include "sheetmetal/close_corner_attribute.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "sheetmetal/corner_bend_finders.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/kernel_error_report.h"

namespace {

// Slots 0-5 are the two vectors in the vector layout. The extended layout has A in 0-2, s1 to s3
// in 3-5, B in 6-8 and the distance in 9. The size value shares slot 3 with s1. The record does
// not say which layout it has, so the reader must know it from the role.
constexpr int kDoubleCount = 10;
constexpr int kOldDoubleCount = 6;

// nDoubles of the values, zeros up to ten; none at all when nDoubles is 0.
int Put(int entity, int role, const double *values, int nDoubles) {
  const int def = TWGetSMCloseCornerAttributeDef();
  if (!def) return TW_ATTDEF_MISSING;
  int a = 0;
  int err = QZ_ATTRIB_create_empty(entity, def, &a);
  const int ints[3] = {role, 0, 0};
  if (!err) err = QZ_ATTRIB_set_ints(a, 0, 3, ints);
  if (!err && nDoubles > 0) {
    // The array starts at zero so that unused slots are stored as zeros: nine values from the
    // extended writer leave slot 9, the distance, at 0. nDoubles must not exceed ten, because the
    // loop does not check it; the callers here pass 0, 4, 6 or 9.
    double d[kDoubleCount] = {};
    for (int i = 0; i < nDoubles; ++i) d[i] = values[i];
    err = QZ_ATTRIB_set_doubles(a, 1, kDoubleCount, d);
  }
  if (err) {
    TW_REPORT_VY_ERROR(err);
    // Without this delete a record with missing integers or doubles would stay on the entity and
    // could be found as its first attribute.
    if (a) TWDeleteScratch(a);
  }
  return err;
}

// The entity's first close-corner attribute: 0 with *a (0 when it has none), 919, or the
// kernel's code.
int FirstAttribute(int entity, int *a) {
  *a = 0;
  const int def = TWGetSMCloseCornerAttributeDef();
  if (!def) return TW_ATTDEF_MISSING;
  return QZ_ENTITY_ask_first_attrib(entity, def, a);
}

// The doubles of the first attribute; false when there is no attribute or a query fails.
bool ReadDoubles(int entity, TWKernelArray<double> *d) {
  int a = 0;
  // A successful query can still leave a at 0, which is why it is tested before the doubles are
  // asked for.
  return FirstAttribute(entity, &a) == 0 && a && QZ_ATTRIB_ask_doubles(a, 1, d->count_out(), d->out()) == 0;
}

bool ReadInts(int entity, int *a, TWKernelArray<int> *ints) {
  return FirstAttribute(entity, a) == 0 && *a && QZ_ATTRIB_ask_ints(*a, 0, ints->count_out(), ints->out()) == 0;
}

// True means that slots 0-5 may be indexed. Slots 6-9 need a separate test for ten doubles.
bool HoldsVectorCount(int n) { return n == kOldDoubleCount || n == kDoubleCount; }

}  // namespace

int TWSMPutCloseCornerAttribute(int entity, int role) { return Put(entity, role, nullptr, 0); }

int TWSMPutCloseCornerAttributeFwd(int entity, int role) { return TWSMPutCloseCornerAttribute(entity, role); }

int TWSMPutCloseCornerAttributeWith4Doubles(int entity, int role, double d0, double d1, double d2, double d3) {
  const double d[4] = {d0, d1, d2, d3};
  return Put(entity, role, d, 4);
}

int TWSMPutCloseCornerAttributeWithVectors(int entity, int role, double d0, double d1, double d2, double d3,
                                           double d4, double d5) {
  const double d[6] = {d0, d1, d2, d3, d4, d5};
  return Put(entity, role, d, 6);
}

int TWSMPutCloseCornerAttributeFromPoints(int entity, int role, TWPoint3 base, TWPoint3 a, TWPoint3 b) {
  // Only the offsets are stored, not the base: base (1, 1, 0) with a (3, 1, 0) puts (2, 0, 0) into
  // slots 0-2.
  const TWVector3 p1 = TWMathPointDifference(a, base), p2 = TWMathPointDifference(b, base);
  return TWSMPutCloseCornerAttributeWithVectors(entity, role, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z);
}

int TWSMPutCloseCornerAttributeExtended(int entity, int role, TWPoint3 a, TWVector3 b, double s1, double s2,
                                        double s3) {
  // The stored order is not the parameter order, since the scalars go between A and B. This keeps
  // A and s1 where a six-double record has them, so one reader can serve both lengths.
  const double d[9] = {a.x, a.y, a.z, s1, s2, s3, b.x, b.y, b.z};
  return Put(entity, role, d, 9);
}

int TWSMSetCloseCornerRoleAndValue(int entity, int role, int value) {
  const int def = TWGetSMCloseCornerAttributeDef();
  if (!def) return TW_ATTDEF_MISSING;
  int a = 0;
  int err = QZ_ENTITY_ask_first_attrib(entity, def, &a);
  // Remembers whether the attribute was created here, so that a failed write deletes only a new
  // one and never a record the entity already had.
  bool made = false;
  if (!err && !a) {
    err = QZ_ATTRIB_create_empty(entity, def, &a);
    made = err == 0;
  }
  // The third integer goes back to 0, so a version has to be set after this call, not before it.
  const int ints[3] = {role, value, 0};
  if (!err) err = QZ_ATTRIB_set_ints(a, 0, 3, ints);
  if (err) {
    TW_REPORT_VY_ERROR(err);
    if (made) TWDeleteScratch(a);
  }
  return err;
}

bool TWSMSetCloseCornerRole5Value(int entity, int value) { return TWSMSetCloseCornerRoleAndValue(entity, TWSMCornerRoleValue, value) == 0; }

int TWSMSetCloseCornerSize(int entity, double size) {
  int a = 0;
  if (const int err = FirstAttribute(entity, &a)) return err;
  if (!a) return kTWSMCloseCornerFieldCount;
  // Starts from zeros and not from the stored doubles, so vectors and a distance written earlier
  // are lost. Set the size first and the distance afterwards.
  double d[kDoubleCount] = {};
  d[3] = size;
  const int err = QZ_ATTRIB_set_doubles(a, 1, kDoubleCount, d);
  if (err) TW_REPORT_VY_ERROR(err);
  return err;
}

int TWSMGetCloseCornerSize(int entity, double *size) {
  int a = 0;
  if (const int err = FirstAttribute(entity, &a)) {
    if (err != TW_ATTDEF_MISSING) TW_REPORT_VY_ERROR(err);
    return err;
  }
  // No attribute is a success with nothing written, so the caller has to preset *size to notice
  // it.
  if (!a) return 0;
  TWKernelArray<double> d;
  if (const int err = QZ_ATTRIB_ask_doubles(a, 1, d.count_out(), d.out())) return err;
  if (HoldsVectorCount(d.count())) *size = d[3];
  return 0;
}

int TWSMSetCloseCornerDistance(int entity, double distance) {
  int a = 0;
  TWKernelArray<double> d;
  if (FirstAttribute(entity, &a) || !a || QZ_ATTRIB_ask_doubles(a, 1, d.count_out(), d.out()) ||
      d.count() != kDoubleCount)
    return kTWSMCloseCornerFieldCount;
  // The field is written as a whole, so the other nine doubles go back as they were read. A
  // six-double record was refused above because it has no slot 9.
  d[9] = distance;
  const int err = QZ_ATTRIB_set_doubles(a, 1, kDoubleCount, d.get());
  if (err) TW_REPORT_VY_ERROR(err);
  return err;
}

bool TWSMGetCloseCornerDistance(int entity, double *distance) {
  TWKernelArray<double> d;
  if (!ReadDoubles(entity, &d)) return false;
  // A six-double record still answers true, so the caller should preset *distance; the copy below
  // starts it at 0 for this reason.
  if (d.count() == kDoubleCount) *distance = d[9];
  return HoldsVectorCount(d.count());
}

int TWSMSetCloseCornerVersion(int entity, int version) {
  int a = 0;
  TWKernelArray<int> ints;
  if (!ReadInts(entity, &a, &ints) || ints.count() != 3) return kTWSMCloseCornerFieldCount;
  // Role and value are written back unchanged because the three integers can only be set together
  // here.
  const int values[3] = {ints[0], ints[1], version};
  const int err = QZ_ATTRIB_set_ints(a, 0, 3, values);
  if (err) TW_REPORT_VY_ERROR(err);
  return err;
}

bool TWSMGetCloseCornerVersion(int entity, int *version) {
  int a = 0;
  TWKernelArray<int> ints;
  if (!ReadInts(entity, &a, &ints)) return false;
  if (ints.count() == 3) *version = ints[2];
  else if (ints.count() == 2) *version = 0;
  else return false;
  return true;
}

bool TWSMGetCloseCornerAttributeExtended(int entity, TWPoint3 *a, TWVector3 *b, double *s1, double *s2, double *s3) {
  TWKernelArray<double> d;
  if (!ReadDoubles(entity, &d) || !HoldsVectorCount(d.count())) return false;
  *a = TWMathMakePoint(d[0], d[1], d[2]);
  *s1 = d[3];
  // The short record ends before B, so s2, s3 and B keep whatever the caller put in them.
  if (d.count() == kDoubleCount) {
    *s2 = d[4];
    *s3 = d[5];
    *b = TWMathMakeVector(d[6], d[7], d[8]);
  }
  return true;
}

bool TWSMGetCloseCornerRoleAndValue(int entity, int *role, int *value) {
  int a = 0;
  TWKernelArray<int> ints;
  if (!ReadInts(entity, &a, &ints) || (ints.count() != 2 && ints.count() != 3)) return false;
  *role = ints[0];
  *value = ints[1];
  return true;
}

int TWSMHasCloseCornerAttributeFwd(int entity, int *role) { return TWSMHasCloseCornerAttribute(entity, role); }

bool TWSMIsCornerEdge(int edge) {
  int role = 0;
  return TWSMHasCloseCornerAttribute(edge, &role) && (role == TWSMCornerRoleCornerEdge || role == TWSMCornerRoleClosingEdge);
}

bool TWSMReadCloseCornerVectors(int entity, double out[6]) {
  int role = 0;
  if (!TWSMHasCloseCornerAttribute(entity, &role)) return false;
  TWKernelArray<double> d;
  if (!ReadDoubles(entity, &d) || !HoldsVectorCount(d.count())) return false;
  // Gives slots 0-5 whatever the layout, so for an extended record the second three are s1 to s3
  // and not a vector.
  for (int i = 0; i < 6; ++i) out[i] = d[i];
  return true;
}

bool TWSMCopyCloseCornerAttribute(int from, int to) {
  int role = 0;
  if (!TWSMHasCloseCornerAttribute(from, &role)) return false;
  int status = 0;
  // These roles use slots 6-9, which the two-vector path in the other branch would store as zeros.
  if (role == TWSMCornerRoleCornerEdge || (role >= TWSMCornerRoleSlotEdge && role <= TWSMCornerRoleRectangleEdge)) {
    TWPoint3 a{};
    TWVector3 b{};
    double s1 = 0, s2 = 0, s3 = 0;
    if (TWSMGetCloseCornerAttributeExtended(from, &a, &b, &s1, &s2, &s3)) {
      status = TWSMPutCloseCornerAttributeExtended(to, role, a, b, s1, s2, s3);
      // Starts at 0 so that a six-double source, which has no distance, gives the target a
      // distance of 0.
      double distance = 0;
      if (!status && TWSMGetCloseCornerDistance(from, &distance)) status = TWSMSetCloseCornerDistance(to, distance);
    } else {
      // The source has no usable doubles, so the target gets none either and the readers of
      // doubles answer false for both.
      status = TWSMPutCloseCornerAttribute(to, role);
    }
  } else {
    double v[6];
    status = TWSMReadCloseCornerVectors(from, v)
                 ? TWSMPutCloseCornerAttributeWithVectors(to, role, v[0], v[1], v[2], v[3], v[4], v[5])
                 : TWSMPutCloseCornerAttribute(to, role);
  }
  if (status) {
    TW_REPORT_VY_ERROR(status);
    return false;
  }
  // The version comes last because each put above writes 0 for it: a source with version 2 gives a
  // target with 0 first and 2 after this step.
  int version = 0;
  if (TWSMGetCloseCornerVersion(from, &version)) {
    status = TWSMSetCloseCornerVersion(to, version);
    if (status) {
      TW_REPORT_VY_ERROR(status);
      return false;
    }
  }
  return true;
}

namespace {

// The corner vertex of a role 1-3 edge: a vertex with a role-1 corner edge where the edge's layer
// face meets an adjacent sheet face, with that face. Nearer of two to the edge (the second on a tie).
bool FindCornerOfEdge(int edge, int *vertex, int *layerFace, int *adjacent) {
  const int layer = TWSMGetLayerFaceOfEdge(edge);
  TAG_LIST neighbours;
  if (!layer || !query_topology(layer, TWFaceClass, &neighbours)) return false;
  // The first neighbour that gives a corner wins, and the outputs are written only then.
  for (int i = 0; i < neighbours.count(); ++i) {
    const int f = neighbours[i];
    if (!f || !TWSMHasSMFaceAttribute(f, nullptr)) continue;
    int vertices[2] = {0, 0}, edges[2] = {0, 0}, count = 0, found = 0;
    if (!TWSMFindClosedCornersOfSideFace(layer, f, vertices, edges, 0, &count, &found) || !found || count == 0) continue;
    int v = vertices[0];
    if (count == 2 && TWSMGetTopolDistance(vertices[1], edge) <= TWSMGetTopolDistance(vertices[0], edge))
      v = vertices[1];
    *vertex = v;
    *layerFace = layer;
    *adjacent = f;
    return true;
  }
  return false;
}

}  // namespace

// The stored triples are coordinates in a frame at the corner vertex. Each is taken to model
// space, moved, measured from the moved vertex and turned back into the axes of the same frame. A
// pure translation therefore changes nothing, while a quarter turn about the frame's third axis
// takes (1, 0, 0) to (0, 1, 0) or (0, -1, 0), depending on its sense.
int TWSMTransformCloseCornerVectors(int body, int transform) {
  const int def = TWGetSMCloseCornerAttributeDef();
  if (!def) return TW_ATTDEF_MISSING;
  QZ_TRANSF_sf_t sf{};
  TWTmat moved{};
  if (const int err = QZ_TRANSF_ask(transform, &sf)) return err;
  if (TWMathTmatFromKernelMatrix(&sf.matrix[0][0], &moved)) return TW_E_FAIL;
  TAG_LIST edges;
  if (!query_topology(body, TWEdgeClass, &edges)) return TW_E_FAIL;
  int status = 0;
  for (int i = 0; i < edges.count(); ++i) {
    const int edge = edges[i];
    int role = 0;
    double v[6];
    // Edges with another role, or without at least six doubles, have nothing to carry and are
    // passed over without an error.
    if (!TWSMHasCloseCornerAttribute(edge, &role) || role < 1 || role > 3 || !TWSMReadCloseCornerVectors(edge, v))
      continue;
    int vertex = 0, layer = 0, adjacent = 0, common = 0;
    if (!FindCornerOfEdge(edge, &vertex, &layer, &adjacent)) continue;
    // The common edge must end at the corner vertex because its tangent is taken there. Edges that
    // fail this keep their old values.
    if (TWSMFindCommonEdgeOfFaces(layer, adjacent, &common) || !common || !TWSMIsEdgeAmongEntityEdges(vertex, common))
      continue;
    double origin[3], tangent[3], normal[3];
    if (TWGetVertexPoint(vertex, origin)) return TW_E_FAIL;
    if (const int err = TWSMGetEdgeTangentAwayFromVertex(common, vertex, tangent)) return err;
    // This call answers 1 for success, unlike the status calls around it, where 0 is success.
    if (TWGetFaceNormalAtPoint(adjacent, nullptr, normal) != 1) return TW_E_FAIL;
    const TWPoint3 o = TWMathMakePoint(origin[0], origin[1], origin[2]);
    // The tangent leads away from the vertex, so the frame's first axis points the opposite way,
    // out past the end of the common edge.
    const TWVector3 x = TWMathMakeVector(-tangent[0], -tangent[1], -tangent[2]);
    const TWVector3 y = TWMathMakeVector(normal[0], normal[1], normal[2]);
    TWTmat toFrame{};
    if (!TWSMCreateFrameToFrameTransform(o, x, y, TWMathMakePoint(0, 0, 0), TWMathMakeVector(1, 0, 0),
                                         TWMathMakeVector(0, 1, 0), &toFrame))
      return TW_E_FAIL;
    TWTmat fromFrame{};
    if (TWMathTmatInverse(toFrame, &fromFrame)) return TW_E_FAIL;
    const TWPoint3 movedOrigin = TWMathTransformPoint(moved, o);
    const auto carry = [&](const double *p, double *out) {
      const TWPoint3 model = TWMathTransformPoint(fromFrame, TWMathMakePoint(p[0], p[1], p[2]));
      // Subtracting the moved origin leaves a direction, so only the rotation part of toFrame may
      // act on it.
      const TWVector3 d = TWMathTransformVector(toFrame, TWMathPointDifference(TWMathTransformPoint(moved, model), movedOrigin));
      out[0] = d.x, out[1] = d.y, out[2] = d.z;
    };
    double d[kDoubleCount] = {};
    carry(v, d);
    // For a role 3 edge slots 3-5 are the scalars s1 to s3, which must not be transformed as a
    // point; for roles 1 and 2 they are the second vector.
    if (role == TWSMCornerRoleCornerEdge) d[3] = v[3], d[4] = v[4], d[5] = v[5];
    else carry(v + 3, d + 3);
    int a = 0;
    // The attribute is known to exist, since its role and doubles were read above.
    status = QZ_ENTITY_ask_first_attrib(edge, def, &a);
    if (!status) status = QZ_ATTRIB_set_doubles(a, 1, kDoubleCount, d);
    if (status) {
      TW_REPORT_VY_ERROR(status);
      // Edges handled before the failure keep their new values, so the body can be left partly
      // updated.
      return status;
    }
  }
  return status;
}
