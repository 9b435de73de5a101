// The completion of a rib to next from its three sheets. The material it adds is the cells of
// space that the target, the two cap sheets and the side sheet enclose in front of the kept side
// faces. By default the cells are the regions of one general body made of the target and the
// sheets: those behind the kept faces are made solid, the faces that then part no solid from void
// go, and the manifold pieces are united again. The other way, kept to compare the two, finds the
// cells as solids: the slab between the caps less the target, cut by the side sheet. A piece in
// front of a kept face (and not behind it too) that stays clear of the slab's rim is enclosed; a
// piece reaching the rim would be open to the space outside the caps, which never becomes material.
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/kernel_call_names.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/rib_completion.h"
#include "surfacing/rib_face_sets.h"
#include "surfacing/rib_state.h"
#include "surfacing/rib_void_enclosure.h"
#include "surfacing/thin_cap_wires.h"

namespace {

// How far a probe stands off a kept face to tell the cells on its two sides.
constexpr double kProbeStandOff = 1e-4;
// Probes per parameter direction of a face, at the middles of equal steps.
constexpr int kProbeSteps = 4;

using Plane = TWPlane;

struct Probe {
  TWPoint3 at{0, 0, 0};
  TWVector3 normal{0, 0, 0};  // the face's, as the face is oriented
};

// Points inside the face on a grid over its parameter box, with the face's normal there.
bool ProbesOf(int face, std::vector<Probe> *out) {
  out->clear();
  QZ_UVBOX_t box{};
  QZ_tag_t surf = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_FACE_find_uvbox(face, &box) != QZ_ERROR_no_errors ||
      QZ_FACE_ask_oriented_surf(face, &surf, &sense) != QZ_ERROR_no_errors || !surf)
    return false;
  std::vector<Probe> grid;
  std::vector<QZ_VECTOR_t> points;
  for (int i = 0; i < kProbeSteps; ++i)
    for (int j = 0; j < kProbeSteps; ++j) {
      const double fu = (i + 0.5) / kProbeSteps, fv = (j + 0.5) / kProbeSteps;
      const QZ_UV_t uv{{box.param[0] + fu * (box.param[2] - box.param[0]),
                        box.param[1] + fv * (box.param[3] - box.param[1])}};
      QZ_VECTOR_t p{}, n{};
      if (QZ_SURF_eval_with_normal(surf, uv, 0, 0, QZ_LOGICAL_false, &p, &n) != QZ_ERROR_no_errors) return false;
      Probe probe{TWPointFrom(p), TWVectorFrom(n)};
      if (!sense) probe.normal = -probe.normal;
      grid.push_back(probe);
      points.push_back(p);
    }
  const QZ_FACE_contains_vectors_o_t options{2, 0.0};
  TWKernelArray<QZ_tag_t> where;
  if (QZ_FACE_contains_vectors(face, &options, static_cast<int>(points.size()), points.data(), where.out()) !=
      QZ_ERROR_no_errors)
    return false;
  for (size_t k = 0; k < grid.size(); ++k)
    if (where[k] == face) out->push_back(grid[k]);
  return true;
}

// The piece that holds the point inside it, -1 for none.
int PieceHolding(const std::vector<int> &pieces, const TWPoint3 &point) {
  const QZ_VECTOR_t v = TWToKernel(point);
  for (size_t i = 0; i < pieces.size(); ++i) {
    int containment = 0;
    QZ_tag_t topol = 0;
    if (QZ_BODY_contains_vector(pieces[i], &v, &containment, &topol) == QZ_ERROR_no_errors &&
        containment == QZ_containment_in_c)
      return static_cast<int>(i);
  }
  return -1;
}

bool OnRim(int piece, const std::vector<Plane> &rim) {
  for (int v : TWTopologyOf(piece, TWVertexClass)) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_VERTEX_ask_point(v, &point) != QZ_ERROR_no_errors || QZ_POINT_ask(point, &sf) != QZ_ERROR_no_errors)
      return true;  // a piece that cannot be read is not taken
    for (const Plane &p : rim)
      if (std::fabs(TWDot(p.normal, TWPointFrom(sf.position) - p.point)) < tw::kLinearTolerance) return true;
  }
  return false;
}

