// The contour flange built on one edge of an existing sheet-metal part: an open planar profile
// that touches the connect edge at one open end gets the sheet's thickness, its corners become
// bends, it is carried along the edge over the extent, and it is joined to the part through a new
// bend (or directly, where it continues the part's face). The secondary and chained contour
// flanges and the hem build their flanges edge by edge with it.
#pragma once

#include "base/part_outcome.h"
#include "taglist/tag_list.h"

struct TWSMContourFlangeOnEdgeParams {
  int *partBody;  // changed in place
  int profile;    // becomes the flange body and is consumed
  int connectEdge;
  double thickness;
  double bendRadius;
  int extentParameter;
  int extentSide;  // 1, 2, or 3 (half each way)
  const double *direction;
  double extentLength;
  int extentType;  // 13 finite, 14 the whole edge
  int bodyOption;
  double neutralFactor;
  int reliefType;
  double reliefWidth;
  double reliefDepth;
  int flangeType;        // 54, 55, 56 or 142; end caps for all but 56
  int endExtensionCode;  // 29 start end, 30 far end, 44 none, any other both
  int startEndCode;      // 76 square to the side face, 77 along the layer
  int endEndCode;
  double startEndValue;
  double endEndValue;
  int endFlag;
  int dataModelCode;  // not read
  double cornerSize;  // not read
  int chained;
  int arc;
  int firstFlange;  // 0: named against the flange built before (chains)
  int startJoint;
  int farJoint;
  int *baseFaceSheet;  // out: a sheet made of the base face, for the caller to delete
  int recomputeContext;
  int secondRecomputeContext;
  int featureType;  // 25 contour flange, 150 hem
  unsigned computeVersion;
  int reliefOption;
  int *reserved;  // not read
  const TAG_LIST *chain;
  int namingContext;
  // A chain's flange over a straight run of several edges: the run's last edge and its far
  // vertex, where the far end is measured (0: the connect edge's own far vertex).
  int runEndEdge = 0;
  int runEndVertex = 0;
};

// Builds and joins the flange. Status 0; 0x80070057 for a thickness of 1e-8 or less or another
// flange type; 0x807B0066 when no open end of the profile touches the connect edge or its other
// layer's edge ("Cannot compute ConnectPoint \n" printed); 0x807B0067 for a folded-back profile of
// more than one segment; 0x807B0001 for a segment too short for its bends; 0x807B003D when the
// kernel refuses the final union (547); 0x80004005 and the statuses of the steps otherwise. A
// failure leaves what was done on the model: the caller's mark covers it.
PartOutcome TWSMBuildContourFlangeOnEdge(PartOutcome *outcome, const TWSMContourFlangeOnEdgeParams &params);
