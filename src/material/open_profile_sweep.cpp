/*
 * Turns the region that an imprinted open profile cuts off a face into a solid and unites it with
 * the target. KrMFindProfileFaceAndNeighbours yields the face pair and neighbour list that
 * KrMBuildOpenProfileOnFace takes; exactly one neighbour leads to trimming the sweep by that
 * neighbour's surface, any other count to KrMFaceSweepAndReplaceSurfs. Both routes sweep a sheet
 * copy of the face through SweepProfileFace and end in UniteWithTarget, which changes the record's
 * target in place. Failures travel up as nonzero integer statuses. Scratch holders own temporary
 * bodies until a boolean consumes them, and must then give up the tag.
 */
#include "material/open_profile_sweep.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_local.h>
#include <qz/qz_range.h>
#include <qz/qz_sweep.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/bind_data_writer.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/sweep_output.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/closed_profile.h"
#include "material/extent_checks.h"
#include "material/face_sweep_debug.h"
#include "material/kernel_lists.h"
#include "material/treatments.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr const char *kSideFaceBindFunction = "OpenProfileNonProfileEdgeFaceBndFunc";
constexpr int kDisjointFeatureType = 1;
// Works together with the feature type above: type 1 at version 16 may leave separate pieces, type
// 1 at version 15 may not, and neither may another type at any version.
constexpr unsigned kDisjointFromVersion = 16;
constexpr int kCheckToken = 21801;

// The components are written even when the face is not planar, so n means something only when the
// result is true.
bool PlanarNormal(int face, double n[3]) {
  bool planar = false;
  TWDirection3 d{};
  TWGetPlanarFaceNormal(&d, face, &planar);
  n[0] = d.x;
  n[1] = d.y;
  n[2] = d.z;
  return planar;
}

// The edges of the face that hold the points, one per point; empty unless every point lies on an
// edge of the face.
std::vector<int> EdgesHoldingPoints(int face, const std::vector<TWPoint3> &points) {
  std::vector<QZ_VECTOR_t> at;
  for (const TWPoint3 &p : points) at.push_back({{p.x, p.y, p.z}});
  TWKernelArray<QZ_tag_t> topols;
  // An empty point list ends here as well: without points any face would count as holding all of
  // them, and the smallest face would win for no reason.
  if (at.empty() || QZ_FACE_contains_vectors(face, nullptr, static_cast<int>(at.size()), at.data(), topols.out()))
    return {};
  std::vector<int> edges;
  for (std::size_t i = 0; i < at.size(); ++i) {
    QZ_class_t cls = 0;
    // A point off the face comes back as a null tag, and one in the face's interior or at a vertex
    // has another class. One such point rejects the whole face. Two points on the same edge give
    // that edge twice, so the result stays index for index with the points.
    if (!topols[i] || QZ_ENTITY_ask_class(topols[i], &cls) || cls != QZ_CLASS_edge) return {};
    edges.push_back(topols[i]);
  }
  return edges;
}

// Whether the face set may hold the profile face: one planar face, two planar faces with
// parallel normals, or any other count.
bool MayHoldProfileFace(const std::vector<int> &set) {
  double a[3], b[3];
  if (set.size() == 1) return PlanarNormal(set[0], a);
  if (set.size() == 2)
    return PlanarNormal(set[0], a) && PlanarNormal(set[1], b) &&
           std::fabs(std::fabs(TWDotProductXYZ(a, b)) - 1) < tw::kParallelTolerance;
  return true;
}

