// Whole-body operations feature code needs between its kernel steps: a closed sheet made solid,
// the free ends of a wire, the transforms that carry a local frame to the world axes and back,
// the loop edges through an edge on a face, and the folding of status codes.
#pragma once

#include "taglist/tag_list.h"

// Code written with result 999 when the body ends as a general body.
inline constexpr int kTWGeneralBodyCode = 60;

// Makes a closed sheet a solid (an open sheet passes through unchanged); 999 with *code 60 when
// the body ends as a general body, else 0 or the kernel's code.
[[nodiscard]] int TWConvertClosedSheetToSolid(int body, int *code);
// Deletes every face of a sheet so that a wire body remains (a wire passes unchanged); failures
// are printed. Returns 1 always.
[[nodiscard]] int TWConvertSheetToWireBody(int body);
// Gives every face of the body without a surface one fitted to its loops: 0, the kernel's code,
// or 0x80004005 when the fitted face fails its check.
[[nodiscard]] int TWAttachMissingFaceSurfaces(int body);
// Deletes the hole loops (inner loops) of a sheet; *deleted (when given) tells whether any went.
[[nodiscard]] int TWDeleteHoleLoopsFromSheetBody(int body, bool *deleted);
// Puts the body in place of the solid region of a two-region body: the region is made void, the
// body combined into it and the first body's own faces deleted, so the first body's tag holds the
// given body's solid (the given body is consumed and set to 0). A failure after the region was
// made void leaves the model changed: callers roll back to their mark.
[[nodiscard]] bool TWCombineBodyIntoVoidRegion(int generalBody, int *body);
// The entities of the wanted class that lie at every one of the positions (within 1e-5): 0, 914
// when there is none, 9999 without positions or output list.
[[nodiscard]] int TWFindEntitiesAtPositions(int body, int count, const double (*positions)[3], int wanted, TAG_LIST *out);
// Deletes a kernel list of tag lists; this kernel has no list entities: 0.
[[nodiscard]] int TWDeleteListOfKernelTagLists(int list);
// *open is 1 when a vertex of the wire has exactly one edge; the first two such vertices are the
// ends when asked for. A sheet answers 0 and not open; other bodies 9999.
[[nodiscard]] int TWisOpenWire(int body, int *open, int *firstEnd, int *secondEnd);
// The exports' and features' name for it.
[[nodiscard]] inline int TWIsOpenWireBody(int body, int *open, int *firstEnd, int *secondEnd) {
  return TWisOpenWire(body, open, firstEnd, secondEnd);
}
// "to" carries the frame (origin, direction) onto the world z axis, "back" returns it.
[[nodiscard]] bool TWCreateTransformsToFrameAxis(double ox, double oy, double oz, double dx, double dy, double dz, int *to,
                                   int *back);
// The edges of the face's loop through the edge (unique); 0 or 0x80004005.
[[nodiscard]] int TWGetLoopEdgesOfEdgeOnFace(int edge, int face, TAG_LIST *edges);
// A non-negative result with an error code or flag becomes 0x80004005; a negative result without
// an error code gets the error code 948.
void TWCombineStatusCodes(int *result, int *errorCode, int *flag);
// The body of a face, edge, vertex, loop, fin, shell or region; any other entity (a body) is
// given back itself; 0 when the kernel cannot say.
[[nodiscard]] int KrMGetBodyFromEntity(int entity);
