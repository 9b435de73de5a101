// The two-bend corner control: closes the corner where two flanges, bent up from one base face by
// two bends, meet at a corner vertex of the base face. Set-up reads the corner from its corner
// edge; the side flanges are split off at the bends; the corner bodies move each flange's side
// face up to the other flange, short of it by the gap or beyond it by the overlap.
#pragma once

#include <map>
#include <set>

#include "closecorner/corner_control.h"

// The corner parameters a control is made with (from the driver's parameter record).
struct TWSMCornerControl2Args {
  int owner = 0;
  int body = 0;
  int cornerEdge = 0;
  int closureCode = 0;
  double thickness = 0.0;
  int treatmentCode = 0;
  double diameter = 0.0;
  double gap = 0.0;
  double overlapRatio = 0.0;
  int bindOwnerId = 0;
  int spareInt1 = 0;
  int status = 0;
  int spareInt2 = 0;
  unsigned version = 0;
  int syncMode = 0;
  TWSMGRLFaceSets *mapOut = nullptr;
  int reliefOnly = 0;
  double reliefOffset = 0.0;
  int reliefAtCornerVertex = 0;
  double slotAngle1 = 0.0, slotAngle2 = 0.0;
  double rectangleSide1 = 0.0, rectangleSide2 = 0.0;
  int useCornerPatch = 0;
};

class CCloseCornerControl_2 : public CCloseCornerControl {
 public:
  // Every member as for all-zero parameters: the unordered bend finder, no history-free mode.
  CCloseCornerControl_2();
  explicit CCloseCornerControl_2(const TWSMCornerControl2Args &args);
  ~CCloseCornerControl_2() override;

  [[nodiscard]] int SetupDataMemberThroughCornerEdge() override;
  [[nodiscard]] int PrepareSideFlanges() override;
  [[nodiscard]] int BuildCornerBodies() override;
  [[nodiscard]] int ApplyCornerTreatment() override;

  // Finishing steps the driver runs after the merge.
  [[nodiscard]] int AddNonMergeAttributes();
  int DeleteRedundantTopologyOfBends();
  [[nodiscard]] int FillCornerFaceSets();

  [[nodiscard]] int CollectBendEndFaces();
  [[nodiscard]] int ComputeCornerDirections();
  [[nodiscard]] int FindFlangesAndSideFaces();
  [[nodiscard]] int FindFaceNearestToCornerEdge(const TAG_LIST &faces, int bend, int *face);
  [[nodiscard]] int MergeSplitCornerEdge();

  [[nodiscard]] int MoveSideFaceSquare(int sideFace, int oppositeFace, int targetFace);
  [[nodiscard]] int MoveSideFace(int sideFace, int oppositeFace, int targetFace);
  [[nodiscard]] int RecordCornerPoint(int edge, int side, TWVector3 direction, double distance);
  [[nodiscard]] int EqualiseCornerPoints(int oppositeA, int oppositeB);
  [[nodiscard]] int BuildCornerLayerSheets();

  // Corner treatments (slot 3).
  [[nodiscard]] int ApplyCornerPatches();
  [[nodiscard]] int TrimCornerSides();
  [[nodiscard]] int TrimSideCorner(const TAG_LIST &bendEnds, int bend, TWDirection3 direction);
  [[nodiscard]] int CloseCorner();
  [[nodiscard]] int CloseSideCorner(const TAG_LIST &bendEnds, int bend, TWDirection3 direction, TWPoint3 p1,
                                    TWPoint3 p2);
  [[nodiscard]] int NameCornerBodyFace(int entity, int reference, int kind, int code, int side);
  [[nodiscard]] int CutCornerRelief();
  int ComputeReliefCentre(TWPoint3 *centre) const;
  [[nodiscard]] int CutReliefThroughBends(int wire, TWPoint3 centre, TWDirection3 u);
  [[nodiscard]] int CutReliefThroughBase(int wire);
  [[nodiscard]] int CutReliefThroughFlanges(int wire);
  // The older circular relief, which slot 3 does not call: corner bodies wrapped round the bends
  // as the bend tools, a cylinder through the base where the disc reaches back over the corner
  // vertex, and the disc through the flanges. 0 or a step's negative status.
  [[nodiscard]] int CutCircularRelief();
  [[nodiscard]] int CutCornerPatches();
  [[nodiscard]] int PrepareCornerPatchSide(int side);
  [[nodiscard]] int BuildCornerPatchSurface(int side, int *surface);

  // History-free steps around slot 1 and after the merge.
  [[nodiscard]] int AddNonMergeAttributesOnStepFacesIfNotPresent();
  int ClearStepFaceMarks();
  [[nodiscard]] int CheckStepFacesAfterMerge();
  // For each entry of a whose set holds a key of b, the tags of b's set go into c under a's key
  // (a face's pieces carried through a second map). No step of the closing calls it.
  static void ComposeTagSetMaps(const std::map<int, std::set<int>> &a, const std::map<int, std::set<int>> &b,
                                std::map<int, std::set<int>> *c);

  int CornerVertex = 0;
  int SideVertexA = 0, SideVertexB = 0;
  TWPoint3 CornerPoint{};
  // The corner edge's end away from the corner vertex, read at set-up: later slots split and
  // replace the edge.
  TWPoint3 CornerFarPoint{};
  TWPoint3 CornerPointA{}, CornerPointB{};
  TWPoint3 MirrorPointA{}, MirrorPointB{};
  TAG_LIST BendEndFacesA, BendEndFacesB;
  int SideFaceA = 0, SideFaceB = 0;
  double Gap = 0.0;
  double OverlapRatio = 0.0;
  double SideOffsetA = 0.0, SideOffsetB = 0.0;
  double ReliefOffset = 0.0;
  double SlotAngle1 = 0.0, SlotAngle2 = 0.0;
  double RectangleSide1 = 0.0, RectangleSide2 = 0.0;
  int ReliefAtCornerVertex = 0;
  int ReliefOnly = 0;
  int BendsOnDifferentLayers = 0;
  int UseCornerPatch = 0;

 private:
  // The face that is moved on each side, and its offset.
  [[nodiscard]] int SideOf(int sideFace) const;
  [[nodiscard]] int NameMovedSideFace(int sideFace, int side, int reference, int restFace);
};

// The appended entities of the body whose generic tracking attribute holds the value; the kernel's
// status.
[[nodiscard]] int CollectTrackedEntities(int body, int value, TAG_LIST *out);
// Inserts every tag of the list into the set.
void AddTagsToSet(const TAG_LIST &list, std::set<int> *set);
// out = -v; returns out.
TWVector3 *TWNegateVector(TWVector3 *out, const TWVector3 *v);