// The profile divides the face it was drawn on in two, and both pieces hold every profile edge;
// which one comes first in the face sets depends on how far the profile's ends were extended.
// The region the profile encloses against the face's boundary is the smaller piece.
int ProfileFaceOf(const KrMFaceSetList &faceSets, const std::vector<TWPoint3> &mids, KrMProfileFacePair *pair,
                  std::vector<int> *profileEdges) {
  double smallest = HUGE_VAL;
  for (const std::vector<int> &set : faceSets) {
    if (!MayHoldProfileFace(set)) continue;
    for (std::size_t i = 0; i < set.size(); ++i) {
      std::vector<int> edges = EdgesHoldingPoints(set[i], mids);
      // An infinite area marks a face that misses a point. It can never be less than the running
      // minimum, which also starts infinite, so the comparison below needs no separate test. With
      // qualifying areas 6 and then 2, the second replaces the first; equal areas keep the earlier
      // face.
      const double area = edges.empty() ? HUGE_VAL : KrMFaceArea(set[i]);
      if (!(area < smallest)) continue;
      smallest = area;
      pair->face = set[i];
      // A partner exists only in a set of two, where 1 - i is the other index. A larger set leaves
      // it 0 even if it holds coplanar faces.
      pair->partner = set.size() == 2 ? set[1 - i] : 0;
      *profileEdges = std::move(edges);
    }
  }
  return pair->face != 0;
}

// The faces across the face's edges, once each.
int AdjacentFaces(int face, TAG_LIST *faces) {
  int status = 0;
  for (int e : KrMAskTags(QZ_FACE_ask_edges, face, &status)) {
    int s = 0;
    for (int f : KrMAskTags(QZ_EDGE_ask_faces, e, &s))
      if (f != face) faces->add(f);
    if (s) return s;
  }
  return status;
}

// Settings common to the trimming subtraction and the final union. The fence and the leave for
// disjoint results differ between them, so both callers set those two afterwards.
QZ_BODY_boolean_o_t FaceSweepBooleanOptions(int function) {
  QZ_BODY_boolean_o_t options = KrMBooleanOptions(function);
  options.o_t_version = 14;
  options.check_fa = kCheckToken;
  options.max_tol = tw::kPointTolerance;
  return options;
}

// A sheet on a copy of the face's oriented surface over its parameter box, facing as the face.
int SurfaceSheet(int face, CTWScratchBody *sheet) {
  QZ_tag_t surface = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_UVBOX_t box{};
  int status = QZ_FACE_ask_oriented_surf(face, &surface, &sense);
  if (!status) status = QZ_FACE_find_uvbox(face, &box);
  if (status) return status;
  // Reach well beyond the face so that the sheet cuts through whatever it trims.
  const double du = box.param[2] - box.param[0], dv = box.param[3] - box.param[1];
  // The floor of 1.0 keeps the margin at 10 or more for small faces. A box 3 by 2 grows by 30 on
  // every side, so 0..3 becomes -30..33; one 0.02 by 0.05 grows by 10. Only a plane is enlarged;
  // any other surface keeps the face's own parameter box.
  const double grow = 10 * std::max({du, dv, 1.0});
  QZ_class_t cls = 0;
  if (QZ_ENTITY_ask_class(surface, &cls) == 0 && cls == QZ_CLASS_plane) {
    box.param[0] -= grow;
    box.param[1] -= grow;
    box.param[2] += grow;
    box.param[3] += grow;
  }
  // The sheet is built on a copy, so the neighbour's surface stays attached to the target.
  CTWScratchEntity copy;
  if ((status = QZ_ENTITY_copy(surface, copy.Out()))) return status;
  if ((status = QZ_SURF_make_sheet_body(copy.Get(), &box, sheet->Out()))) return status;
  double p[3], n[3], q[3], m[3];
  const std::vector<int> sheetFaces = [&] {
    int s = 0;
    return KrMAskTags(QZ_BODY_ask_faces, sheet->Get(), &s);
  }();
  if (sheetFaces.empty()) return KrMTooManyMarkedEdges;
  // The new sheet's direction is not assumed to match the face: the normals at both mid points are
  // compared and the sheet is reversed when they oppose. The fence chosen in
  // KrMTrimToolByNeighbourSurfaces depends on this agreement.
  if ((status = TWGetFaceMidPointAndNormal(sheetFaces[0], p, n))) return status;
  if ((status = TWGetFaceMidPointAndNormal(face, q, m))) return status;
  if (TWDotProductXYZ(n, m) < 0) status = QZ_BODY_reverse_orientation(sheet->Get());
  return status;
}