bool HasAttribute(int entity, int def) {
  int n = 0;
  TWKernelArray<QZ_tag_t> found;
  return QZ_ENTITY_ask_attribs(entity, def, &n, found.out()) == QZ_ERROR_no_errors && n > 0;
}

// Marked faces of the side sheet with no kept neighbour bound no cell of the rib: they go first,
// in passes while the sheet would fall apart.
bool DropLooseMarkedFaces(int sheet, int keep, int mark) {
  std::vector<int> loose;
  for (int f : TWTopologyOf(sheet, TWFaceClass)) {
    if (!HasAttribute(f, mark)) continue;
    bool besideKept = false;
    for (int g : TWTopologyOf(f, TWFaceClass)) besideKept = besideKept || HasAttribute(g, keep);
    if (!besideKept) loose.push_back(f);
  }
  return TWDeleteSheetFacesInPasses(static_cast<int>(loose.size()), loose.data()) == QZ_ERROR_no_errors;
}

void DropWorkingAttributes(int body) {
  for (int f : TWTopologyOf(body, TWFaceClass))
    for (int def : {TW_get_keep_attribute_definition(), TW_get_mark_attribute_definition(),
                    TW_get_delete_attribute_definition()}) {
      int n = 0;
      (void)QZ_ENTITY_delete_attribs(f, def, &n);
    }
}

// The slab between the caps: the top cap swept to the bottom one. Its top and bottom faces take
// the caps' names; rim receives the planes of its four sides.
bool MakeSlab(int top, int bottom, CTWScratchBody *slab, std::vector<Plane> *rim) {
  const std::vector<int> topFaces = TWTopologyOf(top, TWFaceClass), bottomFaces = TWTopologyOf(bottom, TWFaceClass);
  Plane topPlane, bottomPlane;
  if (topFaces.size() != 1 || bottomFaces.size() != 1 || !TWGetFacePlane(topFaces[0], &topPlane) ||
      !TWGetFacePlane(bottomFaces[0], &bottomPlane))
    return false;
  const TWVector3 gap = TWDot(topPlane.normal, bottomPlane.point - topPlane.point) * topPlane.normal;
  if (!(TWLength(gap) > tw::kLinearTolerance)) return false;
  if (QZ_ENTITY_copy(top, slab->Out()) != QZ_ERROR_no_errors) return false;
  const std::vector<int> own = TWTopologyOf(slab->Get(), TWFaceClass);
  const QZ_VECTOR_t path = TWToKernel(gap);
  int n = 0, check = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  if (QZ_BODY_sweep(slab->Get(), &path, QZ_LOGICAL_true, &n, laterals.out(), bases.out(), &check) !=
          QZ_ERROR_no_errors ||
      check == QZ_local_check_failed_c || own.size() != 1)
    return false;
  DropWorkingAttributes(slab->Get());
  for (int i = 0; i < n; ++i) {
    Plane side;
    if (!TWGetFacePlane(laterals[i], &side)) return false;
    rim->push_back(side);
  }
  for (int f : TWTopologyOf(slab->Get(), TWFaceClass)) {
    const bool isTop = f == own[0];
    if (!isTop && std::find(laterals.get(), laterals.get() + n, f) != laterals.get() + n) continue;
    if (KrMMNKRCopyMonikerAttribsFromEntityToEntity(isTop ? topFaces[0] : bottomFaces[0], f, 0) < 0) return false;
  }
  return true;
}

bool Boolean(int target, const std::vector<int> &tools, int function, int version, std::vector<int> *results) {
  QZ_BODY_boolean_o_t options = TWBooleanOptions(function, true, true, tw::kPointTolerance);
  int count = 0;
  TWKernelArray<int> bodies;
  TWSetCurrentFeatureName(TWWideString("_QZ_BODY_boolean"));
  const int err = TW_QZ_BODY_boolean_by_version(target, static_cast<int>(tools.size()), tools.data(), &options, version,
                                                &count, bodies.out());
  TWClearCurrentFeatureName();
  if (err) return false;
  if (results) results->assign(bodies.get(), bodies.get() + count);
  return count >= 1;
}

}  // namespace

