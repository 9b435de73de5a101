// The last steps of the thin wall: the wires where the offset sheet's boundary faces meet the
// cap faces, the orientation of the cap sheets away from the walls, the cap hits imprinted on
// those wires, the sewing of walls, traced sheets and inner cap pieces into the thin body, and
// the names its faces take from the base-body faces they came from.
//
// Results are kernel codes (0 success) unless a function says otherwise.
#pragma once

#include <qz/qz.h>

#include <map>

#include "base/growable_array.h"
#include "base/tw_vectors.h"
#include "surfacing/thin_side_edges.h"
#include "taglist/tag_list.h"

struct KrMCapIntersectionWires {
  int boundaryFace;
  int capFace;
  int wireCount;
  int *wires;  // one oriented one-edge wire body per intersection curve (kernel memory)
};

// Sewing did not give exactly one body.
inline constexpr int KrMThinSewNotOne = 1041;
// A solid could not be made of exactly one body.
inline constexpr int KrMThinNotOneBody = 73;

[[nodiscard]] int KrMIntersectBoundaryFacesWithCaps(TAG_LIST *boundaryFaces, TAG_LIST *capFaces,
                                                    TWGrowableArray<KrMCapIntersectionWires> *out);
[[nodiscard]] int KrMIsIntersectionWireReversed(int a, int b, int edge, int *reverse);
[[nodiscard]] int KrMOrientCapSheets(int sheet, int n, KrMThinEdgeRecord *records, TAG_LIST *boundaryFaces,
                                     TAG_LIST *boundaryVertices, TWGrowableArray<KrMCapIntersectionWires> *wires,
                                     TAG_LIST *capSheets);
[[nodiscard]] int KrMReverseCapWires(TWGrowableArray<KrMCapIntersectionWires> *wires, int body);
[[nodiscard]] int KrMCompareSourceFaceSides(int a, int *side, int b, int *found);
[[nodiscard]] int KrMImprintHitsOnCapWires(int n, KrMThinEdgeRecord *records,
                                           TWGrowableArray<KrMCapIntersectionWires> *wires);
[[nodiscard]] int KrMSewThinBody(int sheet, TAG_LIST *boundaryFaces, TAG_LIST *traced, TAG_LIST *caps, int *thinBody);
[[nodiscard]] int KrMSplitCapSheetsByImprint(TAG_LIST *caps, int body, TAG_LIST *pieces);
// Of the cap faces on the two sides of each new edge of a cap sheet imprinted with the thin body,
// the one on the body's inner side is kept and the other loses its thin-feature attributes; each
// kept face with the cap faces connected to it becomes a sheet, appended. 0 or the kernel's code.
[[nodiscard]] int KrMCollectInnerCapPieces(const QZ_imprint_r_t &result, TAG_LIST *pieces);
// The face's normal at the point (negated for a face against its surface). A normal that cannot
// be had fails with the kernel's code and leaves the direction alone.
[[nodiscard]] int KrMGetFaceNormalAtPoint(int face, TWVector3 *direction, TWPoint3 point);
[[nodiscard]] int KrMGetFinTangentAtPoint(int fin, TWPoint3 point, TWVector3 *direction);
int KrMIsUnlistedOffsetFaceCallback(int face, TAG_LIST *list);
[[nodiscard]] int KrMNameThinBodyFaces(int namingOwner, int namingContext, int baseBody, int thinBody,
                                       std::map<int, int> *faceMap);
// Body imprint options of the thin wall and the rib: version 3, the tool imprinted as well.
[[nodiscard]] QZ_BODY_imprint_o_t KrMImprintBothOptions();
// Deletes the wire bodies of every element, releases their arrays and empties the array.
void KrMReleaseCapIntersectionWires(TWGrowableArray<KrMCapIntersectionWires> *wires);

// Depth-first flood over adjacent faces that pass the test and are not yet visited (each added
// before descending); 3 when a topology query fails.
using KrMFaceTest = int (*)(int face, TAG_LIST *context);
[[nodiscard]] int KrMCollectConnectedFaces(int face, KrMFaceTest test, TAG_LIST *context, TAG_LIST *visited);
// The flood's test for cap faces: the face carries the thin wall's cap attribute.
int KrMIsCapFaceCallback(int face, TAG_LIST *context);
