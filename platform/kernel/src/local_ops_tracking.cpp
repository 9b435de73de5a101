// Tracking and local results handed back by changing operations, and the lookups they share.
#include "local_ops.h"

#include <algorithm>

namespace qzk {

// Copies the outcome of a changing operation into C structs the caller owns, and later releases
// them. The two writers fill tracking and local results through out_array and kernel_alloc, and
// the two extern "C" functions at the end free those same arrays and reset the counts. Between
// them sit lookups that turn shapes into tags and tags into body positions, using 0 for "not
// found".
void write_tracking(const std::vector<TrackRecord> &records, QZ_TOPOL_track_r_t *tracking) {
  if (!tracking) return;
  tracking->n_track_records = 0;
  tracking->track_records = nullptr;
  if (records.empty()) return;
  auto *out = static_cast<QZ_TOPOL_track_record_t *>(kernel_alloc(records.size() * sizeof(QZ_TOPOL_track_record_t)));
  for (size_t i = 0; i < records.size(); ++i) {
    const TrackRecord &r = records[i];
    QZ_TOPOL_track_record_t &o = out[i];
    o.track = r.track;
    o.n_original_topols = 0;
    o.original_topols = nullptr;
    o.original_classes = nullptr;
    o.n_product_topols = 0;
    o.product_topols = nullptr;
    std::vector<int> classes = r.classes;
    // Classes must run parallel to originals, because the record carries one count for both
    // arrays. With three originals and one class c, this gives c, 0, 0; surplus classes are
    // dropped.
    classes.resize(r.originals.size(), 0);
    out_array(r.originals, &o.n_original_topols, &o.original_topols);
    int n = 0;
    out_array(classes, &n, &o.original_classes);
    out_array(r.products, &o.n_product_topols, &o.product_topols);
  }
  tracking->n_track_records = static_cast<int>(records.size());
  tracking->track_records = out;
}

void write_local(int status, const std::vector<QZ_tag_t> &topols, QZ_local_r_t *results) {
  if (!results) return;
  results->status = status;
  out_array(topols, &results->n_topols, &results->topols);
}

bool local_ok(int status) { return status == QZ_local_status_ok_c || status == QZ_local_status_nocheck_c; }

// The view's index for a sub-shape is also its position in the body's matching tag list, so the
// two must stay in the same order.
QZ_tag_t tag_in_body(const Session &s, QZ_tag_t body, const TopoDS_Shape &sub) {
  const BodyData *bd = body_data(s, body);
  if (!bd || sub.IsNull()) return 0;
  const TopoView &v = *bd->view;
  int i;
  switch (sub.ShapeType()) {
    case TopAbs_FACE:
      return (i = v.find_face(sub)) >= 0 ? bd->faces[i] : 0;
    case TopAbs_EDGE:
      return (i = v.find_edge(sub)) >= 0 ? bd->edges[i] : 0;
    case TopAbs_VERTEX:
      return (i = v.find_vertex(sub)) >= 0 ? bd->vertices[i] : 0;
    default:
      return 0;
  }
}

int class_of(const Session &s, QZ_tag_t tag) {
  const Slot *sl = s.find(tag);
  return sl ? sl->cls : 0;
}

// The first tag fixes the body and each later one must resolve to the same body. Indices are
// appended in input order, duplicates included, so after an error the vector may hold a partial
// result.
QZ_error_t topols_of_one_body(const Session &s, int n, const QZ_tag_t *tags, int cls, TopoRef *body,
                              std::vector<int> *indices) {
  if (n < 1 || !tags) return QZ_ERROR_bad_argument;
  for (int k = 0; k < n; ++k) {
    TopoRef r;
    if (QZ_error_t e = resolve(s, tags[k], cls, &r)) return e;
    if (k == 0) *body = r;
    else if (r.body != body->body) return QZ_ERROR_bad_argument;
    indices->push_back(r.index);
  }
  return QZ_ERROR_no_errors;
}

}  // namespace qzk

using namespace qzk;

extern "C" QZ_error_t QZ_TOPOL_track_r_f(QZ_TOPOL_track_r_t *tracking) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!tracking) return QZ_ERROR_no_errors;
    for (int i = 0; i < tracking->n_track_records && tracking->track_records; ++i) {
      QZ_TOPOL_track_record_t &r = tracking->track_records[i];
      // The inner arrays go first, since their pointers live in the record array freed after the
      // loop.
      QZ_MEMORY_free(r.original_topols);
      QZ_MEMORY_free(r.original_classes);
      QZ_MEMORY_free(r.product_topols);
    }
    QZ_MEMORY_free(tracking->track_records);
    tracking->n_track_records = 0;
    tracking->track_records = nullptr;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_local_r_f(QZ_local_r_t *results) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!results) return QZ_ERROR_no_errors;
    QZ_MEMORY_free(results->topols);
    // Clearing pointer and count leaves no dangling reference in the caller's struct; status keeps
    // its value.
    results->topols = nullptr;
    results->n_topols = 0;
    return QZ_ERROR_no_errors;
  });
}