int KrMImprintAndUniteToolSheet(int target, int *toolSheet, int featureType, unsigned computeVersion) {
  const int keep = TW_get_keep_attribute_definition(), mark = TW_get_mark_attribute_definition();
  if (!keep || !mark || !toolSheet || !*toolSheet) return 0;
  const int version = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
  {
    const QZ_BODY_imprint_o_t options = KrMImprintBothOptions();
    CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> imprint;
    if (TW_QZ_BODY_imprint_body(target, *toolSheet, &options, imprint.Out()) != QZ_ERROR_no_errors) return 0;
  }
  if (!DropLooseMarkedFaces(*toolSheet, keep, mark)) return 0;
  std::vector<int> united;
  if (!Boolean(target, {*toolSheet}, QZ_boolean_unite_c, version, &united) || united.size() != 1) {
    std::printf("Failed to do boolean\n");
    return 0;
  }
  *toolSheet = 0;  // consumed by the unite
  return 1;
}

int KrMImprintAndUniteToolSheet(int target, int *toolSheet, int featureType, unsigned computeVersion,
                                std::vector<int> *cells) {
  const int keep = TW_get_keep_attribute_definition(), mark = TW_get_mark_attribute_definition();
  if (!keep || !mark || !toolSheet || !*toolSheet || !cells) return 0;
  const int version = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
  if (!DropLooseMarkedFaces(*toolSheet, keep, mark)) return 0;
  // The sheet inside the target divides no cell: only its pieces outside the target that hold a
  // kept face cut the cells.
  std::vector<int> cutters;
  {
    CTWScratchBody sheetCopy, targetCopy;
    if (QZ_ENTITY_copy(*toolSheet, sheetCopy.Out()) != QZ_ERROR_no_errors ||
        QZ_ENTITY_copy(target, targetCopy.Out()) != QZ_ERROR_no_errors)
      return 0;
    std::vector<int> sheetPieces;
    if (!Boolean(sheetCopy.Get(), {targetCopy.Get()}, QZ_boolean_subtract_c, version, &sheetPieces)) return 0;
    (void)targetCopy.Release();
    (void)sheetCopy.Release();
    for (int piece : sheetPieces) {
      bool holdsKept = false;
      for (int f : TWTopologyOf(piece, TWFaceClass)) holdsKept = holdsKept || HasAttribute(f, keep);
      if (holdsKept) {
        cutters.push_back(piece);
      } else {
        TWDeleteScratch(piece);
      }
    }
  }
  std::vector<QZ_tag_t> cutterScratch(cutters.begin(), cutters.end());
  CTWScratchList dropCutters(&cutterScratch);
  std::vector<int> pieces = *cells;
  for (int cutter : cutters) {
    std::vector<int> next;
    for (int piece : pieces) {
      QZ_BODY_section_o_t options{};
      options.o_t_version = 4;
      options.fence = QZ_section_keep_both_c;
      CTWResultRecord<QZ_section_r_t, QZ_section_r_f> cut;
      const int err = QZ_BODY_section_with_sheet(piece, cutter, &options, cut.Out());
      // A piece the sheet does not divide stays whole: its two sides are one cell.
      if (err == QZ_ERROR_sheet_not_through) {
        next.push_back(piece);
        continue;
      }
      if (err || cut->status != QZ_section_result_success_c) return 0;
      for (int k = 0; k < cut->n_front; ++k) next.push_back(cut->front[k]);
      for (int k = 0; k < cut->n_back; ++k) next.push_back(cut->back[k]);
    }
    pieces = next;
    *cells = pieces;
  }
  return 1;
}

namespace {

bool gCellsAsSolids = false;

int CompleteByCellsAsSolids(int topSheet, int target, int bottomSheet, int sideSheet, unsigned computeVersion,
                            int featureType) {
  CTWScratchBody top(topSheet), bottom(bottomSheet), side(sideSheet);
  const int keep = TW_get_keep_attribute_definition(), mark = TW_get_mark_attribute_definition();
  if (!keep || !mark || !topSheet || !bottomSheet || !sideSheet) return 0;
  // A unite that goes through but splits the target (a lump of it apart from the rib) is a failure
  // that has already changed it: the mark takes it back.
  CTWPartitionMark before = CTWPartitionMark::OnEntity(target);
  if (!before.Valid()) return 0;
  const int version = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);

