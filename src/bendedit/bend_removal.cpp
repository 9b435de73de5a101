// History-free removal of a bend: the cut-out of its slabs, the cut faces laid on the connector
// planes and named in the cached sheet, and the marks the re-creation reads.
#include "bendedit/bend_removal.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/connector_geometry.h"
#include "bendedit/pending.h"
#include "grl/grl.h"
#include "bendedit/request_words.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_repair.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "relations/grl_features.h"
#include "relations/grl_frame.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/twin_distance.h"

namespace {

using tw::kLinearTolerance;

constexpr QZ_FACE_check_o_t kFaceCheck{2, 5, {18284, 18291, 18303, 18311, 18321, 18331, 23651, 23661}};
// The face check's fault of loops that bound no region.
constexpr int kLoopsBoundNoRegion = 13803;
// The kernel's surface fitting for a face the slab left open without a connector plane.
constexpr int kFitAnySurface = 18101;

// Drops the empty slots (zeros) a tag list can hold and keeps the order of the rest.
std::vector<int> ValidTags(const TAG_LIST &list) {
  std::vector<int> out;
  for (int i = 0; i < list.count(); ++i)
    if (list[i]) out.push_back(list[i]);
  return out;
}

// A failed enquiry counts as no surface. TWSMCapBendSolidWithConnectorPlanes uses this to find the
// faces that healing left open.
bool HasSurface(int face) {
  QZ_tag_t surface = 0;
  return QZ_FACE_ask_surf(face, &surface) == QZ_ERROR_no_errors && surface;
}

bool IsLine(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t k = 0;
  return QZ_EDGE_ask_curve(edge, &curve) == QZ_ERROR_no_errors && curve &&
         QZ_ENTITY_ask_class(curve, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_line;
}

// Succeeds only when the faces give exactly one body. With any other number the bodies are deleted
// and *solid keeps what it had.
int SolidOf(const std::vector<int> &faces, int heal, CTWScratchBody *solid) {
  TWKernelArray<QZ_tag_t> bodies;
  TWKernelArray<int> checks;
  const int err = TW_QZ_FACE_make_solid_bodies(static_cast<int>(faces.size()), faces.data(), heal, QZ_LOGICAL_false,
                                               bodies.count_out(), bodies.out(), checks.out());
  if (err) return TW_E_FAIL;
  for (int i = 1; i < bodies.count(); ++i) (void)QZ_ENTITY_delete(1, &bodies[i]);  // not a tool: never used
  if (bodies.count() != 1) {
    if (bodies.count() > 0) (void)QZ_ENTITY_delete(1, &bodies[0]);
    return TW_E_FAIL;
  }
  solid->Reset(bodies[0]);
  return TW_OK;
}

// The slab of a face whose chains across the sheet cannot be walked: the face, its twin and the
// side faces that touch both.
int FallbackSlab(int face, std::vector<int> *slab) {
  int twin = 0;
  if (const int s = TWSMFindCorrespondingFaceOnOtherLayer(face, &twin); s < 0) return s;
  *slab = {face, twin};
  // A neighbour that does not reach the twin is no wall across the sheet and stays out.
  for (int n : TWTopologyOf(face, TWFaceClass))
    if (!TWSMHasSMLayerFaceAttribute(n, nullptr) && TWSMIsFaceOfEntity(n, twin)) slab->push_back(n);
  return TW_OK;
}

// The tool has to be bare before the subtraction, or the cut faces it leaves in the part could
// take over the bend's attributes.
int DeleteAllAttributes(int body) {
  TWKernelArray<QZ_tag_t> defs;
  if (QZ_PART_ask_all_attdefs(body, defs.count_out(), defs.out())) return TW_E_FAIL;
  for (QZ_tag_t def : defs) {
    int deleted = 0;
    if (QZ_PART_delete_attribs(body, def, &deleted)) return TW_E_FAIL;
  }
  return TW_OK;
}

// A body that cannot be read clears *ok, but the others are still collected. TWSMRemoveBendAndMore
// compares two such sets to tell which faces the cut made.
std::set<int> FacesOf(const std::vector<int> &bodies, bool *ok) {
  std::set<int> out;
  *ok = true;
  for (int b : bodies) {
    std::vector<int> faces;
    if (TWAskKernelList(QZ_BODY_ask_faces, b, &faces)) *ok = false;
    out.insert(faces.begin(), faces.end());
  }
  return out;
}

int Trace(int code, int line, const char *function) {
  TWTraceError(0, 0, code, nullptr, __FILE__, line, function);
  return code;
}

int GrlFailure(int result, int line, const char *function) {
  TWGRLReport(result, __FILE__, line, function);
  return TW_E_FAIL;
}

int CopyFaceAttributes(const std::vector<int> &sources, int sheet);
int UniteSheets(TWKernelArray<QZ_tag_t> &bodies, CTWScratchBody *sheet);

}  // namespace

// The kernel makes one sheet per connected set, and the two layers of a bend meet in none of its
// faces, so the sets are united into one body.
int TWSMMakeOneSheetOfFaces(const std::vector<int> &faces, const char *apiName, CTWScratchBody *sheet) {
  const QZ_FACE_make_sheet_bodies_o_t options{2};
  TWKernelArray<QZ_tag_t> bodies;
  if (TW_QZ_FACE_make_sheet_bodies(TWWideString(apiName), static_cast<int>(faces.size()), faces.data(), &options,
                                   bodies.count_out(), bodies.out(), true) ||
      bodies.count() < 1)
    return TW_E_FAIL;
  // The first body is the target of the unite and stands for the whole sheet afterwards. The
  // attributes are copied last, once the sheet's faces are final.
  sheet->Reset(bodies[0]);
  if (bodies.count() > 1 && UniteSheets(bodies, sheet)) return TW_E_FAIL;
  return CopyFaceAttributes(faces, sheet->Get());
}

namespace {

// All six box coordinates have to agree within the linear tolerance; a box that cannot be read
// counts as different.
bool SameBox(int a, int b) {
  QZ_BOX_t x{}, y{};
  if (QZ_TOPOL_find_box(a, &x) || QZ_TOPOL_find_box(b, &y)) return false;
  for (int i = 0; i < 6; ++i)
    if (std::fabs(x.coord[i] - y.coord[i]) > kLinearTolerance) return false;
  return true;
}

// A closed corner is found again by the close-corner roles of its edges: each edge of the copy
// takes the role of the source edge it was copied from (same box, both straight or both not).
int CopyCornerEdgeRoles(const std::vector<int> &sources, int sheet) {
  // An edge shared by two of the source faces is met twice, hence the search before it is stored.
  std::vector<int> marked;
  for (int face : sources)
    for (int e : TWAskKernelList(QZ_FACE_ask_edges, face))
      if (TWSMHasCloseCornerAttribute(e, nullptr) && std::find(marked.begin(), marked.end(), e) == marked.end())
        marked.push_back(e);
  if (marked.empty()) return TW_OK;
  for (int copy : TWAskKernelList(QZ_BODY_ask_edges, sheet)) {
    if (TWSMHasCloseCornerAttribute(copy, nullptr)) continue;
    for (int source : marked) {
      if (TWVYIsLinearEdge(source) != TWVYIsLinearEdge(copy) || !SameBox(source, copy)) continue;
      if (!TWSMCopyCloseCornerAttribute(source, copy)) return TW_E_FAIL;
      break;
    }
  }
  return TW_OK;
}

// The sheet copies may come without attributes and carry no names; each copy takes the
// face-and-bend attribute (unless the kernel copied it) and the name of the face it was copied
// from, the one that fills the same box on the same kind of surface, side faces as well as layer
// faces, and its close-corner role; its edges take their close-corner roles.
int CopyFaceAttributes(const std::vector<int> &sources, int sheet) {
  for (int copy : TWAskKernelList(QZ_BODY_ask_faces, sheet)) {
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(copy, &box)) return TW_E_FAIL;
    for (int source : sources) {
      QZ_BOX_t sourceBox{};
      if (QZ_TOPOL_find_box(source, &sourceBox) || TWVYIsPlanar(source) != TWVYIsPlanar(copy)) continue;
      bool same = true;
      for (int i = 0; i < 6; ++i) same = same && std::fabs(box.coord[i] - sourceBox.coord[i]) <= kLinearTolerance;
      if (!same) continue;
      // Each of the three is copied only where the source has it and the copy does not, so what
      // already came over with the copy is not written again.
      if (TWSMGetFABAttributeTag(source, nullptr) && !TWSMGetFABAttributeTag(copy, nullptr) &&
          TWSMCopyFABAttribute(source, copy))
        return TW_E_FAIL;
      if (KrMHasMoniker(source) && !KrMHasMoniker(copy) && KrMMNKRCopyMonikerAttribsFromEntityToEntity(source, copy, 0) < 0)
        return TW_E_FAIL;
      if (TWSMHasCloseCornerAttribute(source, nullptr) && !TWSMHasCloseCornerAttribute(copy, nullptr) &&
          !TWSMCopyCloseCornerAttribute(source, copy))
        return TW_E_FAIL;
      // The first source that fits is taken. A copy that no source fits stays without attributes,
      // which is not an error.
      break;
    }
  }
  return CopyCornerEdgeRoles(sources, sheet);
}

// Unites the sheets after the first into it: one body holding them all.
int UniteSheets(TWKernelArray<QZ_tag_t> &bodies, CTWScratchBody *sheet) {
  std::vector<CTWScratchBody> rest;
  for (int i = 1; i < bodies.count(); ++i) rest.emplace_back(bodies[i]);
  std::vector<QZ_tag_t> tools;
  for (CTWScratchBody &r : rest) tools.push_back(r.Get());
  QZ_BODY_boolean_o_t unite = TWDefaultBooleanOptions();
  unite.function = QZ_boolean_unite_c;
  unite.allow_disjoint = QZ_LOGICAL_false;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  // The caller goes on with sheet->Get() as the one body holding everything, so a result of any
  // other number of bodies is a failure.
  if (TW_QZ_BODY_boolean_2(sheet->Get(), static_cast<int>(tools.size()), tools.data(), &unite, nullptr, results.Out()) ||
      results.Get().n_bodies != 1)
    return TW_E_FAIL;
  for (CTWScratchBody &r : rest) r.Release();  // consumed by the unite
  return TW_OK;
}

}  // namespace

