/*
 * Marks faces with the roles 12 to 15 and finds those marks again. An entity can carry several
 * close-corner attributes, because each put adds one, so the role tests walk through all of them
 * with AnyCloseCornerAttribute instead of reading just the first. The role 14 mark also stores a
 * point, which has its own reader, and the last function combines role 12 with the bend edges
 * around a face.
 */
#include "sheetmetal/close_corner_roles.h"

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/close_corner_attribute.h"

namespace {

// Calls visit(attribute, role) for every close-corner attribute of the entity in the kernel's
// order until it answers true; false without attributes or on a failed query.
template <class Visit>
bool AnyCloseCornerAttribute(int entity, Visit &&visit) {
  const int def = TWGetSMCloseCornerAttributeDef();
  TWKernelArray<QZ_tag_t> attributes;
  if (!def || QZ_ENTITY_ask_attribs(entity, def, attributes.count_out(), attributes.out())) return false;
  for (QZ_tag_t a : attributes) {
    TWKernelArray<int> ints;
    // A failed read ends the whole search, so false does not prove that no later attribute would
    // have matched.
    if (QZ_ATTRIB_ask_ints(a, 0, ints.count_out(), ints.out())) return false;
    if (ints.count() > 0 && visit(a, ints[0])) return true;
  }
  return false;
}

int HasRole(int entity, int role) {
  return AnyCloseCornerAttribute(entity, [role](QZ_tag_t, int r) { return r == role; }) ? 1 : 0;
}

}  // namespace

int TWSMPutCloseCornerRole12(int entity) { return TWSMPutCloseCornerAttribute(entity, TWSMCornerRoleConvertedPatch); }
int TWSMPutCloseCornerRole13(int entity) { return TWSMPutCloseCornerAttribute(entity, TWSMCornerRoleConvertedPiece); }
int TWSMPutCloseCornerRole15(int entity) { return TWSMPutCloseCornerAttribute(entity, TWSMCornerRoleConvertedOffset); }
int TWSMPutCloseCornerRole14(int entity, const double point[3]) {
  // The writer takes two vectors, so the point is passed twice: (1, 2, 3) is stored as 1, 2, 3, 1,
  // 2, 3 and four zeros. The reader below uses the first three.
  return TWSMPutCloseCornerAttributeWithVectors(entity, TWSMCornerRoleConvertedBlock, point[0], point[1], point[2], point[0],
                                                point[1], point[2]);
}

int TWSMHasCloseCornerRole12(int entity) { return HasRole(entity, TWSMCornerRoleConvertedPatch); }
int TWSMHasCloseCornerRole13(int entity) { return HasRole(entity, TWSMCornerRoleConvertedPiece); }
int TWSMHasCloseCornerRole14(int entity) { return HasRole(entity, TWSMCornerRoleConvertedBlock); }
int TWSMHasCloseCornerRole15(int entity) { return HasRole(entity, TWSMCornerRoleConvertedOffset); }

int TWSMGetCloseCornerRole14Vector(int entity, double out[3]) {
  const int def = TWGetSMCloseCornerAttributeDef();
  TWKernelArray<QZ_tag_t> attributes;
  if (!def || QZ_ENTITY_ask_attribs(entity, def, attributes.count_out(), attributes.out()) || attributes.count() == 0)
    return 0;
  for (QZ_tag_t a : attributes) {
    TWKernelArray<int> ints;
    if (QZ_ATTRIB_ask_ints(a, 0, ints.count_out(), ints.out())) return 0;
    // Marks of other roles are skipped before their doubles are read, because their slots 0-2 mean
    // something else.
    if (ints.count() == 0 || ints[0] != 14) continue;
    TWKernelArray<double> d;
    if (QZ_ATTRIB_ask_doubles(a, 1, d.count_out(), d.out())) return 0;
    if (d.count() >= 3) {
      out[0] = d[0], out[1] = d[1], out[2] = d[2];
      return 1;
    }
  }
  // Reached when attributes exist but none gave a point, so a caller has to preset out or test for
  // role 14 first.
  return 1;
}

int TWSMIsRole12FaceTouchingBendEdge(int face) {
  if (!TWSMHasCloseCornerRole12(face)) return 0;
  TAG_LIST vertices;
  if (!query_topology(face, TWVertexClass, &vertices)) return 0;
  // Looks at the edges meeting at each vertex, so a bend edge counts even when it touches the face
  // at one point only and does not bound it.
  for (int i = 0; i < vertices.count(); ++i) {
    TAG_LIST edges;
    if (!vertices[i]) continue;
    if (!query_topology(vertices[i], TWEdgeClass, &edges)) return 0;
    for (int k = 0; k < edges.count(); ++k)
      if (edges[k] && TWSMHasSMBendAttribute(edges[k], nullptr)) return 1;
  }
  return 0;
}
