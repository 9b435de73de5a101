// The naming of the faces round a closed corner from a holder's moniker table (the faces facing
// the corner face, and the two side faces found by the corner's vertex markers), the marking of
// that vertex pair, and a point body that takes a face's loop as edges.
#include <qz/qz.h>

#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "closecorner/corner_bind_data.h"
#include "closecorner/corner_topology.h"
#include "closecorner/corner_topology_queries.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/moniker_table.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/temp_index_attribute.h"

using namespace twcc;

namespace {

constexpr int kFacingKind = 1, kSideKind = 2;
constexpr int kCornerFaceCode = 601, kFirstSideCode = 602, kSecondSideCode = 603;
constexpr int kStartFaceMarker = kTWSMFillLayerMarker2;  // the face the facing test starts from
// TWSMMarkCornerVertexPair sets these two markers and KrMBindCloseCornerSideFaces looks them up,
// so both must use the same values.
constexpr int kCornerVertexMarker = 10220, kPartnerVertexMarker = 10231;

// The holder's table value and the split of the body's faces by the face's normal: the faces
// facing it and the faces facing away. 0 or 0x80004005.
int TableValueAndFacing(int body, int face, int holder, int *table, TAG_LIST *facing, TAG_LIST *opposite) {
  double normal[3];
  // The two calls report success differently: the attribute lookup by 0, the normal by true.
  if (KrMGetMonikerTableAttribute(holder, table, nullptr) != 0 || !TWGetFaceNormalAtPoint(face, nullptr, normal))
    return TW_E_FAIL;
  return TWSMGetFacesFacingDirection(body, normal, facing, opposite) ? TW_E_FAIL : TW_OK;
}

// The first face of the body with the marker value; 0 when none.
int FirstMarkedFace(int body, int value) {
  std::vector<int> faces;
  // A failed face query also gives 0, so callers cannot tell it from a body without a marked face.
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &faces)) return 0;
  for (int f : faces)
    if (TWSMHasTemporarySMAttributeValue(f, value)) return f;
  return 0;
}

// Registers each face with the kind and code; the first failure.
int BindAll(const TAG_LIST &faces, int owner, int ownerId, int bodyForRecord, int table, int kind, int code) {
  // Each face is its own source, so its record carries its own name pairs. Faces registered before
  // a failure are not undone.
  for (int f : faces.to_vector())
    if (const int status = KrMRegisterCloseCornerBindData(owner, f, ownerId, bodyForRecord, table, kind, code, f))
      return status;
  return TW_OK;
}

// Compares positions, not tags, so two different vertices at one point count as the same. A vertex
// whose point cannot be read matches nothing.
bool SamePlace(int a, int b) {
  TWPoint3 p{}, q{};
  return VertexPoint(a, &p) && VertexPoint(b, &q) && TWDistance(p, q) < tw::kPointTolerance;
}

}  // namespace

int KrMRemoveMonikerTableAndMarkAttributes(int entity) { return TWSMDeleteMonikerTableAndMarkAttributes(entity); }

int KrMBindCloseCornerFacingFaces(int body, int owner, int ownerId, TAG_LIST *edges, int bodyForRecord, int face,
                                  int holder) {
  int table = 0;
  TAG_LIST facing, opposite;
  if (const int status = TableValueAndFacing(body, face, holder, &table, &facing, &opposite)) return status;
  const int start = FirstMarkedFace(body, kStartFaceMarker);
  for (int e : edges ? edges->to_vector() : std::vector<int>{}) {
    int faces[2] = {0, 0};
    if (!TwoFaces(e, faces)) continue;
    // Takes the face across the edge from the start face in whichever order the two come: {start,
    // 7} and {7, start} both give 7.
    const int other = faces[0] == start ? faces[1] : faces[0];
    // The face may already be listed by its normal or through an earlier edge; the check keeps it
    // from being registered twice.
    if (other && facing.find(other) < 0) facing.add(other);
  }
  if (const int status = BindAll(facing, owner, ownerId, bodyForRecord, table, kFacingKind, kCornerFaceCode))
    return status;
  // The holder is cleared last, so a failed registration leaves its table value in place. Unlike
  // in KrMBindFaceFromMonikerTable, a failed clearing is returned even though the faces are named
  // by then.
  return KrMRemoveMonikerTableAndMarkAttributes(holder);
}