// A solid of the profile face swept along the vector: the sheet of the face, swept in place.
struct ProfileSweep {
  CTWScratchBody body;
  // The face of the sheet before the sweep, later named as the cap.
  int sheetFace = 0;
  // Parallel lists: laterals[i] is the side face that grew from the sheet edge bases[i].
  std::vector<int> laterals, bases;
};
int SweepProfileFace(int face, const double vector[3], ProfileSweep *sweep) {
  const QZ_tag_t f = face;
  // The sheet is a body of its own, so sweeping it leaves the target's face untouched and the
  // result still has to be united.
  int status = QZ_FACE_make_sheet_body(1, &f, sweep->body.Out());
  if (status) return status;
  int s = 0;
  // The face tag is taken before the sweep, while the sheet has a single face and there is no
  // doubt which one it is.
  const std::vector<int> faces = KrMAskTags(QZ_BODY_ask_faces, sweep->body.Get(), &s);
  if (s || faces.size() != 1) return s ? s : KrMTooManyMarkedEdges;
  sweep->sheetFace = faces[0];
  const QZ_VECTOR_t path{{vector[0], vector[1], vector[2]}};
  int n = 0, check = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  status = TW_QZ_BODY_sweep(sweep->body.Get(), &path, QZ_LOGICAL_true, &n, laterals.out(), bases.out(), &check);
  if (status) return status;
  // The sweep can return success and still report a failed local check, so the two results are
  // tested separately.
  if (check == QZ_local_check_failed_c) return KrMTooManyMarkedEdges;
  sweep->laterals.assign(laterals.get(), laterals.get() + n);
  sweep->bases.assign(bases.get(), bases.get() + n);
  return 0;
}

// The edge of the face whose mid point coincides with the given edge's: the sheet copy's edges
// are found again on the target's face this way.
int EdgeWithSameMiddle(int face, int edge) {
  double m[3];
  if (TWGetEdgeMidPoint(edge, m)) return 0;
  int status = 0;
  for (int e : KrMAskTags(QZ_FACE_ask_edges, face, &status)) {
    double q[3];
    if (TWGetEdgeMidPoint(e, q) == 0 && TWIsSamePosition(m[0], m[1], m[2], q[0], q[1], q[2])) return e;
  }
  return 0;
}

// Unites the body with the target; several result bodies only where the feature allows them.
int UniteWithTarget(const KrMBuildRecord &r, int *body) {
  QZ_BODY_boolean_o_t options = FaceSweepBooleanOptions(QZ_boolean_unite_c);
  options.fence = QZ_boolean_fence_none_c;
  // A record without a feature type counts as type 0, which never allows disjoint results.
  const int type = r.featureType ? *r.featureType : 0;
  const bool disjoint = type == kDisjointFeatureType && r.computeVersion >= kDisjointFromVersion;
  options.allow_disjoint = disjoint ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  int n = 0;
  TWKernelArray<int> bodies;
  const int tool = *body;
  const int status =
      TW_QZ_BODY_boolean_by_version(*r.target, 1, &tool, &options, KrMBooleanVersion(r.featureType, r.computeVersion),
                                    &n, bodies.out());
  if (status) return status;
  *body = 0;  // consumed
  if (disjoint) return 0;
  // Without leave, the union may not leave the target in separate pieces, whether the kernel
  // gives them as bodies or as solid regions of one body.
  int pieces = 0;
  // If the kernel lists no result bodies, the target itself is examined. Void regions do not
  // count: one body with two solid regions gives 2 pieces and is refused, while one solid region
  // with an inner void gives 1.
  for (int result : n > 0 ? std::vector<int>(bodies.get(), bodies.get() + n) : std::vector<int>{*r.target}) {
    int asked = 0;
    for (int region : KrMAskTags(QZ_BODY_ask_regions, result, &asked)) {
      QZ_logical_t solid = QZ_LOGICAL_false;
      if (QZ_REGION_is_solid(region, &solid) == 0 && solid) ++pieces;
    }
  }
  // By now the union has been made, so this status reports a target that has already changed.
  return pieces > 1 ? KrMPlanarCutNotThrough : 0;
}

