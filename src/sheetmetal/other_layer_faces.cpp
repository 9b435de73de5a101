/*
 * Answers topology questions about a sheet-metal part from the kernel's attributes, loops, fins
 * and neighbours. The twin search is the centre: it takes candidates from the other layer, settles
 * ties by shared side faces and hands what is left to the ray pick. The region walk calls that
 * search for the sheet faces it meets, so that it does not enter both sides of the sheet, and the
 * bend reference search runs the walk from the neighbours of a face group. The merge is the one
 * that changes the body, by deleting edges.
 */
#include "sheetmetal/other_layer_faces.h"

#include <qz/qz.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marked_neighbours.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_queries.h"

namespace {


void UnitBetween(const double to[3], const double from[3], double out[3]) {
  const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  TWNormaliseVector(out, d);
}

bool IsCylinderFace(int face) {
  int surface = 0;
  return QZ_FACE_ask_surf(face, &surface) == QZ_ERROR_no_errors && surface &&
         TWIsEntityOfClass(surface, QZ_CLASS_cyl);
}

// A cylindrical side face shared with a candidate is no proof on its own (a bend's side faces
// can be cylinders that touch both layers): the candidate also needs another side face that
// touches the face.
bool HasSecondSideWitness(int candidate, int sharedSide, int face, int *status) {
  TAG_LIST neighbours;
  if (!query_topology(candidate, TWFaceClass, &neighbours)) {
    *status = TW_E_FAIL;
    return false;
  }
  for (int f : neighbours.to_vector())
    if (!TWSMIsSMFaceOrBend(f) && f != sharedSide && TWSMIsFaceOfEntity(f, face)) return true;
  return false;
}

// Bend goes with bend and web with web; a deformed bend facing a deformed web does not count.
bool BothDeformed(int a, int b) {
  return (TWSMHasSMDeformBendAttribute(a, nullptr) && TWSMHasSMDeformBendAttribute(b, nullptr)) ||
         (TWSMHasSMDeformWebAttribute(a, nullptr) && TWSMHasSMDeformWebAttribute(b, nullptr));
}

}  // namespace

int TWSMGetSideFacesOfFace(TAG_LIST *out, int face) {
  if (!out) return TW_E_INVALIDARG;
  TAG_LIST neighbours;
  if (!query_topology(face, TWFaceClass, &neighbours)) return TW_E_FAIL;
  for (int f : neighbours.to_vector())
    if (!TWSMIsSMFaceOrBend(f)) out->add(f);
  return TW_OK;
}

int TWSMIsSideFaceOf(int face, int candidate) {
  TAG_LIST sides;
  return TWSMGetSideFacesOfFace(&sides, face) == TW_OK && sides.find(candidate) >= 0 ? 1 : 0;
}

int TWSMFindCorrespondingFaceOnOtherLayer(int face, int *twin) {
  if (!twin) return TW_E_INVALIDARG;
  TAG_LIST candidates;
  const PartOutcome outcome = TWSMGetOtherLayerFaces(face, &candidates);
  if (!outcome.Success()) return outcome.GetStatus();
  const std::vector<int> c = candidates.to_vector();
  if (c.empty()) return TW_OK;
  if (c.size() == 1) {
    *twin = c.front();
    return TW_OK;
  }
  TAG_LIST sides;
  int status = TWSMGetSideFacesOfFace(&sides, face);
  if (status) return status;
  for (int candidate : c) {
    TAG_LIST candidateSides;
    status = TWSMGetSideFacesOfFace(&candidateSides, candidate);
    if (status) return status;
    for (int s : sides.to_vector()) {
      if (candidateSides.find(s) < 0) continue;
      // The witness search comes last, as it is needed only for a cylinder between faces that are
      // not both deformed. It reports a failed query through status, which is 0 on entry here, so
      // the check below tells failure from a missing witness.
      if (BothDeformed(face, candidate) || !IsCylinderFace(s) || HasSecondSideWitness(candidate, s, face, &status)) {
        *twin = candidate;
        return TW_OK;
      }
      if (status) return status;
    }
  }
  int body = 0;
  if (QZ_FACE_ask_body(face, &body)) return TW_E_FAIL;
  double unused = 0.0;
  // When the pick finds nothing the result is a failure, not an empty answer, and *twin may
  // already have been overwritten.
  return TWSMPickOtherLayerFaceNew(body, face, twin, &unused) ? TW_OK : TW_E_FAIL;
}

