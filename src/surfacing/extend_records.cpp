/*
 * Gathers what is needed to grow faces: a record for each face, then one for each edge that refers
 * to its face record by index. The face record has to be filled first, because the edge step
 * measures the edge's fin in the parameters of the surface kept there and compares it with the box
 * kept there. Analytic surfaces are used directly, others through a B-surface made for the record.
 * The file also allocates the kernel arrays in which edges, curves and precisions are handed back.
 */
#include "surfacing/extend_records.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "math/tolerances.h"
#include "surfacing/extend_offset_vector.h"

namespace {

constexpr const char *kExtendSource = "PartBrep\\CNSTRCT\\DEV\\SRC\\extendsurfacecomp";
// Points of an edge whose parameters on the surface make up its fin's box.
constexpr int kFinSamples = 9;

// The line is passed in because __LINE__ in here would be the same for every caller.
int Trace(int status, int line, const char *function) {
  if (status) TWTraceError(0, 0, status, nullptr, kExtendSource, line, function);
  return status;
}

// The range test relies on the kernel numbering the analytic classes consecutively from plane to
// torus.
bool IsAnalytic(int klass) { return klass >= QZ_CLASS_plane && klass <= QZ_CLASS_torus; }

// The box of the fin's edge in the surface's parameters, from points along the edge: what the
// surface's parameters of the boundary span, which is all the side codes ask of it.
int FinUvBox(int fin, int surface, double box[4]) {
  QZ_tag_t edge = 0, curve = 0;
  int err = QZ_FIN_ask_edge(fin, &edge);
  if (!err) err = QZ_EDGE_ask_curve(edge, &curve);
  if (err) return err;
  if (!curve) return kTWExtendFailure;
  QZ_INTERVAL_t interval{};
  if ((err = QZ_EDGE_find_interval(edge, &interval)) != 0) return err;
  // The box starts inside out, so the first sample sets both its low and high bounds.
  box[0] = box[1] = std::numeric_limits<double>::max();
  box[2] = box[3] = -std::numeric_limits<double>::max();
  for (int i = 0; i < kFinSamples; ++i) {
    // Dividing by kFinSamples - 1 makes both ends of the interval samples: an interval from 0 to 4
    // is evaluated at 0, 0.5, 1 and so on up to 4.
    const double t = interval.value[0] + (interval.value[1] - interval.value[0]) * i / (kFinSamples - 1);
    QZ_VECTOR_t p{};
    QZ_UV_t uv{};
    if ((err = QZ_CURVE_eval(curve, t, 0, &p)) != 0 || (err = QZ_SURF_parameterise_vector(surface, &p, &uv)) != 0)
      return err;
    box[0] = std::min(box[0], uv.param[0]);
    box[1] = std::min(box[1], uv.param[1]);
    box[2] = std::max(box[2], uv.param[0]);
    box[3] = std::max(box[3], uv.param[1]);
  }
  return 0;
}

}  // namespace

// The caller sets record->face beforehand. Fields are filled as the steps succeed, so after a
// failure the record may be partly filled.
int TWGetExtendFaceData(TWExtendFaceData *record, TAG_LIST * /*faceSet*/) {
  constexpr const char *kName = "TWGetExtendFaceData";
  if (!record) return TW_E_INVALIDARG;
  record->edges.purge();
  if (!query_topology(record->face, TWEdgeClass, &record->edges)) return Trace(TW_E_FAIL, __LINE__, kName);
  QZ_UVBOX_t box{};
  int err = QZ_FACE_find_uvbox(record->face, &box);
  if (err) return Trace(err, __LINE__, kName);
  std::copy_n(box.param, 4, record->faceBox);
  QZ_tag_t surface = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if ((err = QZ_FACE_ask_oriented_surf(record->face, &surface, &sense)) != 0) return Trace(err, __LINE__, kName);
  record->surface = surface;
  record->sense = sense != QZ_LOGICAL_false;
  QZ_class_t klass = 0;
  if ((err = QZ_ENTITY_ask_class(surface, &klass)) != 0) return Trace(err, __LINE__, kName);
  record->surfaceClass = klass;
  if ((err = QZ_SURF_ask_uvbox(surface, &box)) != 0) return Trace(err, __LINE__, kName);
  std::copy_n(box.param, 4, record->surfaceBox);
  // bsurf is not written on this path. Its initial 0 is what makes TWGetExtendEdgeData use the
  // surface itself and the face's box.
  if (IsAnalytic(klass)) return 0;
  // Any other surface is worked on as a B-surface of its own over the face's box.
  QZ_UVBOX_t faceBox{};
  std::copy_n(record->faceBox, 4, faceBox.param);
  QZ_tag_t made = 0;
  if ((err = QZ_SURF_make_bsurf(surface, &faceBox, tw::kKernelFitTolerance, &made)) != 0) return Trace(err, __LINE__, kName);
  // The tag is stored before the box is asked for, so the caller can still reach the new B-surface
  // if that query fails. The record holds only the tag: copies of it refer to the same B-surface,
  // and destroying a record does not delete it.
  record->bsurf = made;
  if ((err = QZ_SURF_ask_uvbox(made, &box)) != 0) return Trace(err, __LINE__, kName);
  std::copy_n(box.param, 4, record->bsurfBox);
  return 0;
}

