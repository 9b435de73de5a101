// Through-all protrusions and cutouts: the profile is swept far beyond both bodies, tool and
// target imprinted on each other, the face sets to keep selected from the working attributes and
// the result made by a face boolean that carries the common topology as matched regions. The face
// boolean itself is chosen by feature type and compute version.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "kernelaccess/scoped_kernel_state.h"
#include "material/protrusion_records.h"

// Reads target, tool, plane, start, extensionMode, direction, extent, operation, sheetMetalMode,
// pmarkSlot, computeVersion, errorCode, context, namingId, oid, passIndex, sideCell, treatments,
// featureType, faceTrackFlags and modified. 0 or a status; may write the host error code (137).
[[nodiscard]] int KrMImprintBooleanThroughAll(const KrMBuildRecord &record);

struct KrMFaceBooleanCall {
  int featureType = 0;  // 0: the module's feature context
  int computeVersion = 0;
  int targetCount = 0;
  const int *targets = nullptr;
  int toolCount = 0;
  const int *tools = nullptr;
  QZ_FACE_boolean_o_t *options = nullptr;
  int *resultCount = nullptr;
  int **resultBodies = nullptr;  // kernel memory, the caller's
  unsigned char *hasResult = nullptr;
};
// The kernel's status, or 5072 (changed nothing), 547, 21652 or 21653.
[[nodiscard]] int KrMFaceBooleanByVersion(const KrMFaceBooleanCall &call);

// The three switches of the face boolean for a feature type and compute version.
struct KrMFaceBooleanSwitches {
  bool newer;
  bool failureAnalysis;
  bool strict;
};
KrMFaceBooleanSwitches KrMFaceBooleanSwitchesFor(int featureType, int computeVersion);

// The common topology of the tool imprinted on the target (and the target on the tool), released
// with the record.
using KrMImprint = CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f>;
// The imprint's status; *noCommon when the bodies share no edge or vertex (5072 included, then 0).
[[nodiscard]] int KrMImprintToolOnTarget(int target, int tool, KrMImprint *imprint, bool *noCommon);

// The kernel's face sets of an imprinted pair, released with the record.
using KrMFaceSets = CTWResultRecord<QZ_BODY_identify_facesets_r_t, QZ_BODY_identify_facesets_r_f>;
// With debug switch 3 the identification's input is dumped first.
[[nodiscard]] int KrMIdentifyImprintedFaceSets(int target, int tool, const QZ_imprint_r_t &imprint, int function,
                                               KrMFaceSets *sets);

// The face selection of a face boolean: included or excluded regions next to the selector faces
// (when used); and whether any failure, or only 5060, runs the boolean again without matched
// topology.
struct KrMSelection {
  bool used;
  int kind;
  std::vector<int> selectors;
  bool retryAnyFailure = false;
};
// The face boolean of tool and target with the imprint's common topology matched; the partition
// mark in the slot is renewed. 0 (tool consumed), 216 when the target is gone, or the status.
[[nodiscard]] int KrMFaceBooleanWithSelection(int *target, int *tool, int function, const QZ_imprint_r_t &imprint,
                                              const KrMSelection &selection, int *pmarkSlot, unsigned computeVersion,
                                              unsigned char *modified, bool sheetMetal);

// The steps after the imprint that the through-all boolean and the open-profile extrusion share.
// A cutout whose tool shares no edge or vertex with the target: 216 when no material would be
// left; a plain subtraction (137 below boolean version 2) when the target's several solid regions
// lie both inside and outside the tool; else 206.
[[nodiscard]] int KrMSubtractUntouchedTool(const KrMBuildRecord &record);
// Mold-edge tags carried from the target's common edges to the tool's (when asked), then the face
// sets of the imprinted pair.
[[nodiscard]] int KrMFaceSetsAfterImprint(const KrMBuildRecord &record, const QZ_imprint_r_t &imprint, int function,
                                          bool transferMoldEdges, KrMFaceSets *sets);
// The face boolean of KrMFaceBooleanWithSelection; on a sheet-metal target the redundant untagged
// edges of the common topology are removed afterwards.
[[nodiscard]] int KrMFinishImprintBoolean(const KrMBuildRecord &record, int function, const QZ_imprint_r_t &imprint,
                                          const KrMSelection &selection, bool sheetMetal);

// out = a - b; returns out.
double *KrMVec3Subtract(double out[3], const double a[3], const double b[3]);

[[nodiscard]] int KrMTrimProfileSheetByFace(int sheet, int face, int namingContext, int id);
[[nodiscard]] int KrMFaceHasEdgeWithAttribute(int face, int definition, int *flag);