// Gives each face that healing left without a surface either a copy of the connector plane at its
// place or a fitted surface. Answers 0 when done, 1 when the caller has to make the solid again
// with capping, and a negative value on failure.
int TWSMCapBendSolidWithConnectorPlanes(int solid, int bendFace) {
  int body = 0;
  if (QZ_FACE_ask_body(bendFace, &body) || !body) return TW_E_FAIL;
  TWSMID id{};
  if (const int s = TWSMGetSMID(bendFace, &id); s < 0) return s;
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, solid, &faces)) return TW_E_FAIL;
  int result = TW_OK;
  for (int g : faces) {
    if (HasSurface(g)) continue;
    TWPoint3 mid;
    if (const int s = TWSMGetThicknessFaceMidPoint(g, &mid); s < 0) return s;
    std::vector<std::array<double, 3>> directions;
    std::vector<TWPoint3> mids;
    // Two edges towards bend faces place the search for the plane. With edge midpoints (0,0,0) and
    // (0,0,2) it looks at (0,0,1), halfway through the sheet, and takes the direction in the bend
    // face at the second edge as the plane's normal.
    for (int e : TWTopologyOf(g, TWEdgeClass)) {
      const int other = TWSMGetOtherFaceOfEdge(e, g);
      if (!other || !TWSMHasSMBendAttribute(other, nullptr)) continue;
      std::array<double, 3> direction{}, normal{};
      double m[3];
      if (TWSMGetEdgeNormalDirectionInFace(other, e, direction.data(), normal.data()) != 1 || TWSMGetEdgeMidPoint(e, m))
        return TW_E_FAIL;
      directions.push_back(direction);
      mids.push_back(TWPointFrom(m));
      if (directions.size() == 2) break;
    }
    if (directions.size() < 2) return TW_E_FAIL;
    int plane = 0;
    if (TWSMFindConnectorPlane(body, &plane, id, TWMidpoint(mids[0], mids[1]), TWVectorFrom(directions[1].data())) < 0)
      plane = 0;  // a failed search leaves the face to a fitted surface
    bool offPlane = false;
    if (plane) {
      QZ_tag_t copy = 0;
      // Attaching a copy leaves the connector plane itself with the part, where the later search
      // for the same bend has to find it again.
      if (QZ_ENTITY_copy(plane, &copy)) return TW_E_FAIL;
      (void)QZ_PART_remove_geoms(body, 1, &copy);  // a copy may or may not come attached to the part
      QZ_PLANE_sf_t sf{};
      const QZ_logical_t sense = QZ_LOGICAL_false;
      const QZ_tag_t face = g;
      if (QZ_PLANE_ask(copy, &sf) || QZ_FACE_attach_surfs(1, &face, &copy, &sense)) return TW_E_FAIL;
      QZ_tag_t surface = 0;
      QZ_logical_t coincident = QZ_LOGICAL_false;
      // The attach call's success is not taken as proof: the face's surface is read back and
      // compared with the connector plane, and a difference or a failed enquiry counts as off the
      // plane.
      offPlane = QZ_FACE_ask_surf(g, &surface) || !surface || QZ_GEOM_is_coincident(surface, plane, &coincident) ||
                 !coincident;
    } else {
      int check = 0;
      (void)kFitAnySurface;  // the kernel fits the best surface it can
      if (QZ_FACE_attach_surf_fitting(g, QZ_LOGICAL_false, &check)) return TW_E_FAIL;
    }
    // A face off its plane asks for the solid again, whatever the faces after it say.
    if (offPlane) result = 1;
    int nFaults = 0;
    TWKernelArray<QZ_check_fault_t> faults;
    if (QZ_FACE_check(g, &kFaceCheck, &nFaults, faults.out())) return TW_E_FAIL;
    // Only the state of the first fault is looked at. This one ends the walk at once, since the
    // solid is going to be made afresh anyway.
    if (nFaults > 0 && faults[0].state == kLoopsBoundNoRegion) return 1;
  }
  return result;
}

