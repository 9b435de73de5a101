/*
 * Tapers the side faces of a gusset through the QZ kernel and keeps the caller's face list in step
 * with the result. ApplyGussetTaper pairs side faces with references, splitting the formed faces
 * first if there are some, and hands the pairs to TaperFaces. ApplyGussetTaperUsingQZ_FACE_change
 * takes one face and either goes through TaperFaces as well or gives the face a plane from
 * TurnedPlane and has its blends remade. On success both routes let RefreshFaces update the list,
 * if one was given, from the kernel's tracking. The Apply functions return 0 or a non-zero status.
 */
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/kernel_call_names.h"
#include "formed/gusset_body.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/wire_edges.h"

namespace {

// Option words of the side faces' taper; the kernel reads none of them.
QZ_FACE_taper_o_t TaperOptions() {
  // The words are copied by position, so their order matters, and options.words must have room for
  // all 17.
  QZ_FACE_taper_o_t options{};
  options.o_t_version = 9;
  const int words[] = {1, 18341, 0, 0, 0, 0, 21847, 0, 0, 0, 22431, 23041, 0, 0, 0, 23170, 24120};
  std::copy(std::begin(words), std::end(words), options.words);
  return options;
}

// The faces of the list that are still entities, then every product the tracking names.
void RefreshFaces(const QZ_TOPOL_track_r_t &tracking, TAG_LIST *faces) {
  // Dead tags go out before the products come in; products of another class, such as edges, are
  // passed over.
  for (int f : faces->to_vector())
    if (!TWEntityExists(f)) faces->remove(f);
  for (int i = 0; i < tracking.n_track_records; ++i)
    for (int k = 0; k < tracking.track_records[i].n_product_topols; ++k) {
      const int product = tracking.track_records[i].product_topols[k];
      if (TWIsEntityOfClass(product, QZ_CLASS_face)) faces->add(product);
    }
}

// The first face of the list that shares an edge with the face, or 0.
int FirstNeighbourIn(int face, const std::vector<int> &faces) {
  // The order of the list decides, not the order around the face: with neighbours {8, 5} and the
  // list {5, 8} the result is 5.
  const std::vector<int> beside = TWTopologyOf(face, TWFaceClass);
  for (int f : faces)
    if (std::find(beside.begin(), beside.end(), f) != beside.end()) return f;
  return 0;
}

// Tapers the faces about their references, tracked; the local status other than ok is the result.
int TaperFaces(const std::vector<int> &faces, const std::vector<int> &references, const TWDirection3 &direction,
               double angle, TAG_LIST *allFaces) {
  // The vectors run in parallel, faces[i] tapering about references[i]. Only the size of faces
  // reaches the kernel, so references must be at least as long.
  if (faces.empty()) return 0;
  const QZ_VECTOR_t d = TWToKernel(direction);
  const QZ_FACE_taper_o_t options = TaperOptions();
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> result;
  TWSetCurrentFeatureName(TWWideString("_QZ_FACE_taper"));
  const int status = TW_QZ_FACE_taper(static_cast<int>(faces.size()), faces.data(), references.data(), &d, angle,
                                      tw::kPointTolerance, &options, tracking.Out(), result.Out());
  TWClearCurrentFeatureName();
  if (status) return status;
  // A call that returned 0 can still report a failed taper in its local status, so both are
  // tested. Nocheck counts as success, and a failure leaves the face list untouched.
  if (result->status != QZ_local_status_ok_c && result->status != QZ_local_status_nocheck_c) return result->status;
  if (allFaces) RefreshFaces(*tracking, allFaces);
  return 0;
}

// The plane a planar face turns to when tapered by the angle about its reference, as the kernel's
// taper turns it: the hinge is the reference edge's line, else where the face's plane meets the
// reference plane (a planar face's or the plane itself); the outward normal turns from square to
// the hinge by the angle away from the direction. 0 or 0x80004005 (*plane 0).
int TurnedPlane(int face, int reference, const TWDirection3 &direction, double angle, int *plane) {
  *plane = 0;
  QZ_tag_t surf = 0;
  QZ_PLANE_sf_t own{};
  double mid[3], outward[3];
  // The axis of the surface may point into the body, so the face's outward normal is fetched as
  // well; it settles the sign of n0 below.
  if (QZ_FACE_ask_surf(face, &surf) || QZ_PLANE_ask(surf, &own) || TWGetFaceMidPointAndNormal(face, mid, outward))
    return TW_E_FAIL;
  const TWDirection3 nf = TWUnit(TWVectorFrom(own.basis_set.axis));
  TWPoint3 at{0, 0, 0};
  TWDirection3 e{0, 0, 0};
  QZ_tag_t geometry = reference;
  // A reference that is neither face nor edge is taken as the tag of a plane, which is why
  // geometry starts out as the reference itself.
  if (TWIsEntityOfClass(reference, QZ_CLASS_face) && QZ_FACE_ask_surf(reference, &geometry)) return TW_E_FAIL;
  QZ_tag_t curve = 0;
  QZ_LINE_sf_t line{};
  QZ_PLANE_sf_t other{};
  if (TWIsEntityOfClass(reference, QZ_CLASS_edge)) {
    if (QZ_EDGE_ask_curve(reference, &curve) || QZ_LINE_ask(curve, &line)) return TW_E_FAIL;
    at = TWPointFrom(line.basis_set.location);
    e = TWUnit(TWVectorFrom(line.basis_set.axis));
  } else {
    if (QZ_PLANE_ask(geometry, &other)) return TW_E_FAIL;
    const TWDirection3 nr = TWUnit(TWVectorFrom(other.basis_set.axis));
    const TWVector3 hinge = TWCross(nf, nr);
    // Parallel planes have no line in common. The test also guards the division below, because nr
    // . across equals the length of this cross product.
    if (TWLength(hinge) < tw::kDotTolerance) return TW_E_FAIL;
    e = TWUnit(hinge);
    // From the face's origin across the face, square to the hinge, to the reference plane.
    const TWVector3 across = TWCross(e, nf);
    const TWPoint3 pf = TWPointFrom(own.basis_set.location), pr = TWPointFrom(other.basis_set.location);
    // With nf = (0,1,0), pf = (0,0,5), nr = (0,0,1) and pr at the origin, e is (1,0,0) and across
    // is (0,0,1); the step is -5 / 1, so the hinge passes through (0,0,0).
    at = pf + (TWDot(nr, pr - pf) / TWDot(nr, across)) * across;
  }
  // Only the part of the direction square to the hinge can tilt the face; a direction running
  // along the hinge leaves nothing and fails.
  TWVector3 along = TWAsVector(direction) - TWDot(direction, e) * e;
  if (TWLength(along) < tw::kDotTolerance) return TW_E_FAIL;
  along = TWUnitVector(along);
  TWVector3 n0 = TWUnitVector(TWCross(TWAsVector(e), along));
  if (TWDot(n0, TWVectorFrom(outward)) < 0) n0 = -n0;
  // For along = (0,0,1), n0 = (0,1,0) and 30 degrees this gives (0, 0.866, -0.5). The angle is in
  // radians, and a negative one leans the normal towards the direction instead.
  const TWVector3 n = std::cos(angle) * n0 - std::sin(angle) * along;
  QZ_PLANE_sf_t sf{};
  // A location on the hinge and a normal square to e keep the whole hinge line in the new plane.
  sf.basis_set.location = TWToKernel(at);
  sf.basis_set.axis = TWToKernel(n);
  sf.basis_set.ref_direction = TWToKernel(e);
  return QZ_PLANE_create(&sf, plane) ? TW_E_FAIL : 0;
}

// One flag for the whole process, off at the start. The accessor below returns a reference, so
// assigning through it changes what later readers get.
bool gMultiSegmentTaper = false;

}  // namespace

