// Field accessors of the face-and-bend attribute and the queries built on them.
//
// Layout of an attribute of TWGetSMFABAttributeDef (every kind uses a prefix of it, so a bend
// attribute cut to 8 integers and 32 doubles is a face attribute, and a deform bend with its
// type changed is a bend):
//   integers: 0 Version, 1-2 Id, 3 Props, 4 Layer, 5-6 OtherId, 7 AttribType,
//             8-9 Face1Id, 10-11 Face2Id, 12-13 GroupId, 14 deform group index (kinds 4, 5)
//   doubles:  0-13 Tmat, 14-27 RefoldMat, 28-31 unused, 32 Radius, 33 BendAngle, 34 NF,
//             35-45 ConeData, 46-64 DRSData, 65 NeutDRSGeomId
// A transform takes 14 doubles: the nine matrix values row by row, the translation, the scale
// and the three flag bytes packed as rotate + 2 reflect + 4 shear.
//
// Accessors take the address of the attribute tag and answer 0 on success, the kernel's code
// when a kernel call fails, or 0x80004005 when the attribute's arrays are too short for the
// field (a face attribute has no Radius). Setters take a last flag; the library always passes
// 1 and this implementation accepts any value.
#pragma once

#include <vector>

#include "math/tw_math.h"
#include "moniker/sm_id.h"

class TAG_LIST;

enum TWSMFABAttribType {
  TWSMFABFace = 1,
  TWSMFABBend = 2,
  TWSMFABDeformFace = 3,
  TWSMFABDeformBend = 4,
  TWSMFABDeformWeb = 5
};

enum TWSMFABProps {
  TWSMFABPropInner = 0x2,
  TWSMFABPropOuter = 0x4,
  TWSMFABPropInnerIsEdge = 0x10,
  TWSMFABPropOpposite = 0x20,
  TWSMFABPropUnfolded = 0x80,
  TWSMFABPropConical = 0x100,
  TWSMFABPropGeneral = 0x200,
  TWSMFABPropRefolded = 0x400
};

// Value counts of each kind.
inline constexpr int kTWSMFaceIntCount = 8;
inline constexpr int kTWSMFaceDoubleCount = 32;
inline constexpr int kTWSMBendIntCount = 14;
inline constexpr int kTWSMBendDoubleCount = 67;
inline constexpr int kTWSMDeformIntCount = 15;
inline constexpr int kTWSMTmatDoubleCount = 14;

struct TWSMConeData {
  double apex[3];
  double axis[3];
  double base[3];
  double halfAngle;
  double baseRadius;
};
struct TWSMDRSData {
  int surface;
  double points[4][3];
  double vectors[2][3];
};

// A transform in its 14-double stored form and back.
void TWSMEncodeTmat(const TWTmat *tmat, double out[14]);
void TWSMDecodeTmat(const double in[14], TWTmat *tmat);

int TWSMFABAttrGetVersion(int *attribute, int *value);
int TWSMFABAttrSetVersion(int *attribute, int value, int flag);
int TWSMFABAttrGetId(int *attribute, TWSMID *value);
int TWSMFABAttrSetId(int *attribute, const TWSMID *value, int flag);
int TWSMFABAttrGetOtherId(int *attribute, TWSMID *value);
int TWSMFABAttrSetOtherId(int *attribute, const TWSMID *value, int flag);
int TWSMFABAttrGetFace1Id(int *attribute, TWSMID *value);
int TWSMFABAttrSetFace1Id(int *attribute, const TWSMID *value, int flag);
int TWSMFABAttrGetFace2Id(int *attribute, TWSMID *value);
int TWSMFABAttrSetFace2Id(int *attribute, const TWSMID *value, int flag);
int TWSMFABAttrGetGroupId(int *attribute, TWSMID *value);
int TWSMFABAttrSetGroupId(int *attribute, const TWSMID *value, int flag);
int TWSMFABAttrGetProps(int *attribute, int *value);
int TWSMFABAttrSetProps(int *attribute, int value, int flag);
int TWSMFABAttrGetLayer(int *attribute, int *value);
int TWSMFABAttrSetLayer(int *attribute, int value, int flag);
int TWSMFABAttrGetAttribType(int *attribute, int *value);
int TWSMFABAttrSetAttribType(int *attribute, int value, int flag);
int TWSMFABAttrGetRadius(int *attribute, double *value);
int TWSMFABAttrSetRadius(int *attribute, double value, int flag);
int TWSMFABAttrGetBendAngle(int *attribute, double *value);
int TWSMFABAttrSetBendAngle(int *attribute, double value, int flag);
int TWSMFABAttrGetNF(int *attribute, double *value);
int TWSMFABAttrSetNF(int *attribute, double value, int flag);
int TWSMFABAttrGetTmat(int *attribute, TWTmat *value);
int TWSMFABAttrSetTmat(int *attribute, const TWTmat *value, int flag);
int TWSMFABAttrGetRefoldMat(int *attribute, TWTmat *value);
int TWSMFABAttrSetRefoldMat(int *attribute, const TWTmat *value, int flag);
int TWSMFABAttrGetNeutDRSGeomId(int *attribute, int *value);
int TWSMFABAttrSetNeutDRSGeomId(int *attribute, int value, int flag);
int TWSMFABAttrGetConeData(int *attribute, TWSMConeData *value);
int TWSMFABAttrSetConeData(int *attribute, const TWSMConeData *value, int flag);
int TWSMFABAttrGetDRSData(int *attribute, TWSMDRSData *value);
int TWSMFABAttrSetDRSData(int *attribute, const TWSMDRSData *value, int flag);