// Makes one tool solid for each face carrying the bend's id and subtracts them all in one step.
// *bodies gets the resulting pieces, possibly several, since taking out a bend can part a flange
// from the rest. An answer of 1 comes from the capping and is not a failure.
int TWSMCutOutBendSlab(int body, int bendFace, std::vector<int> *bodies) {
  CTWCurrentPartition partition;
  // The tool solids are created in the current partition, so the part's own is made current first.
  if (partition.SwitchTo(body)) return TW_E_FAIL;
  TWSMID id{};
  if (const int s = TWSMGetSMID(bendFace, &id); s < 0) return s;
  TAG_LIST withId;
  if (!TWSMConvertIDtoFace(body, id, &withId) || withId.valid_count() == 0) return TW_E_FAIL;
  std::vector<CTWScratchBody> tools;
  int capped = TW_OK;
  for (int f : ValidTags(withId)) {
    TAG_LIST slabList;
    std::vector<int> slab;
    if (const int s = TWSMCollectSlabFacesOfFace(f, &slabList); s < 0) {
      if (const int t = FallbackSlab(f, &slab); t < 0) return t;
    } else {
      slab = ValidTags(slabList);
    }
    CTWScratchBody solid;
    if (SolidOf(slab, QZ_FACE_heal_yes_c, &solid)) return TW_E_FAIL;
    capped = TWSMCapBendSolidWithConnectorPlanes(solid.Get(), bendFace);
    if (capped < 0) return capped;
    // The solid is made again from the same slab faces, this time with capping, and replaces the
    // one whose faces did not fit.
    if (capped == 1 && SolidOf(slab, QZ_FACE_heal_cap_c, &solid)) return TW_E_FAIL;
    if (DeleteAllAttributes(solid.Get())) return TW_E_FAIL;
    tools.push_back(std::move(solid));
  }
  std::vector<QZ_tag_t> tags;
  for (CTWScratchBody &t : tools) tags.push_back(t.Get());
  const QZ_boolean_config_t config{1, QZ_LOGICAL_true, QZ_LOGICAL_false, QZ_LOGICAL_false, QZ_LOGICAL_false};
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_subtract_c;
  options.configuration = &config;
  options.merge_imprinted = QZ_LOGICAL_false;
  options.allow_disjoint = QZ_LOGICAL_true;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  if (TW_QZ_BODY_boolean_2(body, static_cast<int>(tags.size()), tags.data(), &options, nullptr, results.Out()))
    return TW_E_FAIL;
  for (CTWScratchBody &t : tools) t.Release();  // consumed by the subtraction
  if (bodies) bodies->assign(results.Get().bodies, results.Get().bodies + results.Get().n_bodies);
  return capped;
}

