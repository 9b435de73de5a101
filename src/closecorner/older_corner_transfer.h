// Closed corners of compute versions up to 6 carried through the unfold and refold of one bend:
// the corners are found at the bend's side face, their sheets and corner cylinders are built in
// the old corner frame and carried onto the developed (or refolded) faces, and the corner
// markings are walked round the new face.
#pragma once

#include <vector>

#include "math/tw_math.h"

struct TWTagPairArray;

// What the rebuild needs of one corner after the unfold: the stored vectors, the angles it is
// judged by and the bend's measures. The choice is kept apart so that it can be asked alone.
struct TWSMOlderCornerMeasures {
  TWVector3 u{}, w{};     // the role-1 edge's stored vectors
  double beta = 0.0;      // the side face's angle at the corner vertex
  double radius = 0.0;    // the bend's radius
  double alpha = 0.0;     // the bend angle (pi minus the swept angle)
  double toG1 = 0.0;      // angle between the new bend-line direction and the corner face's normals
  double toG2 = 0.0;      //   at the new corner edge's two ends
  double toEdge = 0.0;    // angle between the new bend-line direction and the new corner edge
};

enum class TWSMOlderCornerSheet { Skip, Planar, AlongVector, FromVectors };

// The sheet a corner is cut with after the unfold, or Skip when its angles say it needs none.
[[nodiscard]] TWSMOlderCornerSheet TWSMChooseOlderCornerSheet(const TWSMOlderCornerMeasures &m);

// The unfold's rebuild of the older corners at the bend, L1 the new edges of its role-1 edges in
// map order (not empty). 0, 0x80004005 or a sheet builder's negative status.
[[nodiscard]] int TWSMRebuildOlderCornersAfterUnfold(int bend, int *faceA, int *faceB, TWTagPairArray *map,
                                                     const std::vector<int> &cornerEdges, int featureType,
                                                     unsigned computeVersion);
// The refold's rebuild; 0, 0x80004005 or the negative status of a step it calls.
[[nodiscard]] int TWSMRebuildOlderCornersAfterRefold(int bend, double thickness, int featureType,
                                                     unsigned computeVersion, int *faceA, int *faceB,
                                                     TWTagPairArray *map, const std::vector<int> &cornerEdges);
// Walks the loop of the new face F beside the bend's loop from the common edge of side face and
// bend face, pointing each old edge's pair at the new edge met and copying close-corner
// markings; forward 1 walks F the bend face's way round. 0 or 0x80004005.
[[nodiscard]] int TWSMTransferCloseCornersAroundFace(int newFace, int bend, int sideFace, int forward,
                                                     TWTagPairArray *map);

// Where the flat pieces of two bends meet at a closed corner, the corner's side edge is one edge
// holding both bends' records, one copied onto it by each bend's unfold, in the order the bends
// were unfolded. The other bend's record is the mirror image of this bend's (the corner frame
// turns with the bend edge), and cut with it the corner comes out on the wrong side. This bend's
// own record, the one whose points lie on the side `toward` points to (the corner edge's way
// from the vertex) in the corner frame `toCorner`, is brought to the front, where every reader
// and copier of the edge's record looks; 0 or 0x80004005.
[[nodiscard]] int TWSMBringOwnCornerRecordFirst(int edge, const TWTmat &toCorner, const TWVector3 &toward);
