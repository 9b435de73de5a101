// Persistent naming of topology: the names features give to the faces and edges they make,
// the bind data they file for the host's bind functions, and the completion of a body's names
// after a feature. Names and bind data are attributes on the named entities, so they follow
// splits, merges and roll-backs like the entities themselves.
//
// Results: 0 on success, a negative value on failure, unless a function says otherwise.
#pragma once

#include <string>
#include <vector>

// Kinds of name (the first integer of a name).
enum KrMMonikerKind {
  KrMMonikerTopCap = 1,
  KrMMonikerBottomCap = 2,
  KrMMonikerLateral = 3,   // named after the profile entity it was swept from
  KrMMonikerCompleted = 4, // given by the completion to an entity the feature left unnamed
  KrMMonikerRelated = 5,   // related to a face of the base
  KrMMonikerBlendPatch = 6 // the default name of a blend patch at a vertex
};

struct KrMMonikerName {
  int kind;
  int value;  // cap index, the base entity's identifier, the completion serial
  int extra;  // the feature's naming id where one was given
};

// Names the face the top or bottom cap of the feature (replacing a name it had).
// Replaces the entity's name with {kind, value, extra}; a half-made name is deleted again.
// 0, or -1 on failure.
int KrMReplaceMonikerName(int entity, int kind, int value, int extra);
int KrMSetTopCapAttribute(int namingOwner, int face, int capIndex, int body);
int KrMSetBottomCapAttribute(int namingOwner, int face, int capIndex, int body);
// Names each lateral face after the entity it was swept from; all arrays hold count entries.
int KrMSetLateralFaceAttributes(int namingOwner, int count, const int *faces, const int *bases, int id);
// Names the new face after a face of the base.
int KrMRelateFaceMonikers(int namingOwner, int newFace, int baseFace, int namingTag, int flag, int body);

// Files a KrMBindData record on the entity under the bind-function name. The record is
// `length` bytes of little-endian 32-bit words starting with a version word; it is copied.
// identifier (16 bytes) and flag are accepted as the host passes them.
int KrMRegisterBindData(int namingOwner, int entity, const char *bindFunction, const unsigned char *identifier,
                        int namingTag, int length, const void *record, int flag, int body);
// The same for a record of any length in bytes (byte records of the surface bind functions);
// the last word is padded with zeros. 0, or a negative value on failure.
int KrMMNKRCreateUnknownEntityAttribute(int namingOwner, int entity, const char *bindFunction,
                                        const unsigned char *identifier, int namingTag, int length, const void *record,
                                        int flag, int body);
// Bind data filed on the entity, oldest first.
struct KrMBindDataRecord {
  std::string bindFunction;
  std::vector<int> words;
  int namingOwner;
  int namingTag;
  int body;
  int byteLength;  // the record's length as filed (a byte record ends inside its last word)
  // The record's bytes as filed.
  std::vector<unsigned char> Bytes() const;
};
int KrMGetBindData(int entity, std::vector<KrMBindDataRecord> *records);

// Non-zero when the entity has a name or bind data.
int KrMHasMoniker(int entity);
// The entities of the body that carry a name (as KrMHasMoniker answers), sorted: one read of
// the body where naming its unnamed faces would ask each face. False when it cannot be read.
bool KrMNamedEntitiesOf(int body, std::vector<int> *named);
// The entity's name; 0, or a negative value when it has none.
int KrMGetMoniker(int entity, KrMMonikerName *name);
// Removes the entity's name and bind data; 0 also when it had none.
int KrMRemoveMoniker(int entity, int flag);
// Releases the naming an entity inherited from the entity it was copied from, so that it can be
// named afresh: KrMRemoveMoniker under the name the copying features call.
int KrMMNKRPrepareEntity(int entity, int flag);
// Copies the name and bind data of one entity to another (replacing what it had).
int KrMMNKRCopyMonikerAttribsFromEntityToEntity(int from, int to, int flag);

// Bags keep an edge's name while a blend replaces the edge by a face. Handles are positive; 0
// means none.
// Makes a bag holding the edge's present name (the edge need not have one yet).
int KrMCreateEdgeBlendedFaceAttributeBag(int namingOwner, int flag, int edge, int featureId, int *bag, int body);
// Releases the bag and sets the handle to 0; 0 also for a handle of 0, a negative value (handle
// kept) for one that names no bag, such as one released before.
int KrMMNKRReleaseBag(int *bag);

// Gives the blend face made from the bag's edge that edge's name (a completion name carrying the
// feature's identifier when the edge had none). The bag stays. 0, or -1 for an unknown bag.
int KrMSetBlendFaceNameFromBag(int face, int featureId, int bag);
// A bag's cookie: what a face posts to take the bag's name (0 for none). 0, or a negative value
// for a handle that names no bag.
int KrMMNKRGetBagCookie(int bag, int *cookie);
// Gives the face the name of the cookie's bag, as KrMSetBlendFaceNameFromBag does. 0, or a
// negative value for a cookie of no bag.
int KrMMNKRPostMonikerAttributeCookie(int face, int featureId, int cookie);
// Gives a blend patch that too few named blends meet its default name: the feature's own patch
// name. 0, or a negative value.
int KrMMNKRCreateEdgeBlendedPatchDefaultFaceAttribute(int namingOwner, int face, int featureId, int body);
// The ids of the face's name (kind, value, feature id), in kernel memory for
// KrMMNKRFreeMonikerIds: the count (3), or a negative value when the face has no name.
int KrMMNKRGetFaceMonikerIds(int face, int namingOwner, int *count, int **ids);
void KrMMNKRFreeMonikerIds(int **ids);
// Records that the feature changed the face: a named face keeps its name under the feature's id,
// an unnamed one gets a completion name. 0, or a negative value.
int KrMMNKRUpdateFaceMoniker(int namingOwner, int face, int sourceFace, int featureId, int flag, int body);
// Names a face the feature made: a completion name when it has no name yet (flag not read).
int KrMNameNewFace(int face, int flag);
// Marks the face as a face of the feature (replacing an earlier feature); 0 or -1.
int KrMAssociateFaceWithFeature(int face, int featureId);
// The feature the face was associated with; 0, or -1 when it has none.
int KrMGetFaceFeature(int face, int *featureId);

// Gives every face and edge of the body that has no name yet a completion name.
int KrMCompleteFeatureMonikers(int namingOwner, int body, int a3, int a4, int a5, int a6);
// Refreshes the cache of names after a feature; counts the refreshes.
int CacheEntityMonikerAttribs();
int KrMMonikerCacheGeneration();
// Removes the temporary marker and temporary index attributes that a feature left on the body.
int KrMDeleteTemporaryAttributesOnBody(int body);
