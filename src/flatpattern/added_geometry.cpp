// Storing the host's curves, points and transforms on the faces of a folded part.
#include "flatpattern/added_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/status_codes.h"
#include "moniker/added_geometry.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_face_bend.h"
#include "moniker/sync_attributes.h"

namespace {

// Parameters of a periodic curve this close (modulo its period) name one point of it.
constexpr double kSeamParameterGap = 1e-7;
// The imprint of the first search runs at the half tolerance, but never finer than this.
constexpr double kFinestImprint = 1.1e-9;
// Tokens of the imprint options, passed as the kernel takes them.
constexpr int kImprintToken2 = 23331, kImprintOnBody = 23431, kImprintOnSheet = 23430, kImprintToken4 = 23151;

QZ_imprint_cus_normal_o_t ImprintOptions(double maxDistance, int token3) {
  QZ_imprint_cus_normal_o_t o{};
  o.o_t_version = 6;
  o.complete = QZ_imprint_complete_no_c;
  o.token_2 = kImprintToken2;
  o.token_3 = token3;
  o.max_distance = maxDistance;
  o.use_max_distance = maxDistance > 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  o.token_4 = kImprintToken4;
  return o;
}

using TrackRecord = CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f>;

int ClassOf(int entity, QZ_class_t *klass) { return QZ_ENTITY_ask_class(entity, klass); }

// The faces of the edge that are layer faces (not across the thickness).
std::vector<int> TWSMFindNonThicknessFaces(int edge) {
  std::vector<int> faces;
  for (int f : TWAskKernelList(QZ_EDGE_ask_faces, edge))
    if (!TWSMIsThicknessFace(f)) faces.push_back(f);
  return faces;
}

int VertexPosition(int vertex, QZ_VECTOR_t *position) {
  QZ_tag_t point = 0;
  QZ_POINT_sf_t sf{};
  int err = QZ_VERTEX_ask_point(vertex, &point);
  if (!err) err = QZ_POINT_ask(point, &sf);
  if (!err) *position = sf.position;
  return err;
}

// The parameter of the source curve where the position lies within the tolerance.
int ParameterOnCurve(int curve, const QZ_VECTOR_t &position, double tolerance, bool *found, double *t) {
  const QZ_range_o_t options = TWAddedGeometryRangeOptions(tolerance);
  QZ_range_r_t range{};
  const int err = QZ_GEOM_range_vector(curve, &position, &options, &range);
  *found = !err && range.result == QZ_range_result_found_c;
  if (*found) *t = range.end[0].parameters[0];
  return err;
}

// The pieces of the source curve that one imprinted edge covers: none, one, or two for a closed
// curve whose edge passes its seam.
int PieceIntervalsOfEdge(int edge, const TWSMAddedGeometryPiece &piece, int sourceCurve, double tolerance,
                         std::vector<std::pair<double, double>> *intervals) {
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices)) return TW_E_FAIL;
  // A ring edge, or a closed edge, covers the whole curve.
  if (!vertices[0] || vertices[0] == vertices[1]) {
    intervals->push_back({piece.curveInterval[0], piece.curveInterval[1]});
    return TW_OK;
  }
  QZ_VECTOR_t ends[2];
  if (VertexPosition(vertices[0], &ends[0]) || VertexPosition(vertices[1], &ends[1])) return TW_E_FAIL;
  double t[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    bool found = false;
    if (ParameterOnCurve(sourceCurve, ends[i], tolerance, &found, &t[i])) return TW_E_FAIL;
    // An edge end that is not on the curve cannot place the piece on it: the stretch is left to
    // the gap of the next piece.
    if (!found) return TW_OK;
  }
  // The edge may run against the curve: its start then lies at the curve's later end.
  QZ_VECTOR_t startTangent{};
  QZ_VECTOR_t along[2];
  if (QZ_EDGE_find_end_tangents(edge, nullptr, &startTangent, nullptr, nullptr) ||
      QZ_CURVE_eval(sourceCurve, t[0], 1, along))
    return TW_E_FAIL;
  if (TWDot(TWVectorFrom(startTangent), TWVectorFrom(along[1])) < 0) std::swap(t[0], t[1]);

  double start = t[0], end = t[1];
  if (end < start) {
    if (piece.periodic) {
      end += piece.range[1] - piece.range[0];
    } else {
      QZ_VECTOR_t first, last;
      if (QZ_CURVE_eval(sourceCurve, piece.curveInterval[0], 0, &first) ||
          QZ_CURVE_eval(sourceCurve, piece.curveInterval[1], 0, &last))
        return TW_E_FAIL;
      // A closed curve's two interval ends lie this close together.
      if (TWDistance(TWPointFrom(first), TWPointFrom(last)) > tw::kPointTolerance) {
        std::swap(start, end);
      } else {
        intervals->push_back({start, piece.curveInterval[1]});
        intervals->push_back({piece.curveInterval[0], end});
        return TW_OK;
      }
    }
  }
  intervals->push_back({start, end});
  return TW_OK;
}

