// Cutouts of sheet-metal parts through the thickness: the walls of a cut must run normal to the
// sheet whatever the shape of the swept tool, so instead of subtracting the tool the part's layer
// sheets are cut with it, the cut-out pieces thickened by the part thickness, and those solids
// subtracted. A tool that passes straight through the sheet is subtracted directly.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "material/protrusion_records.h"

struct KrMThicknessCut {
  int target = 0;
  int *tool = nullptr;      // the swept tool; consumed when the cut uses it, slot then 0
  int profileCopy = 0;      // the profile before extension; the drivers delete it
  int profileFace = 0;      // without a copy: the tool's face where the profile lay, copied when a test needs it
  int farCap = 0;           // with profileFace: the tool's other cap; the tool lies in the box of the two
  int extensionMode = 0;
  int extent = KrMExtentFinite;
  int throughFlag = 0;
  double thickness = 0.0;
  int sheetMetalMode = 0;
  int namingId = 0;
  int oid = -1;
  int *errorCode = nullptr;
  int *pmarkSlot = nullptr;
  int versionA = 0;
  int versionB = 0;
  KrMThroughCutBatch *batch = nullptr;  // where a straight-through cut is held; null: cut at once
  const QZ_BOX_t *targetBox = nullptr;  // the target's box, when the builder read it
};

struct KrMTargetBoxes;

// The straight-through cuts of one request, held back to be subtracted together: cut one by one,
// each subtraction walks the whole part, which grows with every hole. A tool is held only while
// its box keeps apart from every held tool's, so that no held cut can change what another's test
// saw; every other cut of the request first cuts what is held, so the cuts keep their order.
class KrMThroughCutBatch {
 public:
  KrMThroughCutBatch();
  KrMThroughCutBatch(const KrMThroughCutBatch &) = delete;
  KrMThroughCutBatch &operator=(const KrMThroughCutBatch &) = delete;
  ~KrMThroughCutBatch();  // deletes the tools and profile copies still held

  // Takes the cut's tool (its slot then 0) and profile copy when the tool passes straight through
  // the sheet; cuts what is held first when the tool comes near a held one. A cut handed only the
  // profile's face gets its copy made here when the test needs one. 0, or the status of that
  // earlier cut; *held tells whether the cut was taken.
  int HoldIfStraightThrough(KrMThicknessCut *cut, bool *held);
  // Subtracts every held tool in one subtraction; when that fails, cuts each one after the other
  // as the driver cuts a single tool. 0 or the first failing cut's status.
  int Cut();

 private:
  struct Held {
    KrMThicknessCut cut;
    int tool;
    double box[6];
  };
  std::vector<Held> held_;
  std::multimap<double, std::size_t> heldByStart_;  // held_'s places by their boxes' low x
  double widestHeld_ = 0;                            // the widest held box along x
  // The target's face and edge boxes, read once for all the tools tested while nothing is cut.
  std::unique_ptr<KrMTargetBoxes> targetBoxes_;
};

// Whether a sheet-metal cut of the record may go without a copy of its one-face profile, the copy
// made from the tool's start cap (the profile's face) only when a test needs it: the record's
// straight-through cuts are held, the profile is not extended and no treatment reshapes the tool.
[[nodiscard]] bool KrMProfileCopyDeferred(const KrMBuildRecord &record);

// Modes of the offset-layer variant.
inline constexpr int KrMCutMidThickness = 182;
inline constexpr int KrMCutFacingLayer = 205;

// A profile builder's cut of its sheet-metal target with the swept tool: the part thickness read
// from the target and the profile copy handed to the thickness cut (which deletes it). The cut's
// status, 216 when the target is gone. byLayers skips the planar shortcut. profileFace (the tool's
// start cap) stands for a copy not made (see KrMProfileCopyDeferred), farCap is the tool's end cap.
[[nodiscard]] int KrMCutSheetMetalByTool(const KrMBuildRecord &record, int profileCopy, int extent, int throughFlag,
                                         int versionA, bool byLayers = false, int profileFace = 0, int farCap = 0);

// The planar shortcut, then the layer cut (and the shortcut once more with its retry flag when the
// layer cut answers 5053). 0 or a status; 206 when a through extent's tool misses the part (a
// finite depth that misses it answers 0), the part as it was.
[[nodiscard]] int KrMThicknessCutoutDriver(const KrMThicknessCut &cut);
// The layer cut without the planar shortcut.
[[nodiscard]] int KrMThicknessCutoutByLayers(const KrMThicknessCut &cut);
// Cuts each layer sheet, thickens the cut-out pieces and subtracts them; driverFlag 1 from the
// driver. 0, 3 or a kernel status.
[[nodiscard]] int KrMCutByThickenedLayerSheets(const KrMThicknessCut &cut, int driverFlag);
[[nodiscard]] int KrMCutByOffsetLayerSheet(const KrMThicknessCut &cut, int driverFlag, bool midThickness);
// The through-all cut of a sheet-metal part: the profile swept both ways past the part, then
// the thickness cut; 3 when the request is not a sheet-metal through cut, 216 when the target
// is gone.
[[nodiscard]] int KrMThroughThicknessCutout(const KrMBuildRecord &record);
// The direct cut of a tool that passes straight through the sheet; 914 when it does not (and the
// retry flag is clear) or when the target has more than two shells; 206 when the tool misses the
// target, which stays as it was. targetBox: the target's box when the caller has it.
[[nodiscard]] int KrMCutWithPlanarToolThroughThickness(int target, int *tool, int profileCopy, double thickness, bool retry,
                                                       const QZ_BOX_t *targetBox = nullptr);
