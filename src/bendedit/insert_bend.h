// The inserted bend: folds a flat region of a sheet-metal part along a straight profile line
// drawn on a layer face.
#pragma once

#include <set>

#include "bendedit/bend_bookkeeping.h"
#include "bendedit/bend_line_crossings.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tw_math.h"
#include "base/part_outcome.h"

struct TWSMSyncData;

// Feature type of the inserted bend, handed to every versioned step with pass -1.
inline constexpr int kTWSMInsertedBendFeature = 46;

// The bend as the host asks for it. direction is a unit vector; directionCode 7 keeps it, 8
// reverses it; sideCode 2 keeps the material on the perpendicular's side in place, 1 the other;
// positionCode 1 to 5 places the profile in the bend zone; bendMode 73 leaves the bend unfolded;
// extentCode 10 limits the bend lines to the profile edge.
[[nodiscard]] PartOutcome api_place_bend(int *body, int profile, double thickness, double bendRadius, double bendAngle,
                                         const double direction[3], int directionCode, int sideCode, int positionCode,
                                         int reliefType, double reliefDim1, double reliefDim2, int endCapOption,
                                         int bendMode, int extentCode, double neutralFactor, int extendRelief,
                                         unsigned computeVersion, TWSMSegmentFaceMultimap *segments, int historyFree,
                                         TWSMSyncData *syncData);

// Offsets of the two bend lines from the profile line: distance and unit vector each, the two
// lines an arc length apart. 0, or 0x80070057 for a bend angle of exactly 0.
[[nodiscard]] int ComputeBendLineOffsets(double setback, double arcLength, double thickness, double bendAngle,
                                         int positionCode, int risesAlongNormal, const TWVector3 &perpendicular,
                                         const TWVector3 &side, double *distanceOne, TWVector3 *vectorOne,
                                         double *distanceTwo, TWVector3 *vectorTwo);
// Copies of the profile moved onto the two bend lines (the arc length apart about the profile
// line, placed by the position code) into the two holders. 0x80004005 for a negative radius or a
// failed copy or move, 0x80070057 for a bend angle of exactly 0.
PartOutcome MakeBendLineWires(PartOutcome *outcome, int profile, const TWVector3 &profileDirection, double radius,
                              double bendAngle, double neutralFactor, double thickness, const TWVector3 &faceNormal,
                              int directionCode, int positionCode, int sideCode, const TWVector3 &direction,
                              CTWScratchBody *wireOne, CTWScratchBody *wireTwo);
// Moves the body by distance along the unit vector; 0 or 0x80004005.
[[nodiscard]] int TranslateBody(int body, double distance, const TWVector3 &vector);
// Whether the bend rises along the face normal, and the layer on the inside of the bend (0 when
// the bend direction is not along the normal).
void GetInnerLayerOfBend(const TWVector3 &normal, int layer, const TWVector3 &direction, int directionCode,
                         int *risesAlongNormal, int *innerLayer);
// The inner bend radius used: the clamped radius, divided by the angle for a zero radius under
// ten degrees.
[[nodiscard]] double TWSMInsertedBendRadius(double bendRadius, double bendAngle);

// The shared front half of the inserted bend and the jog.
// The profile must be an open wire whose first edge is a line: that edge, the wire's end vertices
// and the unit direction of the edge as it runs. 0 or 0x80004005.
[[nodiscard]] int TWSMReadProfileLine(int profile, int *edge, int *startVertex, int *endVertex,
                                      TWVector3 *profileDirection);
// The transform of the layer-1 face under the profile (the base face, or its first twin across the
// sheet when the base face lies on layer 2). 0 or 0x80004005.
[[nodiscard]] int TWSMBendReferenceTransform(int baseFace, int layer, TWTmat *reference);
// The relief-face step of a history-free bend failed.
inline constexpr int kTWSMReliefFacesFailed = 1;
// Crossings of both bend lines with the base face's layer, end caps and reliefs, and, when the
// relief set is given (history-free), the relief and corner-relief faces. 0, a step's status, or
// kTWSMReliefFacesFailed.
[[nodiscard]] int TWSMCutEndsAndReliefs(const TWSMBendLineEnds &ends, int baseFace, int endCapOption,
                                        const TWSMReliefRequest &relief, TWSMBendLineCrossings *crossings,
                                        std::set<int> *reliefFaces, std::set<int> *indexed);
