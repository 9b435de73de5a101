// Re-creation of a bend that history-free editing removed: for each outer bend face of the cached
// sheet, the far edges of the flanges on the part, the section, the bend body, the attributes
// carried over; then one unite, the side faces' attributes given back, radius and angle set and
// the bend's connector geometry taken away.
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
#include "bendedit/bend_rebuild.h"
#include "bendedit/bend_removal.h"
#include "bendedit/pending.h"
#include "flange/relief_edit.h"
#include "flange/relief_rebuild.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/connector_id.h"
#include "moniker/fab_accessors.h"
#include "moniker/relief_sync_attribute.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/twin_distance.h"

// The guard in TWSTSMRecreateBend sets and clears it, and RebuildBendFace reads it to decide
// whether the cached sheet itself is tried first. TWSTSMRemoveBendsOfFaces does not set it, so its
// bends are built from the section.
int TWSTSMRecreateBendInProgress = 0;

namespace {

using tw::kLinearTolerance;
// What the twin distance answers when it cannot measure.
constexpr double kUnmeasured = 1e5;

int Trace(int code, int line, const char *function) {
  TWTraceError(0, 0, code, nullptr, __FILE__, line, function);
  return code;
}

// 0 stands for a failed enquiry as well as for an entity that is neither face nor edge, so callers
// have a single value to test.
int BodyOf(int entity) {
  QZ_tag_t body = 0;
  QZ_class_t k = 0;
  if (QZ_ENTITY_ask_class(entity, &k)) return 0;
  if (k == QZ_CLASS_face) return QZ_FACE_ask_body(entity, &body) ? 0 : body;
  if (k == QZ_CLASS_edge) return QZ_EDGE_ask_body(entity, &body) ? 0 : body;
  return 0;
}

// The sheet thickness: the first face of the part whose distance to its twin can be measured.
double MeasureThickness(int body) {
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, body)) {
    if (!TWSMHasSMFaceAttribute(f, nullptr)) continue;
    double d = 0;
    // The upper limit turns away the 1e5 answered when nothing could be measured, the lower one a
    // distance of practically nothing; either way the next face is tried.
    if (TWSMGetDistanceToOtherLayerFace(f, &d) == 1 && d > kLinearTolerance && d < kUnmeasured) return d;
  }
  return 0.0;
}

bool CarriesId(int geometry, const TWSMID &id) {
  int words[2] = {0, 0};
  return TWSMHasConnectorIdAttribute(geometry, words) && words[0] == id.word0 && words[1] == id.word1;
}

int DeleteNoMerge(int edge, int def) {
  int deleted = 0;
  return QZ_ENTITY_delete_attribs(edge, def, &deleted) ? TW_E_FAIL : TW_OK;
}

// The unite of the new bend bodies (and the flange bodies the removal split off) with the part.
int Unite(int body, std::vector<int> tools, int partition) {
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  // Edges imprinted by the unite are kept, and a result in several separate pieces is accepted.
  options.merge_imprinted = QZ_LOGICAL_false;
  options.allow_disjoint = QZ_LOGICAL_true;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  int err = TW_QZ_BODY_boolean_2(body, static_cast<int>(tools.size()), tools.data(), &options, nullptr,
                                 results.Out());
  // Only tools lying in another partition earn a second try: they are moved to the part's
  // partition and the same unite is run again. Any other error fails at once.
  if (err == QZ_ERROR_different_partitions) {
    for (int t : tools)
      if (QZ_BODY_change_partition(t, partition)) return TW_E_FAIL;
    err = TW_QZ_BODY_boolean_2(body, static_cast<int>(tools.size()), tools.data(), &options, nullptr, results.Out());
  }
  return err ? TW_E_FAIL : TW_OK;
}