// The four-word record every side face of the sweep is bound by.
int KrMPutSideFacesBindData(const KrMBuildRecord &r, const std::vector<int> &sides) {
  unsigned char data[16];
  int index = 0;
  // Four words fill the 16 bytes of the buffer exactly, and index ends as the length passed on
  // with the data; a fifth word would need a larger buffer.
  for (int word : {1, 1, 1, -1}) KrMAppendIntToByteBuffer(data, &index, word);
  const unsigned char identifier[16] = {};
  for (int f : sides) {
    if (KrMNameNewFace(f, 1) < 0) return KrMTooManyMarkedEdges;
    if (KrMRegisterBindData(r.namingId, f, kSideFaceBindFunction, identifier, r.oid, index, data, 1, *r.target) < 0)
      return KrMTooManyMarkedEdges;
  }
  return 0;
}

// The working markers the feature left on the target.
int KrMDeleteWorkingAttributes(int target) {
  const int definitions[] = {TW_get_left_attribute_definition(), TW_get_right_attribute_definition(),
                             TW_get_start_attribute_definition(), TW_get_end_attribute_definition(),
                             TW_get_temp_storage_attribute_definition()};
  // Stops at the first missing definition; markers of the definitions before it are already gone
  // by then.
  for (int definition : definitions) {
    if (!definition) return KrMTooManyMarkedEdges;
    TWDropPartAttribs(target, definition);
  }
  return 0;
}

// A plane facing the other way; other surfaces are given as they are, since the replacement keeps
// each face on the side it faced.
int NegatedPlane(QZ_tag_t surface, CTWScratchEntity *out) {
  QZ_class_t cls = 0;
  int status = QZ_ENTITY_ask_class(surface, &cls);
  // For a surface that is not a plane this returns 0 and leaves out empty, which is how
  // KrMReplacementSurface knows to keep the original.
  if (status || cls != QZ_CLASS_plane) return status;
  QZ_PLANE_sf_t sf{};
  if ((status = QZ_PLANE_ask(surface, &sf))) return status;
  // Reversing the axis alone turns the plane over in place, for example from (0, 0, 1) to (0, 0,
  // -1); its location is unchanged.
  for (double &c : sf.basis_set.axis.coord) c = -c;
  return QZ_PLANE_create(&sf, out->Out());
}

}  // namespace

// sides and generators must run together and have the same length, because they are passed on as
// bare arrays with one count. A generator can be 0 where no target edge matched its side face.
int KrMNameSweptSideFaces(const KrMSweepNaming &naming, int capFace, const std::vector<int> &sides,
                          const std::vector<int> &generators, const TAG_LIST &neighbours) {
  if (KrMNameNewFace(capFace, 1)) return KrMDebugSaveFailed;
  for (int f : sides)
    if (KrMNameNewFace(f, 1)) return KrMDebugSaveFailed;
  if (!sides.empty() && KrMSetLateralFaceAttributes(naming.namingId, static_cast<int>(sides.size()), sides.data(),
                                                    generators.data(), naming.oid))
    return KrMDebugSaveFailed;
  if (KrMSetBottomCapAttribute(naming.namingId, capFace, 0, naming.target)) return KrMDebugSaveFailed;
  if (naming.optionFlags & 1)
    TWTransferDMFaceAttributes(static_cast<int>(sides.size()), sides.data(), generators.data());
  // An oid of -1 means there is no feature to associate the neighbours with, so they are left
  // alone.
  if (naming.oid != -1)
    for (int f : neighbours.to_vector())
      if (KrMAssociateFaceWithFeature(f, naming.oid)) return KrMDebugSaveFailed;
  return 0;
}

