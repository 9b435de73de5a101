// History-free bookkeeping of the inserted bend and the jog: faces split or made by the operation
// are traced back to the faces they came from, new side faces inherit the names of their
// neighbours, edges that must survive later merges are marked and redundant edges go.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "taglist/tag_list.h"
#include "unfold/entity_lineage.h"

// Segment number -> bend faces made for that profile segment.
using TWSMSegmentFaceMultimap = std::multimap<int, int>;
// Face -> the index marker it carried before a rebend.
using TWSMFaceMarkerMap = std::map<int, int>;
// Body -> its faces.
using TWSMBodyFacesMap = std::map<int, std::vector<int>>;

// Every other face across the face's edges, each once (never the face itself).
[[nodiscard]] int GetAdjacentFaces(int face, TAG_LIST *out);
// The faces across the face's edges split in two: those carrying a sheet-metal face or bend
// attribute (the layer faces next to it), and those without a layer-face attribute (its side
// faces across the thickness); never the face itself.
[[nodiscard]] int GetAdjacentFaces(int face, TAG_LIST *layerFaces, TAG_LIST *sideFaces);
// The no-merge attribute on every edge; 0x80004005 when it cannot be made.
[[nodiscard]] int SetNonMergeAttributeOnEdges(TAG_LIST *edges);
// The edges of the bend bodies that bound neither a first nor a second bend face get the no-merge
// attribute and go to *out.
[[nodiscard]] int SetNonMergeAttributeOnBendEdges(TAG_LIST *bendBodies, TAG_LIST *firstFaces, TAG_LIST *secondFaces,
                                                  TAG_LIST *out);
// Removes the edges of unnamed faces that need not stay.
[[nodiscard]] int DeleteRedundantForBendJog(int body);
// The unnamed faces (reliefs, corner reliefs, end caps) lose an end-cap marker, join the relief
// set and get index markers; the bends beside them are marked for a second look.
[[nodiscard]] int ProcessBendReliefAndCornerReliefFaces(int body, std::set<int> *reliefFaces,
                                                        std::set<int> *indexedFaces);
// Each indexed face that was split maps to the faces that carry its index marker.
[[nodiscard]] int UpdateOldFaceToNewFacesMap(int body, const std::set<int> &indexedFaces,
                                             OldEntityToNewEntitiesMap *map);
// Maps the bend faces and the side faces of the new bends onto the faces they came from.
[[nodiscard]] int UpdateOldFaceToNewFacesMap(TAG_LIST *bendFaces, TAG_LIST *otherFaces, OldEntityToNewEntitiesMap *map,
                                             const std::set<int> &reliefFaces);
// Files the selected bend faces (first for directionCode 7, second for 8) under the segment
// number of every profile edge that has one.
[[nodiscard]] int ConstructSegmentMultimapForProfileConsumption(int profile, int directionCode, TAG_LIST *firstFaces,
                                                                TAG_LIST *secondFaces, TAG_LIST *movedFaces,
                                                                TWSMSegmentFaceMultimap *multimap);
// Files the faces of every body under the body; 0x80004005 when a body cannot be asked.
[[nodiscard]] int GetBodyToFacesMap(TAG_LIST *bodies, TWSMBodyFacesMap *map);
// The jog asks it for fix-up data of its bends; there is none to give: 0, nothing changed.
[[nodiscard]] int GetBendJogFixupData(TAG_LIST *first, TAG_LIST *second, TAG_LIST *third, int value1, int value2);
[[nodiscard]] int GetSMTempAttributesBeforeRebend(int body, TWSMFaceMarkerMap *markers);
[[nodiscard]] int RestoreSMTempAttributesAfterRebend(const OldEntityToNewEntitiesMap &tracking,
                                                     const TWSMFaceMarkerMap &markers);
[[nodiscard]] int ReplaceRebendEntitiesInOldToNewMap(const OldEntityToNewEntitiesMap &tracking,
                                                     OldEntityToNewEntitiesMap *map);

// Kept from the kernel's coplanar-face merge while a unite runs.
// The definition of the mark a hold puts beside each no-merge marker it puts on: it goes to an
// edge's images as the marker does, so the release still finds the markers it put on where a
// boolean re-made the edge under a new tag (the marker alone would stay on the part for good).
inline constexpr const char *kTWSMHeldFromMergeMarkName = "Tinsmith/HeldFromMerge";
// Gives each of the lines that has no no-merge marker yet the marker, and adds it to *edges; the
// lines someone else marked stay theirs.
[[nodiscard]] int TWSMHoldEdgesFromMerge(const TAG_LIST &lines, TAG_LIST *edges);
// Takes the marker off the held edges that are still alive and off every edge of the body that a
// boolean re-made from a held one.
void TWSMReleaseHeldEdges(int body, TAG_LIST *edges);
