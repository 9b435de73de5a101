/*
 * Wraps kernel and query calls so that corner code can chain its questions without handling each
 * status: answers come back as a list, a flag, a tag or 0. TwoFaces, EdgeVertices, VertexPoint and
 * ProjectOnPlane write their outputs only after the call has worked, so a caller's values survive
 * a failure. Vec and Pt carry raw coordinate triples into the math types.
 */
#include "closecorner/corner_topology.h"

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/face_normals.h"
#include "base/common.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"

namespace twcc {

TAG_LIST Related(int entity, int wanted) {
  TAG_LIST out;
  // Resetting the list makes a failed query look like an empty one, so loops over it run zero
  // times. Use the three-argument form where the two must be told apart.
  if (!query_topology(entity, wanted, &out)) out = TAG_LIST();
  return out;
}

bool Related(int entity, int wanted, TAG_LIST *out) { return query_topology(entity, wanted, out) != 0; }

bool TwoFaces(int edge, int faces[2]) {
  TWKernelArray<QZ_tag_t> f;
  if (QZ_EDGE_ask_faces(edge, f.count_out(), f.out()) || f.count() != 2) return false;
  faces[0] = f[0], faces[1] = f[1];
  return true;
}

bool EdgeVertices(int edge, int vertices[2]) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v)) return false;
  // True means that the call worked; either tag may still be 0, so test it before use.
  vertices[0] = v[0], vertices[1] = v[1];
  return true;
}

bool VertexPoint(int vertex, TWPoint3 *p) {
  double x[3];
  if (!vertex || TWGetVertexPoint(vertex, x)) return false;
  *p = Pt(x);
  return true;
}

int SurfaceClass(int face) {
  QZ_tag_t surf = 0;
  QZ_class_t k = 0;
  if (QZ_FACE_ask_surf(face, &surf) || !surf || QZ_ENTITY_ask_class(surf, &k)) return 0;
  return k;
}

bool IsNonSMFace(int face) { return !TWSMHasSMFaceAttribute(face, nullptr) && !TWSMHasSMBendAttribute(face, nullptr); }

bool Touches(int f, int g) {
  if (f == g) return true;
  TAG_LIST n;
  return query_topology(f, 5004, &n) && n.find(g) >= 0;
}

int BodyOf(int topology) {
  TAG_LIST b;
  return query_topology(topology, 5006, &b) && b.count() ? b[0] : 0;
}

TWVector3 Unit(const TWVector3 &v) {
  const double l = TWMathLength(v);
  // Only a vector of no length at all is left as it is.
  return l > 1e-300 ? TWMathMakeVector(v.x / l, v.y / l, v.z / l) : v;
}

TWVector3 Vec(const double v[3]) { return TWMathMakeVector(v[0], v[1], v[2]); }
TWPoint3 Pt(const double p[3]) { return TWMathMakePoint(p[0], p[1], p[2]); }

int OtherLayer(int face, int *other) {
  *other = 0;
  const int status = TWSMFindCorrespondingFaceOnOtherLayer(face, other);
  // Only a negative status fails here; a positive one with a twin found still returns 0.
  if (status < 0) return status;
  return *other ? 0 : TW_E_FAIL;
}

int ProjectOnPlane(int face, const TWPoint3 &p, TWPoint3 *q) {
  const double at[3] = {p.x, p.y, p.z};
  double out[3];
  if (const int status = TWSMProjectPointOnPlanarFace(face, at, out)) return status;
  *q = Pt(out);
  return 0;
}

}  // namespace twcc
