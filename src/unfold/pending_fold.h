// Conical and developed-surface bend operations that the fold engine calls before they are
// built. Each one answers failure and does nothing else, so a part with such a bend fails its
// unfold instead of being developed wrongly.
#pragma once

#include "math/tw_math.h"
#include "moniker/part_outcome.h"
#include "taglist/tag_list.h"

// The transform that lays a conical bend's moving side flat, and its developed angle.
[[nodiscard]] PartOutcome TWSMComputeConicalBendUnfoldTransform(PartOutcome *outcome, TAG_LIST *stationary, TAG_LIST *moving,
                                                  TAG_LIST *bends, const TWTmat *U, double thickness, double nf,
                                                  double *angle, TWTmat *out);
// The frame sequence of a general bend's developed surface; non-zero on success.
[[nodiscard]] int TWSMGetBendDRSFrameSequence(int bend, int version, void *out);
// Builds a general bend's developed-surface data from its face; non-zero on success.
[[nodiscard]] int TWSMCreateBendDRSData(int bend, double thickness, double nf, const TWTmat *U, int version);
// Moves a general bend's developed-surface data by T; non-zero on success.
[[nodiscard]] int TWSMTransformBendDRSData(int bend, TWTmat T);
// Stores the cone data of a conical bend; non-zero on success.
[[nodiscard]] int TWSMSetBendConeData(int bend, int attribute, int props, double thickness, double nf, const TWTmat *X);

struct TWFrameSequence;
// A point of a conical bend's outer face rolled onto the flat about the apex; 1, or 0 when it
// cannot be developed.
[[nodiscard]] int TWSMUnfoldConeBendPoint(const double point[3], const double axisPoint[3], const double axisDirection[3],
                            double semiAngle, double thickness, double nf, double out[3]);
// A point carried onto the flat by the frame of the strip piece nearest to it; 1 or 0.
[[nodiscard]] int TWSMDevelopPointByFrameSequence(const double point[3], const TWFrameSequence *sequence, double out[3]);

struct TWTagPairArray;
// The flat sheet of a conical bend face, developed about the cone apex.
[[nodiscard]] PartOutcome TWSMUnfoldConicalBendBoundary(PartOutcome *outcome, int bendFace, int referenceEdge, TWTmat *placement,
                                          double nf, double thickness, int namingFeatureId, int spare,
                                          int *flatSheet, TWTagPairArray *pairs);
// The flat sheet of a bend face on a general surface, developed through its frame sequence.
[[nodiscard]] PartOutcome TWSMUnfoldDRSBendBoundary(PartOutcome *outcome, int bendFace, TWTmat *placement, double nf,
                                      double thickness, const double startPoint[3], int namingFeatureId,
                                      unsigned computeVersion, int spare1, int spare2, int *flatSheet,
                                      TWTagPairArray *pairs);
// A flat point carried onto the cone about its apex (axis, semi-angle, thickness and neutral
// factor); non-zero when it maps.
[[nodiscard]] int TWSMMapFlatPointOntoCone(const double point[3], const double apex[3], const double axis[3],
                                           double semiAngle, double thickness, double nf, double out[3]);
// A flat point carried onto a developed bend surface through its formed and flat frame
// sequences; non-zero when it maps.
[[nodiscard]] int TWSMMapFlatPointOntoDevelopedSurface(const double point[3], const TWFrameSequence *formed,
                                                       const TWFrameSequence *flat, int surface, double out[3]);
