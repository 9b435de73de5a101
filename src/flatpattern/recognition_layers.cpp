/*
 * Pairs the two layers of a thin body by casting rays, writes cross-linked ids and layer numbers
 * on the paired bend faces, and makes those ids agree where bends form a closed loop. The
 * opposite-face search takes a frame on the face's longest outer edge, casts one ray across the
 * face and a second one into the body from halfway. The loop repair has a fixed order: bend paths
 * are first labelled outwards from a start face with temporary index attributes, then walked
 * backwards by reading those labels. The labels are the only state the two passes share, so they
 * must survive until the second has finished.
 */
#include "flatpattern/recognition_layers.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/fab_id_setters.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/temp_index_attribute.h"

namespace {

// Start value of the nearest-hit search, so a hit must be closer than this to be chosen; it is
// also the distance reported when none qualifies.
constexpr double kNoHitDistance = 4294967295.0;
constexpr int kPickMax = 100;
// How far past the start the far point lies when the first pick finds nothing ahead, and how far
// the last-chance second pick moves its origin off the edge.
constexpr double kFarPointStep = tw::kPointTolerance * tw::kMinLengthFactor;
constexpr double kRetryOriginStep = tw::kPointTolerance * 2;

bool HasLayerAttribute(int entity) { return TWSMHasSMLayerFaceAttribute(entity, nullptr) != 0; }

// A zero vector is left as it is, which avoids a division by zero; callers then go on with a zero
// direction.
void Unit(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0.0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// One ray pick of the body for faces (restricted to planes when asked) or for edges; 1, or 0
// when the kernel refuses.
int Pick(int body, const double origin[3], const double direction[3], bool faces, bool planesOnly,
         std::vector<TWSMPickHit> *hits) {
  QZ_AXIS1_sf_t ray{};
  for (int i = 0; i < 3; ++i) {
    ray.location.coord[i] = origin[i];
    ray.axis.coord[i] = direction[i];
  }
  static const int kPlaneClass[1] = {QZ_CLASS_plane};
  QZ_BODY_pick_topols_o_t options{};
  options.o_t_version = 1;
  options.max_faces = faces ? kPickMax : 0;
  options.max_edges = faces ? 0 : kPickMax;
  // Hits are appended to the list without clearing it, and a ray that meets nothing still returns
  // 1. Callers therefore have to test for an empty list separately from a refused pick.
  if (faces && planesOnly) {
    options.n_surf_classes = 1;
    options.surf_classes = kPlaneClass;
  }
  CTWResultRecord<QZ_BODY_pick_topols_r_t, QZ_BODY_pick_topols_r_f> picks;
  const QZ_tag_t bodies[1] = {body};
  const int err = QZ_BODY_pick_topols(1, bodies, nullptr, &ray, &options, picks.Out());
  if (err == QZ_ERROR_no_errors) {
    const int n = faces ? picks->n_faces : picks->n_edges;
    const QZ_pick_t *p = faces ? picks->faces : picks->edges;
    for (int i = 0; i < n; ++i)
      hits->push_back({p[i].topol, {p[i].position.coord[0], p[i].position.coord[1], p[i].position.coord[2]}});
  }
  return err == QZ_ERROR_no_errors ? 1 : 0;
}

int IdPairOf(int entity, TWSMID *id, TWSMID *other) {
  return TWSMGetSMID(entity, id) >= 0 && TWSMGetOtherLayerSMID(entity, other) >= 0;
}

// Id and OtherId of the entity; 1 or 0.
int WriteIds(int entity, const TWSMID &id, const TWSMID &other) {
  // The two writes are not atomic: when the second fails, the entity keeps its new id beside its
  // old other-layer id until the caller rolls back.
  return TWSMSetFABIdOnEntity(entity, id) == TW_OK && TWSMSetFABOtherIdOnEntity(entity, other) == TW_OK;
}

int FaceIdentifier(int face) {
  int identifier = 0;
  return QZ_ENTITY_ask_identifier(face, &identifier) == QZ_ERROR_no_errors ? identifier : 0;
}

// The index attributes of the entity in kernel order; false when they cannot be read.
bool IndexValues(int entity, std::vector<int> *values) {
  const int def = TWGetTemporarySMIndexAttributeDef();
  if (!def) return false;
  int n = 0;
  TWKernelArray<int> attributes;
  if (QZ_ENTITY_ask_attribs(entity, def, &n, attributes.out()) != QZ_ERROR_no_errors) return false;
  for (int i = 0; i < n; ++i) {
    int count = 0;
    TWKernelArray<int> ints;
    if (QZ_ATTRIB_ask_ints(attributes[i], 0, &count, ints.out()) != QZ_ERROR_no_errors) return false;
    // Only the first integer of each attribute counts. One entity can carry several of these
    // attributes, one for each time it was labelled, so the number of values tells how often it
    // was reached.
    if (count > 0) values->push_back(ints[0]);
  }
  return true;
}

// The twin of an entity on the other layer and both id pairs: 1 with *twin possibly 0.
int PartnerOf(int entity, int *twin) {
  *twin = 0;
  return TWSMFindCorrespondingFaceOnOtherLayer(entity, twin) >= 0 ? 1 : 0;
}

// The entity and its twin take the id pair (id, other) and (other, id). The twin is found first:
// the search reads the ids about to be rewritten.
int WritePair(int entity, const TWSMID &id, const TWSMID &other) {
  int twin = 0;
  if (!PartnerOf(entity, &twin) || !WriteIds(entity, id, other)) return 0;
  // The pair is swapped for the twin, because each layer's own id is the other layer's OtherId. An
  // entity without a twin still counts as success.
  return !twin || WriteIds(twin, other, id);
}

}  // namespace

// With hits ahead at distances 0, 3 and 5 and one behind at 2, the first is dropped as the
// origin's own, the one behind by its negative dot product, and the hit at 3 wins. Of equally
// distant hits the first in the array is kept.
int TWSMNearestHitAhead(const TWSMPickHit *hits, int count, int skip, const double origin[3], const double direction[3],
                        double *distance) {
  int chosen = -1;
  double best = kNoHitDistance;
  for (int i = 0; i < count; ++i) {
    if (hits[i].topol == skip) continue;
    const TWVector3 offset{hits[i].position[0] - origin[0], hits[i].position[1] - origin[1],
                           hits[i].position[2] - origin[2]};
    const double d = TWLength(offset);
    // Hits this close to the ray's origin are the origin's own topology.
    if (d < tw::kLinearTolerance) continue;
    TWDirection3 snapped;
    TWSMGetSnappedUnitVector(&snapped, &offset);
    if (snapped.x * direction[0] + snapped.y * direction[1] + snapped.z * direction[2] < 0.0) continue;
    if (d < best) {
      best = d;
      chosen = i;
    }
  }
  if (distance) *distance = best;
  return chosen;
}

// The frame is anchored at the edge's middle, not at an end, so that a ray along the direction
// starts away from the corners. *edge is set only on success, whereas the point may already have
// been overwritten when 0 is returned.
int TWSMGetLongestOuterEdgeFrame(int *edge, double point[3], int face, double direction[3], double normal[3]) {
  if (!edge || !point || !direction || !normal) return 0;
  TAG_LIST edges;
  if (!TWSMGetOuterLoopEdges(face, &edges) || edges.valid_count() == 0) return 0;
  const bool planar = TWVYIsPlanar(face);
  int chosen = 0;
  if (!TWSMFindLongestEdgeOfKind(&chosen, edges, planar ? 1 : 0) || !chosen) return 0;
  if (TWSMGetEdgeMidPoint(chosen, point) != 0) return 0;
  if (planar) {
    double start[3];
    // The linear frame's own start point is dropped; the mid point found above stays the anchor.
    if (!TWSMGetLinearEdgeFrameOnFace(face, chosen, start, direction, normal)) return 0;
  } else {
    // The tangent is taken as the edge's fin on the face runs, so that n x t points into the face
    // whichever way the curve is parametrised.
    double tangent[3];
    int fin = 0;
    QZ_logical_t positive = QZ_LOGICAL_true;
    if (TWGetEdgeTangentNearPosition(chosen, point, tangent) != 0 || TWSMGetFinOfEdgeOnFace(chosen, face, &fin) != 0 ||
        QZ_FIN_is_positive(fin, &positive) != QZ_ERROR_no_errors || !TWGetFaceNormalAtPoint(face, point, normal))
      return 0;
    // A negative fin runs against its edge, so the tangent is reversed; otherwise the cross
    // product would point off the face.
    if (!positive)
      for (double &c : tangent) c = -c;
    Unit(tangent);
    // With normal (0,0,1) and tangent (1,0,0) this gives (0,1,0), the left-hand side of the fin's
    // run, where the face lies.
    Cross(normal, tangent, direction);
    Unit(direction);
  }
  *edge = chosen;
  return 1;
}

// The result and *opposite have to be read together: 1 with *opposite 0 means the picks worked but
// no face qualified.
int TWSMFindOppositeFaceByPicking(int body, int face, int *opposite, double *distance) {
  if (!opposite || !distance) return 0;
  *opposite = 0;
  *distance = kNoHitDistance;
  int edge = 0;
  double start[3], across[3], normal[3];
  if (!TWSMGetLongestOuterEdgeFrame(&edge, start, face, across, normal)) return 0;
  Unit(across);
  Unit(normal);

  std::vector<TWSMPickHit> edgeHits;
  if (!Pick(body, start, across, false, false, &edgeHits) || edgeHits.empty()) return 0;
  double far[3] = {start[0] + kFarPointStep * across[0], start[1] + kFarPointStep * across[1],
                   start[2] + kFarPointStep * across[2]};
  int farEdge = 0;
  // The starting edge is skipped by tag, since the ray begins on it and would otherwise meet it
  // first.
  const int nearest =
      TWSMNearestHitAhead(edgeHits.data(), static_cast<int>(edgeHits.size()), edge, start, across, nullptr);
  if (nearest >= 0) {
    farEdge = edgeHits[static_cast<std::size_t>(nearest)].topol;
    TWAssignXYZ(far, edgeHits[static_cast<std::size_t>(nearest)].position);
  }
  // Without an edge ahead the closed-edge test fails, and with it the search.
  int closed = 0;
  // This status is what the function finally returns. The face pick below runs whatever its value,
  // so *opposite can be filled even when the result is 0.
  int status = farEdge ? TWSMIsEdgeClosed(farEdge, &closed) : 0;
  if (status && closed) {
    // A closed edge (a circle round a hole) is met where the ray's line crosses it nearest.
    const TWPoint3 p{start[0], start[1], start[2]};
    const TWVector3 d{across[0], across[1], across[2]};
    TWPoint3 hit{};
    status = TWSMNearestLineCurveIntersection(&p, &d, farEdge, &hit);
    if (status) {
      far[0] = hit.x;
      far[1] = hit.y;
      far[2] = hit.z;
    }
  }

  const double down[3] = {-normal[0], -normal[1], -normal[2]};
  const bool planesOnly = TWVYIsPlanar(face);
  // For a start at (0,0,0) and a far point at (10,0,0) the ray leaves from (5,0,0). On a plate 2
  // thick it then meets the other layer at distance 2, which becomes *distance.
  double origin[3] = {(start[0] + far[0]) / 2, (start[1] + far[1]) / 2, (start[2] + far[2]) / 2};
  std::vector<TWSMPickHit> faceHits;
  if (!Pick(body, origin, down, true, planesOnly, &faceHits)) return 0;
  // Nothing lies under the halfway point, for instance when it falls over a cut-out. The second
  // try starts just inside the known edge, where the face has material. It is made only when the
  // first pick is empty, not when its hits fail the nearest-hit test.
  if (faceHits.empty()) {
    for (int i = 0; i < 3; ++i) origin[i] = start[i] + kRetryOriginStep * across[i];
    if (!Pick(body, origin, down, true, planesOnly, &faceHits) || faceHits.empty()) return 0;
  }
  double best = kNoHitDistance;
  const int chosen = TWSMNearestHitAhead(faceHits.data(), static_cast<int>(faceHits.size()), face, origin, down, &best);
  if (chosen >= 0) {
    *opposite = faceHits[static_cast<std::size_t>(chosen)].topol;
    *distance = best;
  }
  return status;
}

// Faces are paired by position in the two lists, so both must be in the same order. The running
// ids id1 and id2 pass from pair to pair, which gives the several faces of one bend a single
// identity.
int TWSMPlaceSMBendAttrsOnBothLayers(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces, double thickness, double nf) {
  if (!layer1Faces || !layer2Faces) return 0;
  const std::vector<int> first = layer1Faces->to_vector(), second = layer2Faces->to_vector();
  if (first.size() != second.size()) return 0;
  TWSMID id1{}, id2{};
  for (std::size_t i = 0; i < first.size(); ++i) {
    const int a = first[i], b = second[i];
    bool idsWritten = false;
    // An attributed face replaces the running ids for its own pair and for those after it; pairs
    // already written keep theirs. If pair 0 is new with (A,B) and pair 1 already carries (C,D),
    // pair 2 gets (C,D).
    if (HasLayerAttribute(a)) {
      if (!IdPairOf(a, &id1, &id2)) return 0;
    } else if (HasLayerAttribute(b)) {
      // The ids are read in swapped order because this face lies on layer 2: its own id is id2 and
      // its other-layer id is id1.
      if (!IdPairOf(b, &id2, &id1)) return 0;
    } else {
      TWTmat identity = TWMathIdentityTmat();
      if (!TWSMPlaceSMBendAttributesOnBendFacePair(a, b, nf, thickness, &identity)) return 0;
      // For a later new pair, the ids just created are overwritten below with the running ones, so
      // that it joins the same bend.
      if (i == 0) {
        // The pair service linked the two already; its ids are the ones the bend carries on.
        if (TWSMGetSMID(a, &id1) < 0 || TWSMGetSMID(b, &id2) < 0) return 0;
        idsWritten = true;
      }
    }
    if (!idsWritten && (!WriteIds(a, id1, id2) || !WriteIds(b, id2, id1))) return 0;
    if (TWSMSetSMLayer(a, 1, 1) < 0 || TWSMSetSMLayer(b, 2, 1) < 0) return 0;
  }
  return 1;
}

// Each label holds the identifier of the face from which the labelled one was reached. In a ring
// A-b1-B-b2-C-b3-D-b4 back to A, started at A, b1 and b4 name A, B names b1, D names b4, b2 names
// B and b3 names D. C ends up naming both b2 and b3, which marks where the two paths meet.
int TWSMLabelBendPathsWithIndexAttributes(TAG_LIST *faces) {
  if (!faces) return 0;
  std::vector<int> generation = faces->to_vector();
  while (!generation.empty()) {
    TAG_LIST next;
    for (int face : generation) {
      TAG_LIST edges;
      if (TWSMGetSMNeighbourEdgesOfFace(face, &edges) != TW_OK) return 0;
      for (int edge : edges.to_vector()) {
        const int bend = TWSMGetOtherFaceOfEdge(edge, face);
        if (!bend) return 0;
        std::vector<int> labels;
        // A bend that already has a label has been crossed and is passed over. This ends the
        // search on a closed loop, and it also means that labels left from an earlier run would
        // block the walk.
        if (!TWSMHasSMBendAttribute(bend, nullptr) || !IndexValues(bend, &labels) || !labels.empty()) continue;
        if (TWSMPutTemporarySMIndexAttribute(bend, FaceIdentifier(face)) != 0) return 0;
        TAG_LIST bendEdges;
        if (TWSMGetSMNeighbourEdgesOfFace(bend, &bendEdges) != TW_OK) return 0;
        for (int bendEdge : bendEdges.to_vector()) {
          const int beyond = TWSMGetOtherFaceOfEdge(bendEdge, bend);
          if (!beyond) return 0;
          if (beyond == face) continue;
          // Unlike a bend in the test above, the face beyond is labelled even if it has labels
          // already; a second label is what shows that paths meet there.
          if (TWSMPutTemporarySMIndexAttribute(beyond, FaceIdentifier(bend)) != 0) return 0;
          next.add(beyond);
        }
      }
    }
    generation = next.to_vector();
  }
  return 1;
}

// Turns labels back into faces, adding to whatever the list holds. An identifier that no longer
// names a face in the part is a failure, so faces must not be renewed between labelling and this
// call.
bool TWSMGetFacesNamedByIndexAttributes(int face, TAG_LIST *out) {
  if (!out) return false;
  QZ_tag_t part = 0;
  std::vector<int> values;
  if (QZ_FACE_ask_body(face, &part) != QZ_ERROR_no_errors || !IndexValues(face, &values)) return false;
  for (int value : values) {
    QZ_tag_t named = 0;
    if (QZ_PART_find_entity_by_ident(part, QZ_CLASS_face, value, &named) != QZ_ERROR_no_errors || !named) return false;
    out->add(named);
  }
  return true;
}

// Walks back from a meeting face towards the start, one bend of every path per round, and gives
// the bends of a round the ids of the first. In the ring above, from C: b3 takes the ids of b2,
// the faces reached are B and D, then b4 takes the ids of b1 and the walk stops at A.
int TWSMUnifyIdsAlongLabelledPaths(int face, int startFace) {
  TAG_LIST bends, named;
  if (!TWSMGetFacesNamedByIndexAttributes(face, &named)) return 0;
  if (TWSMHasSMBendAttribute(face, nullptr)) {
    // A bend reached twice: the bends leading to each face it names.
    for (int f : named.to_vector()) {
      TAG_LIST leading;
      if (!TWSMGetFacesNamedByIndexAttributes(f, &leading)) return 0;
      for (int b : leading.to_vector())
        if (TWSMHasSMBendAttribute(b, nullptr)) bends.add(b);
    }
  } else {
    bends = named;
  }
  TAG_LIST seen;
  // Each round crosses at least one bend not crossed before, so the walk back ends.
  while (bends.valid_count() > 0) {
    const std::vector<int> step = bends.to_vector();
    TWSMID id{}, other{};
    if (!IdPairOf(step.front(), &id, &other)) return 0;
    TAG_LIST faces;
    for (int bend : step) {
      if (!WritePair(bend, id, other)) return 0;
      seen.add(bend);
      TAG_LIST reached;
      if (!TWSMGetFacesNamedByIndexAttributes(bend, &reached)) return 0;
      faces.add(reached);
    }
    // Fewer than two faces means the paths have joined, and the start face is where labelling
    // began; in both cases nothing further back can disagree.
    if (faces.valid_count() < 2 || faces.find(startFace) >= 0) return 1;
    const std::vector<int> facesOfStep = faces.to_vector();
    TWSMID faceId{}, faceOther{};
    if (!IdPairOf(facesOfStep.front(), &faceId, &faceOther)) return 0;
    TAG_LIST nextBends;
    for (int f : facesOfStep) {
      int coincide = 0;
      if (!TWSMFaceNormalsCoincide(facesOfStep.front(), f, &coincide)) return 0;
      // Bends of a round are unified unconditionally, but a face takes the first face's ids only
      // if their normals coincide. In a ring of four walls, B and D face different ways and keep
      // their own ids.
      if (coincide && !WritePair(f, faceId, faceOther)) return 0;
      TAG_LIST leading;
      if (!TWSMGetFacesNamedByIndexAttributes(f, &leading)) return 0;
      for (int b : leading.to_vector())
        if (seen.find(b) < 0 && TWSMHasSMBendAttribute(b, nullptr)) nextBends.add(b);
    }
    bends = nextBends;
  }
  return 1;
}

// Labelling has to finish before any ids are unified, since the walk back relies on complete
// labels. Rewriting ids leaves the labels untouched, so the meeting faces can be handled one after
// another.
int TWSMUnifyIdsAfterClosedWalk(int face) {
  TAG_LIST start;
  start.add(face);
  if (!TWSMLabelBendPathsWithIndexAttributes(&start)) return 0;
  QZ_tag_t body = 0;
  if (QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors) return 0;
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_BODY_ask_faces, body, &ok);
  if (!ok) return 0;
  for (int f : faces) {
    std::vector<int> labels;
    // A face with one label was reached by a single path and has nothing to reconcile. A face
    // whose labels cannot be read is passed over here, not treated as a failure.
    if (!HasLayerAttribute(f) || !IndexValues(f, &labels) || labels.size() < 2) continue;
    if (!TWSMUnifyIdsAlongLabelledPaths(f, face)) return 0;
  }
  return 1;
}