// Cuts each side face from the end of an outer junction edge to the matching end on the inner
// layer. Returns the number of cuts, which may be 0, or a negative value on failure.
int TWSMSplitSideFacesAtMoldLines(int bendFace) {
  int twin = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(bendFace, &twin) < 0) return TW_E_FAIL;
  TAG_LIST outer, inner;
  if (TWSMGetSMNeighbourEdgesOfFace(bendFace, &outer) < 0 || TWSMGetSMNeighbourEdgesOfFace(twin, &inner) < 0)
    return TW_E_FAIL;
  int cuts = 0;
  std::vector<int> innerVertices;
  for (int e : ValidTags(inner)) {
    std::array<QZ_tag_t, 2> v{};
    if (QZ_EDGE_ask_vertices(e, v.data())) return TW_E_FAIL;
    innerVertices.insert(innerVertices.end(), v.begin(), v.end());
  }
  for (int e : ValidTags(outer)) {
    std::array<QZ_tag_t, 2> vertices{};
    if (QZ_EDGE_ask_vertices(e, vertices.data())) return TW_E_FAIL;
    for (QZ_tag_t v : vertices) {
      double pv[3];
      if (!v || TWGetVertexPoint(v, pv)) return TW_E_FAIL;
      const TWPoint3 p = TWPointFrom(pv);
      for (int side : TWTopologyOf(v, TWFaceClass)) {
        if (TWSMHasSMLayerFaceAttribute(side, nullptr)) continue;
        // The partner across the sheet: the nearest end of the other layer's junction edges
        // on the same side face.
        int partner = 0;
        // With candidates 2 and 5 away on the same side face the one at 2 is taken; the test on
        // partner lets the first one in whatever its distance.
        double best = 0;
        TWPoint3 q{};
        for (int w : innerVertices) {
          double wp[3];
          if (!TWSMIsFaceOfEntity(w, side) || TWGetVertexPoint(w, wp)) continue;
          const double d = TWDistance(p, TWPointFrom(wp));
          if (!partner || d < best) partner = w, best = d, q = TWPointFrom(wp);
        }
        if (!partner) continue;
        // An edge that already runs from v to the partner bounds the slab here, so nothing is cut
        // and the count stays as it is.
        bool joined = false;
        for (int edge : TWTopologyOf(v, TWEdgeClass)) {
          std::array<QZ_tag_t, 2> ends{};
          if (QZ_EDGE_ask_vertices(edge, ends.data()) == QZ_ERROR_no_errors &&
              (ends[0] == partner || ends[1] == partner))
            joined = true;
        }
        if (joined) continue;
        const TWVector3 along = q - p;
        // The line starts at p with a unit direction, so its parameter is a length: p (0,0,0) and
        // q (0,0,2) give the direction (0,0,1) and the imprint range 0 to 2, which ends on the
        // partner.
        const QZ_LINE_sf_t line{{TWToKernel(p), TWToKernel(TWUnitVector(along))}};
        QZ_tag_t curve = 0;
        if (QZ_LINE_create(&line, &curve)) return TW_E_FAIL;
        CTWScratchEntity lineOwner(curve);
        TWKernelArray<QZ_tag_t> newEdges, newFaces;
        if (QZ_FACE_imprint_curve(side, curve, 0.0, TWLength(along), newEdges.count_out(), newEdges.out(),
                                  newFaces.count_out(), newFaces.out()))
          return TW_E_FAIL;
        ++cuts;
      }
    }
  }
  return cuts;
}

