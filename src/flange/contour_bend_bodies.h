// The two bodies of a contour-flange bend: the final sheet on the base face over the bend's
// region with the base face's holes carried in, and its refold about the bend, thickened and
// named. Holes are followed through negative temporary indices on their edges.
#pragma once

#include "math/tw_math.h"

// Tags the edges of the face's inner loops -1, -2, ...; 0 or 0x80004005.
[[nodiscard]] int TWSMTagInnerLoopEdgesWithTempIndex(int face);
// True with the first negative temporary value of the entity.
[[nodiscard]] bool TWSMGetNegativeTempSMIndex(int entity, int *value);
// 1 when the face's edges could be listed; *edge is written only when one carries the index.
[[nodiscard]] int TWSMFindEdgeWithTempIndex(int face, int index, int *edge);
// 1 when the entity's first temporary value equals the value.
[[nodiscard]] int KrMSMFirstAttributeEquals(int entity, int value);

// The final sheet P, R', S', Q on the base face with the target face's holes; non-negative or a
// negative status. *out belongs to the caller on success.
[[nodiscard]] int TWSMBuildFinalBendBody(int connectEdge, int baseFace, int targetBody, const TWPoint3 &P,
                                         const TWPoint3 &Q, const TWPoint3 &R, const TWPoint3 &S, double offset,
                                         double unused, int sideFace, int *out);

struct TWTagPairArray;
// Relates the names of the holes' faces on the layer face to those on the base face; 0 or
// 0x80004005.
[[nodiscard]] int TWSMCopyHoleNames(int baseFace, int layerFace, TWTagPairArray *pairs, int firstNamingTag,
                                    int secondNamingTag, int body);

struct TWSMRefoldBodyArgs {
  int sheet;  // the final bend body
  int partBody;
  int plate;  // carries exactly one face marked 10005
  TWPoint3 P, Q;
  double bendAngle, bendRadius, neutralFactor, thickness;
  int secondNamingTag;
  int featureType;
  unsigned computeVersion;
  int firstNamingTag;
  int sourceReference;
  TWVector3 chord;
  int segmentId1, segmentId2;
  int *out;
};
// The final sheet refolded about the bend, holes re-imprinted, thickened and named; non-negative
// or a negative status.
[[nodiscard]] int TWSMBuildRefoldBody(const TWSMRefoldBodyArgs &args);
