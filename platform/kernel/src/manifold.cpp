// Splitting a body into its separate lumps, and the knit patterns this kernel does not offer.
#include "local_ops.h"

#include <TopoDS_Iterator.hxx>

using namespace qzk;

namespace {

// The lumps of a shape: what its compounds hold, at any depth.
void lumps_of(const TopoDS_Shape &shape, std::vector<TopoDS_Shape> *out) {
  if (shape.ShapeType() != TopAbs_COMPOUND && shape.ShapeType() != TopAbs_COMPSOLID) {
    out->push_back(shape);
    return;
  }
  for (TopoDS_Iterator it(shape); it.More(); it.Next()) lumps_of(it.Value(), out);
}

}  // namespace

extern "C" QZ_error_t QZ_BODY_make_manifold_bodies(QZ_tag_t body, int *n_bodies, QZ_tag_t **bodies) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_bodies) return QZ_ERROR_bad_argument;
    *n_bodies = 0;
    if (bodies) *bodies = nullptr;
    TopoRef r;
    if (QZ_error_t e = resolve(s, body, QZ_CLASS_body, &r)) return e;
    std::vector<TopoDS_Shape> lumps;
    lumps_of(r.bd->shape, &lumps);
    if (lumps.size() <= 1) return out_array(std::vector<QZ_tag_t>{body}, n_bodies, bodies);
    // The lumps are the body's own sub-shapes: every entity keeps its tag in its new body.
    RebindRequest req;
    req.sources = {body};
    req.results = lumps;
    RebindOutcome outcome;
    if (QZ_error_t e = rebind(s, req, &outcome)) return e;
    return out_array(outcome.bodies, n_bodies, bodies);
  });
}

extern "C" QZ_error_t QZ_BODY_find_knit_pattern(int, const QZ_tag_t *, const QZ_BODY_find_knit_pattern_o_t *,
                                                QZ_knit_pattern_t *pattern, int *n_problems) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (pattern) *pattern = QZ_knit_pattern_t{0, nullptr, nullptr};
    if (n_problems) *n_problems = 0;
    return QZ_ERROR_not_implemented;
  });
}

extern "C" QZ_error_t QZ_BODY_apply_knit_pattern(QZ_tag_t, const QZ_knit_pattern_t *,
                                                 const QZ_BODY_apply_knit_pattern_o_t *, QZ_BODY_knit_r_t *results) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (results) *results = QZ_BODY_knit_r_t{0, nullptr, QZ_knit_status_failed_c};
    return QZ_ERROR_not_implemented;
  });
}
