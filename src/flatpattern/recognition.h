// Recognition of a thin body made elsewhere (a plate, a formed or bent solid, or a sheet still to
// be thickened) as a sheet-metal part: its two layers paired from a reference face, its side faces
// marked, its bends (curved faces, or sharp edges given a radius) attributed on both layers, and
// its flat body built.
#pragma once

#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

struct TWSMRecognitionArgs {
  int body;            // the body to recognise (also read as the part)
  int entity;          // reference face, or an edge between a layer face and a side face; replaced
                       // when simplification renews the face
  int side;            // thickening side of a sheet body: 2 to the front, anything else to the back
  double *thickness;   // in: thickness of a sheet body and the fallback; out: the part thickness
  double bendRadius;   // radius given to sharp bends
  double nf;           // neutral factor of every bend
  int featureType;     // for the thicken version, the booleans and the flat body
  int computeVersion;  // as above
  int *flatBody;       // out
  void *reserved;      // handed down the walk, never read
};

// 0, 0x80004005, or the negative status of the walk. Everything the recognition wrote is rolled
// back on failure; outputs are written only on success.
[[nodiscard]] int TWSMRecognizeSheetMetalBody(TWSMRecognitionArgs *args);

// The recognition walk from a face: pairs it with its opposite face, marks the side faces and
// walks on across sharp edges and bends. Runs from an explicit stack, so a long part cannot
// exhaust the call stack. 0, 0x80004005 or a callee's negative status.
[[nodiscard]] int TWSMRecognizeLayersAndBendsFromFace(int body, TWSMID parentId, int face, double *thickness,
                                                      double bendRadius, double nf, void *reserved);
// The faces of the bend that the curved neighbour belongs to, seen from the current face: the
// tangent planar faces on the current face's side (near) and beyond (far), the bend's faces on
// this layer and their other-layer partners. *isBend 0 when the bend has no other layer.
[[nodiscard]] int TWSMFindBendFacesFromFace(int face, int curvedNeighbour, int *isBend, TAG_LIST *nearSide,
                                            TAG_LIST *bendFaces, TAG_LIST *otherLayerBendFaces, TAG_LIST *farSide);
// The edges the current face and its opposite face share with a planar neighbour and its opposite
// face; *isBend 0 when the neighbour has no opposite face or the layer-2 faces share no edge.
[[nodiscard]] int TWSMFindSharpBendEdges(int body, int face, int oppositeFace, int neighbour, TAG_LIST *layer1Edges,
                                         TAG_LIST *layer2Edges, int *isBend);
// Thickens a sheet body through the thickness to the front (side 2) or to the back; 1 or 0.
[[nodiscard]] int TWSMThickenSheetForRecognition(int side, double thickness, int featureType, int computeVersion,
                                                 TWSMRecognitionArgs *args);
// The reference face for an edge reference: the reference-thickness marker goes on the side face
// across the edge. Nonzero success, 0 failure.
[[nodiscard]] int TWSMPlaceRefThkFaceFromEdge(int isSheetMetal, int *face, int edge);
// Every face with two or more face-and-bend attributes keeps only the last. 1 success; 0 failure,
// with the body as it was.
[[nodiscard]] int TWSMDeleteMultipleFABAttrib(int body);
// Moves the developed-surface construction surfaces of the old body's part to the new body's part,
// restoring a lost DRS marker and renumbering the new body's bends; 0, 900 or a kernel code.
[[nodiscard]] int TWSMMoveDRSConstructionSurfacesToBody(int oldBody, int newBody);