  CTWScratchBody slab;
  std::vector<Plane> rim;
  if (!MakeSlab(top.Get(), bottom.Get(), &slab, &rim)) return 0;
  CTWScratchBody cutter;
  if (QZ_ENTITY_copy(target, cutter.Out()) != QZ_ERROR_no_errors) return 0;
  std::vector<int> outside;
  if (!Boolean(slab.Get(), {cutter.Get()}, QZ_boolean_subtract_c, version, &outside)) return 0;
  (void)cutter.Release();
  (void)slab.Release();
  // Every piece is scratch until it is united with the target.
  std::vector<QZ_tag_t> scratch(outside.begin(), outside.end());
  CTWScratchList dropScratch(&scratch);
  TW_BODY_save_to_file(outside.front(), "rib_union1");

  std::vector<int> pieces = outside;
  const int joined = KrMImprintAndUniteToolSheet(target, side.InPlace(), featureType, computeVersion, &pieces);
  scratch.assign(pieces.begin(), pieces.end());
  if (!joined) return 0;

  // The cells in front of the kept faces.
  std::vector<int> chosen;
  std::vector<Probe> probes;
  for (int face : TWTopologyOf(side.Get(), TWFaceClass)) {
    if (!HasAttribute(face, keep)) continue;
    if (!ProbesOf(face, &probes)) return 0;
    for (const Probe &p : probes) {
      const TWVector3 off = kProbeStandOff * TWUnitVector(p.normal);
      const int front = PieceHolding(pieces, p.at + off), back = PieceHolding(pieces, p.at - off);
      if (front < 0 || front == back) continue;
      const int piece = pieces[static_cast<size_t>(front)];
      if (std::find(chosen.begin(), chosen.end(), piece) == chosen.end() && !OnRim(piece, rim))
        chosen.push_back(piece);
    }
  }
  if (chosen.empty()) {
    KrMSetRibFailureReason(KrMRibReasonNothingKept);
    return 0;
  }
  // The faces the cells have on the side sheet are named after the side face they lie on.
  for (int face : TWTopologyOf(side.Get(), TWFaceClass)) {
    if (!ProbesOf(face, &probes)) return 0;
    for (const Probe &p : probes)
      for (int piece : chosen) {
        const QZ_VECTOR_t v = TWToKernel(p.at);
        int containment = 0;
        QZ_tag_t on = 0;
        if (QZ_BODY_contains_vector(piece, &v, &containment, &on) != QZ_ERROR_no_errors) return 0;
        QZ_class_t klass = 0;
        if (containment != QZ_containment_on_c || !on || QZ_ENTITY_ask_class(on, &klass) != QZ_ERROR_no_errors ||
            klass != QZ_CLASS_face || KrMHasMoniker(on))
          continue;
        if (KrMMNKRCopyMonikerAttribsFromEntityToEntity(face, on, 0) < 0) return 0;
      }
  }
  for (int piece : chosen) {
    DropWorkingAttributes(piece);
    scratch.erase(std::find(scratch.begin(), scratch.end(), piece));
  }
  std::vector<int> united;
  if (!Boolean(target, chosen, QZ_boolean_unite_c, version, &united) || united.size() != 1) {
    // The unite consumed the pieces only when it went through.
    for (int piece : chosen)
      if (TWEntityExists(piece)) scratch.push_back(piece);
    return 0;
  }
  TW_BODY_save_to_file(target, "united_rib_manifold");
  (void)before.Commit();
  return 1;
}