// Marks the ends of the junction edges with indices that FindCorrespondingEdgeOnCachedSheetBody
// later compares on the part and on the cached sheet. The marking therefore has to come before the
// sheet is made.
int TWSMTagBendBoundaryVertices(int bendFace) {
  int body = 0;
  if (QZ_FACE_ask_body(bendFace, &body) || !body) return TW_E_FAIL;
  TWSMID id{};
  if (const int s = TWSMGetSMID(bendFace, &id); s < 0) return s;
  TAG_LIST withId;
  if (!TWSMConvertIDtoFace(body, id, &withId) || withId.valid_count() == 0) return TW_E_FAIL;
  for (int f : ValidTags(withId)) {
    TAG_LIST edges;
    if (const int s = TWSMGetSMNeighbourEdgesOfFace(f, &edges); s < 0) return s;
    for (int e : ValidTags(edges)) {
      std::array<QZ_tag_t, 2> vertices{};
      if (QZ_EDGE_ask_vertices(e, vertices.data())) return TW_E_FAIL;
      for (QZ_tag_t v : vertices) {
        int index = 0;
        // A vertex that is already marked keeps its index, so running this twice or meeting a
        // vertex shared by two edges changes nothing.
        if (!v || TWSMGetSMTempIndex(v, &index)) continue;
        // The vertex's own tag serves as the index, which keeps different vertices of the part
        // apart.
        if (const int s = TWSMPutTemporarySMIndexAttribute(v, v); s < 0) return s;
      }
    }
  }
  return TW_OK;
}

