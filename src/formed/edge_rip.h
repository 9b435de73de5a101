// The edge rip: a thin slot along straight edges of a sheet-metal part so that it can unfold
// there. An edge inside a flat (coplanar faces, or a free edge on one face) gets a slot through
// the thickness across the flat; a sharp edge between two walls gets the walls cut apart with
// corner pieces at its ends (sharp_edge_rip.h). All material goes in one subtraction per edge.
#pragma once

#include "taglist/tag_list.h"

// Feature types of the rip's callers: the edge rip itself and the conversion to sheet metal.
inline constexpr int kKrMEdgeRipFeature = 126;
inline constexpr int kKrMConvertFeature = 125;
// Status words of a rip: an edge was skipped; the part fell apart.
inline constexpr int kKrMRipEdgeSkipped = 4114;
inline constexpr int kKrMRipPartSplit = 4115;
// The smallest half-width of a slot: 200 times ten times the linear tolerance.
inline constexpr double kKrMMinRipClearance = 2e-5;
// Index and bind kinds of the rip: faces that came from a rip tool; the two slot faces of a sharp
// edge; corner-patch faces.
inline constexpr int kKrMRipToolIndex = 704;
inline constexpr int kKrMRipSlotKindA = 701;
inline constexpr int kKrMRipSlotKindB = 702;
inline constexpr int kKrMRipPatchKind = 708;

// The host's rip of the listed edges, leaving gap between the sides (half-width gap / 2, or the
// smallest half-width for a smaller gap). 0 or positive; 0x80004005 for no body or a failure;
// *status (when given) becomes 4114 when an edge was skipped, 4115 when the part fell apart.
[[nodiscard]] int KrMEdgeRip(int namingOwner, int namingId, int *status, int computeVersion, int *body,
                             TAG_LIST *edges, double gap);
// The listed edges, each edge inside a flat followed by its partner on the other layer, which its
// rip reads: the edges a merge of coplanar faces must leave until the rips are done.
[[nodiscard]] TAG_LIST KrMRipEdgesAndPartners(const TAG_LIST &edges);
// The rips of the listed straight edges with the slot half-width: edges in flats first (each
// removed from the list), then sharp edges. The answer of the last rip (0 when none qualified), or
// the first failure (the rips before it stay).
[[nodiscard]] int KrMRipEdges(int namingOwner, int namingId, int body, TAG_LIST *edges, double clearance,
                              int featureType, int computeVersion, int *status);
// The slot along an edge in a flat; 0 or positive, 0x80070057 when the edge cannot be ripped
// (nothing changed), 0x80004005.
[[nodiscard]] int KrMRipEdgeInFlat(int body, int edge, double clearance, int namingOwner, int featureType,
                                   int computeVersion, int namingId);
// Index 704 on every face of the body; 0, 0x80004005 when the faces cannot be listed, or the
// first failing placement.
[[nodiscard]] int KrMPutRipIndexOnBodyFaces(int body);
// Kind 704 on every face of the body that carries index 704 and has no name of the feature yet;
// 0, or the first failing registration, 0x80004005 when the faces cannot be had.
[[nodiscard]] int KrMBindNewRipFaces(int body, int namingOwner, int namingId);
// The rip's bind record {1, 7, 7, kind} on the face.
[[nodiscard]] int KrMRegisterRipBindData(int face, int namingId, int body, int kind, int namingOwner);
