// Moving or changing faces of a body in one kernel change: the blends that depend on them are
// remade, the other-layer faces of a sheet-metal part go with their partners, the fold transforms
// kept in the sheet-metal attributes follow the moved faces and the faces keep their names.
#pragma once

#include <map>
#include <vector>

#include <qz/qz_ext.h>

#include "taglist/tag_list.h"

// Change kinds of the records handed to the kernel.
inline constexpr int kTWFaceChangeOffset = 22061;
inline constexpr int kTWFaceChangeTransform = 22063;
inline constexpr int kTWFaceChangeOffsetRecord = 22065;
// The operation code that offsets faces when blend identification is off.
inline constexpr int kTWFaceChangeOffsetOperation = 136;
// Argument 8's answer when the name update found no face to update.
inline constexpr int kTWFaceChangeNothingRenamed = 137;
// The answer when an argument was refused.
inline constexpr int kTWFaceChangeRefused = 3;

using TWFaceTransformMap = std::map<int, int>;  // face -> kernel transform
using TWFaceValueMap = std::map<int, double>;   // face -> distance or radius

// Moves or changes the faces (the list is rewritten: for sheet metal the layer-1 faces stand for
// both layers). Without maps every face takes the transform (or, for operation 136, the
// distance); a face of a map takes its own record, the others share record 0; with keep the
// given faces are never taken for blends and their values go through offset option records (a
// radius for a cylinder or cone between tangent neighbours). With identifyBlends the blends next
// to the faces are remade. 0, the kernel's code or change status (21450 and 21451 are success),
// 9999 without memory, or 3 when an argument was refused.
[[nodiscard]] int TW_FACE_change(int body, int namingOwner, int flag, int featureId, TAG_LIST *faces, int transform,
                                 int operation, int *nameStatus, int, bool identifyBlends,
                                 TWFaceTransformMap *transforms, bool keep, double distance, bool updateTransforms,
                                 int, bool updateNames, TWFaceValueMap *values, bool sheetMetalCheck);

// The fold transform of each moved face that still exists, grown by the transform it received.
// 0, 3 without the face-and-bend attribute definition, or the first face's error.
[[nodiscard]] int TWUpdateSheetmetalTransforms(const TWFaceTransformMap &moved);
// A flange face's stored transform followed by the kernel transform; faces of kinds 0 and 3 and
// faces without the attribute are left as they are. 0, or a kernel or attribute status.
[[nodiscard]] int TWTransformSheetmetalAttributesOnFace(int face, int transform);
// Every face of a sheet-metal body through TWTransformSheetmetalAttributesOnFace; nothing for a
// body that is not sheet metal. 0 or the first face's error.
[[nodiscard]] int TWTransformSheetmetalAttributes(int body, int transform);
// Take the face's entry out of the map; how many entries went.
int TWEraseFaceFromTransformMap(TWFaceTransformMap *map, int face);
int TWEraseFaceFromValueMap(TWFaceValueMap *map, int face);
// Whether a face of the list is periodic in u or v (bodies in the list are passed over); false,
// after the error hook, when the kernel cannot tell.
[[nodiscard]] bool HavePeriodicFaces(const TAG_LIST &faces);
// Adds to *out the faces next to the faces and those at their vertices, less the faces
// themselves. 0, or 0x80004005 when a neighbourhood cannot be read.
[[nodiscard]] int TWCollectNeighbourFaces(const TAG_LIST &faces, TAG_LIST *out);
// Each tag of the array becomes its kernel identifier, 0 when it has none.
void TWTagsToIdentifiers(int count, int *tags);
// The temporary surface-data attribute definition.
[[nodiscard]] int TWGetTempSurfDataAttributeDef();
// 1 when the edge is closed or a ring (kernel types 3651, 3652); 0 for an open edge or when its
// type cannot be asked.
[[nodiscard]] int TWIsEdgeType3651Or3652(int edge);
// The face-token bind record: version 1, then each id of the first list as kind 2 and each of
// the second as kind 1, the id a little-endian int32.
[[nodiscard]] std::vector<unsigned char> TWFaceTokenBindBytes(const std::vector<int> &first,
                                                              const std::vector<int> &second);
// Files the record on the entity under the bind function (prepared for naming first when asked).
// 0, or 0x80004005 when both lists are empty (nothing filed) or the filing fails.
[[nodiscard]] int TWRegisterFaceTokenBindData(int owner, int entity, int featureId, const std::vector<int> &first,
                                              const std::vector<int> &second, const char *bindFunction, bool prepare);
// Under debug switch 5, sheet copies of the faces written as one transmit file named label + "_" +
// name in the temporary folder; a failed write goes to the error hook. Nothing for no faces.
void TW_MOVE_DumpBodyFromFaces(const char *label, const char *name, const TAG_LIST &faces);
// A text account of a change: each face with its body, their identifiers and its record index,
// then each record's kind and the tolerance, written to the named file in the temporary folder.
// 0, or 0x80004005 when the file cannot be written.
[[nodiscard]] int TW_MOVE_DumpFaceChangeMapping(int count, const int *faces, const int *indices, int records,
                                                const QZ_FACE_change_2_t *changes, double tolerance, const char *name);
