// Attribute definitions of the thin wall and the rib: the five thin-feature definitions by which
// a thin wall keeps its working state on the faces it hollows, the link from an extension edge of
// a rib profile to the profile edge it continues, and the naming of a swept profile's end lines.
// Definitions are made in the kernel on first use and found by name afterwards; a getter answers
// 0 when the definition cannot be had.
#pragma once

// Offset: field 0 one double, the signed distance the face moves when the cavity is built.
int KrMGetThinfeatOffsetAttDef();
// Track: field 0 one integer, the tag of the base-body face an entity was made from. Merged
// entities carry the tracks of all of them.
int KrMGetThinfeatTrackAttDef();
// Offset mark (a wall face), gap (the open side) and cap face (closes the cavity): no fields.
int KrMGetThinfeatOffsetMarkAttDef();
int KrMGetThinfeatGapAttDef();
int KrMGetThinfeatCapFaceAttDef();

// Profile-to-extension link: field 0 one integer, the profile edge an extension edge continues.
int KrMGetPTDAttributeDef();

// Profile-edge naming of a swept profile's end line: the edge is named after itself for the
// feature (naming owner and id as the other naming calls take them) and carries its end flag,
// 0 or 1 (field 0 one integer). 0, or a negative value on failure.
int KrMGetProfileEdgeEndAttributeDef();
int KrMMNKRCreateProfileEdgeAttribute(int namingOwner, int edge, int endFlag, int id);
// The edge's end flags: *count values into *flag (the first one); 0, or a negative value when
// the edge cannot be read. A caller that needs exactly one value tests *count.
int KrMMNKRGetProfileEdgeEndFlag(int edge, int *count, int *flag);
