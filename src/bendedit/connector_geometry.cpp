// Connector geometry: construction geometry of the part tagged with the sheet-metal id of the
// bend it anchors.
#include "bendedit/connector_geometry.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/connector_id.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_id_array.h"
#include "unfold/fin_direction.h"

namespace {

using tw::kLinearTolerance;

// The range options of the plane search: the minimum, reporting the entities.
constexpr QZ_range_o_t kMinimumRange{2, QZ_range_opt_minimum_c, QZ_range_report_entities_c, 0, 0, 0.0, 0.0,
                                     QZ_LOGICAL_false};

bool SameId(const int word[2], const TWSMID &id) { return word[0] == id.word0 && word[1] == id.word1; }

// A null id matches nothing, even geometry tagged with a null id, so callers may pass an id that
// was never found and simply get no hits from it.
bool HasId(int geometry, const TWSMID &id) {
  int word[2] = {0, 0};
  return !TWSMIsSMIDNull(id) && TWSMHasConnectorIdAttribute(geometry, word) && SameId(word, id);
}

// An entity whose class can't be asked counts as not of the wanted class, so the loops below skip
// it instead of failing.
bool IsClass(int entity, QZ_class_t wanted) {
  QZ_class_t k = 0;
  return QZ_ENTITY_ask_class(entity, &k) == QZ_ERROR_no_errors && k == wanted;
}

// The kernel's own tolerance decides equality, and a comparison that fails counts as unequal.
bool Equal(const TWPoint3 &a, const TWPoint3 &b) {
  const QZ_VECTOR_t ka = TWToKernel(a), kb = TWToKernel(b);
  QZ_logical_t equal = QZ_LOGICAL_false;
  return QZ_VECTOR_is_equal(&ka, &kb, &equal) == QZ_ERROR_no_errors && equal;
}

int BodyOf(int face, int *body) { return QZ_FACE_ask_body(face, body) == QZ_ERROR_no_errors && *body ? TW_OK : TW_E_FAIL; }

// The junction of the bend and the face beside it: the point halfway across the sheet between
// the two layers' common edges, the plane's axis (the edge's direction on the face crossed with
// the face's normal) and its reference direction (the edge's direction).
int JunctionFrame(int bend, int face, TWPoint3 *location, TWVector3 *axis, TWVector3 *along) {
  // The twins on the other layer supply the second edge, without which there is no halfway point
  // across the sheet. Here and below only a negative status from the id and layer lookups is a
  // failure; positive ones pass.
  int faceTwin = 0, bendTwin = 0;
  if (const int s = TWSMFindCorrespondingFaceOnOtherLayer(face, &faceTwin); s < 0) return s;
  if (const int s = TWSMFindCorrespondingFaceOnOtherLayer(bend, &bendTwin); s < 0) return s;
  int e = 0, eTwin = 0;
  if (TWSMFindCommonEdgeOfFaces(face, bend, &e) || TWSMFindCommonEdgeOfFaces(faceTwin, bendTwin, &eTwin))
    return TW_E_FAIL;
  double m[3], mTwin[3];
  if (const int s = TWSMGetEdgeMidPoint(e, m); s < 0) return s;
  if (const int s = TWSMGetEdgeMidPoint(eTwin, mTwin); s < 0) return s;
  // With the edge along (1,0,0) and the normal (0,0,1) the axis comes out as (0,-1,0), so the
  // plane holds both the edge direction and the thickness direction and cuts across the sheet.
  // Edge midpoints at z = 0 and z = 2 place it at z = 1. Both calls in the test below report
  // success as 1, not 0.
  double n[3], t[3];
  if (TWGetFaceNormalAtPoint(face, nullptr, n) != 1 || TWSMGetFinDirectionOfEdgeOnFace(e, face, t) != 1)
    return TW_E_FAIL;
  *location = TWMidpoint(TWPointFrom(m), TWPointFrom(mTwin));
  *along = TWUnitVector(TWVectorFrom(t));
  *axis = TWCross(*along, TWUnitVector(TWVectorFrom(n)));
  return TW_OK;
}

}  // namespace