// *twin is cleared once the body's faces are listed, so an earlier failure leaves it untouched.
int TWSMFindCorrespondingFaceOnOtherLayerByDistance(int face, int *twin) {
  if (!twin) return TW_E_INVALIDARG;
  double p[3], normal[3];
  if (TWGetFaceMidPointAndNormal(face, p, normal)) return TW_E_FAIL;
  int layer = 0;
  const int layerStatus = TWSMGetSMLayer(face, &layer);
  if (layerStatus < 0) return layerStatus;
  // Anything but layer 1 looks for layer 1, a face with another layer number included. The wanted
  // layer thus differs from the face's own, which keeps the face from finding itself.
  const int wanted = layer == 1 ? 2 : 1;
  int body = 0;
  if (QZ_FACE_ask_body(face, &body)) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(body, &n, faces.out())) return TW_E_FAIL;
  *twin = 0;
  QZ_range_o_t options{};
  options.o_t_version = 2;
  options.opt_level = QZ_range_opt_minimum_c;
  options.result_kind = QZ_range_report_entities_c;
  const QZ_VECTOR_t position{{p[0], p[1], p[2]}};
  double nearest = DBL_MAX;
  for (int i = 0; i < n; ++i) {
    int l = 0;
    if (TWSMGetSMLayer(faces[i], &l) < 0 || l != wanted) continue;
    QZ_range_r_t range{};
    const int err = QZ_TOPOL_range_vector(faces[i], &position, &options, &range);
    if (err) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWSMFindCorrespondingFaceOnOtherLayerByDistance");
      return TW_E_FAIL;
    }
    if (range.result == QZ_range_result_found_c && range.distance < nearest) {
      nearest = range.distance;
      *twin = faces[i];
    }
  }
  return layerStatus;
}

int TWSMGetEdgeStartAndDirectionOnFace(int edge, int face, double start[3], double direction[3]) {
  if (!start || !direction) return 0;
  TWPoint3 a{}, b{};
  if (!TWSMGetEdgeVertexPoints(edge, &a, &b)) return 0;
  const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
  int fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin) || QZ_FIN_is_positive(fin, &positive)) return 0;
  // A positive fin runs with its edge. For ends (0,0,0) and (5,0,0) it gives start (0,0,0) and
  // direction (1,0,0); a negative fin gives start (5,0,0) and direction (-1,0,0).
  UnitBetween(positive ? pb : pa, positive ? pa : pb, direction);
  TWAssignXYZ(start, positive ? pa : pb);
  return 1;
}

int TWSMEdgeHasFace(int edge, int face) { return TWSMIsFaceOfEdge(edge, face); }

int TWSMIsOuterBoundaryLoop(int loop, int *outer) {
  if (!outer) return 0;
  *outer = 0;
  int type = 0;
  // A kernel type of outer or inner settles the question; for other types, or when the type cannot
  // be read, the edges decide.
  if (QZ_LOOP_ask_type(loop, &type) == QZ_ERROR_no_errors) {
    if (type == QZ_LOOP_type_outer_c) *outer = 1;
    if (type == QZ_LOOP_type_outer_c || type == QZ_LOOP_type_inner_c) return 1;
  }
  int n = 0;
  TWKernelArray<QZ_tag_t> fins;
  if (QZ_LOOP_ask_fins(loop, &n, fins.out())) return 1;
  for (int i = 0; i < n; ++i) {
    QZ_tag_t edge = 0;
    if (QZ_FIN_ask_edge(fins[i], &edge)) return 0;
    if (TWSMIsMoldEdge(edge) || TWSMIsEdgeOnDeformBendFace1Side(edge)) {
      *outer = 1;
      break;
    }
  }
  return 1;
}

