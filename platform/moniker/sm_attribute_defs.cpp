/*
 * Supplies the kernel tags of the sheet-metal attribute definitions, finding each by name and
 * creating it when the name is new. The getters differ in name and field layout; they go through
 * Persistent, which sets the class, to TWFindOrCreateAttributeDef, which talks to the kernel. A
 * definition's name is therefore its identity, and two getters given the same name would share one
 * definition. Each call repeats the lookup, so a loop over many entities does better to fetch the
 * tag once before it starts.
 */
#include "moniker/sm_attribute_defs.h"

#include <qz/qz.h>

namespace {

constexpr int kInt = QZ_ATTRIB_field_integer_c;
constexpr int kDouble = QZ_ATTRIB_field_double_c;
constexpr int kString = QZ_ATTRIB_field_string_c;

// Gives the getters below one common class. A definition that needs another class has to call
// TWFindOrCreateAttributeDef directly, as the class cannot be passed here.
int Persistent(const char *name, int nFields, const int *fieldTypes) {
  return TWFindOrCreateAttributeDef(name, QZ_ATTDEF_class_01_c, nFields, fieldTypes);
}

// Each entry sets the type of a field, not its length: an integer field can hold one value or a
// whole list. That is why the same layout serves simple markers and longer records.
const int kIntField[] = {kInt};
const int kIntDouble[] = {kInt, kDouble};
const int kDoubleField[] = {kDouble};

}  // namespace

// The tag is not cached: a session restart discards every definition, and a cached tag would
// then name nothing.
int TWFindOrCreateAttributeDef(const char *name, int attdefClass, int nFields, const int *fieldTypes) {
  QZ_tag_t attdef = 0;
  // An unknown name shows as success with tag 0. An error from the lookup itself ends the call,
  // and no creation is tried.
  if (QZ_ATTDEF_find(name, &attdef) != QZ_ERROR_no_errors) return 0;
  // An existing definition is returned without comparing its class or fields with the arguments,
  // so a changed layout has no effect while the old definition is still in the session.
  if (attdef != 0) return attdef;
  // Value-initialised, so a member not assigned below starts at zero.
  QZ_ATTDEF_sf_t sf{};
  sf.name = name;
  sf.attdef_class = attdefClass;
  sf.n_fields = nFields;
  sf.field_types = fieldTypes;
  if (QZ_ATTDEF_create(&sf, &attdef) != QZ_ERROR_no_errors) return 0;
  return attdef;
}

int TWGetSMFABAttributeDef() { return Persistent("Tinsmith/SMFaceAndBend", 2, kIntDouble); }
// Takes the name from the header's constant, so code that searches by that constant and this
// getter agree on the same definition.
int TWGetTemporarySMAttributeDef() { return Persistent(TWTemporarySMAttribute, 1, kIntField); }
int TWGetTemporarySMIndexAttributeDef() { return Persistent("Tinsmith/TemporarySMIndex", 1, kIntField); }
int TWGetSMMapCurveAttributeDef() { return Persistent(TWSMMapCurveAttribute, 2, kIntDouble); }
// With no fields, the attribute's presence is all it says; the null type list goes with the count
// of 0.
int TWGetSMRefThkFaceAttDef() { return Persistent("Tinsmith/SMRefThkFace", 0, nullptr); }
int TWGetSMDRSGeomAttributeDef() { return Persistent("Tinsmith/SMDRSGeom", 1, kIntField); }
int TWGetSMRipReliefAttributeDef() { return Persistent("Tinsmith/SMRipRelief", 1, kIntField); }
int TWGetPanelRectReliefAttributeDef() { return Persistent("Tinsmith/PanelRectRelief", 1, kIntField); }
int TWGetPanelCornerAttributeDef() { return Persistent("Tinsmith/PanelCorner", 1, kIntField); }
int TWGetPanelCornerDoglegAttributeDef() { return Persistent("Tinsmith/PanelCornerDogleg", 1, kIntField); }
int TWGetSMCloseCornerAttributeDef() { return Persistent(TWSMCloseCornerAttribute, 2, kIntDouble); }
int TWGetSMParentSubTmatAttributeDef() { return Persistent("Tinsmith/SMParentSubTmat", 1, kDoubleField); }
int TWGetSMPartAttributeDef() { return Persistent("Tinsmith/SMPart", 1, kDoubleField); }
int TWGetSMIdCounterAttributeDef() { return Persistent("Tinsmith/SMIdCounter", 1, kIntField); }