// ---- presence and tags --------------------------------------------------------------------
// Non-zero when the entity carries a FAB attribute of that kind; its tag goes to *attribute
// when given (0 otherwise). A missing definition or a failed query answers 0.
int TWSMHasSMFaceAttribute(int entity, int *attribute);
int TWSMHasSMBendAttribute(int entity, int *attribute);
int TWSMHasSMDeformFaceAttribute(int entity, int *attribute);
int TWSMHasSMDeformBendAttribute(int entity, int *attribute);
int TWSMHasSMDeformWebAttribute(int entity, int *attribute);
// A face or bend attribute (kinds 1 and 2): the entity is one of the two sheet layers.
int TWSMHasSMLayerFaceAttribute(int entity, int *attribute);
// Non-zero with the tag when found.
int TWGetSMFaceAttributeTag(int entity, int *attribute);
int TWGetSMBendAttributeTag(int entity, int *attribute);
// The entity's first FAB attribute of any kind; non-zero when found.
int TWSMGetFABAttributeTag(int entity, int *attribute);

// Which entities of one body carry a FAB attribute of one kind, read for the whole body at once:
// a walk over a flat with many holes asks it of hundreds of edges and faces, each ask a kernel
// call. Answers as the TWSMHas...Attribute of the kind for entities of that body (the only ones
// to ask); when the body cannot be read each entity is asked on its own.
class TWSMFABKindSet {
 public:
  TWSMFABKindSet(int body, int kind);
  bool Has(int entity) const;
  // The entities, sorted; null when the body was not read.
  const std::vector<int> *Owners() const { return read_ ? &owners_ : nullptr; }

 private:
  int kind_;
  bool read_ = false;
  std::vector<int> owners_;  // sorted
};

// ---- sheet-metal ids ------------------------------------------------------------------------
// A fresh id: non-zero when it filled *id. Ids count up per part: the last one handed out is
// kept on the body's sheet-metal part attribute when the body is known (see
// TWGetNewSMIDForBody), so ids stay unique after a part is reloaded into a new session.
int TWGetNewSMID(TWSMID *id);
int TWGetNewSMIDForBody(int body, TWSMID *id);
// The entity's own fields (first FAB attribute of any kind); 0, or a negative status.
int TWSMGetSMID(int entity, TWSMID *id);
int TWSMGetOtherLayerSMID(int entity, TWSMID *id);
int TWSMGetSMLayer(int entity, int *layer);
int TWSMGetSMProps(int entity, int *props);
int TWSMGetSMTmat(int entity, TWTmat *tmat);
// The fold matrix that moves the entity from its formed place into the flat: the RefoldMat that
// the transform propagation writes. 0, or -1 without an attribute.
int TWSMGetSMFoldMat(int entity, TWTmat *tmat);
// Write the entity's first face-and-bend attribute: 0, -1 when there is none or the write fails;
// the neutral factor of a null entity is 0x80070057.
int TWSMSetSMLayer(int entity, int layer, int writeFlag);
int TWSMSetSMNeutralFactor(int entity, double neutralFactor);
int TWSMSetSMTmat(int entity, TWTmat tmat);
int TWSMSetSMProps(int entity, int props);
// Radius, neutral factor, angle, Props and AttribType of a bend; non-zero on success.
int TWSMGetBendParams(int bend, double *radius, double *nf, double *angle, int *props, int *kind);