// Opposite directions count as parallel, since the sign of the dot product is dropped. The
// fallback is looser than the kernel test: 1 - cos grows with half the square of the angle, so a
// tolerance of 1e-8 would admit about 1.4e-4 radians.
bool TWSMAreDirectionsParallel(TWVector3 a, TWVector3 b) {
  const QZ_VECTOR_t ka = TWToKernel(a), kb = TWToKernel(b);
  QZ_logical_t parallel = QZ_LOGICAL_false;
  if (QZ_VECTOR_is_parallel(&ka, &kb, &parallel) == QZ_ERROR_no_errors && parallel) return true;
  return std::fabs(1 - std::fabs(TWDot(TWUnitVector(a), TWUnitVector(b)))) < kLinearTolerance;
}

// Success with *plane still 0 means that no plane fits, so callers must test both. A plane located
// exactly at the point wins at once; the others of the right id and direction are kept for a
// second pass that asks whether they run through the point.
int TWSMFindConnectorPlane(int body, int *plane, TWSMID id, TWPoint3 point, TWVector3 direction) {
  *plane = 0;
  TWKernelArray<QZ_tag_t> geoms;
  if (QZ_PART_ask_geoms(body, geoms.count_out(), geoms.out())) return TW_E_FAIL;
  // The connector may carry the id of either layer's face. When the id no longer leads to a face
  // in the body, this one stays null and only the given id is matched.
  TWSMID otherId = TWSMNullSMID();
  TAG_LIST withId;
  if (TWSMConvertIDtoFace(body, id, &withId) && withId.count() > 0)
    if (const int s = TWSMGetOtherLayerSMID(withId[0], &otherId); s < 0) return s;
  struct Candidate {
    int plane;
    QZ_PLANE_sf_t sf;
  };
  std::vector<Candidate> qualifying;
  for (QZ_tag_t g : geoms) {
    if (!(HasId(g, id) || HasId(g, otherId)) || !IsClass(g, QZ_CLASS_plane)) continue;
    QZ_PLANE_sf_t sf{};
    if (QZ_PLANE_ask(g, &sf)) return TW_E_FAIL;
    if (!TWSMAreDirectionsParallel(TWVectorFrom(sf.basis_set.axis), direction)) continue;
    if (Equal(TWPointFrom(sf.basis_set.location), point)) {
      *plane = g;
      return TW_OK;
    }
    qualifying.push_back({g, sf});
  }
  const QZ_VECTOR_t q = TWToKernel(point);
  for (const Candidate &c : qualifying) {
    QZ_range_r_t range{};
    // A plane that can't be measured is passed over here, whereas a failed query in the first pass
    // ends the search.
    if (QZ_GEOM_range_vector(c.plane, &q, &kMinimumRange, &range) || range.distance >= kLinearTolerance) continue;
    *plane = c.plane;
    // Among planes through the point, one whose location lies along its own reference direction
    // from the point is preferred and ends the loop. For the point (0,0,0) and reference (1,0,0),
    // a location (5,0,0) gives a dot product of 1 and stops; (0,3,0) gives 0, so that plane is
    // only held until a later one replaces it. Without a preferred plane the last one through the
    // point is returned.
    const TWVector3 toLocation = TWPointFrom(c.sf.basis_set.location) - point;
    if (std::fabs(1 - std::fabs(TWDot(TWUnitVector(toLocation), TWUnitVector(TWVectorFrom(c.sf.basis_set.ref_direction))))) <
        kLinearTolerance)
      break;
  }
  return TW_OK;
}

int TWSMFindConnectorPlaneOfFace(int face, TWPoint3 point, TWVector3 direction, int *plane) {
  TWSMID id{};
  if (const int s = TWSMGetSMID(face, &id); s < 0) return s;
  int body = 0;
  if (BodyOf(face, &body)) return TW_E_FAIL;
  return TWSMFindConnectorPlane(body, plane, id, point, direction);
}

int TWSMFindConnectorPlaneAtBend(int bend, int face, int *plane) {
  *plane = 0;
  TWPoint3 location;
  TWVector3 axis, along;
  if (const int s = JunctionFrame(bend, face, &location, &axis, &along); s < 0) return s;
  // Only the axis takes part in the search; the edge direction matters when a plane is created.
  return TWSMFindConnectorPlaneOfFace(bend, location, axis, plane);
}