int KrMMergeProfileFacePair(KrMProfileFacePair *pair) {
  if (!pair->partner) return 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> common;
  // Removing the shared edge joins the two faces. Without a common edge nothing is joined, and the
  // pair simply drops its partner.
  if (QZ_FACE_find_edges_common(pair->face, pair->partner, &n, common.out()) == 0 && n > 0)
    if (int status = QZ_TOPOL_delete_redundant(common[0])) return status;
  QZ_class_t cls = 0;
  // The join may keep either tag, so both are asked again. If the partner survived, its tag
  // becomes the face; after success callers need look only at pair->face.
  const bool faceAlive = QZ_ENTITY_ask_class(pair->face, &cls) == 0 && cls == QZ_CLASS_face;
  const bool partnerAlive = QZ_ENTITY_ask_class(pair->partner, &cls) == 0 && cls == QZ_CLASS_face;
  if (!faceAlive && !partnerAlive) return KrMTooManyMarkedEdges;
  if (!faceAlive) pair->face = pair->partner;
  pair->partner = 0;
  return 0;
}

// The two output lists run together, and the break below admits an edge at most once. An edge
// whose other faces are not listed, such as one on the profile itself, is left out.
int KrMCollectNeighbourEdges(int profileFace, const TAG_LIST &neighbours, KrMNeighbourEdges *out) {
  out->edges.clear();
  out->neighbours.clear();
  int status = 0;
  for (int e : KrMAskTags(QZ_FACE_ask_edges, profileFace, &status)) {
    int s = 0;
    for (int f : KrMAskTags(QZ_EDGE_ask_faces, e, &s))
      if (f != profileFace && neighbours.find(f) >= 0) {
        out->edges.push_back(e);
        out->neighbours.push_back(f);
        break;
      }
  }
  return status;
}

int KrMReplacementSurface(int sideFace, int neighbour, QZ_tag_t *surface, CTWScratchEntity *negated) {
  double p[3], n[3], onSide[3];
  int status = TWGetFaceMidPointAndNormal(sideFace, p, n);
  if (status) return status;
  int found = 0, entity = 0;
  double params[2], distance = 0;
  if ((status = TWRangeTopologyToPosition(sideFace, p, &found, onSide, params, &distance, &entity))) return status;
  // Both normals are evaluated at the same position on the side face, since on a curved surface
  // normals taken at different places could not be compared.
  const TWDirection3 sideNormal = KrMGetFaceNormal(nullptr, sideFace, onSide);
  const TWPoint3 side = TWPointFrom(onSide);
  TWVector3 outward{};
  if ((status = TWGetFaceOutwardNormal(neighbour, &side, &outward))) return status;
  if ((status = QZ_FACE_ask_surf(neighbour, surface))) return status;
  // Only a clear opposition counts: a dot product of -1 calls for the negated plane, while 0 or a
  // value within the tolerance below it keeps the neighbour's surface.
  if (TWDot(sideNormal, outward) < -tw::kParallelTolerance) {
    if ((status = NegatedPlane(*surface, negated))) return status;
    if (*negated) *surface = negated->Get();
  }
  return 0;
}

int KrMGetReplacementSurfaces(const std::vector<int> &sideFaces, const std::vector<int> &neighbours,
                              KrMReplacementSurfaces *out) {
  out->surfaces.clear();
  out->negated.clear();
  if (sideFaces.size() != neighbours.size()) return TW_E_INVALIDARG;
  for (std::size_t i = 0; i < sideFaces.size(); ++i) {
    QZ_tag_t surface = 0;
    CTWScratchEntity negated;
    if (const int status = KrMReplacementSurface(sideFaces[i], neighbours[i], &surface, &negated)) {
      out->surfaces.clear();
      out->negated.clear();
      return status;
    }
    // surfaces holds plain tags, some of which belong to these holders, so the whole record must
    // stay alive until the surfaces have been used. The lists may differ in length: three side
    // faces with one opposed give three surfaces and one negated copy.
    if (negated) out->negated.push_back(std::move(negated));
    out->surfaces.push_back(surface);
  }
  return 0;
}

