/*
 * Reads the bend lines stored in a face's attribute and returns them as polylines cut to that
 * face. The stored end points become kernel lines with intervals, these are imprinted on the face,
 * and the edges the imprint produces are sampled into one flat coordinate array with a point count
 * per edge. The partition mark must exist before the imprint, since the imprint changes the model
 * and is wanted only for its edges. The face query turns a failed imprint or sampling into 0 with
 * empty outputs, where the imprinting function answers 900.
 */
#include "api/graphic_bend_export.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/export_frame.h"
#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

void FreeOutputs(int *count, int **pointCounts, double **points) {
  std::free(*pointCounts);
  std::free(*points);
  *pointCounts = nullptr;
  *points = nullptr;
  *count = 0;
}

// The points of one produced edge: its two ends for a line, else the kernel's samples.
int EdgePoints(QZ_tag_t edge, std::vector<double> *out) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  // When the first query fails or finds no curve, the plain one refills the same variables, so the
  // code below need not know which answered.
  if (QZ_EDGE_ask_geometry_nmnl(edge, QZ_LOGICAL_true, &curve, &cls, ends, &interval, &sense) != QZ_ERROR_no_errors ||
      !curve) {
    if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &cls, ends, &interval, &sense) != QZ_ERROR_no_errors ||
        !curve)
      return TW_EXPORT_FAILED;
  }
  if (cls == QZ_CLASS_line) {
    for (const QZ_VECTOR_t &v : ends) out->insert(out->end(), v.coord, v.coord + 3);
    return 0;
  }
  QZ_CURVE_output_vectors_o_t options{0, 0.0, 0.0, 0.0};
  TWKernelArray<QZ_VECTOR_t> vectors;
  if (QZ_CURVE_output_vectors(curve, &interval, &options, vectors.count_out(), vectors.out(), nullptr) !=
      QZ_ERROR_no_errors)
    return TW_EXPORT_FAILED;
  for (const QZ_VECTOR_t &v : vectors) out->insert(out->end(), v.coord, v.coord + 3);
  return 0;
}

}  // namespace

int TWSMGetGraphicBendLinePolylines(const int *face, const int *lineCount, const int **lines,
                                    const QZ_INTERVAL_t **intervals, int *count, int **pointCounts, double **points) {
  if (!face || !lineCount || *lineCount <= 0 || !lines || !*lines || !intervals || !*intervals || !count ||
      !pointCounts || !points)
    return TW_EXPORT_FAILED;
  QZ_imprint_cus_normal_o_t options{6, QZ_imprint_complete_no_c, 23331, 23430, 0.0, QZ_LOGICAL_false, 23153};
  std::vector<QZ_tag_t> edges;
  {
    // The edge tags are copied out because the tracking record lives only to the end of this
    // block.
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    if (QZ_FACE_imprint_cus_normal(1, face, *lineCount, *lines, *intervals, tw::kPointTolerance, &options, tracking.Out()) !=
        QZ_ERROR_no_errors)
      return TW_EXPORT_FAILED;
    for (int r = 0; r < tracking->n_track_records; ++r) {
      const QZ_TOPOL_track_record_t &rec = tracking->track_records[r];
      edges.insert(edges.end(), rec.product_topols, rec.product_topols + rec.n_product_topols);
    }
  }
  if (edges.empty()) return 0;
  std::vector<int> counts;
  std::vector<double> all;
  for (QZ_tag_t edge : edges) {
    const size_t before = all.size();
    // Both arrays are allocated after this loop, so an edge that fails leaves nothing to free.
    if (EdgePoints(edge, &all) != 0) return TW_EXPORT_FAILED;
    // Three doubles make a point: a straight edge adds six, so its count is 2.
    counts.push_back(static_cast<int>((all.size() - before) / 3));
  }
  *pointCounts = static_cast<int *>(std::malloc(counts.size() * sizeof(int)));
  *points = static_cast<double *>(std::malloc(all.size() * sizeof(double)));
  if (!*pointCounts || !*points) {
    FreeOutputs(count, pointCounts, points);
    return TW_EXPORT_FAILED;
  }
  std::memcpy(*pointCounts, counts.data(), counts.size() * sizeof(int));
  std::memcpy(*points, all.data(), all.size() * sizeof(double));
  *count = static_cast<int>(counts.size());
  return 0;
}