// Whether the kernel measures a length along the interval: false for a degenerate or reversed
// interval, a failure for anything else.
int HasLength(int curve, const double interval[2], bool *has) {
  const QZ_INTERVAL_t span{{interval[0], interval[1]}};
  double length = 0;
  const int err = QZ_CURVE_find_length(curve, &span, &length);
  if (err == QZ_ERROR_bad_argument) {
    *has = false;
    return TW_OK;
  }
  *has = !err && length > kTWSMAddedGeometryNoise;
  return err;
}

int IndexOfCurve(const int *curves, int count, int curve) {
  for (int i = 0; i < count; ++i)
    if (curves[i] == curve) return i;
  return -1;
}

// Steps 2 to 5: the pieces the imprint of the curves on the body finds; the body is left as it
// was.
int FindPieces(int body, double tolerance, const int *curves, const double *intervals, const int *faces, int count,
               std::vector<TWSMAddedGeometryPiece> *pieces) {
  const double half = tolerance / 2;
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  std::vector<QZ_INTERVAL_t> spans(count);
  for (int i = 0; i < count; ++i) spans[i] = QZ_INTERVAL_t{{intervals[2 * i], intervals[2 * i + 1]}};
  const QZ_imprint_cus_normal_o_t options = ImprintOptions(tolerance, kImprintOnBody);
  TrackRecord tracking;
  if (TW_QZ_BODY_imprint_cus_normal(body, count, curves, spans.data(), std::max(half, kFinestImprint), &options,
                                    tracking.Out()))
    return TW_E_FAIL;
  for (int r = 0; r < tracking->n_track_records; ++r) {
    const QZ_TOPOL_track_record_t &record = tracking->track_records[r];
    if (record.n_product_topols < 1 || record.n_original_topols < 2) continue;
    const int edge = record.product_topols[0];
    QZ_class_t klass = 0;
    if (ClassOf(edge, &klass)) return TW_E_FAIL;
    if (klass != QZ_CLASS_edge) continue;
    QZ_tag_t edgeCurve = 0;
    if (QZ_EDGE_ask_curve(edge, &edgeCurve) || !edgeCurve) return TW_E_FAIL;
    const int index = IndexOfCurve(curves, count, record.original_topols[0]);
    if (index < 0) return TW_E_FAIL;

    TWSMAddedGeometryPiece piece;
    piece.sourceEntity = curves[index];
    piece.curveInterval[0] = intervals[2 * index];
    piece.curveInterval[1] = intervals[2 * index + 1];
    piece.inputFace = faces[index];
    QZ_PARAM_sf_t param{};
    if (QZ_CURVE_ask_param(piece.sourceEntity, &param)) return TW_E_FAIL;
    piece.periodic = param.periodic != QZ_PARAM_periodic_no_c;
    piece.closed = param.closure == QZ_PARAM_closed_c;
    piece.range[0] = param.range.value[0];
    piece.range[1] = param.range.value[1];
    piece.carrier = record.original_topols[1];
    if (ClassOf(piece.carrier, &klass)) return TW_E_FAIL;
    if (klass == QZ_CLASS_edge && TWSMFindNonThicknessFaces(piece.carrier).empty()) continue;

    std::vector<std::pair<double, double>> found;
    if (PieceIntervalsOfEdge(edge, piece, piece.sourceEntity, tolerance, &found)) return TW_E_FAIL;
    for (const auto &[start, end] : found) {
      piece.pieceInterval[0] = start;
      piece.pieceInterval[1] = end;
      bool has = false;
      if (HasLength(piece.sourceEntity, piece.pieceInterval, &has)) return TW_E_FAIL;
      if (has && IsEdgeCurveOnOrigCurve(piece.pieceInterval, tolerance, piece.sourceEntity, edgeCurve))
        pieces->push_back(piece);
    }
  }
  return mark.RollBack() ? TW_E_FAIL : TW_OK;
}

