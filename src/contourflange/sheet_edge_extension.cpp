/*
 * Extends a sheet body outwards at the given edges and marks the topology that grew from them as
 * the first or second bend line, depending on which end of the run is extended. The marks come
 * from the kernel's tracking records, and a kernel error is returned unchanged.
 */
#include <qz/qz.h>

#include "contourflange/contour_flange_body.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/temp_index_attribute.h"

#include <algorithm>
#include <vector>

int TWSMExtendSheetAtEdges(int sheet, const TAG_LIST &edges, double distance, int atRunStart) {
  const std::vector<int> listed = edges.to_vector();
  QZ_BODY_extend_o_t options{};
  options.o_t_version = 8;
  options.distance = distance;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  if (const int err = TW_QZ_BODY_extend(sheet, static_cast<int>(listed.size()), listed.data(), &options, tracking.Out(),
                                        results.Out()))
    return err;
  const int mark = atRunStart ? kTWSMBendLine1Marker : kTWSMBendLine2Marker;
  for (int r = 0; r < tracking->n_track_records; ++r) {
    const QZ_TOPOL_track_record_t &record = tracking->track_records[r];
    // With edges {5, 6} listed, a record from 5 to products {40, 41} marks both, while a record
    // from 9 alone is skipped.
    const bool fromListed = std::any_of(record.original_topols, record.original_topols + record.n_original_topols,
                                        [&](int t) { return std::find(listed.begin(), listed.end(), t) != listed.end(); });
    if (!fromListed) continue;
    for (int p = 0; p < record.n_product_topols; ++p)
      if (const int err = TWSMPutTemporarySMIndexAttribute(record.product_topols[p], mark)) return err;
  }
  return 0;
}