// Per bend face of the cached sheet: what the rebuild found for it.
struct BendFaceWork {
  int I = 0, L = 0;
  TWSMID id{}, otherId{};
  // The cut faces on the part, as tags read from the bend attribute. In all the pairs here index 0
  // is the first flange and 1 the second.
  int adj[2] = {0, 0};
  int farEdge[2] = {0, 0};
  int cachedEdge[2] = {0, 0};
  // Unit normals of the cut faces; their sum gives the direction from the axis to the arc's
  // middle.
  TWVector3 n[2];
};

// One state serves all bend faces of a rebuild. The new bodies and bend faces pile up over the
// calls for the single unite afterwards, while the cylinder, the sheets and the last ids are
// overwritten from one bend face to the next.
struct RebuildState {
  int body = 0, partition = 0, noMerge = 0;
  double T = 0;
  QZ_CYL_sf_t record{};
  CTWScratchEntity cylinder;
  std::array<CTWScratchBody, 4> sheets;
  std::vector<CTWScratchBody> newBodies;
  TAG_LIST newBendFaces;
  int segment = 0;
  // Set when the cached body was placed directly; if there are no new bodies either, the unite and
  // the steps on its result are skipped.
  int done = 0;
  TWSMID lastId{}, lastOtherId{};
};

// The cylinder the bend is to have: its connector cylinder on the part (the other layer's grown by
// T), else the old face's own.
int ChooseCylinder(RebuildState &s, const BendFaceWork &w) {
  // The old face's own cylinder is read first as the fallback; a connector found below overwrites
  // it.
  QZ_tag_t surface = 0;
  QZ_class_t k = 0;
  if (QZ_FACE_ask_surf(w.I, &surface) == QZ_ERROR_no_errors && surface &&
      QZ_ENTITY_ask_class(surface, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_cyl &&
      QZ_CYL_ask(surface, &s.record))
    return TW_E_FAIL;
  std::vector<int> geoms;
  if (TWAskKernelList(QZ_PART_ask_geoms, s.body, &geoms)) return TW_E_FAIL;
  const auto find = [&](const TWSMID &id) {
    for (int g : geoms) {
      QZ_class_t c = 0;
      if (QZ_ENTITY_ask_class(g, &c) == QZ_ERROR_no_errors && c == QZ_CLASS_cyl && CarriesId(g, id)) return g;
    }
    return 0;
  };
  if (const int own = find(w.id)) {
    if (QZ_CYL_ask(own, &s.record)) return TW_E_FAIL;
  } else if (const int other = find(w.otherId)) {
    if (QZ_CYL_ask(other, &s.record)) return TW_E_FAIL;
    // The record has to hold the outer radius, and the other layer's cylinder has the inner one:
    // radius 3 with T 2 becomes 5.
    s.record.radius += s.T;
  }
  if (QZ_CYL_create(&s.record, s.cylinder.Out())) return TW_E_FAIL;
  return TW_OK;
}

// The far edge of each side: of the cut face's edges towards a sheet-metal face, the one farthest
// from the other side's cut face, where the outer bend face starts. Edges not towards a thickness
// face between bends lose their no-merge marks.
int FindFarEdges(RebuildState &s, BendFaceWork &w) {
  for (int k = 0; k < 2; ++k) {
    if (!TWGetFaceUnitNormal(w.adj[k], &w.n[k])) return TW_E_FAIL;
    std::vector<int> edges;
    if (TWAskKernelList(QZ_FACE_ask_edges, w.adj[k], &edges)) return TW_E_FAIL;
    double best = 0.0;
    int far = 0;
    for (int e : edges) {
      const int across = TWSMGetOtherFaceOfEdge(e, w.adj[k]);
      if (!TWSMIsThicknessFaceBetweenBends(across) && DeleteNoMerge(e, s.noMerge)) return TW_E_FAIL;
      if (!across || !TWSMHasSMFaceAttribute(across, nullptr)) continue;
      // Starting from 0 with a strict comparison, an edge that touches the other cut face is never
      // chosen. For a quarter bend with radii 1 and 3 the inner edge lies about 1.41 from the
      // other cut face and the outer one about 3.16, so the outer edge is kept.
      const double d = TWSMGetTopolDistance(e, w.adj[1 - k]);
      if (d > best) best = d, far = e;
    }
    // A side without a far edge has nothing to build the bend on.
    if (!far) return TW_E_FAIL;
    w.farEdge[k] = far;
    (void)FindCorrespondingEdgeOnCachedSheetBody(far, w.I, &w.cachedEdge[k]);  // none: no names to carry
  }
  return TW_OK;
}

// One bend face: its segments built and added to the new bodies.
int RebuildBendFace(RebuildState &s, int I, TAG_LIST *newFaces) {
  BendFaceWork w;
  w.I = I;
  int props = 0;
  if (const int r = TWSMGetSMProps(I, &props); r < 0) return r;
  if (const int r = TWSMFindCorrespondingFaceOnOtherLayer(I, &w.L); r < 0) return r;
  if (const int r = TWSMGetSMID(I, &w.id); r < 0) return r;
  if (w.L) (void)TWSMGetSMID(w.L, &w.otherId);  // an unreadable twin id matches no connector
  int attribute = 0;
  if (!TWSMHasSMBendAttribute(I, &attribute)) return TW_E_FAIL;
  TWSMID face1{}, face2{};
  if (TWSMFABAttrGetFace1Id(&attribute, &face1) || TWSMFABAttrGetFace2Id(&attribute, &face2)) return TW_E_FAIL;
  // The first words hold the tags of the cut faces, put there by TWSMRemoveBendAndMore, and not
  // ids. A zero leaves nothing to build from.
  w.adj[0] = face1.word0, w.adj[1] = face2.word0;
  if (!w.adj[0] || !w.adj[1]) return TW_E_FAIL;
  // Kept for the end of the rebuild, where the connector geometry with these ids is removed. Set
  // this early, they are there after the return for a reused body too.
  s.lastId = w.id, s.lastOtherId = w.otherId;
  if (ChooseCylinder(s, w)) return TW_E_FAIL;
  const double R = s.record.radius;
  const TWDirection3 axis = TWUnit(TWVectorFrom(s.record.basis_set.axis));
  if (const int r = FindFarEdges(s, w); r < 0) return r;

  // The neighbours are copied before the relief step works on the part at this edge. That step
  // takes the far edge by address, so later code has to read w.farEdge again and not an older
  // copy.
  for (int k = 0; k < 2; ++k) {
    int pair[2] = {0, 0};
    if (const int r = TWSMCacheFacesBesideBendEdge(w.farEdge[k], pair); r < 0) return r;
    // Slots 0 and 1 belong to the first flange, 2 and 3 to the second.
    s.sheets[2 * k].Reset(pair[0]);
    s.sheets[2 * k + 1].Reset(pair[1]);
    if (const int r = TWSTSMRebuildBendReliefAtEdge(&w.farEdge[k], I); r < 0) return r;
  }
  // After a successful reuse the placed faces are already in newFaces and no body is added for the
  // unite. Any other answer, a failure included, falls through to the section build.
  if (TWSTSMRecreateBendInProgress == 1) {
    int done = 0;
    const int r = TWSTSMReuseCachedBendBody(s.body, w.adj, w.farEdge, I, &done, newFaces);
    if (r == TW_OK && done) {
      s.done = 1;
      return TW_OK;
    }
  }
  TAG_LIST fragments[2], fragmentEdges[2];
  for (int k = 0; k < 2; ++k)
    if (const int r = TWSMCollectCoplanarFaceFragments(w.farEdge[k], s.body, w.adj[k], &fragments[k], &fragmentEdges[k]);
        r < 0)
      return r;

  // Each pass builds one segment of the bend. The first runs between the far edges found above;
  // later ones keep the far edge of one side and take the next fragment edge on the other. With
  // two fragment edges on side 0, none on side 1 and segment at 0, three segments are built before
  // the index reaches 2 and the loop ends. Fragments on both sides or on neither end it after the
  // first.
  for (;;) {
    for (int k = 0; k < 2; ++k)
      if (const int r = TWSMCleanUpEdgesAtRemovedBend(&w.farEdge[k]); r < 0) return r;
    int bendAttribute = 0;
    double NF = 0;
    if (!TWSMHasSMBendAttribute(I, &bendAttribute) || TWSMFABAttrGetNF(&bendAttribute, &NF)) return TW_E_FAIL;
    // Section, flags and directions start from zero in each pass, because the section builder only
    // sets the flags and never clears them.
    TWSMBendSectionPoints section{};
    int six = 0, trim = 0;
    double dirs[6] = {0, 0, 0, 0, 0, 0};
    if (const int r = TWSMBuildBendSectionGeometry(w.farEdge[0], w.farEdge[1], I, axis, s.T, R, NF, &section, &six,
                                                   &trim, dirs);
        r < 0)
      return r;
    // In the four-point form P[4] is free for the arc's middle; with six points it is already a
    // corner. Cut-face normals (1,0,0) and (0,1,0) with R 5 put it about (3.54, 3.54, 0) from the
    // cylinder's location, which is at distance R from the axis.
    if (!six)
      section.P[4] = TWPointFrom(s.record.basis_set.location) + R * TWUnitVector(w.n[0] + w.n[1]);
    int bendBody = 0;
    if (const int r = TWSMBuildBendBody(s.cylinder.Get(), six ? 6 : 4, &section, s.T, trim, dirs, &bendBody); r < 0)
      return r;
    // The state takes the body over before the attributes are carried across, so a failure there
    // leaves no body without an owner.
    s.newBodies.emplace_back(bendBody);
    if (const int r = TWSMTransferBendAttributesToNewBend(I, w.L, bendBody, w.farEdge, w.cachedEdge); r < 0)
      return r;
    std::vector<int> faces, edges;
    if (TWAskKernelList(QZ_BODY_ask_faces, bendBody, &faces) || TWAskKernelList(QZ_BODY_ask_edges, bendBody, &edges))
      return TW_E_FAIL;
    for (int f : faces)
      if (TWSMHasSMBendAttribute(f, nullptr)) s.newBendFaces.add(f);
    // Edges that border a layer face are passed over. The others get the no-merge mark, which
    // RejoinSideFacesAtMoldLines later takes off again where it joins side faces.
    for (int e : edges) {
      if (TWSMGetLayerFaceOfEdge(e)) continue;
      QZ_tag_t mark = 0;
      if (QZ_ATTRIB_create_empty(e, s.noMerge, &mark)) return TW_E_FAIL;
    }
    const int with0 = fragmentEdges[0].valid_count(), with1 = fragmentEdges[1].valid_count();
    if ((with0 > 0) == (with1 > 0)) break;
    const int side = with0 > 0 ? 0 : 1;
    std::vector<int> more;
    for (int i = 0; i < fragmentEdges[side].count(); ++i)
      if (fragmentEdges[side][i]) more.push_back(fragmentEdges[side][i]);
    if (s.segment >= static_cast<int>(more.size())) break;
    w.farEdge[side] = more[s.segment++];
    if (FindCorrespondingEdgeOnCachedSheetBody(w.farEdge[side], I, &w.cachedEdge[side]) != TW_OK) break;
    if (const int r = TWSTSMRebuildBendReliefAtEdge(&w.farEdge[side], I); r < 0) return r;
  }
  return TW_OK;
}

}  // namespace