// Whether two parameters of a periodic curve name one point.
bool SameParameter(double a, double b, double period) {
  const double d = std::remainder(a - b, period);
  return std::fabs(d) <= kSeamParameterGap;
}

// The kernel cuts an imprint at a periodic curve's seam: the two pieces of one face that meet
// there are one piece, running on past the seam.
void JoinPiecesAtSeams(std::vector<TWSMAddedGeometryPiece> *sorted) {
  for (std::size_t i = 0; i < sorted->size(); ++i) {
    TWSMAddedGeometryPiece &before = (*sorted)[i];
    const double period = before.range[1] - before.range[0];
    if (!before.periodic || !(period > 0) || !SameParameter(before.pieceInterval[1], before.range[0], period))
      continue;
    for (std::size_t j = 0; j < sorted->size(); ++j) {
      const TWSMAddedGeometryPiece &after = (*sorted)[j];
      if (j == i || after.sourceEntity != before.sourceEntity || after.carrier != before.carrier ||
          !SameParameter(after.pieceInterval[0], before.pieceInterval[1], period))
        continue;
      before.pieceInterval[1] += after.pieceInterval[1] - after.pieceInterval[0];
      sorted->erase(sorted->begin() + static_cast<std::ptrdiff_t>(j));
      if (j < i) --i;
      break;
    }
  }
  std::stable_sort(sorted->begin(), sorted->end(), TWAddedGeometryPieceBefore);
}

// Step 7: edge carriers resolved to faces, and a gap piece before each piece that leaves a
// stretch of its curve uncovered.
std::vector<TWSMAddedGeometryPiece> WithGaps(std::vector<TWSMAddedGeometryPiece> sorted, double tolerance) {
  for (TWSMAddedGeometryPiece &p : sorted) {
    QZ_class_t klass = 0;
    if (p.carrier && !ClassOf(p.carrier, &klass) && klass == QZ_CLASS_edge) {
      const std::vector<int> faces = TWSMFindNonThicknessFaces(p.carrier);
      p.carrier = faces.empty() ? 0 : faces.front();
    }
  }
  std::erase_if(sorted, [](const TWSMAddedGeometryPiece &p) { return p.carrier == 0; });
  std::vector<TWSMAddedGeometryPiece> out;
  out.reserve(2 * sorted.size());
  const double bound = std::max(tolerance / 2, kTWSMAddedGeometryNoise);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const TWSMAddedGeometryPiece &previous = sorted[i ? i - 1 : sorted.size() - 1];
    TWSMAddedGeometryPiece gap;
    if (TWSMAddedGeometryGap(bound, previous, sorted[i], &gap)) out.push_back(gap);
    out.push_back(sorted[i]);
  }
  return out;
}

// Whether the face is the inner side of a bend; a face that is no bend is not. 0, or
// 0x80004005 when a bend's parameters cannot be read.
int IsInnerBendSide(int face, bool *inner) {
  *inner = false;
  if (!TWSMHasSMBendAttribute(face, nullptr) && !TWSMHasSMDeformBendAttribute(face, nullptr) &&
      !TWSMHasSMDeformWebAttribute(face, nullptr))
    return TW_OK;
  int props = 0;
  if (!TWSMGetBendParams(face, nullptr, nullptr, nullptr, &props, nullptr)) return TW_E_FAIL;
  *inner = (props & kTWSMInnerBendSide) != 0;
  return TW_OK;
}