int TWSMPickReferenceEdgeAndFace(const TAG_LIST &edges, const TAG_LIST &faces, int *edge, int *face) {
  if (!edge || !face) return 0;
  const std::vector<int> e = edges.to_vector();
  if (e.empty()) return 0;
  int reference = 0;
  for (int candidate : e) {
    int mark = 0;
    if (KrMSMGetAttribute(candidate, &mark) && mark == kTWSMBendLine1Marker) {
      reference = candidate;
      break;
    }
  }
  if (!reference) {
    double p1[3], p2[3];
    if (!TW_EDGE_ask_end_points(e.front(), p1, p2)) return 0;
    double axis[3];
    UnitBetween(p2, p1, axis);
    // Stretches p1 and p2 to the outermost end points along the first edge. With a first edge from
    // 0 to 4 and a second from 6 to 10, p2 moves to 6 and then to 10 while p1 stays at 0.
    for (std::size_t i = 1; i < e.size(); ++i) {
      double ends[2][3];
      if (!TW_EDGE_ask_end_points(e[i], ends[0], ends[1])) return 0;
      for (const double *q : {ends[0], ends[1]}) {
        double u[3];
        UnitBetween(q, p1, u);
        if (TWDotProductXYZ(u, axis) < 0) TWAssignXYZ(p1, q);
        UnitBetween(q, p2, u);
        if (TWDotProductXYZ(u, axis) > 0) TWAssignXYZ(p2, q);
      }
    }
    double span[3];
    UnitBetween(p2, p1, span);
    double best = 1.0;
    reference = e.front();
    for (int candidate : e) {
      double s[3], t[3], d[3];
      if (!TW_EDGE_ask_end_points(candidate, s, t)) return 0;
      UnitBetween(t, s, d);
      // 0 for an edge parallel to the span in either sense, 1 for one across it: 60 degrees off
      // gives 0.5. The strict comparison keeps the earlier of equal edges, and the first edge when
      // none does better than 1.
      const double misfit = std::fabs(1.0 - std::fabs(TWDotProductXYZ(d, span)));
      if (misfit < best) {
        best = misfit;
        reference = candidate;
      }
    }
  }
  int n = 0;
  TWKernelArray<QZ_tag_t> edgeFaces;
  if (QZ_EDGE_ask_faces(reference, &n, edgeFaces.out())) return 0;
  for (int i = 0; i < n; ++i) {
    if (faces.find(edgeFaces[i]) >= 0) {
      *edge = reference;
      *face = edgeFaces[i];
      return 1;
    }
  }
  return 0;
}