int KrMGetSTSMBendReliefAttributeEntitiesFromBendFace(int bendFace, TAG_LIST *entities, int flag) {
  if (!entities) return TW_E_INVALIDARG;
  const int body = BodyOf(bendFace);
  if (!body) return TW_E_FAIL;
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, body)) {
    if (!TWSMIsSTSMBendReliefEntity(f, flag)) continue;
    std::set<TWSMFaceSetRecord> records;
    TAG_LIST bends;
    if (KrMGetSTSMBendReliefAttributeInfo(f, &records, &bends, flag) < 0) return TW_E_FAIL;
    if (bends.find(bendFace) >= 0) entities->add(f);
  }
  return TW_OK;
}

int TWSMFindAdjacentThicknessFaceFromBendRelief(const TAG_LIST &reliefs, std::vector<int> *faces) {
  if (!faces) return TW_E_INVALIDARG;
  for (int i = 0; i < reliefs.count(); ++i) {
    if (!reliefs[i]) continue;
    // The search runs over the whole vector, entries from the caller included, so a face beside
    // two reliefs is stored once.
    for (int n : TWTopologyOf(reliefs[i], TWFaceClass))
      if (!TWSMHasSMLayerFaceAttribute(n, nullptr) && !TWSMIsSTSMBendReliefEntity(n, 0) &&
          !TWSMHasSMBendAttribute(n, nullptr) && std::find(faces->begin(), faces->end(), n) == faces->end())
        faces->push_back(n);
  }
  return TW_OK;
}