bool &KrMGussetMultiSegmentTaperSwitch() { return gMultiSegmentTaper; }

// On success the caller owns the copied surface and must delete it. The direction is the unit
// normal at the face's mid point and is written only on success.
int GetTaperPlane(int face, int *surface, TWDirection3 *direction) {
  *surface = 0;
  QZ_tag_t own = 0;
  if (int err = QZ_FACE_ask_surf(face, &own)) return err;
  if (int err = QZ_ENTITY_copy(own, surface)) return err;
  double point[3], normal[3];
  if (TWGetFaceMidPointAndNormal(face, point, normal)) {
    (void)QZ_ENTITY_delete(1, surface);
    *surface = 0;
    return TW_E_FAIL;
  }
  *direction = TWUnit(TWVector3{normal[0], normal[1], normal[2]});
  return 0;
}

// An angle of exactly 0 or an empty side list is success with nothing changed; a negative angle
// goes on to the kernel. The formed faces are split before the taper, and a taper that fails
// afterwards does not undo the split here.
int ApplyGussetTaper(int body, int topFace, int taperSurface, TWDirection3 direction, const KrMGussetParams &params,
                     int featureType, int *errorNumber, const TAG_LIST &sideFaces, const TAG_LIST &formedFaces,
                     TAG_LIST *allFaces) {
  (void)body, (void)topFace, (void)featureType, (void)errorNumber;
  if (params.taperAngle == 0.0 || sideFaces.valid_count() == 0) return 0;
  const std::vector<int> toTaper = sideFaces.to_vector();
  // Formed faces are split where their slope reaches the angle: the pieces beyond it are tapered
  // with the side faces, each about the formed face it came from.
  std::vector<int> newFaces;
  // Keyed by the new face, so a piece is tapered once even if it borders several formed faces; the
  // last reference found wins.
  std::map<int, int> byReference;
  if (formedFaces.valid_count() > 0) {
    const std::vector<int> formed = formedFaces.to_vector();
    const QZ_VECTOR_t d = TWToKernel(direction);
    TWKernelArray<QZ_tag_t> over, under;
    if (int err = QZ_FACE_imprint_curves_isocline(static_cast<int>(formed.size()), formed.data(), &d, params.taperAngle,
                                                  tw::kPointTolerance, over.count_out(), over.out(),
                                                  under.count_out(), under.out()))
      return err;
    // The kernel's list can include the formed faces themselves; only faces that were not there
    // before the split are kept.
    for (QZ_tag_t f : over)
      if (std::find(formed.begin(), formed.end(), f) == formed.end()) newFaces.push_back(f);
    for (QZ_tag_t reference : under)
      for (int f : TWTopologyOf(reference, TWFaceClass))
        if (std::find(newFaces.begin(), newFaces.end(), f) != newFaces.end()) byReference[f] = reference;
  }
  std::vector<int> faces, references;
  for (int f : toTaper) {
    // Without new pieces the side faces share taperSurface. Otherwise each turns about the piece
    // beside it, and one with no such neighbour is left out. For sides {11, 12} and a piece 31
    // that touches 11 and came from 21, the pairs are 11 about 31 and 31 about 21.
    const int reference = newFaces.empty() ? taperSurface : FirstNeighbourIn(f, newFaces);
    if (!reference) continue;
    faces.push_back(f);
    references.push_back(reference);
  }
  for (const auto &[face, reference] : byReference) {
    faces.push_back(face);
    references.push_back(reference);
  }
  return TaperFaces(faces, references, direction, params.taperAngle, allFaces);
}

