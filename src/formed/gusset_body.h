// One gusset made on the part: the rib from the section line to the flanges, hollowed into a wall
// of the sheet's thickness that opens on the far side of the sheet, its skins paired across the
// layers and its edges formed and rounded.
#pragma once

#include "base/tw_vectors.h"
#include "formed/gusset.h"
#include "taglist/tag_list.h"

struct KrMSingleGussetRequest {
  int body = 0;
  int owner = 0;
  int featureId = 0;
  int sectionWire = 0;
  // The section plane of a user profile (kind 2); zero for a gusset at a bend.
  TWPoint3 point{0, 0, 0};
  // The bend axis: the rib's thickness runs along it.
  TWDirection3 direction{0, 0, 0};
  KrMGussetParams *params = nullptr;
  int computeValue = 0;
  int featureType = kKrMGussetFeatureType;
  int *errorNumber = nullptr;
  // Kind 2 only: filled from the profile (may be null).
  int *flange1 = nullptr, *flange2 = nullptr;
  TWPoint3 *point1 = nullptr, *point2 = nullptr;
  const TAG_LIST *excluded = nullptr;
};

// 0, a negative status or 0x80004005; *errorNumber says which step failed. The body may hold a
// half-made gusset after a failure: the caller rolls back.
[[nodiscard]] int TWCreateSingleGusset(const KrMSingleGussetRequest &request);

// Rounds the edges with the radius through the round driver and marks the round faces as
// deformed faces of the sheet; the round driver's status.
[[nodiscard]] int KrMRoundGussetEdges(int body, const TAG_LIST &edges, int owner, int featureId, int featureType,
                                      double radius, TAG_LIST *roundFaces);
// The formed radius of the gusset's side-to-top edges: concave edges into *inside, convex into
// *outside, both into *all. 0 or the last round's status; *errorNumber 4976 or 4977 on failure.
[[nodiscard]] int ApplyFormedRadius(int body, int owner, int featureId, int featureType, double thickness,
                                    const TAG_LIST &edges, const KrMGussetParams &params, TAG_LIST *inside,
                                    TAG_LIST *outside, TAG_LIST *all, int *errorNumber);
// Appends each edge of the faces (those still entities) that at most one of the reference faces
// holds: the edges where the faces meet the rest of the part. 0 or the kernel's code.
[[nodiscard]] int GetExternalEdges(const TAG_LIST &referenceFaces, const TAG_LIST &faces, TAG_LIST *edges);
// Grows the cap faces by the faces named with the first of them (its feature's faces) that share
// more than one edge with the caps. 0; 0x80004005 with the list as it was when the naming or the
// edge search fails.
[[nodiscard]] int InferOffsetCapFacesTopologicallyForGusset(TAG_LIST *capFaces);

// ---- the taper of the gusset's sides ------------------------------------------------------------

// A copy of the face's surface (the hinge plane of the taper) and its outward normal at the middle
// of its parameter box (the taper direction). 0 or the kernel's code; *surface 0 on failure.
[[nodiscard]] int GetTaperPlane(int face, int *surface, TWDirection3 *direction);
// Turns the side faces by params.taperAngle about the lines where they meet the taper surface: the
// kernel's sense, a positive angle turns a side's outward normal away from the direction, so the
// gusset narrows towards the bend. Formed faces (when any) are first split where their slope
// reaches the angle and the sides hinge on the pieces beyond instead. Nothing happens for a zero
// angle or no side faces. *allFaces loses its dead tags and gains the changed faces. 0, the
// kernel's code, or its local status.
[[nodiscard]] int ApplyGussetTaper(int body, int topFace, int taperSurface, TWDirection3 direction,
                                   const KrMGussetParams &params, int featureType, int *errorNumber,
                                   const TAG_LIST &sideFaces, const TAG_LIST &formedFaces, TAG_LIST *allFaces);
// The line a taper of a drawn profile of several segments would follow: the top faces between the
// others, the edges that border one of them, made a wire whose first edge's end tangents are
// asked. Changes nothing; 0, 3 for a top face with two faces past it, or the failing call's code.
[[nodiscard]] int ApplyGussetTaperForUserDefinedProfileWithMoreThan1Segment(
    int body, int topFace, int taperSurface, TWDirection3 direction, const KrMGussetParams &params, int featureType,
    int *errorNumber, const TAG_LIST &sideFaces, const TAG_LIST &formedFaces, TAG_LIST *allFaces,
    const TAG_LIST &freeFaces);
// Process-wide switch (off) that lets a tapered drawn profile of several segments through to the
// line above instead of refusing it.
bool &KrMGussetMultiSegmentTaperSwitch();

// One face tapered about its references by a change of the face and the blends that hang on it.
struct KrMGussetTaperChangeRequest {
  const TAG_LIST *faces = nullptr;  // exactly one face
  int count = 0;                    // references given
  const int *references = nullptr;
  TWDirection3 direction{0, 0, 0};
  double tolerance = 0.0;
  double angle = 0.0;
  TAG_LIST *out = nullptr;  // loses its dead tags, gains the changed faces
};
// Without blends beside it and with several references, the face is tapered about each in turn;
// otherwise about the first, and its blends are remade between their moved neighbours. 0, 3 for
// not exactly one face, the kernel's code or its local status.
[[nodiscard]] int ApplyGussetTaperUsingQZ_FACE_change(const KrMGussetTaperChangeRequest &request);