int TWSMGetOrPlaceConnectorPlaneAtBend(int bend, int face, int *plane) {
  *plane = 0;
  int body = 0;
  if (BodyOf(bend, &body)) return TW_E_FAIL;
  TWSMID id{};
  if (const int s = TWSMGetSMID(bend, &id); s < 0) return s;
  TWPoint3 location;
  TWVector3 axis, along;
  if (const int s = JunctionFrame(bend, face, &location, &axis, &along); s < 0) return s;
  int found = 0;
  const int search = TWSMFindConnectorPlaneOfFace(bend, location, axis, &found);
  // The search also accepts planes that merely pass through the junction, so the location is
  // compared again before reuse. A failed search is handled like an empty one and leads to a new
  // plane.
  if (search >= 0 && found) {
    QZ_PLANE_sf_t sf{};
    if (QZ_PLANE_ask(found, &sf) == QZ_ERROR_no_errors && Equal(TWPointFrom(sf.basis_set.location), location)) {
      *plane = found;
      return search;
    }
  }
  // A plane through the junction placed elsewhere anchors another junction; this one gets its own.
  CTWCurrentPartition partition;
  // The switch has to come before the creation, so that the plane is made in the partition of the
  // body it is added to.
  if (partition.SwitchTo(body)) return TW_E_FAIL;
  const QZ_PLANE_sf_t sf{{TWToKernel(location), TWToKernel(axis), TWToKernel(along)}};
  QZ_tag_t made = 0;
  if (QZ_PLANE_create(&sf, &made)) return TW_E_FAIL;
  // On failure the plane has already been deleted by the call, so there is nothing to clean up
  // here.
  if (const int s = TWSMAttachConnectorGeometry(body, made, id)) return s;
  *plane = made;
  return TW_OK;
}

// Takes over the geometry: on failure it is deleted and the caller's tag is dead, on success the
// body holds it.
int TWSMAttachConnectorGeometry(int body, int geometry, TWSMID id) {
  if (QZ_PART_add_geoms(body, 1, &geometry)) {
    QZ_tag_t g = geometry;
    (void)QZ_ENTITY_delete(1, &g);  // never attached: nothing else holds it
    return TW_E_FAIL;
  }
  if (TWSMPlaceConnectorIdAttribute(geometry, id.word0, id.word1)) {
    QZ_tag_t g = geometry;
    (void)QZ_PART_remove_geoms(body, 1, &g);  // an untagged plane would anchor nothing
    (void)QZ_ENTITY_delete(1, &g);
    return TW_E_FAIL;
  }
  return TW_OK;
}

// Returns 1 when the search ran through, even if no edge was near; edge and distance are then left
// untouched, so the caller must preset them. 0 means a query failed.
int TWSMFindEdgeNearConnectorPlane(int plane, int face, int *edge, double *distance) {
  QZ_PLANE_sf_t sf{};
  if (QZ_PLANE_ask(plane, &sf)) return 0;
  const TWVector3 n = TWVectorFrom(sf.basis_set.axis);
  bool ok = false;
  const std::vector<int> neighbours = TWTopologyOf(face, TWFaceClass, &ok);
  if (!ok) return 0;
  for (int g : neighbours) {
    // Neighbours that are layer faces are skipped, which leaves the edges where the face meets the
    // sides of the sheet.
    if (TWSMHasSMLayerFaceAttribute(g, nullptr)) continue;
    int e = 0;
    if (TWSMFindCommonEdgeOfFaces(face, g, &e)) return 0;
    QZ_tag_t curve = 0;
    if (QZ_EDGE_ask_curve(e, &curve)) return 0;
    if (!curve || !IsClass(curve, QZ_CLASS_line)) continue;
    TWPoint3 a, b;
    if (!TWSMGetEdgeVertexPoints(e, &a, &b)) return 0;
    // The edge must be square to the plane's normal, that is, run parallel to the plane; otherwise
    // a single distance would not describe it.
    if (std::fabs(TWDot(TWUnitVector(b - a), TWUnitVector(n))) > kLinearTolerance) continue;
    QZ_range_r_t range{};
    if (QZ_GEOM_range(plane, curve, &kMinimumRange, &range) || range.result != QZ_range_result_found_c) return 0;
    // An edge already on the plane is no match, and neither is one at kPointTolerance or beyond;
    // the first edge strictly between the two limits wins.
    if (range.distance > kLinearTolerance && range.distance < tw::kPointTolerance) {
      *edge = e;
      *distance = range.distance;
      return 1;
    }
  }
  return 1;
}