int ApplyGussetTaperForUserDefinedProfileWithMoreThan1Segment(int body, int topFace, int taperSurface,
                                                              TWDirection3 direction, const KrMGussetParams &params,
                                                              int featureType, int *errorNumber,
                                                              const TAG_LIST &sideFaces, const TAG_LIST &formedFaces,
                                                              TAG_LIST *allFaces, const TAG_LIST &freeFaces) {
  (void)body, (void)topFace, (void)taperSurface, (void)direction, (void)featureType, (void)errorNumber,
      (void)formedFaces, (void)allFaces;
  const std::vector<int> free = freeFaces.to_vector();
  // Unlike the exact zero test in ApplyGussetTaper, this also returns early for negative angles.
  if (free.size() < 2 || params.taperAngle < tw::kLinearTolerance) return 0;
  const auto inGusset = [&](int f) {
    return sideFaces.find(f) >= 0 || std::find(free.begin(), free.end(), f) != free.end();
  };
  // Each top face and the face past it (a flange where the profile ends on one); the top faces
  // between others make the line the taper would follow.
  std::map<int, int> beyond;
  TAG_LIST inner;
  for (int f : free) {
    int outside = 0;
    for (int g : TWTopologyOf(f, TWFaceClass)) {
      if (inGusset(g)) continue;
      // At most one neighbour may lie outside the gusset's side and top faces; a second one ends
      // the call with the face set code.
      if (outside) return kKrMGussetFaceSetFault;
      outside = g;
    }
    beyond[f] = outside;
    if (!outside) inner.add(f);
  }
  TAG_LIST edges;
  for (int f : inner.to_vector())
    for (int e : TWTopologyOf(f, TWEdgeClass)) {
      int count = 0;
      for (int g : TWTopologyOf(e, TWFaceClass)) count += inner.find(g) >= 0 ? 1 : 0;
      // An edge with one inner face beside it bounds the inner region, while one shared by two
      // inner faces counts 2 and is dropped.
      if (count == 1) edges.add(e);
    }
  if (edges.valid_count() == 0) return 0;
  CTWScratchBody wire;
  int made = 0;
  if (int status = TWMakeWireFromEdges(&edges, TWWireFromEdgesOptions{}, &made)) return status;
  *wire.Out() = made;
  QZ_tag_t first = 0;
  if (int err = QZ_BODY_ask_first_edge(wire.Get(), &first)) return err;
  QZ_VECTOR_t start{}, startTangent{}, end{}, endTangent{};
  return QZ_EDGE_find_end_tangents(first, &start, &startTangent, &end, &endTangent);
}