int FindCorrespondingEdgeOnCachedSheetBody(int edge, int face, int *found) {
  std::array<QZ_tag_t, 2> v{};
  if (const int err = QZ_EDGE_ask_vertices(edge, v.data())) return Trace(err, __LINE__, __func__);
  int a = 0, b = 0;
  // A missing or unmarked vertex counts as no match, not as an error. *found is then left as it
  // was, so the caller has to preset it.
  if (!v[0] || !v[1] || !TWSMGetSMTempIndex(v[0], &a) || !TWSMGetSMTempIndex(v[1], &b)) return TW_OK;
  TWKernelArray<QZ_tag_t> edges;
  if (const int err = QZ_FACE_ask_edges(face, edges.count_out(), edges.out())) return Trace(err, __LINE__, __func__);
  for (QZ_tag_t e : edges) {
    std::array<QZ_tag_t, 2> w{};
    if (const int err = QZ_EDGE_ask_vertices(e, w.data())) return Trace(err, __LINE__, __func__);
    int c = 0, d = 0;
    if (!w[0] || !w[1] || !TWSMGetSMTempIndex(w[0], &c) || !TWSMGetSMTempIndex(w[1], &d)) continue;
    // The edge and its copy may run in opposite directions: ends 12 and 15 match 15 and 12.
    if ((a == c && b == d) || (a == d && b == c)) {
      *found = e;
      return TW_OK;
    }
  }
  return TW_OK;
}

