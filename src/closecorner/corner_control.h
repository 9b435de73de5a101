// The base of the corner controls: one control closes one corner. The close-corner driver makes
// it, runs its four steps in slot order and its merge step, and destroys it through this class.
#pragma once

#include <set>

#include "math/tw_math.h"
#include "moniker/sync_data.h"
#include "taglist/tag_list.h"

class CCloseCornerControl {
 public:
  explicit CCloseCornerControl(TWSMGRLFaceSets *mapOut);
  // Controls are made and destroyed by the driver through this class, so the destructor of the
  // control that was made is the one that runs.
  virtual ~CCloseCornerControl();
  CCloseCornerControl(const CCloseCornerControl &) = delete;
  CCloseCornerControl &operator=(const CCloseCornerControl &) = delete;

  [[nodiscard]] virtual int SetupDataMemberThroughCornerEdge() = 0;
  // Imprints the bend ends and splits the part at both bends.
  [[nodiscard]] virtual int PrepareSideFlanges();
  [[nodiscard]] virtual int BuildCornerBodies() = 0;
  [[nodiscard]] virtual int ApplyCornerTreatment() = 0;

  // Registers the corner bind data of the face (0x80004005 when it cannot be registered) and, for
  // index 1 to 3, puts the face into face set 0 to 2 of the map-out record.
  // The bodies of the base face, both bends and both flanges; 0x80004005 when one has none.
  [[nodiscard]] int ReadCornerBodies();
  [[nodiscard]] int NameCornerFace(int face, int reference, int kind, int code, int index);
  [[nodiscard]] int NameCornerFacesAfterMerge();
  // Unites the bend pieces into their sides and the sides with the base (newer versions); rolls
  // back on failure.
  [[nodiscard]] int MergeCornerPieces();
  // The older merge: every piece united into the body.
  [[nodiscard]] int MergeCornerPiecesFallback();
  [[nodiscard]] int MergeCoplanarNeighbourFaces(TAG_LIST *faces, int syncFlag);
  // Treatment 107 with closure 103: the two bend pieces touch and are joined there.
  [[nodiscard]] int MergeTouchingBendPieces();
  [[nodiscard]] int FillBendFaceSets();

  [[nodiscard]] int GetControlStatus() const { return Status; }
  void SetControlOption(int option) { Option = option; }
  [[nodiscard]] int GetFlangeA() const { return FlangeA; }
  [[nodiscard]] int GetFlangeB() const { return FlangeB; }

  int Owner = 0;
  int Body = 0;
  int CornerEdge = 0;
  int ClosureCode = 0;
  double Thickness = 0.0;
  int TreatmentCode = 0;
  double Diameter = 0.0;
  int BindOwnerId = 0;
  int SpareInt1 = 0;
  int Status = 0;
  int FeatureType = 0;
  unsigned Version = 0;
  int BaseFace = 0;
  int BendA = 0, BendB = 0;
  int FlangeA = 0, FlangeB = 0;
  TWDirection3 DirA{}, DirB{};
  int SidesPending = 1;
  int CornersReopened = 0;
  int MinimalGap = 0;
  int Option = 0;
  double NeutralFactor = 0.0, RadiusA = 0.0, RadiusB = 0.0, AngleA = 0.0, AngleB = 0.0, CornerAngle = 0.0;
  int BaseBody = 0, BendBodyA = 0, BendBodyB = 0, SideBodyA = 0, SideBodyB = 0;
  int ReopenArgument = 0;
  TAG_LIST KeptPieces, KeptPieces2;
  int SyncMode = 0;
  TWSMGRLFaceSets *MapOut = nullptr;
  std::set<int> TagSetA, TagSetB, TagSetC;
};
