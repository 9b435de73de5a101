// Temporary sheet-metal markers (one integer on an entity, remembered across kernel
// operations that split, merge and renumber it) and the four persistent face markers that the
// host places (rip relief, panel rectangular relief, panel corner, panel corner dogleg).
#pragma once

#include "taglist/tag_list.h"

// Marker values with a fixed meaning across features, each named once here (the features mark
// and find faces and edges by these names, never by the bare numbers).
// The closing edge of a flange plate's profile.
inline constexpr int kTWSMClosingEdgeMarker = 10001;
// A tab or flange plate's two caps (the far cap, layer 1; the profile's own face, layer 2); on a
// relief tool the face facing out of the flange and the bottom; a contour flange's start and end
// caps.
enum TWSMTabCapMarker { TWSMTabCapMarker1 = 10002, TWSMTabCapMarker2 = 10003 };
// The face a bend meets: the side face a flange stands on, the attach face or the relief face that
// replaces it (the reference face of the flange).
inline constexpr int kTWSMFlangeReferenceMarker = 10004;
// The plate's attach face (the fallback reference, the contour flange's connect and start face);
// on a relief tool the face facing back along the bend edge.
inline constexpr int kTWSMFlangeReferenceFallbackMarker = 10005;
// The base edge the bend runs along (the contour flange's connect edge).
inline constexpr int kTWSMBaseEdgeMarker = 10006;
// The edges of the new bend's two bend lines, and the faces at the two ends of a fill or a
// refolded bend.
inline constexpr int kTWSMBendLine1Marker = 10009;
inline constexpr int kTWSMBendLine2Marker = 10010;
// The base face where the bend starts.
inline constexpr int kTWSMBendBaseFaceMarker = 10011;
// The chosen cap face: the flange face that continues the base face.
inline constexpr int kTWSMBendCapFaceMarker = 10012;
// The relief tool's face past the end of the bend edge.
inline constexpr int kTWSMReliefPastEndMarker = 10013;
// The two layer faces of a bend just placed or thickened (10021 also on the bend face once its
// bend attributes are written) and their neighbours.
inline constexpr int kTWSMFillLayerMarker1 = 10020;
inline constexpr int kTWSMFillLayerMarker2 = 10021;
// The base face while the reliefs are cut.
inline constexpr int kTWSMRelievedBaseFaceMarker = 10022;
// On the cached sheet of a removed bend: the part's side faces ran on through the bend and the
// removal cut them at its mold lines, so putting the bend back joins them again.
inline constexpr int kTWSMSidesCutAtMoldLinesMarker = 10023;
// A bead path's start, marked by the host interface before the bead: its start vertex (the free
// end of the start segment) and its start edge.
inline constexpr int kTWSMBeadPathStartVertexMarker = 10661;
inline constexpr int kTWSMBeadPathStartEdgeMarker = 10662;

// ---- temporary markers (0, 0x80070057 invalid argument, 0x80004005 failure) ----------------
// Puts a new marker with the value (an existing one is not looked for).
[[nodiscard]] int KrMSMPutAttribute(int entity, int value);
// True when the entity's first marker holds a value; it goes to *value when given.
[[nodiscard]] int KrMSMGetAttribute(int entity, int *value);
// 1 when the first marker holds the value, else 0.
[[nodiscard]] int KrMSMHasAttributeValue(int entity, int value);
// Deletes every marker of the entity (0 also when it has none).
[[nodiscard]] int KrMSMRemoveAttribute(int entity);
// Deletes the markers whose value is the value and keeps the others.
[[nodiscard]] int KrMSMRemoveAttributeWithValue(int entity, int value);
// Deletes the markers of every owner in the part. A part without markers succeeds; a marker
// that cannot be deleted makes the result 0x80004005 (the others are still deleted).
[[nodiscard]] int KrMSMRemoveAllAttributes(int part);
// Appends the entity's markers (attribute tags) in kernel order.
[[nodiscard]] int KrMSMGetAttributes(int entity, TAG_LIST *attributes);
// Appends, once each, the owner of every marker of the part.
[[nodiscard]] int KrMSMGetAllAttributeOwners(int part, TAG_LIST *owners);
// Appends, once each, the faces of the part whose marker holds the value.
[[nodiscard]] int KrMSMFindAttributeWithThisId(int part, int value, TAG_LIST *faces);
// Appends the edges of the entity whose first marker holds the value.
[[nodiscard]] int KrMSMFindEdgesWithAttributeValue(int entity, int value, TAG_LIST *edges);
// Empties the list, then adds the vertices of the entity whose first marker holds the value.
[[nodiscard]] int KrMSMFindVerticesWithAttributeValue(int entity, int value, TAG_LIST *vertices);

// ---- face markers -----------------------------------------------------------------------
// 0 on success or when the face has the marker already; 3 for an entity that is not a face;
// the kernel's code otherwise (919 when the definition is missing).
[[nodiscard]] int TWSMPlaceRipReliefAttribute(const int *face);
// True when the face carries the rip-relief marker.
[[nodiscard]] bool SMSMFaceHasRipReliefAttribute(int face);
// Takes the rip-relief marker off the face: non-zero when one was removed, 0 when the face had
// none or the marker cannot be read.
[[nodiscard]] int TWSMDeleteRipReliefAttribute(int face);
// The same answer as 1 or 0: the host's reader of the marker.
[[nodiscard]] int TWSMFaceHasRipReliefAttribute(int face);
[[nodiscard]] int TWSMPlacePanelRectReliefAttribute(const int *face);
[[nodiscard]] int TWSMPlacePanelCornerAttribute(const int *face);
[[nodiscard]] int TWSMPlacePanelCornerDoglegAttribute(const int *face);
// On success empties the list and adds every face of the part with a rip-relief marker; the
// kernel's status (0, or 901 when the part has none).
[[nodiscard]] int TWSMGetRipReliefFaces(const int *part, TAG_LIST *faces);
