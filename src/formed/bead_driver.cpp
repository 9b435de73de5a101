/*
 * Runs the steps of one bead in a fixed order, with a Scratch owning the intermediate bodies until
 * they are consumed. Build makes the section, finds and marks the sheet face pair, and creates the
 * ends before the sweeps, because making an end can move the end vertices of a path. The joined
 * tools cut the part first and are then thinned, trimmed and united with it. KrMCreateBead deletes
 * the scratch bodies and removes the markers whether or not Build succeeded.
 */
#include "formed/bead_driver.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/services.h"
#include "formed/bead_ends.h"
#include "formed/bead_forming.h"
#include "formed/bead_section.h"
#include "formed/bead_sweep.h"
#include "formed/formed_sheet_faces.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/deformed_feature_split.h"
#include "sheetmetal/marker_attributes.h"
#include "taglist/tag_list.h"

namespace {

// Everything the feature makes on the way; deleted on every exit unless handed to the part.
struct Scratch {
  KrMBeadSection section;
  int trim = 0;
  int placed = 0;
  TAG_LIST swept, formed, punches, beads;
  // Each tag still held here is deleted, so a step that hands a body on or consumes it must purge
  // its list or zero its tag first.
  ~Scratch() {
    for (int body : {section.wire, section.half1, section.half2, trim, placed}) TWDeleteScratch(body);
    for (TAG_LIST *list : {&swept, &formed, &punches, &beads})
      for (int body : list->to_vector()) TWDeleteScratch(body);
  }
};

// Asks for the face pair of the first path directly, and only when that fails collects the pairs
// this path touches. Exactly one pair is accepted: none or several give kKrMBeadNoFacePair, while
// a failure other than "not found" gives TW_E_FAIL. The remaining paths are not looked at here.
int FaceAndOther(const KrMBeadParams &p, int *face, int *other) {
  if (KrMGetSmetalTopAndBottomFaces(p.part, p.paths[0], p.thickness, face, other) == 0) return 0;
  TAG_LIST faces, others;
  const int touched = KrMFindTouchedSheetFacePairs(p.part, p.paths[0], p.thickness, &faces, &others);
  // A path on no sheet face touches no pair, as one over several faces touches more than one.
  if (touched != 0 && touched != kKrMFormedFaceNotFound) return TW_E_FAIL;
  if (touched != 0 || faces.valid_count() != 1) return kKrMBeadNoFacePair;
  *face = faces.to_vector().front();
  *other = others.to_vector().front();
  return 0;
}

// Makes the tool body of one path. A path reported as a point gets its bead from the first half
// section; any other has the whole section placed on it and swept.
int SweepPath(const KrMBeadParams &p, Scratch &s, int path, const KrMBeadSheetSide &side, int face, double width,
              int *body) {
  bool point = false;
  const TWVector3 d = side.directionCode == kKrMBeadDirectionAsGiven ? side.direction : -side.direction;
  if (int status = KrMCheckBeadPathArcs(d, width, path, &point)) return status;
  if (point) {
    if (int status = KrMCreatePointBead({.half = s.section.half1,
                                         .face = face,
                                         .direction = d,
                                         .thickness = p.thickness,
                                         .featureId = p.featureId,
                                         .part = p.part,
                                         .featureTag = p.featureTag},
                                        body, path))
      return status;
    TW_BODY_save_to_file(*body, "localcs");
    return 0;
  }
  // Scratch holds one placed section at a time, so that of the previous path is deleted before its
  // tag is overwritten; the last one goes with the Scratch.
  TWDeleteScratch(s.placed);
  s.placed = 0;
  KrMBeadFrame frame{};
  if (int status = KrMPlaceBeadSection(path, s.section.wire, side, &s.placed, &frame)) return status;
  TW_BODY_save_to_file(s.placed, "localcs");
  TW_BODY_save_to_file(path, "pathwire");
  if (KrMSweepBeadSection(p.featureTag, p.featureId, p.part, frame, path, s.placed, p.sweepContext, body))
    return TW_E_FAIL;
  int simplified = 0;
  TWKernelArray<QZ_tag_t> changed;
  // The caller adds the body to the swept list only on success, so a failed clean-up has to delete
  // it here or nothing would own it.
  if (QZ_BODY_simplify_geom(*body, QZ_LOGICAL_true, &simplified, changed.out()) || QZ_TOPOL_delete_redundant(*body)) {
    TWDeleteScratch(*body);
    *body = 0;
    return TW_E_FAIL;
  }
  TW_BODY_save_to_file(*body, "sweptbody");
  return 0;
}

// The swept bodies and formed ends united into the bead bodies.
int JoinTools(Scratch &s) {
  std::vector<int> all = s.swept.to_vector();
  if (all.empty()) return TW_E_FAIL;
  const int first = all.front();
  all.erase(all.begin());
  for (int f : s.formed.to_vector()) all.push_back(f);
  // A single swept body without formed ends has nothing to unite with and becomes the bead
  // directly. Purging the swept list keeps the body from being owned, and deleted, twice.
  if (all.empty()) {
    s.beads.add(first);
    s.swept.purge();
    return 0;
  }
  std::vector<int> results;
  if (KrMBeadBoolean(first, all, QZ_boolean_unite_c, false, &results)) return TW_E_FAIL;
  // The results now stand for the inputs, so both input lists are emptied before the Scratch could
  // delete their tags.
  s.swept.purge();
  s.formed.purge();
  for (int body : results) s.beads.add(body);
  return 0;
}

int Build(const KrMBeadParams &p, Scratch &s) {
  if (!p.paths || p.pathCount < 1 || !p.direction) return TW_E_INVALIDARG;
  const KrMBeadSectionSpec spec{.type = p.sectionType,
                                .thickness = p.thickness,
                                .height = p.height,
                                .bottomWidth = p.bottomWidth,
                                .sideAngle = p.sideAngle,
                                .radius = p.sectionRadius};
  if (int status = KrMBuildBeadSection(spec, p.featureId, p.featureTag, &s.section)) return status;
  double width = 0.0;
  if (int status = KrMComputeBeadFootprintWidth(p.roundsCode, spec, s.section.width, p.dieRadius, &width))
    return status;
  TW_BODY_save_to_file(s.section.wire, "cswire");

  int face = 0, other = 0;
  if (int status = FaceAndOther(p, &face, &other)) return status;
  // These markers let later steps recognise the two sheet faces; KrMCreateBead removes them when
  // the feature ends.
  if (KrMSMPutAttribute(face, kKrMBeadSheetFace) < 0) return TW_E_FAIL;
  if (KrMSMPutAttribute(other, kKrMBeadOtherFace) < 0) return TW_E_FAIL;
  double n[3];
  if (!TWGetFaceNormalAtPoint(face, nullptr, n)) return TW_E_FAIL;
  const KrMBeadSheetSide side{.direction = TWVectorFrom(p.direction),
                              .directionCode = p.directionCode,
                              .normal = TWVectorFrom(n),
                              .thickness = p.thickness};
  const TWVector3 d = p.directionCode == kKrMBeadDirectionAsGiven ? side.direction : -side.direction;
  // Compares the effective forming direction with the face normal to find the layer the bead rises
  // from. With normal (0,0,1), layer 1 and direction (0,0,1) as given, the dot product is 1 and
  // sideLayer is 1; with the direction reversed it is -1 and sideLayer becomes 2.
  const bool sameSide = TWDot(side.normal, d) >= 0;
  int layer = 0;
  if (int status = TWSMGetSMLayer(face, &layer); status < 0) return status;
  const int sideLayer = sameSide ? layer : (layer == 1 ? 2 : 1);

  // This must come before the sweeps: it may extend a path to clear a slanted thickness edge or
  // shorten it to where a dome begins, and the sweep follows the changed wire.
  if (int status = KrMCreateBeadEnds({.paths = p.paths,
                                      .pathCount = p.pathCount,
                                      .half1 = s.section.half1,
                                      .half2 = s.section.half2,
                                      .face = face,
                                      .side = side,
                                      .footprintWidth = width,
                                      .endType = p.endType,
                                      .punchLength = p.punchLength,
                                      .featureId = p.featureId,
                                      .part = p.part,
                                      .featureTag = p.featureTag,
                                      .computeVersion = p.computeVersion,
                                      .punches = &s.punches,
                                      .formed = &s.formed}))
    return status;
  for (int i = 0; i < p.pathCount; ++i) {
    int body = 0;
    if (int status = SweepPath(p, s, p.paths[i], side, face, width, &body)) return status;
    s.swept.add(body);
  }
  if (JoinTools(s)) return TW_E_FAIL;

  if (int status = KrMCreateBeadTrimBody(face, p.thickness, p.height, p.featureId, p.part, p.featureTag, &s.trim, d))
    return status;
  // The other end type makes no punches, so there is nothing to subtract from the part.
  if (p.endType == kKrMBeadPunchedEnd || p.endType == kKrMBeadShortPunchedEnd)
    if (int status = KrMSubtractBeadPunches(p.part, &s.punches)) return status;
  // The part is cut with the full tools before they are thinned, so the opening takes the bead's
  // whole outline and the thin bead can then fill it.
  if (int status = KrMCutBeadToolsFromPart(p.part, s.trim, s.beads)) return status;
  if (int status = KrMCreateThinBead(s.beads, p.thickness, sideLayer, p.featureId, p.featureTag)) return status;
  if (int status = KrMTrimThinBeads(s.trim, &s.beads)) return status;
  if (int status = KrMNameBeadSideFaces(s.beads)) return status;
  // Trimming works on the list itself, so it is counted again here and the union is skipped when
  // no bead is left.
  if (s.beads.valid_count() > 0) {
    if (KrMBeadBoolean(p.part, s.beads.to_vector(), QZ_boolean_unite_c, true, nullptr)) return TW_E_FAIL;
    s.beads.purge();  // consumed
  }
  if (int status = KrMApplyBeadRounds({.roundsCode = p.roundsCode,
                                       .sectionType = p.sectionType,
                                       .part = p.part,
                                       .sameSide = sameSide,
                                       .punchRadius = p.punchRadius,
                                       .dieRadius = p.dieRadius,
                                       .thickness = p.thickness,
                                       .featureId = p.featureId,
                                       .featureTag = p.featureTag,
                                       .computeVersion = p.computeVersion}))
    return status;
  TW_BODY_save_to_file(p.part, "beadfeat");
  // Only the low byte counts: 0x100 leaves the thickness face whole, 0x101 splits it.
  if (p.splitFlag & 0xff) {
    if (KrMSMSplitDeformedFeatureThicknessFace(p.part, p.featureId) < 0) {
      // The bead stands; only the thickness face stays whole.
      TWPrintMessage("Error in KrMSMSplitDeformedFeatureThicknessFace\n");
      return 0;
    }
  }
  // Sync data is optional. Its value is the layer opposite sideLayer, so a bead with sideLayer 1
  // records 2.
  if (p.syncData) {
    p.syncData->words[TWSMSyncFeatureCodeWord] = kKrMBeadFeature;
    p.syncData->value = sideLayer == 1 ? 2 : 1;
    if (KrMBuildDeformLayerFaceMap(p.part, p.featureId, &p.syncData->layerFaceMap) < 0) return TW_E_FAIL;
  }
  return 0;
}

}  // namespace

PartOutcome KrMCreateBead(const KrMBeadParams &p) {
  int status = 0;
  {
    // The inner block ends the Scratch's life first, so its bodies are gone before the markers are
    // removed. A failure to remove them is reported only if Build succeeded, which keeps the first
    // error.
    Scratch s;
    status = Build(p, s);
  }
  // The markers live only during the feature.
  if (p.part && KrMSMRemoveAllAttributes(p.part) < 0 && status == 0) status = TW_E_FAIL;
  return KrMSetOutcome(status);
}
