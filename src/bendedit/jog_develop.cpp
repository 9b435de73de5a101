/*
 * Turns the cut pieces of a jog into one flat body: cut ends are lengthened, the moving side is
 * shifted away, and the pieces are united. The steps hand over their data as lists of body tags,
 * edited in place, and as marker values on faces, so a later step finds cut faces, bend zones and
 * sliced faces by marker instead of by a remembered tag. Extending the pieces also re-marks the
 * moving side's bend zone, which keeps the two zones apart once the bodies are joined. Bend lines
 * must be held before a unite that merges faces, or they would vanish in it. A unite that leaves
 * more than one body counts as failed.
 */
#include "bendedit/jog_develop.h"

#include <qz/qz.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_bookkeeping.h"
#include "bendedit/bend_zone_imprint.h"
#include "bendedit/jog_wires.h"
#include "diagnostics/debug_body_save.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/section_solid.h"

namespace {


using flangetools::Snap;

// For failures only: a negative status passes through, and anything else, even 0, becomes
// TW_E_FAIL, so callers that test for a negative result also see a positive kernel error.
int Status(int status) { return status < 0 ? status : TW_E_FAIL; }


// Either attribute will do, so flat layer faces and bend faces both count; what is left over is
// taken for a side or cut face of the sheet.
bool HasLayerAttribute(int face) {
  int attribute = 0;
  return TWSMHasSMFaceAttribute(face, &attribute) || TWSMHasSMBendAttribute(face, &attribute);
}

// An empty result can mean no such face or a failed search, so the caller has to look at *status
// to tell the two apart.
std::vector<int> Marked(int body, int value, int *status) {
  TAG_LIST faces;
  *status = KrMSMFindAttributeWithThisId(body, value, &faces);
  if (*status != 0) *status = Status(*status);
  return faces.to_vector();
}

// The faces at the vertex other than the cut face that carry no layer attribute: the last one.
int SideFaceAt(QZ_tag_t vertex, int cutFace, bool exactlyThree, int *side) {
  // Finding no unattributed face is still a success: *side is then 0, which TWSMRelateJogFaces
  // accepts as an end with nothing to name.
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_VERTEX_ask_faces(vertex, faces.count_out(), faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (exactlyThree && faces.count() != 3) return TW_E_FAIL;
  *side = 0;
  for (QZ_tag_t f : faces)
    if (f != cutFace && !HasLayerAttribute(f)) *side = f;
  return 0;
}

}  // namespace

// The defaults have to come first because the assignments below override single fields and leave
// the rest as the wrapper set them.
QZ_BODY_boolean_o_t TWSMJogUniteOptions(bool mergeImprinted) {
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  options.fence = QZ_boolean_fence_none_c;
  options.default_tol = tw::kPointTolerance;
  options.merge_imprinted = mergeImprinted ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  options.allow_disjoint = QZ_LOGICAL_true;
  return options;
}

int TWSMRelateJogFaces(int namingWord, int first, int second, int pass, int body) {
  if (!first || !second) return 0;  // an end without a side face has nothing to pass its name on
  return KrMRelateFaceMonikers(namingWord, second, first, pass, 0, body) == 0 ? 0 : TW_E_FAIL;
}

int TWSMMarkSecondBendZone(int piece) {
  int status = 0;
  // The faces are collected into a vector before the first marker changes, so the loop does not
  // walk a set it is altering. The old marker goes before the new one is put on, and a second call
  // on the same piece finds nothing to change.
  for (int face : Marked(piece, kTWSMBendStripMarker, &status)) {
    if (KrMSMRemoveAttribute(face) != 0 || KrMSMPutAttribute(face, kTWSMJogSecondZoneMarker) != 0) return TW_E_FAIL;
  }
  return status;
}

// The direction runs from the end of *firstSide to the end of *secondSide and keeps the edge's
// length: ends at (0,0,0) and (10,0,0) give (10,0,0) before snapping. Callers that need a unit
// vector must normalize it.
int TWSMFindCutFaceSideFaces(int cutFace, TWVector3 *direction, int *firstSide, int *secondSide) {
  TAG_LIST adjacent;
  if (!query_topology(cutFace, TWFaceClass, &adjacent)) return TW_E_FAIL;
  int neighbour = 0;
  for (int f : adjacent.to_vector())
    if (HasLayerAttribute(f)) {
      neighbour = f;
      break;
    }
  TWKernelArray<QZ_tag_t> common;
  // Two or more common edges are refused as well as none, because the direction and the two ends
  // would then be ambiguous.
  if (!neighbour || QZ_FACE_find_edges_common(cutFace, neighbour, common.count_out(), common.out()) !=
                        QZ_ERROR_no_errors || common.count() != 1)
    return TW_E_FAIL;
  QZ_tag_t vertices[2] = {0, 0};
  double p0[3], p1[3];
  if (QZ_EDGE_ask_vertices(common[0], vertices) != QZ_ERROR_no_errors || TWGetVertexPoint(vertices[0], p0) != 0 ||
      TWGetVertexPoint(vertices[1], p1) != 0)
    return TW_E_FAIL;
  if (SideFaceAt(vertices[0], cutFace, false, firstSide) != 0 || SideFaceAt(vertices[1], cutFace, false, secondSide) != 0)
    return TW_E_FAIL;
  *direction = Snap(TWPointFrom(p1) - TWPointFrom(p0));
  return 0;
}

// Sorts neighbours by the sign of the dot product with the unit direction. For direction (1,0,0) a
// normal of (-1,0,0) gives -1 and goes to *against, while (0,0,1) gives 0 and is skipped. A side
// with no such face stays 0, and the call still succeeds.
int TWSMFindFacesAlongDirection(int face, const TWVector3 &direction, int *along, int *against) {
  *along = *against = 0;
  TAG_LIST adjacent;
  if (!query_topology(face, TWFaceClass, &adjacent)) return TW_E_FAIL;
  const TWVector3 u = TWUnitVector(direction);
  for (int f : adjacent.to_vector()) {
    if (*along && *against) break;
    TWVector3 n;
    if (!TWGetFaceUnitNormal(f, &n)) return TW_E_FAIL;
    const double d = TWDot(u, TWUnitVector(n));
    if (std::fabs(d) < tw::kParallelTolerance) continue;
    (d > 0 ? *along : *against) = f;
  }
  return 0;
}

// Each cut face is copied to a sheet, swept outward into a solid of length E, and the solids of a
// piece are united with it in one boolean. The lists are not rewritten, so this relies on the
// united body keeping the piece's tag.
int TWSMExtendJogSplitFaces(double remainderOne, double remainderTwo, int pass, int featureType, int selector,
                            int body, unsigned, TAG_LIST *fixedSide, TAG_LIST *movingSide, TAG_LIST *sectionFaces) {
  sectionFaces->purge();
  const unsigned chosen = static_cast<unsigned>(selector);
  const int version = TWGetBooleanVersionForFeature(&featureType, &chosen, 0);
  for (const int side : {1, 2}) {
    TAG_LIST *pieces = side == 1 ? fixedSide : movingSide;
    const double E = side == 1 ? remainderOne : remainderTwo;
    for (int piece : pieces->to_vector()) {
      int status = 0;
      const std::vector<int> cut = Marked(piece, kTWSMJogCutMarker, &status);
      if (status != 0) return status;
      if (cut.empty()) continue;
      // With nothing to add, the fixed side's cut faces themselves serve as the section for the
      // flat strip. The moving side contributes no section, so its piece is simply left as it is.
      if (E < kTWSMJogLengthTolerance) {
        if (side == 1) sectionFaces->add(cut.data(), static_cast<int>(cut.size()));
        continue;
      }
      TWVector3 outward;
      // The normal of the first cut face drives the sweep of every cut face on this piece, so they
      // must all face the same way.
      if (!TWGetFaceUnitNormal(cut.front(), &outward)) return TW_E_FAIL;
      std::vector<int> tools;
      struct Scratch {
        std::vector<int> *list;
        ~Scratch() {
          for (int t : *list) TWDeleteScratch(t);
        }
      } scratch{&tools};
      // A sheet enters the tools list as soon as it exists, so the guard above deletes it on any
      // early return. The guard is declared after the list and is therefore destroyed first, while
      // the list is still alive.
      for (int face : cut) {
        QZ_tag_t sheet = 0, f = face;
        if (QZ_FACE_make_sheet_body(1, &f, &sheet) != QZ_ERROR_no_errors) return TW_E_FAIL;
        tools.push_back(sheet);
        // The sweep leaves the sheet's own face where it was and reports the faces it carried to
        // the far end separately: those far faces are the section the flat strip starts from.
        TAG_LIST own, ends;
        if (TWSweepSheetToSectionSolid(0, sheet, &outward, E, &ends, &own, 0, nullptr, 0, nullptr, nullptr, nullptr,
                                       nullptr) != 0)
          return TW_E_FAIL;
        if (side == 1) {
          sectionFaces->add(own);
          continue;
        }
        TWVector3 cutDirection;
        int first = 0, second = 0, along = 0, against = 0;
        // The count is tested before front() is called, since the front of an empty vector is
        // undefined.
        if (TWSMFindCutFaceSideFaces(face, &cutDirection, &first, &second) != 0 || own.valid_count() == 0 ||
            TWSMFindFacesAlongDirection(own.to_vector().front(), cutDirection, &along, &against) != 0)
          return TW_E_FAIL;
        if (TWSMRelateJogFaces(0, first, along, pass, body) != 0 ||
            TWSMRelateJogFaces(0, second, against, pass, body) != 0)
          return TW_E_FAIL;
      }
      const QZ_BODY_boolean_o_t options = TWSMJogUniteOptions(true);
      int n = 0;
      int *bodies = nullptr;
      status = TW_QZ_BODY_boolean_by_version(piece, static_cast<int>(tools.size()), tools.data(), &options, version,
                                             &n, &bodies);
      TWKernelArray<int> held(bodies);
      if (status != 0) return TW_E_FAIL;
      tools.clear();  // consumed
      if (n != 1) return TW_E_FAIL;
    }
  }
  // Runs over all moving pieces, including those skipped above for want of a cut face or a
  // remainder, so that the whole second zone is marked alike.
  for (int piece : movingSide->to_vector()) {
    const int status = TWSMMarkSecondBendZone(piece);
    if (status != 0) return status;
  }
  return 0;
}

// With P = (1,0,0) and D = (0,0,1) the cross product is (0,-1,0), so a width of 5 moves the pieces
// by (0,5,0) for side code 2 and by (0,-5,0) otherwise. The move has the full width only when P
// and D are perpendicular, because the product is not normalized again.
int TWSMShiftJogPieces(double width, const TWVector3 &profileDirection, int sideCode, const TWVector3 &direction,
                       TAG_LIST *pieces) {
  const TWVector3 S = Snap(TWCross(TWUnitVector(profileDirection), TWUnitVector(direction)));
  const QZ_VECTOR_t by = TWToKernel(width * (sideCode == 2 ? -S : S));
  CTWScratchEntity shift;
  if (QZ_TRANSF_create_translation(&by, shift.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (int piece : pieces->to_vector()) {
    if (QZ_BODY_transform(piece, shift.Get(), tw::kLinearTolerance) != QZ_ERROR_no_errors) return TW_E_FAIL;
    TW_BODY_save_to_file(piece, "movebody");
  }
  return 0;
}

// A target of 0 adopts the first body met: lists {a, b} and {c} give target a with tools b and c.
// Apart from a given target being taken out, the lists are left alone, so they still name the
// bodies used as tools afterwards.
int TWSMUniteJogPieces(int target, bool mergeImprinted, int featureType, unsigned version, TAG_LIST *const lists[5],
                       int *result) {
  if (target) {
    for (int i = 0; i < 5; ++i)
      if (lists[i] && lists[i]->remove(target) > 0) break;
  }
  std::vector<int> tools;
  for (int i = 0; i < 5; ++i) {
    if (!lists[i]) continue;
    for (int b : lists[i]->to_vector()) {
      // The removal above stops at the first list that held the target, so a second entry
      // elsewhere is caught here; a body must not be its own tool.
      if (b == target) continue;
      if (!target) {
        target = b;
        continue;
      }
      tools.push_back(b);
    }
  }
  if (!target) return TW_E_FAIL;
  *result = target;
  // A lone body is already the result, and no boolean is run for it.
  if (tools.empty()) return 0;
  const QZ_BODY_boolean_o_t options = TWSMJogUniteOptions(mergeImprinted);
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);
  int n = 0;
  int *bodies = nullptr;
  const int status = TW_QZ_BODY_boolean_by_version(target, static_cast<int>(tools.size()), tools.data(), &options,
                                                   booleanVersion, &n, &bodies);
  TWKernelArray<int> held(bodies);
  if (status != 0) return TW_E_FAIL;
  if (n >= 2) {
    TW_BODY_save_to_file(target, "targetbody");
    for (int i = 0; i < n; ++i) TW_BODY_save_to_file(held[i], ("errbody" + std::to_string(i)).c_str());
  }
  if (n != 1) return TW_E_FAIL;
  *result = held[0];
  return 0;
}

// The group is emptied before the unite runs, so it is empty on failure too. The caller must take
// the target out of the group first, or it would become a tool against itself.
int TWSMUniteGroupIntoTarget(TAG_LIST *group, int target) {
  std::vector<QZ_tag_t> tools;
  for (int b : group->to_vector()) tools.push_back(b);
  group->purge();
  if (tools.empty()) return 0;
  const QZ_BODY_boolean_o_t options = TWSMJogUniteOptions(true);
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  if (TW_QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options, tracking.Out(),
                           results.Out()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  if (results->result == QZ_boolean_result_failed_c || results->n_bodies != 1) return TW_E_FAIL;
  return 0;
}

int TWSMUniteIndexedFaces(int target, TAG_LIST *group, int count) {
  // Walks a copy of the list, because joined bodies are removed from the group inside the loop.
  for (int body : group->to_vector()) {
    std::vector<QZ_tag_t> tools, targets;
    for (int k = 1; k <= count; ++k) {
      int status = 0;
      const std::vector<int> mine = Marked(body, -k, &status);
      if (status != 0) return status;
      if (mine.empty()) continue;
      tools.insert(tools.end(), mine.begin(), mine.end());
      // The target is searched again for every body, since each unite before this one has changed
      // its faces. Only indices found on the body are looked up: with a count of 3 and a body
      // marked -2, just the target's -2 faces are collected.
      const std::vector<int> theirs = Marked(target, -k, &status);
      if (status != 0) return status;
      targets.insert(targets.end(), theirs.begin(), theirs.end());
    }
    if (tools.empty() || targets.empty()) continue;
    QZ_FACE_boolean_o_t options{};
    options.o_t_version = 16;
    options.function = QZ_boolean_unite_c;
    options.fence = QZ_boolean_fence_none_c;
    options.check_fa = QZ_boolean_check_fa_yes_c;
    options.default_tol = tw::kPointTolerance;
    options.imprint_complete_targ = options.imprint_complete_tool = 22780;
    options.blend_repair_targ = options.blend_repair_tool = 22832;
    options.nm_edge_repair = 22922;
    options.empty_result = QZ_boolean_empty_result_success_c;
    options.sheet_mode = 23470;
    options.repair_mode = 23540;
    CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    if (TW_QZ_FACE_boolean_2(static_cast<int>(targets.size()), targets.data(), static_cast<int>(tools.size()),
                             tools.data(), &options, tracking.Out(), results.Out()) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    // The call can return without an error and still report a failed boolean in its result record,
    // so both are tested.
    if (results->result == QZ_boolean_result_failed_c || results->n_bodies != 1) return TW_E_FAIL;
    group->remove(body);
  }
  return 0;
}

// The target's own list is united into it first, as whole bodies; the other lists then join
// through their indexed faces. If no list holds the target, the first body of the first filled
// list in the order takes its place. With every list empty, *result is 0 and the status is still
// 0.
int TWSMUniteJogPiecesByIndex(int target, TAG_LIST *fixedSide, TAG_LIST *movingSide, TAG_LIST *third,
                              TAG_LIST *fourth, TAG_LIST *strips, int count, int *result) {
  int found = 0;
  const TAG_LIST *holder = nullptr;
  for (TAG_LIST *list : {fixedSide, movingSide, third, fourth, strips}) {
    if (!list || list->remove(target) == 0) continue;
    found = target;
    holder = list;
    const int status = TWSMUniteGroupIntoTarget(list, found);
    if (status != 0) return status;
    break;
  }
  // The strips bridge the two sides: with the target on the moving side they join before the
  // fixed side, so that each unite joins pieces that touch. The fixed side first made a union of
  // pieces apart, then one of the strips with a body of two solids round them (the modeller's
  // general run both), and the refold gave the tab's side faces new tags.
  const std::array<TAG_LIST *, 5> order =
      holder && holder == movingSide ? std::array<TAG_LIST *, 5>{strips, fixedSide, third, fourth, movingSide}
                                     : std::array<TAG_LIST *, 5>{fixedSide, third, strips, fourth, movingSide};
  // The list that held the target was emptied above, so it is passed over here even though it
  // still stands in the order.
  for (TAG_LIST *list : order) {
    if (!list || list->valid_count() == 0) continue;
    int status = 0;
    if (found) {
      status = TWSMUniteIndexedFaces(found, list, count);
    } else {
      found = list->to_vector().front();
      list->remove(found);
      status = TWSMUniteGroupIntoTarget(list, found);
    }
    if (status != 0) return status;
  }
  *result = found;
  return 0;
}

// Both zones are gathered before any edge is examined, so an edge shared by two zone faces is not
// taken for a bend line, whichever of the two markers each face carries.
int TWSMHoldJogBendLines(int body, TAG_LIST *edges) {
  TAG_LIST zone;
  int status = 0;
  for (int value : {kTWSMBendStripMarker, kTWSMJogSecondZoneMarker})
    for (int face : Marked(body, value, &status)) zone.add(face);
  if (status != 0) return status;
  TAG_LIST lines;
  for (int face : zone.to_vector()) {
    TAG_LIST faceEdges;
    if (!query_topology(face, TWEdgeClass, &faceEdges)) return TW_E_FAIL;
    for (int edge : faceEdges.to_vector()) {
      TWKernelArray<QZ_tag_t> faces;
      if (QZ_EDGE_ask_faces(edge, faces.count_out(), faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
      for (QZ_tag_t other : faces) {
        int attribute = 0;
        // The edge's faces include the one being visited, hence the first test. A neighbour needs
        // the flat-face attribute here; one with only a bend attribute, or a bare side face, does
        // not make the edge a bend line.
        if (other != face && zone.find(other) < 0 && TWSMHasSMFaceAttribute(other, &attribute)) lines.add(edge);
      }
    }
  }
  return TWSMHoldEdgesFromMerge(lines, edges);
}