// The caller is not told of a failure; it is at most traced, and the removal goes on.
void TWSMReplacePlanarFaceGeometry(int face, int plane) {
  double nv[3];
  QZ_PLANE_sf_t sf{};
  if (TWGetFaceNormalAtPoint(face, nullptr, nv) != 1) return;
  if (const int err = QZ_PLANE_ask(plane, &sf)) {
    Trace(err, __LINE__, __func__);
    return;
  }
  const TWVector3 n = TWVectorFrom(nv), a = TWVectorFrom(sf.basis_set.axis);
  // The cosine between the face normal and the plane's axis: near 1 they point the same way, near
  // -1 opposite ways. Its sign picks the sense below.
  const double along = TWDot(TWUnitVector(n), TWUnitVector(a));
  // Parallel alone is not enough. A normal (0,0,1) against an axis (0,0,-1) has a cosine of size
  // 1, but the z components differ by 2, so the geometry is still replaced.
  const bool sameComponents = std::fabs(n.x - a.x) <= tw::kParallelTolerance &&
                              std::fabs(n.y - a.y) <= tw::kParallelTolerance &&
                              std::fabs(n.z - a.z) <= tw::kParallelTolerance;
  // Already on the plane's own orientation: a copy would change nothing but the surface's tag.
  if (std::fabs(1 - std::fabs(along)) <= tw::kParallelTolerance * tw::kPointTolerance && sameComponents) return;
  QZ_tag_t copy = 0;
  if (const int err = QZ_ENTITY_copy(plane, &copy)) {
    Trace(err, __LINE__, __func__);
    return;
  }
  (void)QZ_PART_remove_geoms(0, 1, &copy);  // the copy is free geometry either way
  const QZ_tag_t faces[1] = {face};
  // The old surface has to come off before the new one can be attached.
  if (const int err = QZ_TOPOL_detach_geom(1, faces)) {
    Trace(err, __LINE__, __func__);
    return;
  }
  // For a plane facing the other way the false sense reverses its normal, so the face goes on
  // facing out of the part.
  const QZ_logical_t sense = along > 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  if (const int err = QZ_FACE_attach_surfs(1, faces, &copy, &sense)) Trace(err, __LINE__, __func__);
}

