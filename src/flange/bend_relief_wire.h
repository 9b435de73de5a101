// Bend reliefs as tool bodies for flanges, contour flanges and hems narrower than their edge:
// the decision at each end of the bend line whether a relief is needed, the relief at each
// such end (rectangular, round or rip), its optional extension along a concave neighbour, the
// optional discard strip, and the names of all their faces.
#pragma once

#include "math/tolerances.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

// The relief routines' algorithm version: a base version, plus 100 for the newer face naming,
// plus 200 for the newest behaviour.
using TWSMReliefVersion = int;

// End status of a bend line: undecided, relieved, or meeting the neighbouring edge.
inline constexpr int kTWSMReliefStatusOpen = 0;
inline constexpr int kTWSMReliefStatusCut = 1;
inline constexpr int kTWSMReliefStatusMeets = 2;
// Relief types (any other value is rectangular).
inline constexpr int kTWSMReliefRound = 52;
inline constexpr int kTWSMReliefRip = 53;
// A rip relief is this wide and has no depth, whatever the caller asks.
inline constexpr double kTWSMRipReliefWidth = tw::kMinLengthFactor * tw::kLinearTolerance;
// Temporary markers the reliefs leave.
inline constexpr int kTWSMReliefStartVertexMarker = 10220;
inline constexpr int kTWSMReliefEndVertexMarker = 10231;
// End words of the relief and extension records.
inline constexpr int kTWSMReliefEndStart = 110;
inline constexpr int kTWSMReliefEndEnd = 111;
inline constexpr int kTWSMReliefExtensionStart = 121;
inline constexpr int kTWSMReliefExtensionEnd = 122;
inline constexpr int kTWSMReliefExtensionPosition = 120;
// What TWSMExtendAndImprintBendRelief answers when it makes no extension.
inline constexpr int kTWSMNoReliefExtension = 1;

// What the reliefs of a bend line are built from: the edge the reference face and the base face
// share, the bend line P1-P2 on it (in/out: an end that needs no relief moves onto the
// neighbouring edge), the relief's shape, and the naming and version context of the feature.
// *status1, *status2 in/out (0 undecided, 1 relief, 2 meets the neighbour).
struct TWSMBendReliefWireRequest {
  int body = 0, referenceFace = 0, baseFace = 0;
  int forceStart = 0, forceEnd = 0;  // cut a relief at an end even where it meets its neighbour
  TWPoint3 *P1 = nullptr, *P2 = nullptr;
  double thickness = 0.0;
  int *status1 = nullptr, *status2 = nullptr;
  int reliefType = 0;
  double width = 0.0, depth = 0.0;
  int secondNamingTag = 0, kind = 0, variant = 0;
  TAG_LIST *reliefs = nullptr;
  int discardFlag = 0;  // also build the discard strip into *discards
  TAG_LIST *discards = nullptr;
  double bendAngle = 0.0;
  int firstNamingTag = 0, endReference1 = 0, endReference2 = 0, featureType = 0;
  unsigned computeVersion = 0;
  TWSMReliefVersion reliefVersion = 0;
  int reachFlag = 0, sourceEntity = 0, extendFlag = 0, endSwapFlag = 0;
};
// Builds the reliefs of the request's bend line, appending them (and their extensions) to
// *reliefs and, when asked, the discard strip to *discards. A negative status on failure (bodies
// already appended stay).
[[nodiscard]] int TWSMCreateBendReliefWire(const TWSMBendReliefWireRequest &request);
// The same in the host's argument order, the points as three doubles each.
[[nodiscard]] int TWSMCreateBendReliefWire(int body, int referenceFace, int baseFace, int forceStart, int forceEnd,
                                           double P1[3], double P2[3], double thickness, int *status1, int *status2,
                                           int reliefType, double width, double depth, int secondNamingTag, int kind,
                                           int variant, TAG_LIST *reliefs, int discardFlag, TAG_LIST *discards,
                                           double bendAngle, int firstNamingTag, int endReference1,
                                           int endReference2, int featureType, unsigned computeVersion,
                                           int reliefVersion, int reachFlag, int sourceEntity, int extendFlag,
                                           int endSwapFlag);