namespace {

// The kinds of faces a sheet region spreads over, read once for the body of its faces: a region
// walk asks them of every neighbour, and a flat with many holes has hundreds of them.
// Only neighbours of those kinds are walked, so the neighbours are found among them alone.
struct RegionKinds {
  explicit RegionKinds(int body)
      : sheet(body, TWSMFABFace), bend(body, TWSMFABBend), deformed(body, TWSMFABDeformFace),
        marked(TWSMMarkedNeighbours::Among({&sheet, &bend, &deformed})) {}
  // The face's neighbours, or the kinds' faces among them, in the order of all its neighbours.
  bool Neighbours(int face, TAG_LIST *out) const {
    // Falling back to the full neighbour query gives the same walk, because CollectRegion filters
    // by kind itself.
    return marked ? marked->Of(face, out) : query_topology(face, TWFaceClass, out) != 0;
  }
  // Declared before marked, which is built from their addresses: members are initialised in
  // declaration order.
  TWSMFABKindSet sheet, bend, deformed;
  std::optional<TWSMMarkedNeighbours> marked;
};

// Depth-first walk. A face is added before the recursion enters it, and faces already in the
// region are skipped, so the walk ends even on a ring of faces. The start face is not added here;
// a caller that wants it in the region from the outset adds it first.
int CollectRegion(int face, const TAG_LIST &stop, const RegionKinds &kinds, TAG_LIST *region) {
  TAG_LIST neighbours;
  if (!kinds.Neighbours(face, &neighbours)) return TW_E_FAIL;
  for (int n : neighbours.to_vector()) {
    const bool sheet = kinds.sheet.Has(n);
    if (!sheet && !kinds.bend.Has(n) && !kinds.deformed.Has(n)) continue;
    int twin = 0;
    // A sheet face whose twin search fails is left out rather than failing the walk. Bends and
    // deformed faces keep twin 0 and are tested by themselves alone.
    if (sheet && TWSMFindCorrespondingFaceOnOtherLayer(n, &twin)) continue;
    const auto reached = [&](int f) { return f && (stop.find(f) >= 0 || region->find(f) >= 0); };
    if (reached(n) || (sheet && reached(twin))) continue;
    region->add(n);
    const int status = CollectRegion(n, stop, kinds, region);
    if (status < 0) return status;
  }
  return TW_OK;
}

}  // namespace

// The region is not cleared: faces it already holds count as reached and are not entered.
int TWSMCollectConnectedSheetRegion(int face, const TAG_LIST &stop, TAG_LIST *region) {
  if (!region) return TW_E_INVALIDARG;
  // Off a face the kinds are asked entity by entity (a body of 0 reads nothing).
  int body = 0;
  if (QZ_FACE_ask_body(face, &body)) body = 0;
  return CollectRegion(face, stop, RegionKinds(body), region);
}

int TWSMFindNeighbourRefFaceForBend(int referenceFace, int bend, int *result) {
  if (!result) return TW_E_INVALIDARG;
  TWSMID id{};
  int status = TWSMGetSMID(referenceFace, &id);
  if (status < 0) return status;
  int body = 0;
  if (QZ_FACE_ask_body(referenceFace, &body)) return TW_E_FAIL;
  TAG_LIST group;
  if (!TWSMConvertIDtoFace(body, id, &group)) return TW_E_FAIL;
  int twin = 0;
  // A side face stands for the bend it borders, so its first sheet or bend neighbour replaces it.
  // With no such neighbour bend becomes 0 and no region can match.
  if (!TWSMIsSMFaceOrBend(bend)) {
    TAG_LIST neighbours;
    if (!query_topology(bend, TWFaceClass, &neighbours)) return TW_E_FAIL;
    int replacement = 0;
    for (int f : neighbours.to_vector())
      if (TWSMIsSMFaceOrBend(f)) {
        replacement = f;
        break;
      }
    bend = replacement;
  }
  if (bend) {
    status = TWSMFindCorrespondingFaceOnOtherLayer(bend, &twin);
    if (status < 0) return status;
  }
  const RegionKinds kinds(body);
  for (int g : group.to_vector()) {
    TAG_LIST neighbours;
    if (!query_topology(g, TWFaceClass, &neighbours)) return TW_E_FAIL;
    for (int f : neighbours.to_vector()) {
      if (!TWSMIsSMFaceOrBend(f)) continue;
      TAG_LIST region;
      region.add(f);
      // The group is the stop list, so the walk cannot pass through the reference face to reach
      // the bend. f is put in the region beforehand because it may be the bend itself.
      status = CollectRegion(f, group, kinds, &region);
      if (status < 0) return status;
      if ((bend && region.find(bend) >= 0) || (twin && region.find(twin) >= 0)) {
        *result = f;
        return status;
      }
    }
  }
  return status;
}