// sideCode and isoParameter are written only when the edge follows an iso line, so for any other
// edge the record must come in with its initial kTWExtendSideNone.
int TWGetExtendEdgeData(const TWExtendData &data, TWExtendEdgeData *edge, bool offsetPoint) {
  constexpr const char *kName = "TWGetExtendEdgeData";
  if (!edge || edge->faceIndex < 0 || edge->faceIndex >= static_cast<int>(data.size())) return TW_E_INVALIDARG;
  const TWExtendFaceData &face = data[static_cast<std::size_t>(edge->faceIndex)];
  TWKernelArray<QZ_tag_t> fins;
  int n = 0;
  int err = QZ_EDGE_ask_fins(edge->edge, &n, fins.out());
  if (err) return Trace(err, __LINE__, kName);
  if (n == 0) return Trace(kTWExtendFailure, __LINE__, kName);
  edge->laminar = n == 1;
  edge->fin = 0;
  // The search stops at the first fin on the face, which settles the choice for an edge that meets
  // the same face twice. A laminar edge gives its one fin without a check of the owner.
  for (int i = 0; i < n && !edge->fin; ++i) {
    QZ_tag_t owner = 0;
    if ((err = QZ_FIN_ask_face(fins[i], &owner)) != 0) return Trace(err, __LINE__, kName);
    if (owner == face.face || edge->laminar) edge->fin = fins[i];
  }
  if (!edge->fin) return Trace(kTWExtendFailure, __LINE__, kName);
  if (offsetPoint) {
    TWPoint3 mid;
    TWDirection3 out, side;
    if ((err = TWGetOffsetVector(face.face, edge->edge, &mid, &out, &side)) != 0) return Trace(err, __LINE__, kName);
    // With the midpoint at (2,0,0) and the offset direction (0,-1,0), a reach of 1.0 puts the
    // offset point at (2,-1,0).
    TWWrite(mid + kTWExtendOffsetReach * out, edge->offsetPoint);
  }
  // Sides are those of the B-surface, or of the face's box on an analytic surface (which may be
  // unbounded).
  const int surface = face.bsurf ? face.bsurf : face.surface;
  const double *const sides = face.bsurf ? face.bsurfBox : face.faceBox;
  double box[4];
  if ((err = FinUvBox(edge->fin, surface, box)) != 0) return Trace(err, __LINE__, kName);
  const auto same = [](double a, double b) { return std::fabs(a - b) < tw::kLinearTolerance; };
  // Equal low and high u mean the edge runs along constant u. On a box with u from 0 to 1, an edge
  // at u = 1 gets kTWExtendSideUHigh, one at u = 0 gets kTWExtendSideULow, and one at u = 0.5
  // stays kTWExtendSideIsoU with 0.5 as isoParameter.
  if (same(box[0], box[2])) {
    edge->sideCode = kTWExtendSideIsoU;
    if (same(box[0], sides[2])) edge->sideCode = kTWExtendSideUHigh;
    else if (same(box[0], sides[0])) edge->sideCode = kTWExtendSideULow;
    else edge->isoParameter = box[0];
  }
  // This test comes second and overwrites the code from u, so an edge that spans next to nothing
  // in both parameters is classed by v.
  if (same(box[1], box[3])) {
    edge->sideCode = kTWExtendSideIsoV;
    if (same(box[1], sides[3])) edge->sideCode = kTWExtendSideVHigh;
    else if (same(box[1], sides[1])) edge->sideCode = kTWExtendSideVLow;
    else edge->isoParameter = box[1];
  }
  return 0;
}

void TWExtendFaceDataCopy(const TWExtendFaceData &from, TWExtendFaceData *to) {
  if (to && to != &from) *to = from;  // the tag lists copy by content
}

void TWExtendFaceDataAssign(TWExtendFaceData *to, const TWExtendFaceData &from) { TWExtendFaceDataCopy(from, to); }

int AllocateMemory(int count, int **edges, int **curves, double **precisions) {
  if (!edges || !curves || !precisions || count < 0) return TW_E_INVALIDARG;
  *edges = *curves = nullptr;
  *precisions = nullptr;
  // A count of 0 still allocates one entry, so success always gives three blocks for the caller to
  // free.
  const std::size_t n = static_cast<std::size_t>(std::max(count, 1));
  // The blocks stay with these local holders until release, so a failed later allocation frees the
  // earlier ones and the caller's pointers remain null.
  TWKernelArray<unsigned char> a, b, c;
  const auto alloc = [](std::size_t bytes, TWKernelArray<unsigned char> *into) {
    void *memory = nullptr;
    const int status = QZ_MEMORY_alloc(bytes, &memory);
    *into->out() = static_cast<unsigned char *>(memory);
    return status;
  };
  int err = alloc(n * sizeof(int), &a);
  if (!err) err = alloc(n * sizeof(int), &b);
  if (!err) err = alloc(n * sizeof(double), &c);
  if (err) return Trace(err, __LINE__, "AllocateMemory");
  std::memset(a.get(), 0, n * sizeof(int));
  std::memset(b.get(), 0, n * sizeof(int));
  // Zero bytes read back as 0.0 for a double, so clearing the memory also sets the precisions to
  // zero.
  std::memset(c.get(), 0, n * sizeof(double));
  *edges = reinterpret_cast<int *>(a.release());
  *curves = reinterpret_cast<int *>(b.release());
  *precisions = reinterpret_cast<double *>(c.release());
  return 0;
}