// Cuts the bend out and leaves what RebuildBendFace needs: the tags of the two cut faces in the
// sheet's bend attribute, and the same tags as temporary indices on the pieces of each side. The
// sheet has to be made beforehand, since its edges tell which new face belongs to which side.
int TWSMRemoveBendAndMore(int body, int operation, int mappingData, int bendFace, int sheet) {
  GRL::ResultType grl = GRL::kResultOk;
  // Without an operation, as when TWSTSMRemoveBendsOfFaces calls, the type stays 0 and no mapping
  // entries are added.
  const int operationType = operation ? GRL::OperationGetType(operation, &grl) : 0;
  TWSMID id{};
  if (const int s = TWSMGetSMID(bendFace, &id); s < 0) return s;
  TAG_LIST withId;
  if (!TWSMConvertIDtoFace(body, id, &withId) || withId.valid_count() == 0) return TW_E_FAIL;
  const std::vector<int> bendFaces = ValidTags(withId);
  TAG_LIST junction;
  for (int f : bendFaces)
    if (const int s = TWSMGetSMNeighbourEdgesOfFace(f, &junction); s < 0) return s;
  QZ_tag_t surface = 0;
  QZ_CYL_sf_t cylinder{};
  if (QZ_FACE_ask_surf(bendFaces[0], &surface) || !surface || QZ_CYL_ask(surface, &cylinder)) return TW_E_FAIL;
  // The axis and a point of the junction are read now, because the bend's faces are gone after the
  // cut.
  const TWVector3 axis = TWVectorFrom(cylinder.basis_set.axis);
  const std::vector<int> junctionEdges = ValidTags(junction);
  TWPoint3 p0, p1;
  if (junctionEdges.empty() || !TWSMGetEdgeVertexPoints(junctionEdges[0], &p0, &p1)) return TW_E_FAIL;

  bool ok = false;
  const std::set<int> before = FacesOf({body}, &ok);
  if (!ok) return TW_E_FAIL;
  std::vector<int> pieces;
  int result = TWSMCutOutBendSlab(body, bendFaces[0], &pieces);
  if (result < 0) return result;
  // When the cut reports no pieces, the faces are read from the part body itself.
  if (pieces.empty()) pieces.push_back(body);
  const std::set<int> after = FacesOf(pieces, &ok);
  if (!ok) return TW_E_FAIL;
  // The faces made by the cut are those that were not there before: {1, 2, 3} before and {1, 2, 7,
  // 8} after leave 7 and 8.
  std::vector<int> added;
  for (int f : after)
    if (!before.count(f)) added.push_back(f);

  TAG_LIST sheetWithId;
  if (!TWSMConvertIDtoFace(sheet, id, &sheetWithId) || sheetWithId.valid_count() == 0) return TW_E_FAIL;
  for (int F : ValidTags(sheetWithId)) {
    int attribute = 0;
    if (!TWSMHasSMBendAttribute(F, &attribute)) continue;
    std::vector<int> sideEdges[2];
    std::vector<int> edges;
    if (TWAskKernelList(QZ_FACE_ask_edges, F, &edges)) return TW_E_FAIL;
    for (int e : edges) {
      if (!IsLine(e)) continue;
      TWPoint3 a, b;
      if (!TWSMGetEdgeVertexPoints(e, &a, &b)) return TW_E_FAIL;
      const TWVector3 off = a - p0;
      // Measures how far the edge's end lies from the line through p0 along the axis. With the
      // axis (0,0,1) and p0 at the origin, an end at (0,0,5) is 0 away and goes to side 0, while
      // one at (3,4,5) is 5 away and goes to side 1.
      const bool onFirstLine = TWLength(off - TWDot(off, TWUnitVector(axis)) * TWUnitVector(axis)) <= kLinearTolerance;
      sideEdges[onFirstLine ? 0 : 1].push_back(e);
    }
    if (sideEdges[0].empty() || sideEdges[1].empty()) continue;
    std::vector<int> cut[2];
    for (int n : added)
      for (int k : {0, 1})
        for (int e : sideEdges[k]) {
          // A new face belongs to side k when one of its edges coincides with a straight edge of
          // the sheet's bend face on that side.
          bool identical = false;
          for (int ne : TWTopologyOf(n, TWEdgeClass)) identical = identical || TWSMAreEdgesIdentical(ne, e);
          if (identical) {
            cut[k].push_back(n);
            break;
          }
        }
    if (cut[0].empty() || cut[1].empty()) continue;
    // The first cut face of a side stands for all its pieces. Its tag goes into the bend attribute
    // as the first word of an id, with 0 as the second, and becomes the index on the other pieces.
    const int c[2] = {cut[0][0], cut[1][0]};
    const TWSMID face1{c[0], 0}, face2{c[1], 0};
    if (TWSMFABAttrSetFace1Id(&attribute, &face1, 0) || TWSMFABAttrSetFace2Id(&attribute, &face2, 0)) return TW_E_FAIL;
    for (int k : {0, 1})
      for (int g : cut[k]) (void)TWSMPutTemporarySMIndexAttribute(g, c[k]);  // marks that fail leave the removal whole
    // The straight edges of the cached bend face get the tag of the cut face they lie on; the
    // first side is tested first.
    for (int e : edges) {
      if (!IsLine(e)) continue;
      if (TWSMGetTopolDistance(e, c[0]) <= kLinearTolerance)
        (void)TWSMPutTemporarySMIndexAttribute(e, c[0]);
      else if (TWSMGetTopolDistance(e, c[1]) <= kLinearTolerance)
        (void)TWSMPutTemporarySMIndexAttribute(e, c[1]);
    }
    TWSMID searchId = id;
    for (int k : {0, 1}) {
      // For this operation type the connector planes are searched by the twin's id and not by the
      // bend's own.
      if (operationType == 12) {
        int twin = 0;
        if (const int s = TWSMFindCorrespondingFaceOnOtherLayer(F, &twin); s < 0) return s;
        if (const int s = TWSMGetSMID(twin, &searchId); s < 0) return s;
      }
      // A curved cut face cannot lie on a connector plane and stays as it was cut.
      if (!TWVYIsPlanar(c[k])) continue;
      TWPoint3 mid;
      double normal[3];
      if (const int s = TWSMGetThicknessFaceMidPoint(c[k], &mid); s < 0) return s;
      if (TWGetFaceNormalAtPoint(c[k], nullptr, normal) != 1) return TW_E_FAIL;
      int plane = 0;
      // A plane that is not found is no failure: the side keeps the surface the cut gave it.
      if (TWSMFindConnectorPlane(body, &plane, searchId, mid, TWVectorFrom(normal)) < 0 || !plane)
        continue;
      // All pieces of a side go onto the same plane, on which the coplanarity test in
      // TWSMCollectCoplanarFaceFragments relies.
      for (int g : cut[k]) {
        TWSMReplacePlanarFaceGeometry(g, plane);
        if (!operation) continue;
        GRL::MappingDataAddEntry(operation, mappingData, plane, g, &grl);
        if (grl) return GrlFailure(grl, __LINE__, __func__);
      }
    }
  }
  return result;
}

