// Finders and predicates over the face-and-bend attributes of a sheet-metal part.
#pragma once

// The face (face attribute) that is the entity, or the first face of an edge that carries one;
// 0 when none.
int TWSMFindSheetMetalFace(int entity);
// For a face carrying a bend attribute, the face; for an edge, its first face with a bend
// attribute, with the edge's other face in *otherFace (when given). Non-zero when found.
int TWSMFindSheetMetalBend(int entity, int *bend, int *otherFace);
// The entity itself, or the first face of an edge, that carries a face or bend attribute; 0
// when none.
int TWSMFindAnySheetMetalFace(int entity);
// The faces of the edge that carry no face-and-bend attribute (the side faces across the
// thickness), in the kernel's order; each output 0 when there is none. 0, or the kernel's code.
int TWSMFindThicknessFaces(int edge, int *first, int *second);
// True for an edge with exactly two faces of which exactly one carries a face-and-bend attribute:
// the edge where a layer or bend face meets a side face.
int TWSMIsThicknessEdge(int edge);
// True for an edge between a bend face and a face of the sheet's layers.
int TWSMIsMoldEdge(int edge);
// 0 and *unfolded (1 when Props has 0x80); a negative status when the entity has no bend.
int TWSMIsBendUnfolded(int bend, int *unfolded);
// True for an edge whose curve is a line; false also when the kernel cannot tell.
int TWVYIsLinearEdge(int edge);
// True for a face whose surface is a plane; false also when the kernel cannot tell.
int TWVYIsPlanar(int face);
// The face whose loop holds the fin; 0 when the kernel cannot tell.
int TWSMFindFaceOwningCoedge(int fin);
