// Joining the flange bodies of a contour flange to the part: a flange body that does not touch
// the part yet is held back in a list of the request and joined, together with the bodies held
// before it, through the next flange body that does.
#pragma once

#include "math/tolerances.h"
#include "taglist/tag_list.h"

// The flange bodies held back in the current request, in the order they were built.
[[nodiscard]] const TAG_LIST &TWSMPendingFlangeBodies();
void TWSMClearPendingFlangeBodies();
// The drivers' name for it.
inline void TWSMClearContourFlangeResultList() { TWSMClearPendingFlangeBodies(); }
void TWSMAddPendingFlangeBody(int body);
// The first held-back body, or 0.
[[nodiscard]] int TWSMGetFirstPendingFlangeBody();

// Bodies this close touch: the distance within which the kernel's clash test reports abutting
// and touching bodies.
inline constexpr double kTWSMBodiesTouchDistance = 0.1 * tw::kPointTolerance;

// True when the kernel finds the two bodies clashing or touching (within the touch distance).
[[nodiscard]] bool TWSMBodiesClash(int bodyA, int bodyB);
// Unites a flange body with the part: 1 when it does not touch the part (it is then held back);
// 0 after the held-back bodies were united into it and it into the part (through coincident
// faces, else by a plain boolean); 0x80004005 when a boolean fails or the list cannot be united.
[[nodiscard]] int TWSMUniteOrDeferFlangeBody(int partBody, int flangeBody);
// The per-edge builder's name for it.
[[nodiscard]] inline int TWSMUniteFlangeWithBody(int partBody, int flangeBody) {
  return TWSMUniteOrDeferFlangeBody(partBody, flangeBody);
}
// Joins a flange that continues the base face without a bend along a curved connect edge: its
// flat leg's end lies on the part's edge face, so it is united with the part there. A chained
// flange that does not touch the part yet is held back; a single one is refused (0x80004005).
[[nodiscard]] int TWSMJoinTangentFlangeOnCurvedEdge(int partBody, int connectEdge, int flangeBody, int chained);

// Unites a contour flange's body with the part at its connect edge: in one boolean along a straight
// or circular edge (imprinted edges merged unless flag is set), else through the faces the flange
// and the face across the edge share once that face has the flange's surface. Deformed bends and
// webs of the flange body that touch without naming each other then share one group, and with
// flag set a web that only joins the edge's layer face to a bend is merged into it. 0,
// 0x80004005, or the failing status of the id query or of the face-pairing unite.
[[nodiscard]] int TWSMUniteFlangeBodyAtConnectEdge(int partBody, int connectEdge, int flangeBody, int flag);
// Of the listed faces, the first deformed web next to the face that a deformed bend follows
// (its Face1Id the web's) goes into the face when their common edge ends at a bend: the edge goes
// with the web, the bend then follows the face; the same on the other layer when its twin is a
// web too. 0 when nothing applied, else the status of the last step.
[[nodiscard]] int TWSMMergeDeformWebIntoFace(int face, const TAG_LIST &faces);

// Links the body's deformed bends to the deformed bend or web that follows each (Face2Id and
// Face1Id), spreads each chain's group id down it, and marks the edges between adjacent webs of
// one group not to be merged. 0, or 0x80004005 when an attribute or a query fails.
[[nodiscard]] int TWSMLinkDeformedBendChain(int body);
// The per-edge builder's name for it: the body's deformed bends and webs get their group ids.
[[nodiscard]] inline int TWSMGroupDeformedFaces(int body) { return TWSMLinkDeformedBendChain(body); }

// Empties the held-back flange list on entry and on every exit of a request: bodies a failed
// request left there are gone with its roll-back.
class CTWPendingFlangeScope {
 public:
  CTWPendingFlangeScope() { TWSMClearContourFlangeResultList(); }
  ~CTWPendingFlangeScope() { TWSMClearContourFlangeResultList(); }
  CTWPendingFlangeScope(const CTWPendingFlangeScope &) = delete;
  CTWPendingFlangeScope &operator=(const CTWPendingFlangeScope &) = delete;
};
