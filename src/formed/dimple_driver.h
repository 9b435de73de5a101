// The dimple and the drawn cutout: a profile sketched on a flat of a sheet-metal part pressed
// along a direction into a cup (dimple) or a drawn hole (drawn cutout). The profile region becomes
// a tool swept through the sheet by the depth; the tool's volume is cut from the part, the tool
// is hollowed to the sheet thickness and united with the part, its walls get paired deform-face
// attributes, and the punch and die edges are rounded.
#pragma once

#include "moniker/sync_data.h"

// Feature types and the codes of the request.
inline constexpr int kKrMDimpleFeature = 51;
inline constexpr int kKrMDrawnCutoutFeature = 52;
inline constexpr int kKrMDimpleInsideDimension = 5;   // the profile gives the inside of the wall
inline constexpr int kKrMDimpleOutsideDimension = 4;  // the outside
inline constexpr int kKrMDimpleDepthAddsThickness = 97;
inline constexpr int kKrMDimpleMakeRounds = 101;
inline constexpr int kKrMDimpleTreatProfile = 111;
// The error details a failure leaves.
inline constexpr int kKrMDimpleDetailFailed = 2110;
inline constexpr int kKrMDimpleDetailSheetFaces = 2112;
inline constexpr int kKrMDimpleDetailProfile = 2113;

struct KrMDimpleParams {
  int dimple = 1;                 // 0: drawn cutout
  int featureTag = 0;             // naming owner
  int part = 0;
  int profile = 0;                // may be replaced by the region sheet
  int profileSide = 0;
  double thickness = 0.0;
  double depth = 0.0;
  int reverse = 0;                // 1: against the direction
  double punchRadius = 0.0;
  double dieRadius = 0.0;
  double taperAngle = 0.0;
  int dimensionSide = kKrMDimpleOutsideDimension;
  double cornerRadius = 0.0;
  int depthReference = 0;
  int roundsCode = 0;
  int treatmentCode = 0;
  int featureId = 0;              // naming identifier
  int *errorDetail = nullptr;     // written on failure only
  unsigned computeVersion = 0;
  const double *direction = nullptr;  // unit, three doubles
  const double *start = nullptr;      // a profile point and its tangent, six doubles
  int sweepOption = 0;
  int splitFlag = 0;              // low byte: split the thickness face at the end
  TWSMSyncData *syncData = nullptr;
};

// 0; 0x80004005 with the detail set; a negative code of the layer query, the round, the round
// attributes or the thickness split as it came.
[[nodiscard]] int KrMCreateDimpleDrawnCutout(KrMDimpleParams p);