int TWSMCollectCoplanarFaceFragments(int edge, int body, int flatFace, TAG_LIST *faces, TAG_LIST *edges) {
  faces->purge();
  edges->purge();
  const int F = TWSMGetOtherFaceOfEdge(edge, flatFace);
  TWSMID id{};
  if (const int r = TWSMGetSMID(F, &id); r < 0) return r;
  std::vector<int> all;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &all)) return TW_E_FAIL;
  for (int g : all) {
    // The flat face itself is left out, so the lists hold only further pieces. The index value
    // compared here is the tag that TWSMRemoveBendAndMore puts on the cut faces of a side.
    if (g == flatFace || TWSMHasSMLayerFaceAttribute(g, nullptr) || !TWSMHasTemporarySMIndexAttributeValue(g, flatFace) ||
        TWSMArePlanarFacesCoplanar(g, flatFace) != 1)
      continue;
    std::vector<int> gEdges;
    if (TWAskKernelList(QZ_FACE_ask_edges, g, &gEdges)) return TW_E_FAIL;
    for (int e : gEdges) {
      const int across = TWSMGetOtherFaceOfEdge(e, g);
      TWSMID acrossId{};
      if (!across || !TWSMHasSMFaceAttribute(across, nullptr) || TWSMGetSMID(across, &acrossId) < 0 ||
          !TWSMIsSameSMID(&acrossId, &id))
        continue;
      // One edge per piece is enough, and the break after it keeps the two lists in step.
      // RebuildBendFace can build a further bend segment on each such edge.
      faces->add(g);
      edges->add(e);
      break;
    }
  }
  return TW_OK;
}

