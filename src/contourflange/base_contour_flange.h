// The base contour flange: a sheet-metal part started from an open planar
// profile, its segments the walls, its corners bends of the given radius,
// carried along the run direction.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"

struct TWSMSyncData;

// The values of a contour flange, in the host's order.
struct TWSMContourFlangeParams {
  int profile;
  double thickness;
  double bendRadius;
  int extentSide;           // 1 against the direction, 2 along it, 3 half each way
  const double *direction;  // three doubles
  double extentDistance;
  int extentType;  // 13 finite
  int radiusSide;  // 1: the profile is the face towards which the material turns
                   // away
  int bodyOption;
  double neutralFactor;
  int recomputeContext;
  int secondRecomputeContext;
  int endExtensionCode;  // 29 start, 30 far end, 6 both, 44 neither
  int startEndCode;
  int endEndCode;
  double startEndValue;
  double endEndValue;
  int endFlag;
  int featureType;  // 25
  unsigned computeVersion;
};

// Feature type of the contour flanges.
inline constexpr int kTWSMContourFlangeFeatureType = 25;
// Message number of a history-free finite run of no length.
inline constexpr int kTWSMZeroExtentMessage = 4708;

// Builds the flange on the profile body (the tag names the part afterwards).
PartOutcome place_base_contour_flange(PartOutcome *outcome, TWSMContourFlangeParams params);
// The plain entry: the feature type set to 25.
PartOutcome TWSMBaseContourFlange(PartOutcome *outcome, TWSMContourFlangeParams params);
// The history-free entry: the flag of history-free mode is set while it runs
// (and cleared on every exit), the part attribute placed, and the edges beside
// the bends marked not to be merged. A known failure's host number goes to
// *messageId. 0 or a negative status.
[[nodiscard]] int TWSMSyncBaseContourFlange(TWSMContourFlangeParams params, int *messageId, const double *startPoint,
                                            TWSMSyncData *syncData);
// Marks each edge beside a bend, between two faces off the sheet's layers, not
// to be merged (once); 0 or 0x80004005.
[[nodiscard]] int TWSMMarkBendSideEdgesNoMerge(int body);

// The profile's one edge at its start (connect) vertex and whether it leaves the vertex; false
// when the vertex has not exactly one edge.
[[nodiscard]] bool TWSMGetProfileStartEdge(int vertex, int *edge, bool *leaves);

// Where a flange's material lies from its profile: along M = D x T (D the run direction, T the
// profile's unit tangent at its start vertex into its first edge) for radius side 2 (any side but
// 1), against it for 1.
struct TWSMProfileMaterialSide {
  TWVector3 material;
  int side;                // 1 or 2
  int radiiSwapped;        // the profile is drawn from its end: corner classes read the other way
  TWVector3 arcDirection;  // the run direction as the arc check reads each edge's own sense
};
[[nodiscard]] TWSMProfileMaterialSide TWSMGetProfileMaterialSide(const TWVector3 &direction, const TWVector3 &tangent,
                                                                 int radiusSide, bool leaves);

// Holds the flag of history-free mode for the life of an entry, whatever way it is left.
class CTWSyncModeScope {
 public:
  CTWSyncModeScope();
  ~CTWSyncModeScope();
  CTWSyncModeScope(const CTWSyncModeScope &) = delete;
  CTWSyncModeScope &operator=(const CTWSyncModeScope &) = delete;
};