int KrMPassToolEdgeNamesToFace(int tool, int profileFace, const std::vector<int> &selectedEdges) {
  int status = 0;
  const std::vector<int> toolEdges = KrMAskTags(QZ_BODY_ask_edges, tool, &status);
  if (status) return status;
  std::vector<int> named;
  for (int e : selectedEdges) {
    if (std::find(toolEdges.begin(), toolEdges.end(), e) == toolEdges.end()) continue;
    std::vector<TWPoint3> mid;
    if ((status = KrMGetEdgeMidPoints(1, &e, &mid))) return status;
    const std::vector<int> holding = EdgesHoldingPoints(profileFace, mid);
    // One mid point was passed, so holding has one edge at most. Skipping an edge already named is
    // what lets the first selected edge win.
    if (holding.empty() || std::find(named.begin(), named.end(), holding[0]) != named.end()) continue;
    if (KrMMNKRRelateEntityToEdge(e, holding[0], 0) < 0) return KrMDebugSaveFailed;
    named.push_back(holding[0]);
  }
  return 0;
}

int KrMGetEdgeMidPoints(int count, const int *edges, std::vector<TWPoint3> *points) {
  points->clear();
  for (int i = 0; i < count; ++i) {
    double p[3];
    if (int status = TWGetEdgeMidPoint(edges[i], p)) return status;
    points->push_back({p[0], p[1], p[2]});
  }
  return 0;
}

int KrMFindProfileFaceAndNeighbours(const KrMFaceSetList &faceSets, const std::vector<TWPoint3> &midPoints,
                                    TAG_LIST *neighbours, KrMProfileFacePair *pair) {
  *neighbours = TAG_LIST();
  *pair = {};
  std::vector<int> profileEdges;
  if (!ProfileFaceOf(faceSets, midPoints, pair, &profileEdges)) return 0;
  // Every surrounding face is gathered first and the unwanted ones are taken out below. A straight
  // profile cutting a corner off a box face leaves a triangle: the face across the profile edge is
  // dropped and the two box sides remain, which leads to the surface replacement route.
  if (AdjacentFaces(pair->partner ? pair->partner : pair->face, neighbours)) {
    *neighbours = TAG_LIST();
    return KrMNeighboursUnknown;
  }
  // The faces across the profile edges are the rest of the face the profile was drawn on.
  for (int e : profileEdges) {
    int status = 0;
    for (int f : KrMAskTags(QZ_EDGE_ask_faces, e, &status)) neighbours->remove(f);
  }
  neighbours->remove(pair->face);
  if (pair->partner) neighbours->remove(pair->partner);
  // The list is rebuilt without zero entries, so later loops over it meet real faces only.
  TAG_LIST compact;
  for (int f : neighbours->to_vector())
    if (f) compact.add(f);
  *neighbours = compact;
  return 0;
}

int KrMTrimToolByNeighbourSurfaces(int tool, const TAG_LIST &neighbours, int profileFace, int oid,
                                   unsigned computeVersion, const int *featureType) {
  // Working markers and redundant edges are cleared before the first cut, since the same tool body
  // goes through the loop once per neighbour.
  TWDropWorkingMarkers(tool);
  TWTidyRedundantTopology(tool);
  if (!TW_get_left_attribute_definition()) return KrMDefinitionMissing;
  const int version = KrMBooleanVersion(featureType, computeVersion);
  for (int neighbour : neighbours.to_vector()) {
    int n = 0;
    TWKernelArray<QZ_tag_t> shared;
    int status = QZ_FACE_find_edges_common(neighbour, profileFace, &n, shared.out());
    if (status) return status;
    // A neighbour that has no edge in common with the profile face cuts nothing.
    if (n == 0) continue;
    bool convex = true;
    for (int i = 0; i < n; ++i) {
      int kind = 0;
      // One edge that is not convex, or whose convexity cannot be found, decides for the front
      // fence: two convex edges out of three are not enough.
      if (TWFindEdgeConvexity(shared[i], &kind) || kind != TWConvexityConvex) convex = false;
    }
    CTWScratchBody sheet;
    if ((status = SurfaceSheet(neighbour, &sheet))) return status;
    int s = 0;
    const std::vector<int> sheetFaces = KrMAskTags(QZ_BODY_ask_faces, sheet.Get(), &s);
    if (sheetFaces.empty() || KrMAssociateFaceWithFeature(sheetFaces[0], oid)) return KrMDefinitionMissing;
    QZ_BODY_boolean_o_t options = FaceSweepBooleanOptions(QZ_boolean_subtract_c);
    // A cut may split the tool; whether the feature may end in separate pieces is judged later, in
    // UniteWithTarget.
    options.allow_disjoint = QZ_LOGICAL_true;
    options.fence = convex ? QZ_boolean_fence_back_c : QZ_boolean_fence_front_c;
    int count = 0;
    TWKernelArray<int> bodies;
    const int cutter = sheet.Get();
    status = TW_QZ_BODY_boolean_by_version(tool, 1, &cutter, &options, version, &count, bodies.out());
    // A surface that does not reach through the tool leaves it whole.
    if (status == KrMFaceBooleanNoChange || status == QZ_ERROR_sheet_not_through) status = 0;
    else if (!status) sheet.Release();  // consumed by the boolean
    if (status) return status;
  }
  return 0;
}