namespace {

// Joins each side face of the rebuilt bends with the side faces of the tab and flange it continues
// (one plane), as they were before the removal cut them at the mold lines.
int RejoinSideFacesAtMoldLines(const RebuildState &s) {
  std::vector<QZ_tag_t> seams;
  for (int i = 0; i < s.newBendFaces.count(); ++i) {
    const int bend = s.newBendFaces[i];
    // The list was filled before the unite, which may have replaced a face.
    if (!bend || !TWEntityExists(bend)) continue;
    for (int side : TWTopologyOf(bend, TWFaceClass)) {
      if (TWSMHasSMLayerFaceAttribute(side, nullptr) || TWSMHasSMBendAttribute(side, nullptr)) continue;
      for (int e : TWTopologyOf(side, TWEdgeClass)) {
        const int across = TWSMGetOtherFaceOfEdge(e, side);
        if (!across || TWSMHasSMLayerFaceAttribute(across, nullptr) || TWSMHasSMBendAttribute(across, nullptr) ||
            !TWSMArePlanarFacesCoplanar(side, across))
          continue;
        // The mark has to go first, so that the seam can be removed as a redundant edge.
        if (DeleteNoMerge(e, s.noMerge)) return TW_E_FAIL;
        seams.push_back(e);
      }
    }
  }
  if (seams.empty()) return TW_OK;
  // All seams go in one call after the walk, since deleting an edge during it would change the
  // faces being walked.
  if (const int err = QZ_TOPOL_delete_redundant_2(static_cast<int>(seams.size()), seams.data()))
    return Trace(err, __LINE__, __func__), TW_E_FAIL;
  return TW_OK;
}

// RemoveBend puts the marker on the sheet's bend faces when it had to split side faces. One marked
// face is enough; without any, the side faces keep their seams.
bool CutAtMoldLines(int cachedSheet) {
  for (int f : TWTopologyOf(cachedSheet, TWFaceClass))
    if (KrMSMHasAttributeValue(f, kTWSMSidesCutAtMoldLinesMarker) == 1) return true;
  return false;
}

}  // namespace

