// Uniting bodies that belong together (pieces of an unfold, a flange and its part, bodies that
// touch only along a face), and the simple general bodies other code imprints with.
#pragma once

#include <utility>
#include <vector>

#include "base/part_outcome.h"
#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

// Unites every body of both lists into one, falling back to pairwise unions with matched faces
// when the first union leaves pieces apart. *target (in: a preferred target, out: the result).
// Status 0, 0x80004005 when the bodies cannot be made one, 0x8007000E.
[[nodiscard]] PartOutcome TWSMUniteBodyLists(TAG_LIST *bodiesA, TAG_LIST *bodiesB, int merge, int featureType,
                               unsigned computeVersion, int *target);
// Purges the list and adds the body's faces that carry a face-and-bend attribute; the kernel's
// code.
[[nodiscard]] int TWSMGetFABAttributedFaces(TAG_LIST *faces, int body);
// Unites A and B along their coincident faces that carry no sheet-metal face or bend attribute;
// 0, 0x80070057 when no such pair exists, else 0x80004005.
[[nodiscard]] int TWSMUniteBodiesAtCoincidentNonSMFaces(int bodyA, int bodyB);
// Unites A and B with the face pairs (a face of A, a face of B) glued as matched regions; the
// result must be one body (A keeps its tag). 0 or 0x80004005.
[[nodiscard]] int TWSMUniteBodiesAlongFacePairs(int bodyA, int bodyB, const std::vector<std::pair<int, int>> &pairs);
// A new minimum body holding the curves of the face's edges; 0 or 0x80004005.
[[nodiscard]] int TWSMImprintFaceEdgesOnBody(int face, int *body);
// A new sheet body of one planar face bounded by the closed wire (the wire is left alone),
// facing along *up when given; 0, or 0x80004005 with a line saying why (an open wire: "Input
// wire is open").
[[nodiscard]] int TWSMMakeSheetFaceFromWire(int wire, const TWDirection3 *up, int *face);
