// The new bend: the straight junction between a part and a flange plate becomes a sheet-metal
// bend. The bend lines are imprinted on both layers, the strips between them become flat bend
// faces with bend attributes, the bend is refolded, completed by a fill body and named, and the
// strips are cut out of the part. The bend body is handed back for the caller to unite.
#pragma once

#include <vector>

#include <cstdint>

#include "math/tw_math.h"
#include "sheetmetal/bend_numbers.h"
#include "sheetmetal/marker_attributes.h"

// Temporary marker values of the new bend and its callers.
inline constexpr int kTWSMNoMarker = 10000;
inline constexpr int kTWSMNewBendFaceMarker = 10303;
inline constexpr int kTWSMContourVertexMarkerA = 10220;
inline constexpr int kTWSMContourVertexMarkerB = 10231;

// The arguments of the new bend, in the caller's order.
struct TWSMNewBendArgs {
  int *body;              // in/out: the part body; the split may give it a new tag
  int plate;              // the flange plate or 0: its face marked 10004 (else 10005) gives the flange normal
  int baseFace;           // the layer face carrying the bend line (marked 10011 by the caller)
  double bendAngle;       // included angle between base and flange; the bend sweeps pi minus it
  double bendRadius;      // inner radius
  double neutralFactor;
  int positionCode;       // not read
  double thickness;
  TWPoint3 S1, S2;        // feet of the profile ends on the line of the part's edge
  TWPoint3 P1b, P2b;      // ends of the bend line on the base side
  TWPoint3 Q1, Q2;        // ends of the bend line on the flange side
  double setback;         // not read
  double developedLength;
  TWVector3 chord;        // profile direction from its first to its second end
  int segmentId1, segmentId2;
  int secondNamingTag;
  int firstNamingTag;
  int featureType;        // 23 for a flange
  unsigned computeVersion;
  int *bend;              // out: the bend body
  int wantSyncData;
  // out, when given: the fill body, named and marked but not yet united with the bend, for the
  // caller to unite in a union of its own (TWSMUniteBendFillWithBend does it as the bend would).
  int *fill = nullptr;

  [[nodiscard]] TWSMBendNumbers Bend() const {
    return TWSMBendNumbers{.radius = bendRadius, .thickness = thickness, .neutralFactor = neutralFactor, .angle = bendAngle};
  }
};

// 0 (or the split's non-negative result) on success; a negative status on failure. Nothing is
// rolled back here: the caller's mark covers a failure, and *bend may then hold a partial body.
[[nodiscard]] int TWSMCreateNewBend(const TWSMNewBendArgs &args);
// The fill the bend handed back (args.fill) united with *args.bend, its faces left unnamed bound
// and its layer marks taken off, as the bend does it itself.
[[nodiscard]] int TWSMJoinFillToBend(const TWSMNewBendArgs &args, int fill);
// The same two finishing steps when the fill went into the part in another union: on the faces
// the bend body (tag `bend`) and the fill brought that are still there.
[[nodiscard]] int TWSMFinishFillUnitedElsewhere(const TWSMNewBendArgs &args, int bend, const std::vector<int> &faces);

// The side face (marked 10004) and the base edge (marked 10006, else its common edge with the
// face marked 10011) of the body; 0 or a negative status.
[[nodiscard]] int TWSMFindBaseReferenceFace(int body, int *sideFace, int *baseEdge);

// Imprints the bounded curve on *face; new edges get the marker unless it is 10000. *piece is
// the new face (or *face when none was made); when the reference face touches *face the two
// tags are exchanged, so that *piece is the part touching the reference face. 0 or 0x80004005
// (also when the curve makes no new edge, as along an edge of the face, or three pieces), or the
// marking's code.
[[nodiscard]] int TWSMImprintBoundedCurveOnFace(int *face, int curve, const double interval[2], int referenceFace,
                                                int marker, int *piece);
// Moves an interval end that lies off the face's edges onto the nearest linear edge straight
// ahead, when it is farther than 1e-5 from it; 0 or 0x80004005.
[[nodiscard]] int TWSMExtendIntervalToFaceEdges(int face, int curve, double interval[2]);
// 1 when S1 or S2 lies farther than 1e-8 from the line through P1b towards P2b.
[[nodiscard]] int TWSMIsSegmentOffLine(const TWPoint3 &S1, const TWPoint3 &S2, const TWPoint3 &P1b,
                                       const TWPoint3 &P2b);
// Moves the 10009/10010 edge marks of the refolded bend onto their faces, marks the side faces
// 103/105 along dBend and names the first of each; 0 or a negative status.
[[nodiscard]] int KrMBindRefoldedBendFaces(int bendBody, const TWVector3 &dBend, int secondNamingTag, int body,
                                           int firstNamingTag, int refA, int refB);
// The references of the bend's two ends: refA for the end against dBend, refB for the end along
// it, from the profile's segment ids by the chord's sense; equal non-zero ids give 0 and 0.
void TWSMGetBendEndReferences(const TWVector3 &chord, const TWVector3 &dBend, int segmentId1, int segmentId2, int *refA,
                              int *refB);
// Names the bend's 10010 end face and its neighbours other than the two layer faces as side faces:
// role 103 with refB when the face looks along dBend, else 105 with refA, an old name removed
// first. 0 (also without such an end face) or a negative status.
[[nodiscard]] int KrMBindBendEndFaces(int bend, const TWVector3 &dBend, int secondNamingTag, int body, int firstNamingTag,
                                      int source, int refA, int refB, int layerFaceA, int layerFaceB);
// Takes the face-and-bend attribute off every face marked 10020 or 10021; 0 or 0x80004005.
[[nodiscard]] int TWSMDeleteLayerFaceAttributes(int body);
[[nodiscard]] int TWSMDeleteLayerFaceAttributes(const std::vector<int> &faces);