int KrMBuildOpenProfileOnFace(const KrMBuildRecord &r, const QZ_imprint_r_t &imprint, const TAG_LIST &neighbours,
                              KrMProfileFacePair pair) {
  if (!r.target || !r.tool || !r.direction || !pair.face) return TW_E_INVALIDARG;
  int status = 0;
  // Zero neighbours take the other branch too; there no side face finds a surface to take, and the
  // plain sweep is united.
  if (neighbours.valid_count() == 1) {
    // The profile face swept is the tool the neighbour's surface trims: the caller's tool
    // reaches beyond the profile face wherever the profile was extended.
    ProfileSweep sweep;
    // The sweep wants one vector: direction (0, 0, 1) with distance 5 gives (0, 0, 5). Its length
    // is the distance only if the direction has unit length.
    const double v[3] = {r.direction[0] * r.distance, r.direction[1] * r.distance, r.direction[2] * r.distance};
    status = SweepProfileFace(pair.face, v, &sweep);
    if (!status)
      status = KrMTrimToolByNeighbourSurfaces(sweep.body.Get(), neighbours, pair.face, r.oid, r.computeVersion,
                                              r.featureType);
    if (!status) {
      // Ownership leaves the holder before the union, and Reset takes back whatever remains: 0
      // after a completed boolean, or the body itself after a failed one.
      int body = sweep.body.Release();
      status = UniteWithTarget(r, &body);
      sweep.body.Reset(body);
    }
  } else {
    status = KrMFaceSweepAndReplaceSurfs(r, pair, neighbours);
  }
  if (status) return status;
  // Reached only on success, so after a failure the caller still owns its tool.
  TWDeleteScratch(*r.tool);
  *r.tool = 0;
  for (const auto &[n, edges] : {std::pair{imprint.n_target_edges, imprint.target_edges},
                                 std::pair{imprint.n_tool_edges, imprint.tool_edges}})
    for (int i = 0; i < n; ++i) {
      // Imprinted edges may have vanished in the booleans or with the tool, so a tag is tidied
      // only if the kernel still knows it.
      QZ_class_t cls = 0;
      if (QZ_ENTITY_ask_class(edges[i], &cls) == 0) TWTidyRedundantTopology(edges[i]);
    }
  return 0;
}