// Appends every entity of the body whose FAB attribute carries the id (in the kernel's order of
// the attributes); non-zero on success. A null id matches nothing: the list stays as it was.
int TWSMConvertIDtoFace(int body, TWSMID id, TAG_LIST *entities);
// The same over GroupId.
int TWSMConvertGroupIDToFace(int body, TWSMID groupId, TAG_LIST *entities);
// Appends the FAB attributes (any kind) of the body whose Id is the id; non-zero on success.
int TWSMGetFABAttributeWithId(TWSMID id, int body, TAG_LIST *attributes);
// The same restricted to bend attributes (kinds 2, 4, 5).
int TWSMGetBendAttributeWithId(TWSMID id, int body, TAG_LIST *attributes);
// Appends the face (kind 1) and bend (kind 2) attributes of the layer (0: both layers);
// non-zero on success.
int TWSMFindFaceAndBendAttribLists(int body, int layer, TAG_LIST *faceAttributes, TAG_LIST *bendAttributes);

// Reads of a whole face or bend attribute; 0 or the first failing accessor's status.
// `type` receives AttribType.
int TWSMGetDataFromFaceAttr(int attribute, TWSMID *id, TWSMID *otherId, int *layer, int *props, TWTmat *tmat,
                            TWTmat *refoldMat, int *type);
int TWSMGetDataFromBendAttr(int attribute, TWSMID *id, TWSMID *otherId, TWSMID *face1Id, TWSMID *face2Id,
                            int *layer, int *props, TWTmat *tmat, TWTmat *refoldMat, int *type, double *nf,
                            double *radius, double *angle);

// Copies the whole first FAB attribute of `from` onto `to` as a new attribute (to must carry
// none); 0, 0x80070057 for a null entity, 0x80004005 when from has none or to has one, else the
// kernel's code. A half-made copy is deleted again.
int TWSMCopyFABAttribute(int from, int to);

// Deletes the entity's face-and-bend attributes; non-zero on success (also when it had none), 0
// when the kernel refuses.
int TWSMDeleteSMFABAttribute(int entity);

// Every face-and-bend attribute of the body that holds a transform (all but a formed feature's
// faces) takes its own transform and then this one; 0, or 0x80004005 (the attributes written
// before stay).
int TWSMApplyTmatOnEntireModel(int body, const TWTmat *tmat);
// ---- parent sub-transform -------------------------------------------------------------------
// Non-zero when the query ran; *attribute is the tag or 0 when the face has none.
int TWSMGetParentSubTmatAttrTag(int face, int *attribute);
int TWSMAttrGetParentSubTmat(int attribute, TWTmat *tmat);
int TWSMAttrSetParentSubTmat(int attribute, const TWTmat *tmat, int flag);
// Places the attribute holding the transform; 0 or the kernel's code (919 without definition).
int TWSMPlaceParentSubTmatAttribute(int face, const TWTmat *tmat, int *attribute);

// ---- sheet-metal part ----------------------------------------------------------------------
// Marks the body as a sheet-metal part of the thickness (replacing an earlier mark); non-zero
// on success.
int TWSMPlaceSMPartAttribute(int body, double thickness);
// Non-zero when the question could be asked; *flag 1 for a marked body.
int TWSMIsSheetMetalPart(int body, int *flag);
// 0 and the thickness of a marked body; 0x80004005 otherwise.
int TWSMGetPartThickness(int body, double *thickness);

// ---- close corner ---------------------------------------------------------------------------
// True, with the role of the entity's first close-corner attribute.
int TWSMHasCloseCornerAttribute(int entity, int *role);

// Appends (unique) every edge shared by a face of A and a face of B, in the order of A, then B,
// then the kernel's. 0, or 0x80070057 for a null list, or the kernel's code of a failed query.
int TWSMFindCommonEdgesBetweenTagLists(const TAG_LIST &facesA, const TAG_LIST &facesB, TAG_LIST *edges);
