// Attribute definitions of the sheet-metal attribute services. Each getter answers the
// definition's tag: the definition is made in the kernel the first time it is asked for and
// found by its name afterwards (definitions belong to the session, so no roll-back loses
// them). 0 means the definition is unavailable; callers then answer their "definition
// missing" status.
#pragma once

// The definition of that name, made with the class and fields when it does not exist yet; 0 when
// it can be neither found nor made.
int TWFindOrCreateAttributeDef(const char *name, int attdefClass, int nFields, const int *fieldTypes);

// The names the kernel knows three of the attributes by: the close-corner attribute, the
// map-curve attribute and the temporary sheet-metal marker.
inline constexpr char TWSMCloseCornerAttribute[] = "Tinsmith/SMCloseCorner";
inline constexpr char TWSMMapCurveAttribute[] = "Tinsmith/SMMapCurve";
inline constexpr char TWTemporarySMAttribute[] = "Tinsmith/TemporarySM";

// Face-and-bend attribute: field 0 integers, field 1 doubles. Follows splits (every piece
// keeps a copy) and merges.
int TWGetSMFABAttributeDef();
// Temporary marker: field 0 one integer. Follows splits and merges like the face attribute.
int TWGetTemporarySMAttributeDef();
// Temporary index: field 0 one integer.
int TWGetTemporarySMIndexAttributeDef();
// Map curve: field 0 integers, field 1 doubles.
int TWGetSMMapCurveAttributeDef();
// Reference-thickness face: no fields.
int TWGetSMRefThkFaceAttDef();
// DRS geometry marker on a surface: field 0 one integer.
int TWGetSMDRSGeomAttributeDef();
// Face markers placed by the host: field 0 one integer.
int TWGetSMRipReliefAttributeDef();
int TWGetPanelRectReliefAttributeDef();
int TWGetPanelCornerAttributeDef();
int TWGetPanelCornerDoglegAttributeDef();
// Close corner: field 0 integers {role, value, 0}, field 1 up to ten doubles.
int TWGetSMCloseCornerAttributeDef();
// Parent sub-transform of a face: field 0 the encoded transform (doubles).
int TWGetSMParentSubTmatAttributeDef();
// Sheet-metal part marker on a body: field 0 the thickness (one double).
int TWGetSMPartAttributeDef();
// The last sheet-metal id handed out for a part, on its body: field 0 two integers.
int TWGetSMIdCounterAttributeDef();
// Property attributes copied between entities: fields integers, string, string, integers,
// integers, doubles, string.
int KrMGetPropertyAttributeDef();

// Face-on-bend marker the host puts on faces lying on a bend: no fields.
int KrGetFaceOnBendAttributeDef();

// Flat-pattern marker of an edge: field 0 one integer.
int TWGetSMFlatPatternAttributeDef();
// The side of the bends next to it that a planar face of a feature lies on (one integer).
int KrMGetFeatureFaceSideAttributeDef();

// Added geometry of a face, one attribute per item: field 0 five integers, field 1 two doubles.
int KrMGetAddedGeometryAttributeDef();

// Edited bend: field 0 two doubles {angle, radius} that an angle edit gave the bend.
int TWGetSMBendEditedAttributeDef();

// Graphic-bend attribute of a bend face: field 0 seven integers {format 1, feature kind, feature
// id, line count, keys}, field 1 two doubles, field 2 the lines' start points then their end
// points. 0 with *def, or 919 when the definition cannot be had (*def 0).
int KrMGetGraphicBendAttributeDef(int *def);

// Bend-centre-line information on a bend face of a flat: field 0 integers {1}, field 1 nine
// doubles (radius, angle, pi - angle, then the centre line's ends or its curve), field 2 integers
// {direction flag}.
int TWGetBendCenterLineInfoAttrDef();

// Strike line: field 0 seven integers (the record's four leading and three last words), field 1
// six doubles (its two points).
int KrGetStrikeLineAttributeDef();

// Working markers of feature code, no fields; they follow splits.
int TW_get_delete_attribute_definition();
int TW_get_keep_attribute_definition();
int TW_get_mark_attribute_definition();
int TW_get_left_attribute_definition();
int TW_get_right_attribute_definition();
int TW_get_start_attribute_definition();
int TW_get_end_attribute_definition();

// Persistent naming: the name of an entity (field 0 integers) and the bind data filed on it
// (field 0 the bind-function name, field 1 the words, field 2 the registration's tags).
int KrMGetMonikerAttributeDef();
int KrMGetBindDataAttributeDef();
int KrMGetFeatureFaceAttributeDef();
