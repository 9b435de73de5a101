// The from-to extents (extent 15) of extruded protrusions and cutouts: one driver per pair of
// reference kinds builds the tool that fills the space between the from and the to reference
// and unites it with the target or subtracts it, or, without a target, makes the part body.
#pragma once

#include "material/protrusion_records.h"
#include "taglist/tag_list.h"

// One pass of one profile as the protrusion driver hands it over: the build record (target,
// tool, plane, start, extension mode, operation, sheet-metal mode, ids, cells, versions,
// treatments, flags) and the two references, each with its kind, its entity (as the kind says),
// the target faces that carry its id (face references) and its offset.
struct KrMFromToCall {
  KrMBuildRecord build;
  int fromKind;
  const void *fromEntity;
  const TAG_LIST *fromFaces;
  const KrMExtentOffset *fromOffset;
  int toKind;
  const void *toEntity;
  const TAG_LIST *toFaces;
  const KrMExtentOffset *toOffset;
};

// Every driver returns 0 (target changed, tool consumed or left for the caller to delete) or a
// status or kernel code; 219 and 220 go to the host error code when a reference cuts nothing
// off the swept profile.
//
// Two planes (KrMProfilePlane entities).
[[nodiscard]] int TWRP2RP(const KrMFromToCall &call);
// From a plane to the target faces in toFaces.
[[nodiscard]] int TWRP2Face(const KrMFromToCall &call);
// From one target face (a face cell) to another.
[[nodiscard]] int TWFace2Face(const KrMFromToCall &call);
// Between two body references (cells of a face of another body, a sheet or a body).
[[nodiscard]] int TW_FromCSGToCSG(const KrMFromToCall &call);
// From a body reference to a plane.
[[nodiscard]] int TW_FromCSGToRP(const KrMFromToCall &call);
// From a body reference to a target face (a face cell).
[[nodiscard]] int TW_FromCSGToFace(const KrMFromToCall &call);
// Without a target: the tool between the references becomes the part body in the tool cell. A
// face of a body as a reference is refused with 948.
[[nodiscard]] int TW_FromToBaseFeature(const KrMFromToCall &call);

// The protrusion driver's names for them, by the kinds of the two references.
[[nodiscard]] inline int KrMFromToPlaneFace(const KrMFromToCall &call) { return TWRP2Face(call); }
[[nodiscard]] inline int KrMFromToFaceFace(const KrMFromToCall &call) { return TWFace2Face(call); }
[[nodiscard]] inline int KrMFromToSheetPlane(const KrMFromToCall &call) { return TW_FromCSGToRP(call); }
[[nodiscard]] inline int KrMFromToSheetFace(const KrMFromToCall &call) { return TW_FromCSGToFace(call); }
[[nodiscard]] inline int KrMFromToBase(const KrMFromToCall &call) { return TW_FromToBaseFeature(call); }