namespace {

// The words of the removal request.
constexpr std::size_t kSheetOut = 0, kSheetPartition = 4, kPartBody = 32, kOperation = 36, kFeature = 40,
                      kMappingData = 44;

// The order matters: the side faces are split before the slab is cut, the vertices marked before
// the sheet is made, and the sheet made before the cut destroys its source faces. A negative
// result leaves the toolkit's state to the caller, which rolls back to its mark.
int RemoveBend(void *request, int body, int operation, int feature) {
  TAG_LIST topologies;
  if (const int grl = TW_GRL_FeatureGetTopols(feature, operation, &topologies, nullptr, nullptr))
    return GrlFailure(grl, __LINE__, "TWSTSMRemoveBend");
  int bend = 0;
  for (int f : ValidTags(topologies)) {
    int props = 0;
    // The first bend face with this bit set stands for the bend; the others are found through its
    // id.
    if (TWSMHasSMBendAttribute(f, nullptr) && TWSMGetSMProps(f, &props) == 0 && (props & 4)) {
      bend = f;
      break;
    }
  }
  if (!bend) return TW_E_FAIL;
  // Side faces that run on through the bend into a flange leave its slab open; a cut across
  // the sheet at each mold line closes it, and the cut is taken out with the bend.
  const int cuts = TWSMSplitSideFacesAtMoldLines(bend);
  if (cuts < 0) return cuts;
  (void)TWSMTagBendBoundaryVertices(bend);  // unmarked vertices only cost the cached path later
  std::vector<int> faces;
  for (int f : ValidTags(topologies)) {
    QZ_class_t k = 0;
    if (QZ_ENTITY_ask_class(f, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_face) faces.push_back(f);
  }
  CTWScratchBody sheet;
  if (TWSMMakeOneSheetOfFaces(faces, "QZ_FACE_make_sheet_bodies", &sheet)) return TW_E_FAIL;
  // The sheet remembers the cuts, so that putting the bend back gives the side faces whole again.
  if (cuts > 0)
    for (int f : TWTopologyOf(sheet.Get(), TWFaceClass))
      if (TWSMHasSMBendAttribute(f, nullptr) && KrMSMPutAttribute(f, kTWSMSidesCutAtMoldLinesMarker))
        return TW_E_FAIL;
  const int result = TWSMRemoveBendAndMore(body, operation, TWRequestWord<int>(request, kMappingData), bend, sheet.Get());
  if (result < 0) return result;
  // The sheet has to be available to the later re-creation, so it moves to the partition the
  // request names.
  if (const int err = QZ_BODY_change_partition(sheet.Get(), TWRequestWord<int>(request, kSheetPartition)))
    return Trace(err, __LINE__, "TWSTSMRemoveBend"), TW_E_FAIL;
  // Ownership passes to the request only here, after every step has succeeded; until then the
  // scratch holder keeps the sheet.
  TWSetRequestWord<int>(request, kSheetOut, sheet.Release());
  return result;
}

}  // namespace

int TWSTSMRemoveBend(TWSTSMRemoveBendData *request) {
  if (!request) return TW_E_INVALIDARG;
  const int body = TWRequestWord<int>(request, kPartBody), operation = TWRequestWord<int>(request, kOperation),
            feature = TWRequestWord<int>(request, kFeature);
  if (!body || !operation || !feature) return TW_E_INVALIDARG;
  // A removal that fails part way leaves the toolkit as it found it (the export's partition mark
  // restores the part).
  GRL::ResultType grl = GRL::kResultOk;
  // The mark is set before RemoveBend adds any mapping entry, so a rollback takes those entries
  // back as well.
  const int mark = GRL::CreateMark(operation, &grl);
  if (grl) return GrlFailure(grl, __LINE__, __func__);
  const int result = RemoveBend(request, body, operation, feature);
  if (result < 0)
    GRL::RollToMark(operation, mark, &grl);
  // The mark is deleted after success and failure alike, and the status of this call does not
  // alter the answer.
  GRL::DeleteMark(operation, mark, &grl);
  return result;
}
