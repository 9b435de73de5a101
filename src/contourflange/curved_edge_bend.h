// The bend of a flange on a connect edge that is no straight line (or that a chain runs straight
// on from): a strip beside the connect edge is split off the base on both layers and becomes a
// deformed bend, with a neutral factor chosen so that the strip's width is the bend's developed
// length, and the deformed-bend update folds it.
#pragma once

struct TWSMDeformedFlangeBendRequest {
  int partBody;
  int connectEdge;
  int layerFace;  // the base face at the connect edge
  double *a;      // in/out: the flange's ends along the connect edge
  double *b;
  double radius;
  double includedAngle;  // between the base and the flange; the bend angle is pi less it
  double neutralFactor;
  double thickness;
  int namingTag;  // passed on to the cap names
  int featureType;
  unsigned computeVersion;
  int namingOwner;
};

// 0; 1 when the new outer strip touches two or more faces of the sheet already (the flange is
// then held back, nothing further done); 0x80004005 for a thickness of 1e-8 or less, an included
// angle within 1e-8 of pi, or any failure; the status of a failed other-layer lookup.
[[nodiscard]] int TWSMCreateDeformedFlangeBend(const TWSMDeformedFlangeBendRequest &request);

// Splits off the face the strip between the edge and the edge's curve offset by the distance
// along the direction, between the points a and b: *strip the piece beside the edge. 0, or
// 0x80004005.
[[nodiscard]] int TWSMImprintOffsetEdgeCurveOnFace(int face, int edge, const double direction[3], double distance,
                                                   const double a[3], const double b[3], int *strip);

// Gives the deformed bends of a neighbouring group that of face a (then of face b). 0; 1 when a
// or b carries no deformed-bend attribute; 0x80004005 when an attribute fails.
[[nodiscard]] int TWSMMergeAdjacentDeformBendGroups(int faceA, int faceB, int *merged);

// The bend of a contour flange on a curved connect edge (the per-edge builder's step): the
// deformed bend above with the working edge, the base face, the bend-line ends b1 and b2 (in/out),
// the included angle (pi less the bend angle) and no naming tag. 0; 1 when the flange is held
// back; negative on failure.
[[nodiscard]] int TWSMBuildCurvedEdgeBend(int partBody, int workingEdge, int baseFace, double b1[3], double b2[3],
                                          double radius, double angle, double neutralFactor, double thickness,
                                          int featureType, unsigned computeVersion, int namingContext);