int TWSMGetThicknessFaceMidPoint(int face, TWPoint3 *point) {
  bool ok = false;
  const std::vector<int> edges = TWTopologyOf(face, TWEdgeClass, &ok);
  if (!ok) return TW_E_FAIL;
  std::vector<TWPoint3> mids;
  // Only edges shared with a layer face count, and the first two found settle the result.
  // Midpoints (0,0,0) and (0,0,2) give (0,0,1); fewer than two is a failure.
  for (int e : edges) {
    const int other = TWSMGetOtherFaceOfEdge(e, face);
    if (!other || !TWSMHasSMLayerFaceAttribute(other, nullptr)) continue;
    double m[3];
    if (TWSMGetEdgeMidPoint(e, m)) return TW_E_FAIL;
    mids.push_back(TWPointFrom(m));
    if (mids.size() == 2) break;
  }
  if (mids.size() < 2) return TW_E_FAIL;
  *point = mids[0] + (mids[1] - mids[0]) / 2;
  return TW_OK;
}

int TWSMFindConnectorCylinder(int face, int *cylinder) {
  *cylinder = 0;
  int body = 0;
  if (BodyOf(face, &body)) return TW_E_FAIL;
  TWSMID id{};
  if (TWSMGetSMID(face, &id) < 0) return TW_OK;  // a face without an id has no connector
  TWKernelArray<QZ_tag_t> geoms;
  if (QZ_PART_ask_geoms(body, geoms.count_out(), geoms.out())) return TW_E_FAIL;
  // Unlike the plane search, this matches the face's own id alone, not that of the other layer,
  // and takes the first cylinder that carries it.
  for (QZ_tag_t g : geoms)
    if (IsClass(g, QZ_CLASS_cyl) && HasId(g, id)) {
      *cylinder = g;
      break;
    }
  return TW_OK;
}

int TWSMFindConnectorPoint(int face, TWPoint3 position, int *point) {
  *point = 0;
  int body = 0;
  if (BodyOf(face, &body)) return TW_E_FAIL;
  TWSMID id{};
  if (TWSMGetSMID(face, &id) < 0) return TW_OK;
  TWKernelArray<QZ_tag_t> geoms;
  if (QZ_PART_ask_geoms(body, geoms.count_out(), geoms.out())) return TW_E_FAIL;
  for (QZ_tag_t g : geoms) {
    if (!IsClass(g, QZ_CLASS_point) || !HasId(g, id)) continue;
    QZ_POINT_sf_t sf{};
    if (QZ_POINT_ask(g, &sf)) return TW_E_FAIL;
    // Several points may carry the same id, so the position picks the one wanted. If none lies
    // there, the result is 0 with success.
    if (Equal(TWPointFrom(sf.position), position)) {
      *point = g;
      break;
    }
  }
  return TW_OK;
}

int TWSMDeleteConnectorGeometryOfBend(int bend) {
  int body = 0;
  if (BodyOf(bend, &body)) return TW_E_FAIL;
  TWSMID id{}, otherId{};
  if (TWSMGetSMID(bend, &id) < 0) return TW_E_FAIL;
  // Without a face on the other layer the id becomes null, which matches nothing, and only
  // geometry with the bend's own id is deleted.
  if (TWSMGetOtherLayerSMID(bend, &otherId) < 0) otherId = TWSMNullSMID();
  TWKernelArray<QZ_tag_t> geoms;
  if (QZ_PART_ask_geoms(body, geoms.count_out(), geoms.out())) return TW_E_FAIL;
  std::vector<QZ_tag_t> stale;
  // Class is not checked: planes, cylinders and points tagged with either id all go.
  for (QZ_tag_t g : geoms)
    if (HasId(g, id) || HasId(g, otherId)) stale.push_back(g);
  if (stale.empty()) return TW_OK;
  const int n = static_cast<int>(stale.size());
  // The geometry is taken off the body before it is deleted, and a failed removal skips the
  // deletion.
  if (QZ_PART_remove_geoms(body, n, stale.data()) || QZ_ENTITY_delete(n, stale.data())) return TW_E_FAIL;
  return TW_OK;
}