int KrMBindCloseCornerSideFaces(int body, int owner, int ownerId, int bodyForRecord, int face, int holder,
                                int pairCount, int *firsts, int *seconds) {
  int table = 0;
  TAG_LIST facing, opposite;
  if (const int status = TableValueAndFacing(body, face, holder, &table, &facing, &opposite)) return status;
  // Starts from the whole body and strikes out the faces along the normal either way, then the
  // paired ones, so that only side candidates remain.
  TAG_LIST rest = Related(body, 5004);
  for (const TAG_LIST *taken : {&facing, &opposite})
    for (int f : taken->to_vector()) rest.remove(f);
  // A pair counts only when both its entities are faces; others are passed over. Without either
  // array the loop does not run.
  for (int i = 0; i < pairCount && firsts && seconds; ++i) {
    QZ_class_t a = 0, b = 0;
    if (QZ_ENTITY_ask_class(firsts[i], &a) || QZ_ENTITY_ask_class(seconds[i], &b) || a != QZ_CLASS_face ||
        b != QZ_CLASS_face)
      continue;
    rest.remove(firsts[i]);
    rest.remove(seconds[i]);
  }
  int first = 0, second = 0;
  // The first remaining face that reaches a marked vertex claims that role, and the marker comes
  // off at once. A face with both marked vertices takes both roles and is registered under both
  // codes.
  for (int f : rest.to_vector()) {
    for (int v : Related(f, 5001).to_vector()) {
      if (!first && KrMSMHasAttributeValue(v, kCornerVertexMarker)) {
        first = f;
        (void)KrMSMRemoveAttributeWithValue(v, kCornerVertexMarker);  // a marker left only names the face again
      } else if (!second && KrMSMHasAttributeValue(v, kPartnerVertexMarker)) {
        second = f;
        (void)KrMSMRemoveAttributeWithValue(v, kPartnerVertexMarker);
      }
    }
    if (first && second) break;
  }
  // Tested before anything is registered, so this failure names no face and leaves the holder as
  // it was. One side face is enough to go on.
  if (rest.valid_count() == 0 || (!first && !second)) return TW_E_FAIL;
  if (const int status = BindAll(facing, owner, ownerId, bodyForRecord, table, kFacingKind, kCornerFaceCode))
    return status;
  if (first)
    if (const int status =
            KrMRegisterCloseCornerBindData(owner, first, ownerId, bodyForRecord, table, kSideKind, kFirstSideCode, first))
      return status;
  if (second)
    if (const int status = KrMRegisterCloseCornerBindData(owner, second, ownerId, bodyForRecord, table, kSideKind,
                                                          kSecondSideCode, second))
      return status;
  return KrMRemoveMonikerTableAndMarkAttributes(holder);
}

// Finds which end of the edge is the corner by looking along the curved edges there, then matches
// the pair to that end by position. Each marker goes on a vertex of the pair, not on the edge's
// own end.
int TWSMMarkCornerVertexPair(int edge, int vertices[2]) {
  if (!vertices) return TW_E_FAIL;
  int ends[2] = {0, 0};
  if (!EdgeVertices(edge, ends)) return TW_E_FAIL;
  int corner = 0;
  for (int end : ends) {
    // The first end that qualifies wins; the other is then not examined.
    if (!end || corner) continue;
    for (int arc : Related(end, 5002).to_vector()) {
      if (TWVYIsLinearEdge(arc)) continue;
      int arcEnds[2] = {0, 0};
      if (!EdgeVertices(arc, arcEnds)) return TW_E_FAIL;
      // The arc's ends include the end being tested, so that end also qualifies when more than one
      // mold edge meets at it.
      for (int v : arcEnds)
        if (v && TWSMCountMoldEdgesAtVertex(v) > 1) corner = end;
      if (corner) break;
    }
  }
  // No corner is not an error: the caller gets success and no vertex is marked.
  if (!corner) return TW_OK;
  int at = -1;
  // Index 0 wins when both vertices lie at the corner.
  if (vertices[0] && SamePlace(vertices[0], corner)) at = 0;
  else if (vertices[1] && SamePlace(vertices[1], corner)) at = 1;
  if (at < 0) return TW_OK;
  if (const int status = KrMSMPutAttribute(vertices[at], kCornerVertexMarker)) return status;
  // 1 - at picks the partner: 0 gives 1 and 1 gives 0. A missing partner is allowed, and the
  // corner vertex then keeps its marker alone.
  return vertices[1 - at] ? KrMSMPutAttribute(vertices[1 - at], kPartnerVertexMarker) : TW_OK;
}

