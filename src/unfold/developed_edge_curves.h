// Edges of conical and developed-surface bends laid onto the flat. The edge's body already lies
// in the bend's development frame (the flat is z = 0). End points are developed exactly; the curve
// between them is rebuilt by kind, as for cylindrical bends: a line between the developed ends, a
// circular arc through three developed points, or a B-curve through developed samples. A cone
// rolls out about its apex; any other surface goes piece by piece through its frame sequence.
#pragma once

#include <cstdint>

#include "base/part_outcome.h"
#include "unfold/edge_curve_unfold.h"

struct TWFrameSequence;

struct TWSMUnfoldConeEdgeCurveArgs {
  PartOutcome *outcome;
  int edge;                  // in the development frame
  int mapEdge;               // the model edge whose map-curve kind rules, or 0
  double axisPoint[3];       // the cone's location, in the development frame
  double axisDirection[3];   // the cone's axis, in the development frame
  double semiAngle;
  double thickness;
  double nf;                 // neutral factor
  std::int32_t spare1, spare2;
  int allowUnclassified;     // -1 lets an edge of no kind through as a B-curve
  int *made;                 // out: 1 when a curve was built
  TWSMUnfoldedCurve *result;
};

// 0 (also when the kind builds nothing), 0x80070057 for a null edge, else 0x80004005.
[[nodiscard]] PartOutcome TWSMUnfoldConeEdgeCurve(TWSMUnfoldConeEdgeCurveArgs args);
// *kind for the cone with the axis direction: 1 straight or a straight spline square to the axis,
// 3 a circle of the cone about its axis, 5 other curves, 0 a straight spline not square to the
// axis or a curve of no known class. 0x80070057 for a null edge, 0x80004005 when a query fails.
[[nodiscard]] PartOutcome TWSMClassifyEdgeForConeUnfold(PartOutcome *outcome, int edge, const double axisPoint[3],
                                                        const double axisDirection[3], int *kind);
// A line, or a free-form curve whose length over its interval exceeds its chord by less than
// a relative 1e-11 (or whose nominal curve is a line).
[[nodiscard]] bool TWSMIsEdgeStrictlyLinear(int edge);
// A sample lying between 1e-11 and 1e-5 from the nearer of the edge's vertices moves onto it
// (equal distances move it nowhere).
void TWSMSnapSampleToVertex(double sample[3], const TWPoint3 &v0, const TWPoint3 &v1);
// The B-curve through the developed samples of the edge; samples within 1e-5 of a vertex of an
// open edge snap to it first. 0, 900 when a point cannot be had or developed, else the kernel's
// code.
[[nodiscard]] int TWSMDevelopConeCurveBySamples(int edge, const double axisPoint[3], const double axisDirection[3],
                                                double semiAngle, double thickness, double nf, int *curve,
                                                double interval[2]);

// The point carried by the frame of the strip piece nearest to it and dropped onto z = 0; 1, or
// 0 when the sequence names no frame.
[[nodiscard]] int TWSMDevelopPointByFrameSequence(const double point[3], const TWFrameSequence *sequence,
                                                  double out[3]);
// The B-curve through the edge's developed samples (six along a straight edge), developed points
// closer than 1e-8 to one kept already left out. 0, 900 when a point cannot be had or developed,
// else the kernel's code.
[[nodiscard]] int TWSMDevelopCurveByFrameSequence(int edge, const TWFrameSequence *sequence, int *curve,
                                                  double interval[2]);
// One edge developed through the sequence, its kind from the model edge's map-curve attribute
// (none: a B-curve). *made is only ever set to 1. 0 (also when the kind builds nothing) or
// 0x80004005.
[[nodiscard]] PartOutcome TWSMUnfoldEdgeCurveByFrameSequence(PartOutcome *outcome, int edge, int modelEdge,
                                                             const TWFrameSequence *sequence, int *made,
                                                             TWSMUnfoldedCurve *result);
