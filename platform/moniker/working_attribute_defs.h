// Attribute services of feature work in progress: the design-model face-track attribute by
// which the host follows faces of a feature, the temporary plane attribute that becomes a
// constant-face name at the end of a feature, names given to edges and constant faces, and the
// integer identifiers that feature code posts on entities to find them again after kernel
// operations. Definitions are made in the kernel on first use and found by name afterwards.
//
// Results: 0 on success, a kernel code or a negative value on failure, unless a function says
// otherwise.
#pragma once

#include "taglist/tag_list.h"

// Design-model face-track attribute: field 0 two integers {kind, value}. Kinds: 1 end cap,
// 2 start cap, 3 lateral face with a derived index as value. 0 when unavailable.
int TWGetDMFaceTrackAttDefEx();
int TWCreateDMFaceAttributeEx(int face, int kind, int value);
int TWGetDMFaceAttributeInfo(int attribute, int *kind, int *value);
// The design-model value of an entity: 1 with the derived index when the entity carries a
// face-track attribute, 0 when it carries none, negative on failure.
int TWGetDMValueOfEntity(int entity, int *derivedIndex);

// Temporary plane attribute: field 0 one integer.
int KrMGetTempPlaneAttDef();

// Name kind of a face that keeps a constant name given by the feature.
inline constexpr int KrMMonikerConstantFace = 16;
// Names the face a constant face of the feature with the value (replacing a name it had).
int KrMMNKRCreateConstantFaceAttribute(int namingOwner, int face, int value, int id, int body);
// Names the edge with the kind after itself (replacing a name it had).
int KrMMNKRCreateEdgeMoniker(int namingOwner, int edge, int kind, int id);

// Integer identifiers: field 0 integers; they follow splits. *definition is 0 and the result 0
// when the definition is unavailable, else the result is non-zero.
int TW_get_int_storage_class7_attribute_definition(int *definition);
int TWPostIdOnEntity(int definition, int id, int entity);
bool TWDoesEntityHaveTheGivenId(int definition, int entity, int id);
// Appends (unique) every entity of the body that carries the identifier.
int TWGetEntityWithId(int definition, int body, int id, TAG_LIST *entities);
// Removes the attributes holding any of the identifiers from every entity of the body.
int TWCleanIdsOffBody(int definition, int body, int count, const int *ids);