// Needs exactly one face and at least one reference. With several references and no dependent
// blends the face is tapered about all of them; otherwise only references[0] is used.
int ApplyGussetTaperUsingQZ_FACE_change(const KrMGussetTaperChangeRequest &request) {
  const std::vector<int> faces = request.faces ? request.faces->to_vector() : std::vector<int>{};
  if (faces.size() != 1 || !request.references || request.count < 1) return kKrMGussetFaceSetFault;
  QZ_FACE_identify_blends_o_t options{};
  options.o_t_version = 4;
  CTWResultRecord<QZ_FACE_identify_blends_r_t, QZ_FACE_identify_blends_r_f> blends;
  TWSetCurrentFeatureName(TWWideString("_identify_dependent_blends"));
  const int found = TW_QZ_FACE_identify_blends(1, faces.data(), QZ_identify_blends_dependent_c, &options, blends.Out());
  TWClearCurrentFeatureName();
  if (found) return found;
  std::vector<int> blendFaces;
  for (int b = 0; b < blends->n_blends; ++b)
    for (int k = 0; k < blends->blends[b].n_faces; ++k) blendFaces.push_back(blends->blends[b].faces[k]);
  if (request.count >= 2 && blendFaces.empty()) {
    // The face repeated with each reference, in one taper.
    const std::vector<int> repeated(request.count, faces[0]);
    return TaperFaces(repeated, std::vector<int>(request.references, request.references + request.count),
                      request.direction, request.angle, request.out);
  }
  // The face turned and its blends remade between their moved neighbours, in one change.
  CTWScratchEntity turned;
  if (TurnedPlane(faces[0], request.references[0], request.direction, request.angle, turned.Out())) return TW_E_FAIL;
  // index[i] names the entry of changes that applies to changed[i]. Blends 41 and 42 on face 7
  // give changed {7, 41, 42} and index {0, 1, 1}.
  std::vector<int> changed{faces[0]}, index{0};
  for (int b : blendFaces) changed.push_back(b), index.push_back(1);
  QZ_FACE_change_t changes[2] = {};
  changes[0].type = QZ_FACE_change_surf_c;
  changes[0].surf = turned.Get();
  // TurnedPlane builds its axis on the outward side of the face, so the plane goes in unreversed.
  changes[0].sense = QZ_LOGICAL_true;
  changes[1].type = QZ_FACE_change_value_c;
  QZ_FACE_change_o_t changeOptions{};
  changeOptions.o_t_version = 9;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> result;
  TWSetCurrentFeatureName(TWWideString("_QZ_FACE_change"));
  // The second change is counted only when blends exist, since otherwise no index refers to it.
  const int status = TW_QZ_FACE_change(static_cast<int>(changed.size()), changed.data(), index.data(),
                                       blendFaces.empty() ? 1 : 2, changes, request.tolerance, &changeOptions,
                                       tracking.Out(), result.Out());
  TWClearCurrentFeatureName();
  if (status) return status;
  if (result->status != QZ_local_status_ok_c && result->status != QZ_local_status_nocheck_c) return result->status;
  if (request.out) RefreshFaces(*tracking, request.out);
  return 0;
}