int TWSMFindEdgesCommonWithMarkedFace(int body, TAG_LIST *faces, TAG_LIST *edges) {
  if (!faces || !edges) return TW_E_FAIL;
  const int marked = FirstMarkedFace(body, kStartFaceMarker);
  // Without a marked face there is nothing to share an edge with, so the list stays as it was and
  // the call succeeds.
  if (!marked) return TW_OK;
  for (int f : faces->to_vector()) {
    TWKernelArray<QZ_tag_t> common;
    int n = 0;
    if (QZ_FACE_find_edges_common(f, marked, &n, common.out())) return TW_E_FAIL;
    // A face sharing several edges with the marked one adds just the first, and a face sharing
    // none adds nothing. Results therefore need not line up one to one with the faces.
    if (n > 0) edges->add(common[0]);
  }
  return TW_OK;
}

// Returns 1 for success and 0 for failure, the reverse of the status codes used by its neighbours;
// *body is written on success only.
int TWSMMakeOriginPointBody(int *body) {
  if (!body) return 0;
  const QZ_POINT_sf_t origin{{{0, 0, 0}}};
  QZ_tag_t point = 0, made = 0;
  if (QZ_POINT_create(&origin, &point) != QZ_ERROR_no_errors) {
    std::printf("Could not create point");
    return 0;
  }
  if (QZ_POINT_make_minimum_body(point, &made) != QZ_ERROR_no_errors || !made) {
    std::printf("Could not make minimum body");
    TWDeleteScratch(point);
    TWDeleteScratch(made);
    return 0;
  }
  *body = made;
  return 1;
}

// The loop's edges one after another from its first fin; false when a call fails or the walk
// ends before it comes round.
static bool ImprintLoop(int face, int body) {
  // Walks the face's first loop only; further loops, such as those round holes, are not drawn.
  QZ_tag_t loop = 0, first = 0;
  if (QZ_FACE_ask_first_loop(face, &loop) || !loop || QZ_LOOP_ask_first_fin(loop, &first) || !first) return false;
  QZ_tag_t fin = first;
  do {
    QZ_tag_t edge = 0, curve = 0, next = 0;
    QZ_INTERVAL_t interval{};
    // The interval limits the imprint to the edge's own stretch of its curve, which may run on
    // beyond the edge.
    if (QZ_FIN_ask_edge(fin, &edge) || QZ_EDGE_ask_curve(edge, &curve) || !curve ||
        QZ_EDGE_find_interval(edge, &interval))
      return false;
    TWKernelArray<QZ_tag_t> newEdges, newFaces;
    int nEdges = 0, nFaces = 0;
    if (QZ_BODY_imprint_curve(body, curve, interval.value[0], interval.value[1], &nEdges, newEdges.out(), &nFaces,
                              newFaces.out()))
      return false;
    // The walk steps along the source face's fins while the imprints go into the other body.
    // Testing at the bottom draws a loop of a single edge once, its next fin being the first
    // again.
    if (QZ_FIN_ask_next_in_loop(fin, &next) || !next) return false;
    fin = next;
  } while (fin != first);
  return true;
}

int TWSMImprintFaceLoopOnPointBody(int face, int *body) {
  // The point body gives the imprints something to land on. If it cannot be made, *body keeps the
  // caller's value; on success the finished body is the caller's to delete.
  if (!body || !TWSMMakeOriginPointBody(body)) return TW_E_FAIL;
  if (ImprintLoop(face, *body)) return TW_OK;
  TWDeleteScratch(*body);  // a half-drawn loop is no answer
  *body = 0;
  return TW_E_FAIL;
}
