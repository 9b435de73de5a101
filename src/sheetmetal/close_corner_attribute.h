// The close-corner attribute: integers {role, value, version} and, in most records, ten doubles
// (six in records of older versions). Every function works on the entity's first close-corner
// attribute, except the put-writers, which always add a new one.
#pragma once

#include "math/tw_math.h"

// What an entity is to a closed corner: the role, the first integer of its close-corner attribute.
// Plain so that the int roles the accessors take and give compare with it directly.
enum TWSMCloseCornerRole : int {
  TWSMCornerRoleFirstSideEdge = 1,   // an edge of a two-bend corner face on the corner's first side
  TWSMCornerRoleSecondSideEdge = 2,  // the same on its second side
  TWSMCornerRoleCornerEdge = 3,      // between a face the corner treatment made and the face it closes on
  TWSMCornerRoleRebuiltEdge = 4,     // of a reopened corner's faces, or between a rebuilt corner face and a bend
  TWSMCornerRoleValue = 5,           // carries a value; nothing reads it
  TWSMCornerRolePatchEdge = 6,       // of a corner patch or a removed corner; of three-bend corner bodies
  TWSMCornerRoleCornerFace = 8,      // a face at a bend of an opened or converted corner
  TWSMCornerRoleFillFace = 9,        // the face that fills a rebuilt or three-bend corner
  TWSMCornerRoleOpenedFace = 10,     // a face reached while a corner is reopened or removed
  TWSMCornerRoleSection = 11,        // an edge or face of a corner's section with a sheet
  TWSMCornerRoleConvertedPatch = 12,   // a face of a corner patch the conversion to sheet metal built
  TWSMCornerRoleConvertedPiece = 13,   // a face of a corner piece of the conversion
  TWSMCornerRoleConvertedBlock = 14,   // a face of a corner block of the conversion (with its inner corner point)
  TWSMCornerRoleConvertedOffset = 15,  // a face of a conversion piece whose neighbours are offset
  TWSMCornerRoleSlotEdge = 16,         // the corner edge of the slot relief (treatment 220)
  TWSMCornerRoleTaperedSlotEdge = 17,  // of the tapered slot relief (221)
  TWSMCornerRoleRectangleEdge = 18,    // of the rectangle relief (222)
  TWSMCornerRoleClosingEdge = 19,      // between a face the two-bend treatment made and the face it closes on
};

// Status of a field that does not hold the count the call needs (or of no attribute at all).
inline constexpr int kTWSMCloseCornerFieldCount = 10;

// Each creates a new attribute on the entity with integers {role, 0, 0}; 0, 919 when the
// definition is missing, else the kernel's code (a half-made attribute is deleted again).
[[nodiscard]] int TWSMPutCloseCornerAttribute(int entity, int role);
[[nodiscard]] int TWSMPutCloseCornerAttributeFwd(int entity, int role);
[[nodiscard]] int TWSMPutCloseCornerAttributeWith4Doubles(int entity, int role, double d0, double d1, double d2, double d3);
[[nodiscard]] int TWSMPutCloseCornerAttributeWithVectors(int entity, int role, double d0, double d1, double d2, double d3,
                                           double d4, double d5);
// The two vectors from the base point to A and to B.
[[nodiscard]] int TWSMPutCloseCornerAttributeFromPoints(int entity, int role, TWPoint3 base, TWPoint3 a, TWPoint3 b);
// Stores A, s1, s2, s3, B and a zero distance.
[[nodiscard]] int TWSMPutCloseCornerAttributeExtended(int entity, int role, TWPoint3 a, TWVector3 b, double s1, double s2,
                                                      double s3);
// Sets the integers of the entity's first close-corner attribute (made when it has none) to
// {role, value, 0}; the doubles stay.
[[nodiscard]] int TWSMSetCloseCornerRoleAndValue(int entity, int role, int value);
// Role 5 with the value; true when that worked.
[[nodiscard]] bool TWSMSetCloseCornerRole5Value(int entity, int value);

// The size value: the doubles become {0, 0, 0, size, 0 ...}. 0, 919, 10 without an attribute,
// or the kernel's code.
[[nodiscard]] int TWSMSetCloseCornerSize(int entity, double size);
// Double 3 of a six- or ten-double record (*size untouched otherwise); 0, 919 or the kernel's code.
[[nodiscard]] int TWSMGetCloseCornerSize(int entity, double *size);
// Double 9 of a ten-double record; 10 for any other record.
[[nodiscard]] int TWSMSetCloseCornerDistance(int entity, double distance);
// True with double 9 of ten doubles, true with *distance untouched for six, else false.
[[nodiscard]] bool TWSMGetCloseCornerDistance(int entity, double *distance);
// Integer 2 of a three-integer record; 10 for any other record.
[[nodiscard]] int TWSMSetCloseCornerVersion(int entity, int version);
// True with integer 2 of three integers, with 0 for two, else false.
[[nodiscard]] bool TWSMGetCloseCornerVersion(int entity, int *version);
// True with A and s1 of six doubles, and s2, s3 and B too of ten; false otherwise.
[[nodiscard]] bool TWSMGetCloseCornerAttributeExtended(int entity, TWPoint3 *a, TWVector3 *b, double *s1, double *s2,
                                                       double *s3);
// True with integers 0 and 1 when the record holds two or three integers.
[[nodiscard]] bool TWSMGetCloseCornerRoleAndValue(int entity, int *role, int *value);
[[nodiscard]] int TWSMHasCloseCornerAttributeFwd(int entity, int *role);
// True when the entity's close-corner role makes it a corner edge (TWSMCornerRoleCornerEdge or
// TWSMCornerRoleClosingEdge): what the finders and the removal of closed corners start from.
[[nodiscard]] bool TWSMIsCornerEdge(int edge);

// Doubles 0-5 of a six- or ten-double record; false when there is no such record.
[[nodiscard]] bool TWSMReadCloseCornerVectors(int entity, double out[6]);

// Puts the close-corner attribute of `from` on `to`: roles 3 and 16-18 with the extended layout
// and distance, other roles with their two vectors, and the version; true when anything was
// copied and every write worked.
[[nodiscard]] bool TWSMCopyCloseCornerAttribute(int from, int to);
// Re-expresses the stored points of the body's role 1-3 edges after the body was moved by the
// kernel transform; the status of the last kernel call (0, 919, or a failure).
[[nodiscard]] int TWSMTransformCloseCornerVectors(int body, int transform);