// Its integers, when written, name the feature that put the face there: {feature type, feature id,
// the bend's two id words}.
int KrGetFaceOnBendAttributeDef() { return Persistent("Tinsmith/FaceOnBend", 1, kIntField); }
int TWGetSMFlatPatternAttributeDef() { return Persistent("Tinsmith/SMFlatPattern", 1, kIntField); }
int KrMGetFeatureFaceSideAttributeDef() { return Persistent("Tinsmith/FeatureFaceSide", 1, kIntField); }
int KrMGetAddedGeometryAttributeDef() { return Persistent("Tinsmith/AddedGeometry", 2, kIntDouble); }
int TWGetSMBendEditedAttributeDef() { return Persistent("Tinsmith/SMBendEdited", 1, kDoubleField); }

// Returns a status and passes the tag through def, unlike the getters that return the tag itself.
// A null def is allowed and still makes sure that the definition exists.
int KrMGetGraphicBendAttributeDef(int *def) {
  static const int fields[] = {kInt, kDouble, QZ_ATTRIB_field_vector_c};
  const int tag = Persistent("Tinsmith/GraphicBend", 3, fields);
  if (def) *def = tag;
  return tag ? 0 : 919;
}

int TWGetBendCenterLineInfoAttrDef() {
  // Fields 0 and 2 are both integers but stay separate fields, addressed by their own numbers, so
  // kIntDouble cannot stand in here.
  static const int fields[] = {kInt, kDouble, kInt};
  return Persistent("Tinsmith/BendCenterLineInfo", 3, fields);
}

int KrGetStrikeLineAttributeDef() { return Persistent("Tinsmith/StrikeLine", 2, kIntDouble); }

int KrMGetPropertyAttributeDef() {
  // Position gives the field number: 0 integers, 1 and 2 strings, 3 and 4 integers, 5 doubles, 6 a
  // string. Inserting a type shifts the numbers after it, and the 7 passed below must stay equal
  // to the number of entries.
  static const int fields[] = {kInt, kString, kString, kInt, kInt, kDouble, kString};
  return Persistent("Tinsmith/Property", 7, fields);
}

// Each working mark has a definition of its own, so an entity can carry several marks at once and
// one kind can be deleted without touching the others.
int TW_get_delete_attribute_definition() { return Persistent("Tinsmith/WorkDelete", 0, nullptr); }
int TW_get_keep_attribute_definition() { return Persistent("Tinsmith/WorkKeep", 0, nullptr); }
int TW_get_mark_attribute_definition() { return Persistent("Tinsmith/WorkMark", 0, nullptr); }
int TW_get_left_attribute_definition() { return Persistent("Tinsmith/WorkLeft", 0, nullptr); }
int TW_get_right_attribute_definition() { return Persistent("Tinsmith/WorkRight", 0, nullptr); }
int TW_get_start_attribute_definition() { return Persistent("Tinsmith/WorkStart", 0, nullptr); }
int TW_get_end_attribute_definition() { return Persistent("Tinsmith/WorkEnd", 0, nullptr); }

int KrMGetMonikerAttributeDef() { return Persistent("Tinsmith/Moniker", 1, kIntField); }

int KrMGetFeatureFaceAttributeDef() { return Persistent("Tinsmith/FeatureFace", 1, kIntField); }

// Separate from the moniker definition, so an entity can carry bind data without a name, or a name
// without bind data.
int KrMGetBindDataAttributeDef() {
  static const int fields[] = {kString, kInt, kInt};
  return Persistent("Tinsmith/KrMBindData", 3, fields);
}