// The source curve over the piece projected onto the face across the bend: the one edge its
// imprint on a sheet of that face makes, as a free curve running the source curve's way.
int ProjectPieceAcross(TWSMAddedGeometryPiece *piece, double tolerance) {
  CTWScratchBody sheet;
  if (TWSMMakeSheetFromFaceNoHoles(piece->carrier, sheet.Out())) return TW_E_FAIL;
  const QZ_INTERVAL_t span{{piece->pieceInterval[0], piece->pieceInterval[1]}};
  // The face lies a thickness away from the curve: the projection is not bounded by distance.
  const QZ_imprint_cus_normal_o_t options = ImprintOptions(0, kImprintOnSheet);
  const double fit = std::max(tolerance / 20, kTWSMAddedGeometryNoise);
  TrackRecord tracking;
  const QZ_tag_t source = piece->sourceEntity;
  if (TW_QZ_BODY_imprint_cus_normal(sheet.Get(), 1, &source, &span, fit, &options, tracking.Out()))
    return TW_E_FAIL;
  int edge = 0, edges = 0;
  for (int r = 0; r < tracking->n_track_records; ++r)
    for (int p = 0; p < tracking->track_records[r].n_product_topols; ++p) {
      QZ_class_t klass = 0;
      const int product = tracking->track_records[r].product_topols[p];
      if (!ClassOf(product, &klass) && klass == QZ_CLASS_edge) edge = product, ++edges;
    }
  if (edges != 1) return TW_E_FAIL;
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) return TW_E_FAIL;
  // A B-curve of the edge keeps its shape and can be turned round to run the source's way.
  QZ_tag_t made = 0;
  QZ_logical_t exact = QZ_LOGICAL_false;
  if (QZ_CURVE_make_bcurve(curve, &interval, QZ_LOGICAL_true, QZ_LOGICAL_true, fit, &made, &exact))
    return TW_E_FAIL;
  CTWScratchEntity stored(made);
  QZ_VECTOR_t sourceStart;
  if (QZ_CURVE_eval(source, piece->pieceInterval[0], 0, &sourceStart)) return TW_E_FAIL;
  const TWPoint3 from = TWPointFrom(sourceStart);
  if (TWDistance(from, TWPointFrom(ends[1])) < TWDistance(from, TWPointFrom(ends[0]))) {
    QZ_tag_t reversed = 0;
    if (QZ_CURVE_make_curve_reversed(stored.Get(), &reversed)) return TW_E_FAIL;
    stored.Reset(reversed);
  }
  QZ_INTERVAL_t own{};
  if (QZ_CURVE_ask_interval(stored.Get(), &own)) return TW_E_FAIL;
  piece->pieceInterval[0] = own.value[0];
  piece->pieceInterval[1] = own.value[1];
  piece->storedGeometry = stored.Release();
  return TW_OK;
}

// Step 8 for one piece: the stored curve on the outer side, its ends kept inside a bend face.
int PrepareCurvePiece(TWSMAddedGeometryPiece *piece, double tolerance) {
  int layer = 0;
  bool inner = false;
  if (TWSMGetSMLayer(piece->carrier, &layer) || IsInnerBendSide(piece->carrier, &inner)) return TW_E_FAIL;
  piece->layer = layer;
  if (inner) {
    QZ_VECTOR_t middle;
    if (QZ_CURVE_eval(piece->sourceEntity, 0.5 * (piece->pieceInterval[0] + piece->pieceInterval[1]), 0, &middle) ||
        TWSMOtherLayerFaceNear(piece->carrier, middle, &piece->carrier) || ProjectPieceAcross(piece, tolerance))
      return TW_E_FAIL;
  } else {
    QZ_tag_t copy = 0;
    if (QZ_ENTITY_copy(piece->sourceEntity, &copy)) return TW_E_FAIL;
    piece->storedGeometry = copy;
  }
  if (!TWSMHasSMBendAttribute(piece->carrier, nullptr) && !TWSMHasSMDeformBendAttribute(piece->carrier, nullptr))
    return TW_OK;
  QZ_VECTOR_t ends[2];
  for (int i = 0; i < 2; ++i)
    if (QZ_CURVE_eval(piece->storedGeometry, piece->pieceInterval[i], 0, &ends[i])) return TW_E_FAIL;
  QZ_FACE_contains_vectors_o_t options{2, 0.0};
  TWKernelArray<QZ_tag_t> holders;
  if (QZ_FACE_contains_vectors(piece->carrier, &options, 2, ends, holders.out())) return TW_E_FAIL;
  for (int i = 0; i < 2; ++i)
    if (!holders[i] && TWSMClipPieceEndToFace(&piece->pieceInterval[i], ends[i], piece->carrier, piece->storedGeometry))
      return TW_E_FAIL;
  if (piece->pieceInterval[1] < piece->pieceInterval[0] && (piece->periodic || piece->closed))
    piece->pieceInterval[1] += piece->range[1] - piece->range[0];
  return TW_OK;
}

}  // namespace