int TWGetGraphicBendPolylinesOfFace(int face, int useOtherLayer, int *fromOtherLayer, int *count, int **pointCounts,
                                    double **points) {
  if (!count || !pointCounts || !points) return 0;
  *pointCounts = nullptr;
  *points = nullptr;
  int def = 0;
  if (KrMGetGraphicBendAttributeDef(&def) != 0 || !def) return 0;
  TWKernelArray<QZ_tag_t> attribs;
  // An entity whose attributes cannot be read has none of the lines: no attribute is an answer too.
  const auto askLines = [&](int entity) { (void)QZ_ENTITY_ask_attribs(entity, def, attribs.count_out(), attribs.out()); };
  askLines(face);
  bool other = false;
  // The twin is asked only when the face has no attribute of its own.
  if (attribs.count() == 0 && useOtherLayer) {
    int twin = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) < 0) return TW_EXPORT_FAILED;
    if (twin) askLines(twin);
    other = attribs.count() > 0;
  }
  if (attribs.count() == 0) return 0;
  TWKernelArray<QZ_VECTOR_t> vectors;
  TWKernelArray<int> ints;
  if (QZ_ATTRIB_ask_vectors(attribs[0], 2, vectors.count_out(), vectors.out()) != QZ_ERROR_no_errors ||
      QZ_ATTRIB_ask_ints(attribs[0], 0, ints.count_out(), ints.out()) != QZ_ERROR_no_errors || ints.count() < 4)
    return 0;
  const int n = ints[3];
  // The count comes from the attribute: it must fit the points stored beside it.
  if (n <= 0 || 2 * n > vectors.count()) return 0;
  // The lines are imprinted only to be sampled; the model goes back to how it was.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(face);
  // Without a mark nothing could undo the imprint, so no line is created.
  if (!mark.Valid()) return 0;
  std::vector<QZ_tag_t> lines;
  std::vector<QZ_INTERVAL_t> intervals;
  bool made = true;
  for (int i = 0; i < n && made; ++i) {
    const QZ_VECTOR_t &s = vectors[i], &e = vectors[n + i];
    QZ_VECTOR_t d{{e.coord[0] - s.coord[0], e.coord[1] - s.coord[1], e.coord[2] - s.coord[2]}};
    QZ_LINE_sf_t sf{};
    sf.basis_set.location = s;
    QZ_tag_t line = 0;
    QZ_INTERVAL_t interval{};
    // The order matters: normalising fills the axis the line is created from, and the interval
    // needs the line. One failed step drops the whole set, not just that line.
    made = QZ_VECTOR_normalise(&d, &sf.basis_set.axis) == QZ_ERROR_no_errors &&
           QZ_LINE_create(&sf, &line) == QZ_ERROR_no_errors &&
           QZ_CURVE_find_vector_interval(line, &s, &e, &interval) == QZ_ERROR_no_errors;
    if (line) lines.push_back(line);
    intervals.push_back(interval);
  }
  if (!made) return 0;
  const int lineCount = n;
  const int *linePtr = lines.data();
  const QZ_INTERVAL_t *intervalPtr = intervals.data();
  // The lines go on the face asked about even when the twin's attribute supplied them.
  if (TWSMGetGraphicBendLinePolylines(&face, &lineCount, &linePtr, &intervalPtr, count, pointCounts, points) != 0) {
    FreeOutputs(count, pointCounts, points);
    return 0;
  }
  // Written only when the twin's lines gave polylines; otherwise the host's value stays as it was.
  if (*count && other && fromOtherLayer) *fromOtherLayer = 1;
  return 0;
}
