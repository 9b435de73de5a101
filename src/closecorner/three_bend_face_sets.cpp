/*
 * Fills the record of face sets that describes a three-bend corner in history-free mode, and works
 * out the flag that decides how a circular relief is recorded. One filler starts from an empty
 * record and sorts the faces found at the three bends by treatment; the other adds end faces to
 * the record as it stands. Both do nothing without a record or outside that mode, and both finish
 * with the bend listing shared with the base control. UpdateReliefCut must run after the size or
 * thickness changes and before the first filler reads the flag.
 */
#include <utility>

#include "base/common.h"
#include "closecorner/three_bend_corner_control.h"
#include "moniker/sync_data.h"
#include "sheetmetal/cf_row_faces.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/three_bend_corner_faces.h"

int CCloseCornerControl_3::FillThreeBendFaceSets() {
  if (!SyncMode || !MapOut) return 0;
  *MapOut = TWSMGRLFaceSets{};
  MapOut->CornerCode = ClosureCode;
  MapOut->Kind = 2;
  // Each bend goes in with its face on the other layer; a zero tag, where there is no such face,
  // is left out.
  for (auto [face, set] : {std::pair{BendA, &MapOut->FaceSet6}, std::pair{BendB, &MapOut->FaceSet7},
                           std::pair{BaseFace, &MapOut->FaceSet8}}) {
    int other = 0;
    if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(face, &other); status < 0) return status;
    for (int f : {face, other})
      if (f) set->insert(f);
  }
  int closed[4] = {}, corner[3] = {}, side[4] = {}, planar[2] = {};
  if (const int status = TWSMFindCloseCornerFacesAtBend(BendA, BendB, BaseFace, closed, corner, side, planar);
      status < 0)
    return status;
  // A circular relief too small for the flag is recorded like a closed corner, through the else
  // branch.
  const bool reliefCut = TreatmentCode == TWSMCornerCircularRelief && ReliefCut;
  TWSMFaceSet *const firstThree[3] = {&MapOut->FaceSet0, &MapOut->FaceSet1, &MapOut->FaceSet2};
  if (TreatmentCode == TWSMCornerTrimmedBends || TreatmentCode == TWSMCornerNoTreatment || reliefCut) {
    for (int i = 0; i < 3; ++i)
      if (corner[i]) firstThree[i]->insert(corner[i]);
    // The four side faces alternate between two sets: entries 0 and 2 join FaceSet0, 1 and 3 join
    // FaceSet1.
    if (reliefCut)
      for (int i = 0; i < 4; ++i)
        if (side[i]) firstThree[i % 2]->insert(side[i]);
  } else {
    for (int f : closed)
      if (f) MapOut->FaceSet0.insert(f);
  }
  TWSMFaceSet *const rows[2] = {&MapOut->FaceSet3, &MapOut->FaceSet4};
  for (int i = 0; i < 2; ++i) {
    if (!planar[i]) continue;
    TAG_LIST faces;
    // A side face of a flange that is no contour flange has no row: it adds nothing.
    const int status = TWSMCollectCFRowFaces(planar[i], &faces);
    if (status == TW_E_INVALIDARG) continue;
    if (status < 0) return status;
    for (int f : faces.to_vector()) rows[i]->insert(f);
  }
  return FillBendFaceSets();
}

int CCloseCornerControl_3::FillEndFaceSets() {
  if (!SyncMode || !MapOut) return 0;
  int other = 0;
  if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(BaseFace, &other); status < 0) return status;
  for (int f : {BaseFace, other})
    if (f) MapOut->FaceSet8.insert(f);
  if (TreatmentCode == TWSMCornerTrimmedBends || TreatmentCode == TWSMCornerNoTreatment)
    if (const int thicknessFace = CornerThicknessFace()) MapOut->FaceSet2.insert(thicknessFace);
  for (auto [ends, set] : {std::pair{&FlangeEndFacesA, &MapOut->FaceSet3}, std::pair{&FlangeEndFacesB, &MapOut->FaceSet4}})
    if (ends->valid_count() > 0) set->insert(ends->to_vector().front());
  return FillBendFaceSets();
}

int CCloseCornerControl_3::UpdateReliefCut() {
  // With thickness 2, a size of 8 gives 1 and 7.9 gives 0.
  ReliefCut = Diameter >= 4 * Thickness ? 1 : 0;
  return 0;
}
