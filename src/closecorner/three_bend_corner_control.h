// The three-bend corner control: closes the corner where two flange bends end against a third
// bend. The corner edge is the curved edge where the third bend meets its thickness face at the
// corner; the flange bends end at that face's vertices. Each flange is extended along its bend up
// to a dividing plane through the corner, then the corner is closed or relieved.
#pragma once

#include "closecorner/corner_control.h"

// The corner parameters a control is made with (from the driver's parameter record).
struct TWSMCornerControl3Args {
  int owner = 0;
  int body = 0;
  int cornerEdge = 0;
  int closureCode = 0;
  double thickness = 0.0;
  int treatmentCode = 0;
  double diameter = 0.0;
  int bindOwnerId = 0;
  int spareInt1 = 0;
  int status = 0;
  unsigned version = 0;
  int syncMode = 0;
  TWSMGRLFaceSets *mapOut = nullptr;
};

// out = a - b; returns out, so that the difference can be used where it is made.
TWVector3 *TWSubtractPoints(TWVector3 *out, const TWPoint3 *a, const TWPoint3 *b);

class CCloseCornerControl_3 : public CCloseCornerControl {
 public:
  CCloseCornerControl_3();
  explicit CCloseCornerControl_3(const TWSMCornerControl3Args &args);
  ~CCloseCornerControl_3() override;

  [[nodiscard]] int SetupDataMemberThroughCornerEdge() override;
  // Nothing to prepare: the flanges are extended in place.
  [[nodiscard]] int PrepareSideFlanges() override { return 0; }
  [[nodiscard]] int BuildCornerBodies() override;
  [[nodiscard]] int ApplyCornerTreatment() override;

  // Fills the history-free record of the corner (with a record and history-free mode only).
  [[nodiscard]] int FillThreeBendFaceSets();
  // The end faces of the corner for the history-free record (with a record and history-free mode
  // only): the third bend with its other layer, the corner's thickness face for an open corner
  // (105, 44) and each flange's first end face; then the bends as every control lists them.
  [[nodiscard]] int FillEndFaceSets();
  // ReliefCut = 1 when the corner size is at least four thicknesses, else 0; returns 0.
  int UpdateReliefCut();
  // Tilts the face by 2 degrees about its edge on the corner's thickness face.
  [[nodiscard]] int TaperEndFace(int face);

  // Slot 2's pieces: the bend-end patches and the turn of a single end face.
  [[nodiscard]] int BuildCornerPatches();
  [[nodiscard]] int MitreEndFace(int face, int bend);

  // Treatments.
  [[nodiscard]] int RebuildClosedCorner();
  [[nodiscard]] int ApplyCircularRelief();
  // Whether treatment 107 will close the corner rather than cut reliefs, asked before the flanges move.
  bool ReliefWillClose() const;
  // The relief's size step on both flanges with their ends at endA and endB: *half falls to the size
  // the relief may take, *flag turns 0 when it stays short of the corner; the corner point of each side.
  [[nodiscard]] int AskReliefSize(const TWPoint3 &endA, const TWPoint3 &endB, double *half, int *flag,
                                  TWPoint3 corners[2]) const;
  // The cone of the corner size between the two bend-end edges at the corner edge; 0x80004005
  // when fewer than two are marked.
  [[nodiscard]] int CutReliefCone();
  // The circular relief about the two corner points: through both flange bends, the third bend,
  // the faces beyond it and both flanges. 0 without cutting when a face beyond the third bend is
  // missing.
  [[nodiscard]] int CutCircularReliefs(TWPoint3 cornerA, TWPoint3 cornerB);
  // The wrapped relief tool at the corner point through BendA, BendB or BaseFace (any other bend:
  // 0x80004005), cut back to the corner and subtracted; its edges on the bend get role 3.
  [[nodiscard]] int CutBendRelief(int face, int bend, TWPoint3 corner);
  // A disc of the corner size about the centre through the face's sheet, named in the list; 0
  // without cutting when the circle misses the face.
  [[nodiscard]] int CutDiscRelief(int face, TWPoint3 centre, int list);
  // A solid cylinder of the corner size through the thickness, from the centre against the face's
  // normal with reference direction d, subtracted from the face's body; its new faces are named
  // from the face into list 3 and their edges on the face get role 3.
  [[nodiscard]] int CutCylinderRelief(int face, TWPoint3 centre, TWVector3 d);
  // Cut the tool back to its bend's side of the dividing sheet, or to the material side of the
  // face across the corner edge; the tool is replaced by the one piece kept (0x80004005 and no
  // tool otherwise).
  [[nodiscard]] int TrimToDividingSheet(int *tool, int bend);
  [[nodiscard]] int TrimAtCornerEdgePlane(int *tool, int bend);

  double BaseFaceRadius = 0.0;
  int CornerVertexA = 0, CornerVertexB = 0;
  int MoldEdgeA = 0, MoldEdgeB = 0;
  TWPoint3 VertexPointA{}, VertexPointB{};
  TWPoint3 EndPointA{}, EndPointB{};
  double ExtensionA = 0.0, ExtensionB = 0.0;
  int EndFaceA = 0, EndFaceB = 0;
  TAG_LIST FlangeEndFacesA, FlangeEndFacesB;
  int ReliefCut = 0;
  int SharpBend = 0;
  int BaseFaceIsOuter = 0;
  int DividingSheet = 0;
  int DividingFace = 0;

 private:
  // Names the relief faces made in the face's body (from source, into list) and marks with role 3
  // their edges on the face.
  [[nodiscard]] int NameReliefFaces(const TAG_LIST &made, int face, int source, int list);
  // One side's share of the set-up (steps 6, 9 of the corner reading).
  struct Side {
    int bend;
    int vertex;
    int *moldEdge;
    TWDirection3 *direction;
    TWPoint3 *vertexPoint;
    int flange;
    int *endFace;
    TWPoint3 *endPoint;
  };
  [[nodiscard]] int ReadCornerSide(const Side &side, const TWPoint3 &cornerStart, const TWPoint3 &cornerEnd,
                                   int *endEdge);
  [[nodiscard]] int SettleEndFace(const Side &side, int endEdge, int *stop);
  [[nodiscard]] int FlangesCrashed() const;
  [[nodiscard]] int CornerThicknessFace() const;
  [[nodiscard]] int NameEndFacesOnly();
};