int TWSTSMRebuildBendsFromCachedSheet(int body, int cachedSheet, int /*ignored*/, TAG_LIST *newFaces) {
  RebuildState s;
  s.body = body;
  QZ_tag_t partition = 0, noMerge = 0;
  if (QZ_ENTITY_ask_partition(body, &partition) || !partition ||
      QZ_ATTDEF_find(tw::kNoMergeAttributeName, &noMerge) || !noMerge)
    return TW_E_FAIL;
  s.partition = partition, s.noMerge = noMerge;
  s.T = MeasureThickness(body);
  std::vector<int> cachedFaces;
  if (TWAskKernelList(QZ_BODY_ask_faces, cachedSheet, &cachedFaces)) return TW_E_FAIL;
  // The flange bodies the removal split off, found from the cut faces, go into the unite.
  std::set<int> flangeBodies;
  for (int I : cachedFaces) {
    int props = 0;
    // Only the outer face of a bend is to be built on, since RebuildBendFace reaches the other
    // layer through w.L.
    if (!TWSMHasSMBendAttribute(I, nullptr) || TWSMGetSMProps(I, &props) < 0 || (props & 2)) continue;
    // The cut faces' bodies are looked up before the bend is built. Several bends may end on the
    // same flange body, and the set makes it a tool only once.
    int attribute = 0;
    TWSMID f1{}, f2{};
    if (TWSMHasSMBendAttribute(I, &attribute) && !TWSMFABAttrGetFace1Id(&attribute, &f1) &&
        !TWSMFABAttrGetFace2Id(&attribute, &f2))
      for (int f : {f1.word0, f2.word0})
        if (const int b = f ? BodyOf(f) : 0; b && b != body) flangeBodies.insert(b);
    if (const int r = RebuildBendFace(s, I, newFaces); r < 0) return r;
  }

  if (!s.newBodies.empty() || !s.done) {
    std::vector<int> tools;
    for (CTWScratchBody &b : s.newBodies) tools.push_back(b.Get());
    tools.insert(tools.end(), flangeBodies.begin(), flangeBodies.end());
    if (Unite(body, tools, partition)) return TW_E_FAIL;
    for (CTWScratchBody &b : s.newBodies) b.Release();  // consumed by the unite
    int sheets[4];
    for (int k = 0; k < 4; ++k) sheets[k] = s.sheets[k].Get();
    if (const int r = TWSMRestoreFaceAttributesFromCache(&s.newBendFaces, sheets); r < 0) return r;
    if (CutAtMoldLines(cachedSheet))
      if (const int r = RejoinSideFacesAtMoldLines(s); r < 0) return r;
    for (int i = 0; i < s.newBendFaces.count(); ++i) {
      int f = s.newBendFaces[i], attribute = 0;
      if (!f || !TWSMHasSMBendAttribute(f, &attribute)) continue;
      double angle = 0;
      // An angle that cannot be measured leaves the stored one in place, while a radius that
      // cannot be read or stored is a failure. Both are taken from the faces after the unite.
      if (TWSMMeasureBendFaceAngle(f, &angle) == TW_OK && TWSMFABAttrSetBendAngle(&attribute, angle, 1))
        return TW_E_FAIL;
      QZ_tag_t surface = 0;
      QZ_CYL_sf_t cyl{};
      if (QZ_FACE_ask_surf(f, &surface) || !surface || QZ_CYL_ask(surface, &cyl) ||
          TWSMFABAttrSetRadius(&attribute, cyl.radius, 1))
        return TW_E_FAIL;
    }
    // The neighbours are asked for only after the seams are gone, so rejoined side faces are
    // listed whole and not as pieces.
    for (int i = 0; i < s.newBendFaces.count(); ++i) {
      const int f = s.newBendFaces[i];
      if (!f || !TWSMHasSMBendAttribute(f, nullptr)) continue;
      newFaces->add(f);
      for (int n : TWTopologyOf(f, TWFaceClass))
        if (!TWSMHasSMLayerFaceAttribute(n, nullptr)) newFaces->add(n);
    }
  }
  // This runs after a reuse too. It has to come last, because ChooseCylinder takes the radius from
  // these connectors.
  std::vector<int> geoms, mine;
  if (TWAskKernelList(QZ_PART_ask_geoms, body, &geoms)) return TW_E_FAIL;
  for (int g : geoms)
    if (CarriesId(g, s.lastId) || CarriesId(g, s.lastOtherId)) mine.push_back(g);
  if (!mine.empty()) {
    if (QZ_PART_remove_geoms(body, static_cast<int>(mine.size()), mine.data()) ||
        QZ_ENTITY_delete(static_cast<int>(mine.size()), mine.data()))
      return TW_E_FAIL;
  }
  return TW_OK;
}

