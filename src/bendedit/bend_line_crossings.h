// Where the bend lines of an inserted bend or a jog meet the layer faces: the crossing record, the
// end caps cut where a bend line runs between inner boundaries of the material, and the bend
// reliefs cut around the ends of a bend line inside a face.
#pragma once

#include "bendedit/bend_zone_imprint.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

struct TWSMBendLineCrossing {
  int edge = 0;   // the boundary edge met, 0 when none was resolved
  int inner = 0;  // 1 for a mold edge or an edge between two faces of the same layer
  double point[3] = {0, 0, 0};
  double parameter = 0;
  int topologyClass = 0;
};

struct TWSMBendLineCrossingEntry {
  int face = 0;
  int countOne = 0;
  int countTwo = 0;
  TWSMBendLineCrossing *one = nullptr;
  TWSMBendLineCrossing *two = nullptr;
};

struct TWSMBendLineCrossings {
  int count = 0;
  TWSMBendLineCrossingEntry *entries = nullptr;
};

[[nodiscard]] int CollectBendLineCrossings(int body, int wireOne, int wireTwo, const TWSMBendLineInterval &one,
                                           const TWSMBendLineInterval &two, int face, TWSMBendLineCrossings *out);
// The edge at a crossing's topology (an edge, or a thickness or mold edge at a vertex) and whether
// it is a mold edge.
void ClassifyCrossingTopology(int topology, int *edge, int *inner);
void FreeBendLineCrossings(TWSMBendLineCrossings *record);

// Request of the end caps and reliefs.
struct TWSMBendLineEnds {
  int body;
  int profile;
  int wireOne;
  TWSMBendLineInterval one;
  int wireTwo;
  TWSMBendLineInterval two;
  double thickness;
  int pass;
  int featureType;
  unsigned version;
  int historyFree;
};
[[nodiscard]] int CutBendLineEndCaps(const TWSMBendLineEnds &ends, int endCapOption,
                                     const TWSMBendLineCrossings &crossings);
// The first and second inner crossings after the index (see the cap cutting).
void NextCrossingPair(int after, int *first, int *second, int count, const TWSMBendLineCrossing *crossings);
// The unit vector from the point to its foot on the wire's line; 0x80004005 for a point on it.
[[nodiscard]] int DirectionToBendLine(int wire, const TWPoint3 &point, TWVector3 *direction);

struct TWSMReliefRequest {
  int reliefType;  // 52 rounded end, 53 rip, else rectangular
  double width;    // along the bend line beyond its end
  double depth;    // across the bend line beyond it
  TWVector3 direction;
  int sideCode;
  int extendRelief;
};
// Relief points found in history-free mode (the first that reaches each output).
struct TWSMReliefPoints {
  double first[3] = {0, 0, 0};
  int haveFirst = 0;
  double second[3] = {0, 0, 0};
  int haveSecond = 0;
};
[[nodiscard]] int CreateBendReliefs(const TWSMBendLineEnds &ends, const TWSMReliefRequest &relief,
                                    const TWSMBendLineCrossings &crossings, TWSMReliefPoints *points);

struct TWSMOneRelief {
  TWPoint3 crossing;
  TWPoint3 profileStart, profileEnd;
  int face;
  int reliefType;
  double width, depth, thickness;
  int orientationFlag;
  int pass, featureType;
  unsigned version;
  int body;
  int extendRelief;
  int profileEdge;
  int historyFree;
};
// Pushes the relief's end face along v out to the boundary of the face when the relief ends inside
// it; nothing when no face of the tool faces along v. 0 or 0x80004005.
[[nodiscard]] int ExtendBendRelief(int tool, int face, const TWVector3 &v, const TWPoint3 &crossing);
// Builds one relief tool into *tool (0 when none was made); a failing step's status after the
// tool's temporary markers are gone.
[[nodiscard]] int CreateBendReliefAtCrossing(const TWSMOneRelief &request, int *tool);