int TWSMAddCurvesToUnfold(int body, double tolerance, const int *curves, const double *intervals, const int *faces,
                          int count, const int *hostSources) {
  if (count < 1) return TW_OK;
  if (!curves || !intervals || !faces || !std::isfinite(tolerance)) return TW_E_FAIL;
  // The pieces grow as the imprint finds them: one curve may cross many faces and its seam.
  std::vector<TWSMAddedGeometryPiece> pieces;
  if (FindPieces(body, tolerance, curves, intervals, faces, count, &pieces)) return TW_E_FAIL;
  std::stable_sort(pieces.begin(), pieces.end(), TWAddedGeometryPieceBefore);
  JoinPiecesAtSeams(&pieces);
  pieces = WithGaps(std::move(pieces), tolerance);

  // What is made and stored stays only when every piece is stored.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  for (TWSMAddedGeometryPiece &piece : pieces)
    if (PrepareCurvePiece(&piece, tolerance)) {
      TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "TWSMAddCurvesToUnfold");
      return TW_E_FAIL;
    }
  for (const TWSMAddedGeometryPiece &piece : pieces) {
    const int index = hostSources ? IndexOfCurve(curves, count, piece.sourceEntity) : -1;
    const int source = index >= 0 ? hostSources[index] : piece.sourceEntity;
    if (KrMSetAddedGeometry(piece.carrier, source, piece.inputFace, piece.storedGeometry, piece.pieceInterval,
                            piece.layer))
      return TW_E_FAIL;
  }
  return mark.Commit() ? TW_E_FAIL : TW_OK;
}

int TWSMAddPointsToUnfold(int body, double tolerance, const int *points, const int *faces, int count) {
  if (count < 1) return TW_OK;
  if (!points || !faces || !std::isfinite(tolerance)) return TW_E_FAIL;
  std::vector<int> surfaces;
  if (GetSurfacesOfBody(body, &surfaces)) return TW_E_FAIL;
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  for (int i = 0; i < count; ++i) {
    QZ_POINT_sf_t sf{};
    if (QZ_POINT_ask(points[i], &sf)) return TW_E_FAIL;
    QZ_VECTOR_t position{};
    int face = 0;
    if (TWSMFindFaceUnderPosition(surfaces, sf.position, tolerance, &position, &face)) return TW_E_FAIL;
    if (!face) continue;
    int layer = 0;
    bool inner = false;
    if (TWSMGetSMLayer(face, &layer) || IsInnerBendSide(face, &inner)) return TW_E_FAIL;
    if (inner) {
      // Kept on the outer side, straight across the thickness, like the curves.
      const QZ_range_o_t options = TWAddedGeometryRangeOptions(0);
      QZ_range_r_t across{};
      if (TWSMOtherLayerFaceNear(face, position, &face) || QZ_TOPOL_range_vector(face, &position, &options, &across) ||
          across.result != QZ_range_result_found_c)
        return TW_E_FAIL;
      position = across.end[0].vector;
    }
    QZ_POINT_sf_t at{position};
    QZ_tag_t stored = 0;
    if (QZ_POINT_create(&at, &stored) || KrMSetAddedGeometry(face, points[i], faces[i], stored, nullptr, layer))
      return TW_E_FAIL;
  }
  return mark.Commit() ? TW_E_FAIL : TW_OK;
}

int TWSMAddTransformsToUnfold(int body, const int *transforms, const int *faces, int count) {
  if (count < 1) return TW_OK;
  if (!transforms || !faces) return TW_E_FAIL;
  std::vector<int> surfaces;
  if (GetSurfacesOfBody(body, &surfaces)) return TW_E_FAIL;
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  for (int i = 0; i < count; ++i) {
    QZ_TRANSF_sf_t sf{};
    if (QZ_TRANSF_ask(transforms[i], &sf)) return TW_E_FAIL;
    // The kernel's matrix acts on column vectors: the translation is its last column.
    const QZ_VECTOR_t origin{{sf.matrix[0][3], sf.matrix[1][3], sf.matrix[2][3]}};
    QZ_VECTOR_t position{};
    int face = 0;
    QZ_tag_t copy = 0;
    if (TWSMFindFaceUnderPosition(surfaces, origin, 0, &position, &face) || !face ||
        QZ_ENTITY_copy(transforms[i], &copy) || KrMSetAddedGeometry(face, transforms[i], faces[i], copy, nullptr, 0))
      return TW_E_FAIL;
  }
  return mark.Commit() ? TW_E_FAIL : TW_OK;
}
