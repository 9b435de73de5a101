// Flatten as solid: the part body becomes its flat solid in place, laid on a frame, and is then
// cleaned on the host's options (panel corners, corner breaks, holes of deformed webs,
// simplification of curved edges). Each optional step runs under its own partition mark: a
// failing step is rolled back (or kept, for blends the kernel could only partly complete),
// its code goes to its error cell and the flattening goes on.
#pragma once

#include <cstdint>

#include "base/common.h"
#include "flatpattern/flat_pattern.h"
#include "taglist/tag_list.h"

// The host's option values.
inline constexpr int kTWSMFlattenFeatureType = 85;

// Codes written to the error cells.
inline constexpr int kTWSMPanelCornerError = 3602;
inline constexpr int kTWSMCornerError = 3601;
inline constexpr int kTWSMCornerBlendsKeptError = 579;
inline constexpr int kTWSMSimplifyError = 3603;
inline constexpr int kTWSMNamingError = 12;
// Written by the corner step when the kernel could complete its blends only in part.
inline constexpr int kTWSMBlendsIncomplete = 20044;

struct TWSMFlattenAsSolidArgs {
  int base_body;
  int ref_edge;     // 0: the flat by stationary entity
  int ref_vertex;
  const TWSMFlatPlacement *placement;
  TAG_LIST *entities;  // candidate stationary entities
  int32_t reserved1;
  int32_t naming_id;
  unsigned version;
  int32_t outer_corner_treatment_type;
  int32_t inner_corner_treatment_type;
  double outer_corner_treatment_value;
  double inner_corner_treatment_value;
  int32_t remove_rip_relief;
  int32_t simplify_bsplines;
  double min_arc_length;
  double dev_tol;
  int32_t naming_switch;
  int32_t naming_owner;
  int *unfold_error;
  int *error;
  int *panel_corner_error;
  int *corner_error;
  int *simplify_error;
  int32_t place_flat;
  int32_t keep_deform_web_holes;
  int32_t reserved2;
};

// 0 or positive on success, negative on failure; host codes go to the cells. The body keeps its
// tag (the flat pattern hands the part's tag to the flat).
[[nodiscard]] int TWSMFlattenAsSolid(TWSMFlattenAsSolidArgs args);
// The steps after the flat pattern, on a body that is already flat: face association, the
// optional treatments under their marks, name completion and removal of temporary markers.
[[nodiscard]] int TWSMFinishFlatSolid(const TWSMFlattenAsSolidArgs &args, int body);
// The stationary entity for the flat by stationary entity: the first list entry whose face (an
// edge's first face with a sheet-metal face or bend attribute) lies on layer 1, else the first
// entry. *layerStatus gets the status of the last layer query (0 when none ran).
int TWSMChooseFlatStationaryEntity(TAG_LIST *entities, int *layerStatus);