int CompleteInGeneralBody(int topSheet, int target, int bottomSheet, int sideSheet, unsigned computeVersion,
                          int featureType) {
  CTWScratchBody top(topSheet), bottom(bottomSheet), side(sideSheet);
  const int keep = TW_get_keep_attribute_definition(), mark = TW_get_mark_attribute_definition();
  if (!keep || !mark || !topSheet || !bottomSheet || !sideSheet) return 0;
  // A failed step leaves the target as it was, sheets and all.
  CTWPartitionMark before = CTWPartitionMark::OnEntity(target);
  if (!before.Valid()) return 0;
  CTWGeneralTopology general(QZ_LOGICAL_true);
  if (!general.ok()) return 0;
  const int version = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);

  int sideSheetLeft = side.Get();
  if (!KrMImprintAndUniteToolSheet(target, &sideSheetLeft, featureType, computeVersion)) return 0;
  TW_BODY_save_to_file(target, "rib_union1");
  TW_BODY_save_to_file(top.Get(), "rib_union1_plane0");
  TW_BODY_save_to_file(bottom.Get(), "rib_union1_plane1");
  {
    QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_unite_c, false, false, tw::kPointTolerance);
    const int caps[2] = {top.Get(), bottom.Get()};
    int count = 0;
    TWKernelArray<int> bodies;
    TWSetCurrentFeatureName(TWWideString("_QZ_BODY_boolean"));
    const int err = TW_QZ_BODY_boolean_by_version(target, 2, caps, &options, version, &count, bodies.out());
    TWClearCurrentFeatureName();
    if (err || count != 1) {
      std::printf("Failed to do boolean\n");
      return 0;
    }
  }
  TW_BODY_save_to_file(target, "rib_union2");
  int type = 0;
  if (QZ_BODY_ask_type(target, &type) != QZ_ERROR_no_errors) {
    std::printf("Could not get body type\n");
    return 0;
  }
  if (type != QZ_BODY_type_general_c) return 0;

  TAG_LIST kept, marked, around;
  if (!KrMCollectAttributeOwners(&kept, keep, target, 1) || !KrMEncloseVoidsBehindFaces(&kept, computeVersion)) return 0;
  TW_BODY_save_to_file(target, "rib_enc_void");
  if (!KrMCollectAttributeOwners(&marked, mark, target, 1)) return 0;
  // The profile copy's edges carry marks too; the cells are told by faces only.
  TAG_LIST markedFaces;
  for (int owner : marked.to_vector()) {
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(owner, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_face) markedFaces.add(owner);
  }
  marked = markedFaces;
  TW_BODY_save_to_file(target, "rib_genbody_predelete");
  if (!KrMCollectOuterNeighbourFaces(&kept, &marked, &around)) return 0;
  TAG_LIST candidates, doomed;
  for (TAG_LIST *list : {&marked, &kept, &around}) candidates.add_no_check(*list);
  if (!KrMGetFacesNotBetweenSolidAndVoid(&candidates, &doomed)) return 0;
  if (doomed.valid_count() > 0 && !KrMDeleteFacesFromGeneralBody(&doomed)) return 0;
  TW_BODY_save_to_file(target, "rib_genbody");

  TWKernelArray<QZ_tag_t> manifold;
  int n = 0;
  if (QZ_BODY_make_manifold_bodies(target, &n, manifold.out()) != QZ_ERROR_no_errors || n < 1) return 0;
  TW_BODY_save_to_file(target, "rib_manifold");
  if (n > 1) {
    std::vector<int> others;
    bool found = false;
    for (int i = 0; i < n; ++i) {
      if (manifold[i] == target) found = true;
      else others.push_back(manifold[i]);
    }
    // The pieces unite as solids; the caller's setting still comes back below, or on the way out.
    if (!found || general.Set(QZ_LOGICAL_false) != QZ_ERROR_no_errors) return 0;
    std::vector<int> united;
    if (!Boolean(target, others, QZ_boolean_unite_c, version, &united) || united.size() != 1) return 0;
    TW_BODY_save_to_file(target, "united_rib_manifold");
  }
  if (const int err = general.Restore()) {
    std::printf("QZ_SESSION_set_general_topology fails with error %d\n", err);
    return 0;
  }
  (void)before.Commit();
  // The sheets are the target's faces now; on a failure the mark brings them back for their owners.
  for (CTWScratchBody *sheet : {&top, &bottom, &side}) (void)sheet->Release();
  return 1;
}

}  // namespace

void KrMSetRibCellsAsSolids(bool on) { gCellsAsSolids = on; }
bool KrMRibCellsAsSolids() { return gCellsAsSolids; }

int KrMCompleteRibBySheets(int topSheet, int target, int bottomSheet, int sideSheet, unsigned computeVersion,
                           int featureType) {
  return gCellsAsSolids ? CompleteByCellsAsSolids(topSheet, target, bottomSheet, sideSheet, computeVersion, featureType)
                        : CompleteInGeneralBody(topSheet, target, bottomSheet, sideSheet, computeVersion, featureType);
}
