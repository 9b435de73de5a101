// Services of the attribute and naming library that the add-and-remove-material features use:
// working definitions that carry faces through booleans and thickens, the mold-edge tag of
// sheet-metal parts, layer queries, segment ids and feature-face queries of the naming, and the
// profile service that gives a profile's start point and tangent.
//
// Results: 0 on success, a kernel code or a negative value on failure, unless a function says
// otherwise.
#pragma once

#include <vector>

#include "taglist/tag_list.h"

// Working definitions: temporary storage and merge carry no fields; thicken-track holds one
// integer (the tag of the thickness edge it was first put on). 0 when unavailable.
[[nodiscard]] int TW_get_temp_storage_attribute_definition();
[[nodiscard]] int TW_get_merge_attribute_definition();
[[nodiscard]] int KrMGetThickenTrackAttdef();

// Mold-edge tag of a sheet-metal edge (no fields).
[[nodiscard]] int TWGetSMMoldEdgeTagAttributeDef();
// *tagged is 1 when the edge carries the tag; 0 or the kernel's code.
[[nodiscard]] int TWSMIsTaggedMoldEdge(int edge, int *tagged);
// Tags the edge (once); 0 or the kernel's code.
[[nodiscard]] int TWSMPutMoldEdgeAttribute(int edge);

// Appends the faces of the body that carry a face or bend attribute of the layer (1 or 2);
// 0, or a negative value when the attributes cannot be listed.
[[nodiscard]] int KrMGetFacesOnLayer(int body, int layer, TAG_LIST *faces);
// Deletes every face-and-bend attribute of the body's faces; 0 or the kernel's code.
[[nodiscard]] int TWSMStripSMBendAndFaceAttributes(int body);

// Segment ids of the naming: {segment id, owner id} on an edge or face.
[[nodiscard]] int KrMMNKRSetSegmentId(int namingContext, int entity, int segmentId, int ownerId);
// A further segment id beside those the entity has (an entity made from several profile
// segments carries one per segment); 0 or a negative value.
[[nodiscard]] int KrMMNKRAddSegmentId(int namingContext, int entity, int segmentId, int ownerId);
// Every segment id of the entity in the order they were given, appended; 0, or a negative value
// for a bad argument or a failed query.
[[nodiscard]] int KrMMNKRGetSegmentIds(int entity, std::vector<int> *ids);
// The entity's segment id, 0 when none was registered; 0 or a negative value.
[[nodiscard]] int KrMMNKRGetSegmentId(int entity, int *segmentId);
// The segment-id query: the entity's id into ids[0] (0 when it has none) and in *found the
// number of ids read (0 or 1); 0, or a negative value for a bad argument or a failed query.
[[nodiscard]] int KrMGetEdgeSegmentId(int edge, int *ids, int capacity, int *found);
// The new entity takes the name and segment id of the source edge; 0 or a negative value.
[[nodiscard]] int KrMMNKRRelateEntityToEdge(int sourceEdge, int entity, int flag);
// Names the face a side face swept from the edge; 0 or a negative value.
[[nodiscard]] int KrMMNKRNameSideFaceFromEdge(int namingContext, int face, int edge, int id);
// Appends the faces of the body whose name carries the feature's owner id; a negative value for
// a body that is not one.
[[nodiscard]] int KrMMNKRGetAllFacesOfFeatureWithOid(int body, int oid, TAG_LIST *faces);
// The face loses the feature ids it was owned by, so that another feature can own it; 0 or -1.
[[nodiscard]] int KrMMNKRDeleteCIDAttribOnEntity(int face);
// Checks the feature's faces on the body after a feature that left the face count unchanged:
// 0, or a negative value for a body that is not one.
[[nodiscard]] int KrMMNKRCheckFeatureFaces(int body, int oid, TAG_LIST *faces);

// The profile service: the geometry record of a profile (wire or sheet body).
struct KrMProfileGeometry {
  int profile;
  double start[3];    // first vertex of the first edge of the outer loop
  double tangent[3];  // unit tangent there, along the edge's sense in the loop
  double normal[3];   // plane normal of a planar profile; zero otherwise
  int planar;
};
// 0, or a positive status when the profile has no edge or its geometry cannot be read.
[[nodiscard]] int TWGetProfileGeometry(int profile, KrMProfileGeometry *geometry);
// Start point and tangent of the record; negative for a record without a profile.
[[nodiscard]] int TWGetStartPointAndTangentOnProfileGeometry(const KrMProfileGeometry *geometry, double point[3],
                                               double tangent[3], int flag);