int KrMFaceSweepAndReplaceSurfs(const KrMBuildRecord &r, KrMProfileFacePair pair, const TAG_LIST &neighbours) {
  const TAG_LIST neighbourCopy = neighbours;
  // Merging comes first because the edge collection, the sweep and the search for generating edges
  // all work on pair.face and must see the joined face.
  int status = KrMMergeProfileFacePair(&pair);
  if (status) return status;
  const int target = *r.target;
  // No tool edge is chosen to name the profile face's edges: they keep the names they have.
  if ((status = KrMPassToolEdgeNamesToFace(*r.tool, pair.face, {}))) return status;
  TW_BODY_save_to_file(target, "before_face_sweep");
  KrMNeighbourEdges shared;
  // Collected before the union, while the profile face and its edges can still be asked on the
  // target.
  if ((status = KrMCollectNeighbourEdges(pair.face, neighbourCopy, &shared))) return status;

  ProfileSweep sweep;
  const double v[3] = {r.direction[0] * r.distance, r.direction[1] * r.distance, r.direction[2] * r.distance};
  if ((status = SweepProfileFace(pair.face, v, &sweep))) return status;

  // Each side face grew from an edge of the sheet copy; the target edge in the same place is its
  // generating edge, and a shared one gives the side face a neighbour's surface.
  std::vector<int> generators(sweep.laterals.size(), 0), slotFaces, slotNeighbours;
  for (std::size_t i = 0; i < sweep.laterals.size(); ++i) {
    generators[i] = EdgeWithSameMiddle(pair.face, sweep.bases[i]);
    const auto at = std::find(shared.edges.begin(), shared.edges.end(), generators[i]);
    // Side faces without a generating edge, or on an edge no neighbour shares, keep the surface
    // the sweep gave them.
    if (!generators[i] || at == shared.edges.end()) continue;
    slotFaces.push_back(sweep.laterals[i]);
    slotNeighbours.push_back(shared.neighbours[static_cast<std::size_t>(at - shared.edges.begin())]);
  }
  KrMReplacementSurfaces replacement;
  // The negated planes live in replacement, which therefore has to outlast the surface replacement
  // further down.
  if ((status = KrMGetReplacementSurfaces(slotFaces, slotNeighbours, &replacement))) return status;

  const KrMSweepNaming naming{r.namingId, r.oid, target, r.optionWord};
  if ((status = KrMNameSweptSideFaces(naming, sweep.sheetFace, sweep.laterals, generators, neighbourCopy)))
    return status;
  // Records without a naming id, or with a compute version of 0 or -1, get no bind data.
  if (r.namingId != 0 && r.computeVersion != 0 && r.computeVersion != static_cast<unsigned>(-1))
    if ((status = KrMPutSideFacesBindData(r, sweep.laterals))) return status;
  if (r.startTreatment && r.endTreatment) {
    TAG_LIST treated;
    for (std::size_t i = 0; i < sweep.laterals.size(); ++i) {
      int segment = 0;
      // A side face is treated only if its generating edge carries a real segment id; 0 and -1
      // both count as none.
      if (generators[i] && KrMMNKRGetSegmentId(generators[i], &segment) == 0 && segment != 0 && segment != -1)
        treated.add(sweep.laterals[i]);
    }
    if ((status = TWAddTreatment(sweep.body.Get(), &treated, r.plane, r.side, r.startTreatment, r.endTreatment, r.start)))
      return status;
  }

  // The generating edge tags were last read above, so tidying the target's edges can no longer
  // invalidate a lookup.
  TWTidyRedundantTopology(target);
  if (!slotFaces.empty()) {
    // The dump is for diagnosis only: the feature goes on without it.
    if (const int dumped = KrMWriteReplaceSurfsInput(static_cast<int>(slotFaces.size()), replacement.surfaces.data(),
                                                     tw::kLinearTolerance, 1, slotFaces.data()))
      TWTraceError(0, 0, dumped, "replace-surfaces input not written", __FILE__, __LINE__, "KrMFaceSweepAndReplaceSurfs");
    int check = 0;
    // The side faces change surface while the sweep is still a separate body, so the union then
    // meets material that already continues the neighbours.
    status = TW_QZ_FACE_replace_surfs(static_cast<int>(slotFaces.size()), slotFaces.data(), replacement.surfaces.data(),
                                      tw::kLinearTolerance, QZ_LOGICAL_true, &check);
    if (status) return status;
    if (check == QZ_local_check_failed_c) return KrMTooManyMarkedEdges;
  }
  TW_BODY_save_to_file(target, "after_replace_surfs");

  int body = sweep.body.Release();
  status = UniteWithTarget(r, &body);
  sweep.body.Reset(body);
  if (status) return status;
  // The markers are dropped only after the union has succeeded; an earlier failure returns with
  // them still on the target.
  if ((status = KrMDeleteWorkingAttributes(target))) return status;
  TW_BODY_save_to_file(target, "after_final_boolean");
  return 0;
}