int TWSMFindOuterLoopMoldOrLinearEdge(int face, int edge, int *found, int *inner) {
  if (!found || !inner) return 0;
  int fin = 0, type = 0;
  QZ_tag_t loop = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin) || QZ_FIN_ask_loop(fin, &loop) || QZ_LOOP_ask_type(loop, &type))
    return 0;
  // An edge on a loop not typed inner succeeds with both outputs untouched, so they must be set
  // before the call.
  if (type != QZ_LOOP_type_inner_c) return 1;
  *inner = 1;
  int nLoops = 0;
  TWKernelArray<QZ_tag_t> loops;
  if (QZ_FACE_ask_loops(face, &nLoops, loops.out())) return 0;
  QZ_tag_t outer = 0;
  for (int i = 0; i < nLoops && !outer; ++i) {
    if (QZ_LOOP_ask_type(loops[i], &type)) return 0;
    if (type == QZ_LOOP_type_outer_c) outer = loops[i];
  }
  if (!outer) return 0;
  int nFins = 0;
  TWKernelArray<QZ_tag_t> fins;
  if (QZ_LOOP_ask_fins(outer, &nFins, fins.out())) return 0;
  for (int i = 0; i < nFins; ++i) {
    QZ_tag_t e = 0;
    if (QZ_FIN_ask_edge(fins[i], &e)) return 0;
    *found = e;
    if (TWSMIsMoldEdge(e) || TWVYIsLinearEdge(e)) return 1;
  }
  return 1;
}

int TWSMMergeFacesAcrossSingleCommonEdge(TAG_LIST *faces) {
  if (!faces) return TW_E_FAIL;
  std::vector<int> work = faces->to_vector();
  for (int a : faces->to_vector()) {
    if (!TWEntityExists(a)) continue;
    for (std::size_t i = 0; i < work.size(); ++i) {
      const int b = work[i];
      if (b == a || !TWEntityExists(b)) continue;
      int n = 0;
      TWKernelArray<QZ_tag_t> common;
      if (QZ_FACE_find_edges_common(a, b, &n, common.out())) return TW_E_FAIL;
      if (n != 1) continue;
      if (QZ_EDGE_euler_delete_with_face(common[0], QZ_LOGICAL_true)) return TW_E_FAIL;
      // Joining leaves one of the two tags alive, and existence tells which. When b is gone its
      // entry is erased and --i makes the next step read the same slot; for i = 0 the unsigned
      // index wraps and ++i brings it back to 0.
      if (TWEntityExists(a)) {
        work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
      } else {
        // b survives in a's place; the scan goes on behind it.
        const auto at = std::find(work.begin(), work.end(), a);
        if (at != work.end()) {
          // Erasing a in front of b shifts b down by one: in {a, c, b} with i = 2, b moves to 1,
          // and the loop goes on at 2.
          if (static_cast<std::size_t>(at - work.begin()) < i) --i;
          work.erase(at);
        }
        a = b;
      }
    }
  }
  // Refilled only here, so after a failure the list still holds its original tags, including those
  // of faces already joined away.
  faces->purge();
  for (int f : work)
    if (TWEntityExists(f)) faces->add(f);
  return TW_OK;
}

int TWSMHasSteepNonLayerNeighbour(int face) {
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return 0;
  for (int e : edges.to_vector()) {
    const int other = TWSMGetOtherFaceOfEdge(e, face);
    if (TWSMHasSMLayerFaceAttribute(other, nullptr)) continue;
    double mid[3], nFace[3], nOther[3];
    if (TWSMGetEdgeMidPoint(e, mid) || !TWGetFaceNormalAtPoint(face, mid, nFace) ||
        !TWGetFaceNormalAtPoint(other, mid, nOther))
      return 0;
    // The product is the cosine of the angle between the normals: a side wall at right angles
    // gives 0, a 45 degree bevel about 0.71. The limit of 0.3 lies near 72.5 degrees.
    if (std::fabs(TWDotProductXYZ(nFace, nOther)) > 0.3) return 1;
  }
  return 0;
}