int TWSTSMRecreateBend(TWSTSMRecreateBendRequest *request) {
  if (!request) return TW_E_INVALIDARG;
  // The destructor clears the flag on every return, failures included.
  struct InProgress {
    InProgress() { TWSTSMRecreateBendInProgress = 1; }
    ~InProgress() { TWSTSMRecreateBendInProgress = 0; }
  } inProgress;
  TAG_LIST newFaces;
  int result = TWSTSMRebuildBendsFromCachedSheet(request->body, request->sheetBody, 1, &newFaces);
  if (result < 0) return result;
  // The relief change gets newFaces by address, so the count and the neighbours are taken after
  // it.
  if (request->changeRelief) {
    result = TWSTSMModifyBendRelief(&newFaces, request->reliefKind, request->reliefLength1, request->reliefLength2);
    if (result < 0) return result;
  }
  request->newFaceCount = newFaces.valid_count();
  int bend = 0;
  std::vector<int> list;
  for (int i = 0; i < newFaces.count(); ++i)
    if (newFaces[i]) list.push_back(newFaces[i]);
  for (int f : list) {
    if (!bend && TWSMHasSMBendAttribute(f, nullptr)) bend = f;
    for (int n : TWTopologyOf(f, TWFaceClass))
      if (std::find(list.begin(), list.end(), n) == list.end()) request->neighbours.insert(n);
  }
  request->neighbourCount = static_cast<int>(request->neighbours.size());
  TAG_LIST reliefs;
  if (bend) {
    if (KrMGetSTSMBendReliefAttributeEntitiesFromBendFace(bend, &reliefs, 0) < 0) return TW_E_FAIL;
    for (int i = 0; i < reliefs.count(); ++i)
      if (reliefs[i]) request->neighbours.insert(reliefs[i]);
  }
  std::vector<int> thickness;
  (void)TWSMFindAdjacentThicknessFaceFromBendRelief(reliefs, &thickness);  // answers only 0 here
  std::vector<int> geoms;
  if (TWAskKernelList(QZ_PART_ask_geoms, request->body, &geoms)) return TW_E_FAIL;
  // The marks stay while some geometry still carries a connector id, because the re-creation of
  // another removed bend matches its edges and fragments by them. A part without any geometry is
  // left alone as well.
  if (!geoms.empty() && std::none_of(geoms.begin(), geoms.end(), [](int g) { return TWSMHasConnectorIdAttribute(g, nullptr); }))
    if (const int r = TWSMRemoveAllTemporarySMIndexAttributes(request->body); r < 0) return r;
  for (int f : list) request->newFaces.insert(f);
  for (int f : thickness) request->neighbours.insert(f);
  return result;
}

// Takes the bend out and rebuilds it at once, with a sheet held only for this call. *bendFace ends
// as the new face with the old id, or stays unchanged when none of the new faces has it.
int TWSTSMRemoveBendsOfFaces(int *bendFace) {
  if (!bendFace || !*bendFace) return TW_E_INVALIDARG;
  const int bend = *bendFace;
  const int body = BodyOf(bend);
  if (!body) return TW_E_FAIL;
  // Read while the old face still exists; the id is what links it to the new one at the end.
  TWSMID id{};
  if (const int r = TWSMGetSMID(bend, &id); r < 0) return r;
  TAG_LIST slab;
  if (const int r = TWSMCollectSlabFacesOfFace(bend, &slab); r < 0) return r;
  (void)TWSMTagBendBoundaryVertices(bend);  // unmarked vertices only cost names later
  std::vector<int> faces;
  for (int i = 0; i < slab.count(); ++i)
    if (slab[i]) faces.push_back(slab[i]);
  // The sheet is made after the vertices are marked, because
  // FindCorrespondingEdgeOnCachedSheetBody compares the marks on the part with those on the sheet.
  CTWScratchBody sheet;
  if (TWSMMakeOneSheetOfFaces(faces, "QZ_FACE_make_sheet_bodies", &sheet)) return TW_E_FAIL;
  if (const int r = TWSMRemoveBendAndMore(body, 0, 0, bend, sheet.Get()); r < 0) return r;
  TAG_LIST newFaces;
  const int result = TWSTSMRebuildBendsFromCachedSheet(body, sheet.Get(), 0, &newFaces);
  if (result < 0) return result;
  for (int i = 0; i < newFaces.count(); ++i) {
    const int f = newFaces[i];
    if (!f || !TWSMHasSMBendAttribute(f, nullptr)) continue;
    TWSMID fid{};
    if (const int r = TWSMGetSMID(f, &fid); r < 0) return r;
    if (TWSMIsSameSMID(&fid, &id)) {
      *bendFace = f;
      break;
    }
  }
  return result;
}
