// Rebuilding the solid of a deformed region (deform bends, kind 4, and their webs, kind 5) when
// it is folded or developed: the region comes back as sheets, which are thickened with the
// bend's split of the thickness, the old region is cut out of the part by sweeps along its
// boundary (or by thickened copies of its faces), web faces are copied over from a second body,
// and full-turn cylinder and torus sheets the kernel rejects are remade from their surfaces.
//
// Entities of intermediate sheets carry a temporary index (temp_index_attribute.h) naming the
// face or edge they were made from, so that the solids can be tied back to the part.
#pragma once

#include "taglist/tag_list.h"

// Thickens the sheet into a solid. With a reference bend face the thickness is split by its
// neutral factor NF (an outer face, Props 0x4: (1 - NF) T to the front, NF T to the back; an
// inner one the other way round); a negative NF first offsets the sheet by |NF| T towards the
// side it names and is then taken as 0. Without one: 0 front, T back. The thickened faces take
// the names and attributes of the other-layer twins of the faces they were made from. 0;
// 0x80070057 when the box or the thicken fails; 0x80004005 otherwise.
[[nodiscard]] int TWSMThickenDeformBendSheet(int sheet, int part, double thickness, int referenceBend, int naming1,
                                             int naming2);

// The tolerance of that thicken: the sheet's largest box extent times 1e-5, at most 1e-5, and
// at most 1e-7 when a face of the sheet is a bend face of zero inner radius. 0 or 0x80070057.
[[nodiscard]] int TWSMDeformSheetThickenTolerance(int sheet, double thickness, double *tolerance);

// The run of boundary edges of the deformed face that lie on the edge's curve (among the
// candidates), with the parameter span to sweep: a straight run spans all its pieces, and an
// end is pulled onto a slanted neighbour face. 1, or 0 on failure.
[[nodiscard]] int TWSMCollectDeformBendEdgeRun(int edge, int deformFace, TAG_LIST *candidates, TAG_LIST *run, int *curve,
                                               double interval[2]);

// Cuts the region of the deformed faces out of the body by sheets swept along its boundary
// edges (a tool that keeps or drops the region by keepFlag); when a sweep fails, by their
// thickened copies instead (TWSMCutDeformBendsByThickenedSheets), whose answer is final.
[[nodiscard]] int TWSMRebuildDeformBendBySweep(int body, double thickness, TAG_LIST *faces, int featureType,
                                               int computeVersion, int keepFlag);

struct TWSMDeformCutArgs {
  int body;
  double thickness;
  TAG_LIST *faces;
  int featureType;
  int computeVersion;
};
// Subtracts the faces and their other-layer twins, each thickened by T, from the body. 0;
// 0x8007000E; 0x80070057 when a thicken or boolean fails; 0x80004005 when a face has no twin
// or its sheet does not come out as one body.
[[nodiscard]] int TWSMCutDeformBendsByThickenedSheets(TWSMDeformCutArgs args);

// The region rebuild that precedes the sweep rebuild; no variant is built: always 0x80004005.
[[nodiscard]] int TWSMRebuildDeformBendStub(int body, double thickness, TAG_LIST *faces);

// For each layer-1 deform web of A that has a counterpart in B (by id) next to a deform face:
// the web's region of B, rebuilt, is moved onto the web's place in A (frames at their straight
// common edges with the faces they start from) and put into A in place of A's own. 0, or
// 0x80004005; a failed layer or id read returns its status.
[[nodiscard]] int TWSMRebuildDeformWebFaces(int bodyA, int bodyB, double thickness, int featureType, int computeVersion);

// True for a full-circle edge (2 pi, closed within 1e-8) of a deform web.
[[nodiscard]] bool TWSMIsClosedCircleEdgeOfDeformWeb(int edge);
// True when the straight edge of a deform web ends at a corner of the web where the web's edge
// on the face it starts from turns by at most about 30 degrees, and a parallel edge meets that
// edge at the same angle at its other end.
[[nodiscard]] bool TWSMFindDeformWebEdgeCornerVertex(int edge);

// A one-face cylinder sheet of two ring loops that the kernel's face check rejects is remade
// from its surface over the face's parameter box (*sheet replaced; the old sheet is the
// caller's), tagged after the source face and given its attribute. 0 (also when nothing was
// needed), or 0x80004005.
[[nodiscard]] int TWSMMakeSheetFromFaceSurface(int *sheet, int sourceFace);

struct TWSMFullTurnTorusArgs {
  int featureType;
  int computeVersion;
  int *sheet;
  int sourceFace;
};
// A full-turn torus sheet whose v span differs from its source face's is remade as the whole
// torus less the sheet. 0 (also when nothing was needed), or 0x80004005.
[[nodiscard]] int TWSMMakeSheetFromFullTurnTorusFace(TWSMFullTurnTorusArgs args);