// The edge of the two faces along P1-P2; 0 or 0x80004005.
[[nodiscard]] int TWSMFindBendReliefEdge(int baseFace, int referenceFace, TWPoint3 P1, TWPoint3 P2, int *edge);
// End statuses of a straight bend edge (only those still 0 are decided); an end that meets its
// neighbour gets the meeting point in out1 / out2. 0, or 0x80004005.
[[nodiscard]] int TWSMGetBendReliefStatus(int bendEdge, int baseFace, TWPoint3 P1, TWPoint3 P2, TWPoint3 *out1,
                                          TWPoint3 *out2, int *status1, int *status2, int reliefVersion);
// The end status of one end P of a bend edge by its geometry (any edge shape): 1 when P lies
// away from the edge's ends or the neighbour there leaves the corner ahead; 2 when P meets the
// neighbour, out then the point where the edge's copy through P meets it. 0 or 0x80004005.
[[nodiscard]] int TWSMGetDeformedBendReliefStatus(int bendEdge, int baseFace, TWPoint3 P, int *status, TWPoint3 *out);
// The convexity (1 smooth, 2 convex, 3 concave) of the edge leaving the corner of the bend edge
// and its neighbour; non-zero on success (kind 0 when no such edge), 0 on failure.
[[nodiscard]] int TWSMGetReliefCornerKind(int bendEdge, int neighbour, int *kind);
// The relief profile sheet at end P of a curved bend edge (d the unit direction along the edge at
// P towards the flange, S the edge's end on P's side), in the surface of the edge's layer face.
// 0 with *sheet set, or a negative status.
[[nodiscard]] int TWSMCreateBendReliefProfileSheet(int bendEdge, TWPoint3 S, TWPoint3 P, TWVector3 d, int forced,
                                                   double thickness, int reliefType, double width, double depth,
                                                   int *sheet);
// The extension of one relief end along the neighbour edge, cut from a copy of the base face
// between Q2, Q3 and the in-plane normal, thickened and named; an edge to imprint (0: none) is
// put on the copy first and marked as its bend edge. 1 when no extension is made
// (*extension 0), the naming status with *extension set, or a negative status.
[[nodiscard]] int TWSMExtendAndImprintBendRelief(int firstNamingTag, int secondNamingTag, int featureType,
                                                 int reliefVersion, int body, int kind, int variant, int endCode,
                                                 int endReference1, int endReference2, int sourceEntity,
                                                 int baseFace, TWPoint3 Q2, TWPoint3 Q3, TWVector3 baseNormal,
                                                 TWVector3 inPlaneNormal, double thickness, int edgeToImprint,
                                                 int bendEdge, int neighbour, int reachFlag, int *extension);
// Names every face of the extension outside both cap lists (end code, position 120, the second
// end reference); the last registration's status, 0x80004005 when the faces cannot be listed.
[[nodiscard]] int KrMBindReliefExtensionFaces(int extension, const TAG_LIST *caps1, const TAG_LIST *caps2,
                                              int firstNamingTag, int secondNamingTag, int body, int kind,
                                              int variant, int endCode, int endReference1, int endReference2,
                                              int sourceEntity);
struct TWSMReliefNamingArgs {
  int relief;
  TWPoint3 P1, P2;
  int referenceFace;
  const TAG_LIST *caps1, *caps2;
  int firstNamingTag, secondNamingTag, body, kind, variant, endReference1, endReference2, sourceEntity;
  TWSMReliefVersion reliefVersion;
  int endSwapFlag;
};
// Names the side faces of one relief by their end (110 / 111) and position (112..115).
[[nodiscard]] int TWSMNameBendReliefFaces(TWSMReliefNamingArgs args);
