// The edges of a relief tool cut at the end of a hem chain: those that lie on the planar layer
// faces the relief crosses are kept for the cut, and the tool's side faces are named so that
// the relief's faces can be found again after a recompute.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

struct TWSMReliefEdgeRecord {
  int relief;              // the relief solid
  TWPoint3 P1, P2;         // the relief's start point and a point towards its far end
  int referenceFace;       // the side face the relief runs along
  const TAG_LIST *caps1;   // the solid's faces at the sheet's place
  const TAG_LIST *caps2;   // the faces opposite
  int namingContext;
  int body;                // the part
  int kind, variant;       // the relief record's kind and variant
  int segmentCode;         // the naming segment of the hem the relief belongs to
  int segmentFlag;
  int endEdge;             // the chain's end edge, the names' reference
  int reliefVersion;
  int endSwapFlag;
};

// Checks that the relief reaches both layers (a cap on each) and names its side faces by their
// end and position; the part is not changed. 0, 0x80070057 for a missing solid or caps, else the
// naming's negative status.
[[nodiscard]] int TWSMTrimBendReliefEdges(const TWSMReliefEdgeRecord &record);
