// Reading the added geometry back from a part in its current state, and deleting it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "flatpattern/added_geometry.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/status_codes.h"
#include "moniker/added_geometry.h"
#include "moniker/fab_accessors.h"
#include "unfold/unfold_pass.h"

namespace {

// Every item of every face of the body, with the face as its carrier.
int ReadPieces(int body, std::vector<TWSMAddedGeometryPiece> *pieces) {
  // Each record of a face becomes one piece, appended to what the list already holds. A failure
  // returns at once and leaves the pieces of earlier faces in the list, so the caller must not use
  // it then.
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &faces)) return TW_E_FAIL;
  for (int face : faces) {
    int *sources = nullptr, *inputs = nullptr, *stored = nullptr, *layers = nullptr, count = 0;
    double *intervals = nullptr;
    const int err = KrMGetAddedGeometry(face, &sources, &inputs, &stored, &intervals, &layers, &count);
    // The arrays are read only when the call succeeded, and they run in parallel: index i
    // describes one item in each of them.
    for (int i = 0; !err && i < count; ++i) {
      TWSMAddedGeometryPiece p;
      p.sourceEntity = sources[i];
      p.inputFace = inputs[i];
      p.storedGeometry = stored[i];
      // Intervals are stored as pairs, so item 3 has its start at index 6 and its end at index 7.
      p.pieceInterval[0] = intervals[2 * i];
      p.pieceInterval[1] = intervals[2 * i + 1];
      p.layer = layers[i];
      p.carrier = face;
      pieces->push_back(p);
    }
    // The arrays are released before the error is looked at, so the failing path frees whatever
    // the call had already allocated; free accepts null.
    for (void *p : {static_cast<void *>(sources), static_cast<void *>(inputs), static_cast<void *>(stored),
                    static_cast<void *>(intervals), static_cast<void *>(layers)})
      std::free(p);
    if (err) return TW_E_FAIL;
  }
  return TW_OK;
}

// The four arrays handed to the caller, released again unless handed over.
struct Outputs {
  int *curves = nullptr, *faces = nullptr, *inputFaces = nullptr;
  double *intervals = nullptr;
  int count = 0;
  // Intervals need twice the room, two doubles for each curve. When only some of the allocations
  // succeed this returns false and the destructor frees those that did.
  bool Allocate(std::size_t n) {
    curves = static_cast<int *>(std::malloc(n * sizeof(int)));
    faces = static_cast<int *>(std::malloc(n * sizeof(int)));
    inputFaces = static_cast<int *>(std::malloc(n * sizeof(int)));
    intervals = static_cast<double *>(std::malloc(2 * n * sizeof(double)));
    return curves && faces && inputFaces && intervals;
  }
  // There is no bounds check: the caller must not add more than the n entries it allocated.
  // ReadRuns keeps to that because it adds one entry for each run, and a run holds at least one
  // piece.
  void Add(int curve, const double interval[2], int face, int inputFace) {
    curves[count] = curve;
    intervals[2 * count] = interval[0];
    intervals[2 * count + 1] = interval[1];
    faces[count] = face;
    inputFaces[count] = inputFace;
    ++count;
  }
  // Pointers that were handed over have been set to null by then, so freeing them here does
  // nothing.
  ~Outputs() {
    for (void *p : {static_cast<void *>(curves), static_cast<void *>(faces), static_cast<void *>(inputFaces),
                    static_cast<void *>(intervals)})
      std::free(p);
  }
};

// Entities made while reading that the caller does not receive.
struct Scratch {
  std::vector<int> entities;
  // Returns the entity it was given, so that a result can be registered in the same expression
  // that stores it.
  int Keep(int entity) {
    entities.push_back(entity);
    return entity;
  }
  // Takes the entity off the list so that it outlives this object. An entity that was never kept
  // is simply not found, which is what happens for stored geometry returned unchanged.
  void Forget(int entity) { std::erase(entities, entity); }
  // Runs on success and on early returns alike, so intermediate curves need no cleanup of their
  // own at each failure.
  ~Scratch() { TWDeleteScratch(static_cast<int>(entities.size()), entities.data()); }
};

// The offset across the thickness from a face to its other-layer face, along the face's normal
// at the centre of its uv box.
struct Across {
  // A face of 0 means that nothing has been measured yet. The record doubles as a cache:
  // MoveToStoredLayer measures again only when the carrier changes.
  int face = 0, other = 0;
  TWVector3 shift{0, 0, 0};
};

int MeasureAcross(int face, double thickness, Across *across) {
  // The face is entered before the measurement has succeeded. That holds only because callers give
  // up the whole read on failure and never reuse a half-filled record.
  across->face = face;
  QZ_UVBOX_t box{};
  QZ_tag_t surface = 0, otherSurface = 0;
  if (QZ_FACE_find_uvbox(face, &box) || QZ_FACE_ask_surf(face, &surface)) return TW_E_FAIL;
  // The box holds low u, low v, high u, high v: a box of 0, 0, 4, 2 has its centre at u = 2, v =
  // 1.
  const QZ_UV_t centre{{0.5 * (box.param[0] + box.param[2]), 0.5 * (box.param[1] + box.param[3])}};
  QZ_VECTOR_t p[4];
  if (QZ_SURF_eval(surface, centre, 1, 1, QZ_LOGICAL_false, p)) return TW_E_FAIL;
  const TWPoint3 at = TWPointFrom(p[0]);
  // The normal comes from the two first derivatives of the surface. Its sign does not matter here,
  // as the hits on the other layer decide the side below.
  const TWDirection3 normal = TWUnit(TWCross(TWVectorFrom(p[1]), TWVectorFrom(p[2])));
  if (TWIsZeroDirection(normal)) return TW_E_FAIL;
  if (TWSMOtherLayerFaceNear(face, p[0], &across->other) || QZ_FACE_ask_surf(across->other, &otherSurface))
    return TW_E_FAIL;
  QZ_LINE_sf_t sf{{TWToKernel(at), TWToKernel(normal)}};
  CTWScratchEntity line;
  if (QZ_LINE_create(&sf, line.Out())) return TW_E_FAIL;
  // The line is searched both ways, since the other layer may lie on either side of the normal;
  // twice the thickness leaves room around the expected distance.
  const QZ_INTERVAL_t reach{{-2 * thickness, 2 * thickness}};
  QZ_intersect_o_t options{1, 0.0};
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<int> types;
  if (QZ_SURF_intersect_curve(otherSurface, line.Get(), &reach, &options, &n, points.out(), nullptr, nullptr,
                              types.out()))
    return TW_E_FAIL;
  double best = 10000, side = 0;
  for (int i = 0; i < n; ++i) {
    if (types[i] != QZ_intersect_simple_c) continue;
    const TWVector3 d = TWPointFrom(points[i]) - at;
    // Of several hits the one whose distance is closest to the thickness wins. With thickness 2
    // and hits at 3.5 and -2.01 along the normal, the misfits are 1.5 and 0.01, so the second wins
    // and side becomes -1.
    if (std::fabs(TWLength(d) - thickness) < best) {
      best = std::fabs(TWLength(d) - thickness);
      side = TWDot(normal, d) < 0 ? -1 : 1;
    }
  }
  // Side is still 0 when no simple intersection was accepted, so no direction is known.
  if (side == 0) return TW_E_FAIL;
  // The shift has exactly the part's thickness as its length, not the measured distance, so small
  // errors in the hit do not reach the moved geometry.
  across->shift = (side * thickness) * normal;
  return TW_OK;
}

// Moves the piece's geometry onto the other layer when the part has turned its carrier to the
// other side: the record's geometry stays, the moved copy takes its place in the piece.
int MoveToStoredLayer(TWSMAddedGeometryPiece *piece, double thickness, Across *last, Scratch *scratch) {
  int layer = 0;
  if (TWSMGetSMLayer(piece->carrier, &layer)) return TW_E_FAIL;
  // The carrier still lies on the layer the record was made for, so geometry and carrier stay as
  // they are.
  if (layer == piece->layer) return TW_OK;
  // Pieces that follow each other on one carrier share the measurement; it costs a surface
  // evaluation and an intersection.
  if (last->face != piece->carrier && MeasureAcross(piece->carrier, thickness, last)) return TW_E_FAIL;
  const QZ_VECTOR_t shift = TWToKernel(last->shift);
  CTWScratchEntity transform;
  if (QZ_TRANSF_create_translation(&shift, transform.Out())) return TW_E_FAIL;
  int *moved = nullptr;
  if (TWSMTransformGeometryList(transform.Get(), 1, &piece->storedGeometry, &moved) || !moved) return TW_E_FAIL;
  const int copy = moved[0];
  // Only the array is released here; the entity in it lives on through the copy taken above.
  delete[] moved;
  if (!copy) return TW_E_FAIL;
  // The copy belongs to the scratch list until it turns out to be the curve that is returned.
  piece->storedGeometry = scratch->Keep(copy);
  piece->carrier = last->other;
  return TW_OK;
}

// A B-curve's standard form with the kernel's arrays released on exit.
struct BCurveForm {
  QZ_BCURVE_sf_t sf{};
  TWKernelArray<double> vertex, knot;
  TWKernelArray<int> mult;
  int Ask(int curve) {
    const int err = QZ_BCURVE_ask(curve, &sf);
    // The arrays are wrapped before the caller sees the error code, so they have an owner on
    // either path. They are the same memory that sf points to, and so the form must outlive any
    // use of sf.
    vertex = TWKernelArray<double>(sf.vertex);
    knot = TWKernelArray<double>(sf.knot);
    mult = TWKernelArray<int>(sf.knot_mult);
    return err;
  }
  TWPoint3 Vertex(int i) const {
    const double *v = sf.vertex + static_cast<std::ptrdiff_t>(i) * sf.vertex_dim;
    // Rational vertices are stored multiplied by their weight, with the weight fourth: (2, 4, 6,
    // 2) stands for the point (1, 2, 3).
    const double w = sf.is_rational ? v[3] : 1.0;
    return {v[0] / w, v[1] / w, v[2] / w};
  }
  // Keeps the vertex's weight and writes the point multiplied by it: (1, 2, 3) with weight 2 is
  // stored as (2, 4, 6). This changes only the form; a curve must be created from it to take
  // effect.
  void SetVertex(int i, const TWPoint3 &p) {
    double *v = sf.vertex + static_cast<std::ptrdiff_t>(i) * sf.vertex_dim;
    const double w = sf.is_rational ? v[3] : 1.0;
    v[0] = p.x * w, v[1] = p.y * w, v[2] = p.z * w;
  }
};

// The end points are cached, so EndsOf must run again whenever the curve is replaced.
struct ChainCurve {
  int curve = 0;
  TWPoint3 start{}, end{};
};

int EndsOf(ChainCurve *c) {
  QZ_INTERVAL_t interval{};
  QZ_VECTOR_t a, b;
  if (QZ_CURVE_ask_interval(c->curve, &interval) || QZ_CURVE_eval(c->curve, interval.value[0], 0, &a) ||
      QZ_CURVE_eval(c->curve, interval.value[1], 0, &b))
    return TW_E_FAIL;
  c->start = TWPointFrom(a);
  c->end = TWPointFrom(b);
  return TW_OK;
}

// The foot of p on the line through a and b.
TWPoint3 FootOnLine(const TWPoint3 &p, const TWPoint3 &a, const TWPoint3 &b) {
  const TWDirection3 d = TWUnit(b - a);
  return a + TWDot(d, p - a) * d;
}

// Closes the small gap between the previous curve's end and the current one's start: both move
// to one point, on the line of the neighbouring control vertices when the two are polynomial and
// that line passes within the tolerance, else halfway.
int CloseGap(ChainCurve *previous, ChainCurve *current, double tolerance, Scratch *scratch) {
  const double gap = TWDistance(previous->end, current->start);
  // A smaller gap counts as closed already, and a wider one is no joint: ChainPieces also passes
  // the last and first curves of an open chain, which must stay apart.
  if (!(gap > kTWSMAddedGeometryNoise && gap < tolerance)) return TW_OK;
  BCurveForm a, b;
  if (a.Ask(previous->curve) || b.Ask(current->curve)) return TW_E_FAIL;
  TWPoint3 meet = TWMidpoint(previous->end, current->start);
  if (!a.sf.is_rational && !b.sf.is_rational && a.sf.n_vertices > 1 && b.sf.n_vertices > 1) {
    // These are the control vertices next to the joint. With them at (0, 0) and (2, 0) and the
    // previous end at (1, 0.01), the foot is (1, 0), which keeps the joint in line with both
    // neighbours.
    const TWPoint3 from = a.Vertex(a.sf.n_vertices - 2), to = b.Vertex(1);
    const TWPoint3 foot = FootOnLine(previous->end, from, to);
    // Neighbours that nearly coincide give no usable direction, and a foot too far away would bend
    // the curves, so both cases keep the midpoint.
    if (TWDistance(from, to) > tw::kLinearTolerance && TWDistance(foot, previous->end) < tolerance) meet = foot;
  }
  a.SetVertex(a.sf.n_vertices - 1, meet);
  b.SetVertex(0, meet);
  QZ_tag_t remadeA = 0, remadeB = 0;
  if (QZ_BCURVE_create(&a.sf, &remadeA)) return TW_E_FAIL;
  // Kept before the second curve is made, so that a failure there still releases this one.
  scratch->Keep(remadeA);
  if (QZ_BCURVE_create(&b.sf, &remadeB)) return TW_E_FAIL;
  scratch->Keep(remadeB);
  previous->curve = remadeA;
  current->curve = remadeB;
  // The ends are read again because each curve takes part in two joints, and the next call
  // compares the new positions.
  return EndsOf(previous) || EndsOf(current) ? TW_E_FAIL : TW_OK;
}

// The pieces of one curve in chain order, as B-curves with their gaps closed.
int ChainPieces(const std::vector<TWSMAddedGeometryPiece> &run, double tolerance, Scratch *scratch,
                std::vector<int> *ordered) {
  // Converting to B-curves may use up only a tenth of the tolerance, which leaves the rest for the
  // gaps; a tolerance of 0.01 gives 0.001 unless the noise limit is larger.
  const double fit = std::max(tolerance / 10, kTWSMAddedGeometryNoise);
  const std::size_t n = run.size();
  std::vector<ChainCurve> chain(n);
  for (std::size_t i = 0; i < n; ++i) {
    const QZ_INTERVAL_t interval{{run[i].pieceInterval[0], run[i].pieceInterval[1]}};
    QZ_logical_t exact = QZ_LOGICAL_false;
    QZ_tag_t made = 0;
    if (QZ_CURVE_make_bcurve(run[i].storedGeometry, &interval, QZ_LOGICAL_true, QZ_LOGICAL_true, fit, &made, &exact))
      return TW_E_FAIL;
    chain[i].curve = scratch->Keep(made);
    if (EndsOf(&chain[i])) return TW_E_FAIL;
  }
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b) {
      // A pair (x, y) means that y starts where x ends. Both directions are tested, so two pieces
      // that form a loop give (1, 0) and then (0, 1).
      if (TWDistance(chain[b].end, chain[a].start) < tolerance)
        pairs.push_back({static_cast<int>(b), static_cast<int>(a)});
      if (TWDistance(chain[a].end, chain[b].start) < tolerance)
        pairs.push_back({static_cast<int>(a), static_cast<int>(b)});
    }
  // Joining n pieces into one chain takes at least n - 1 joints.
  if (pairs.size() + 1 < n) return TW_E_FAIL;
  std::vector<int> order;
  if (!TWSMOrderPiecesTopologically(pairs, &order)) {
    // A closed curve's pieces form a loop: it is opened at the last pair.
    pairs.pop_back();
    // For two pieces in a loop the pair (0, 1) is dropped and (1, 0) remains, which gives the
    // order 1, 0.
    if (!TWSMOrderPiecesTopologically(pairs, &order)) return TW_E_FAIL;
  }
  // The ordering can succeed without placing every piece, for instance when some of them form a
  // loop beside the chain.
  if (order.size() != n) return TW_E_FAIL;
  for (std::size_t k = 0; k < n; ++k) {
    // The first step pairs the last curve with the first, which closes the seam of a closed curve.
    ChainCurve &previous = chain[order[k ? k - 1 : n - 1]];
    if (CloseGap(&previous, &chain[order[k]], tolerance, scratch)) return TW_E_FAIL;
  }
  ordered->clear();
  for (int i : order) ordered->push_back(chain[i].curve);
  return TW_OK;
}

// A B-curve whose control vertices all lie within the tolerance of its chord becomes a line over
// [0, chord length]; anything else stays as it is.
int StraightenIfLine(int *curve, double interval[2], double tolerance, Scratch *scratch) {
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(*curve, &klass)) return TW_E_FAIL;
  // Lines, arcs and other curve classes are returned in the form they already have.
  if (klass != QZ_CLASS_bcurve) return TW_OK;
  BCurveForm form;
  if (form.Ask(*curve)) return TW_E_FAIL;
  const int n = form.sf.n_vertices;
  const TWPoint3 first = form.Vertex(0), last = form.Vertex(n - 1);
  const double chord = TWDistance(first, last);
  // A joined curve whose ends lie closer than this is not tested for straightness.
  if (!(chord > tw::kPointTolerance)) return TW_OK;
  // The end vertices define the chord, so only the inner ones are measured. With two vertices the
  // loop does nothing and the curve becomes a line.
  for (int i = 1; i + 1 < n; ++i)
    if (TWDistance(form.Vertex(i), FootOnLine(form.Vertex(i), first, last)) > tolerance) return TW_OK;
  // The direction is a unit vector, so the line's parameter is the distance from the first vertex:
  // ends (0, 0, 0) and (3, 4, 0) give the interval [0, 5].
  QZ_LINE_sf_t sf{{TWToKernel(first), TWToKernel(TWUnit(last - first))}};
  QZ_tag_t line = 0;
  if (QZ_LINE_create(&sf, &line)) return TW_E_FAIL;
  scratch->Keep(line);
  *curve = line;
  interval[0] = 0;
  interval[1] = chord;
  return TW_OK;
}

// Needs the pieces sorted by source entity, since a run is a stretch of neighbours with the same
// source; unsorted input would split one curve into several results. Each run yields one output
// curve.
int ReadRuns(std::vector<TWSMAddedGeometryPiece> &pieces, double tolerance, double thickness, Outputs *out,
             Scratch *scratch) {
  Across last;
  for (std::size_t begin = 0; begin < pieces.size();) {
    std::size_t end = begin + 1;
    while (end < pieces.size() && pieces[end].sourceEntity == pieces[begin].sourceEntity) ++end;
    // A copy, so that moving pieces to the other layer leaves the caller's list unchanged.
    std::vector<TWSMAddedGeometryPiece> run(pieces.begin() + static_cast<std::ptrdiff_t>(begin),
                                            pieces.begin() + static_cast<std::ptrdiff_t>(end));
    for (TWSMAddedGeometryPiece &piece : run)
      if (piece.layer != 0 && MoveToStoredLayer(&piece, thickness, &last, scratch)) return TW_E_FAIL;
    // A run of one piece needs no joining: its stored geometry and interval are the result, unless
    // straightening replaces them.
    int result = run.front().storedGeometry;
    double interval[2] = {run.front().pieceInterval[0], run.front().pieceInterval[1]};
    if (run.size() > 1) {
      std::vector<int> ordered;
      if (ChainPieces(run, tolerance, scratch, &ordered) || TWJoinAddedGeometryCurves(ordered, &result, interval))
        return TW_E_FAIL;
      // Registered now so that a failure while straightening releases the joined curve.
      scratch->Keep(result);
    }
    if (StraightenIfLine(&result, interval, tolerance, scratch)) return TW_E_FAIL;
    // The caller receives this curve, so it must leave the scratch list. If a line has replaced a
    // joined curve, the joined curve stays listed and is deleted.
    scratch->Forget(result);
    // Face and input face come from the first piece of the run, even where later pieces lie on
    // other faces.
    out->Add(result, interval, run.front().carrier, run.front().inputFace);
    begin = end;
  }
  return TW_OK;
}

}  // namespace

// Reads the pieces, sorts them by source and start, and turns each source's run into one curve.
// The arrays run in parallel, with two interval values for each curve, and come from malloc, so
// the caller releases them with free.
int TWSMGetAddedUnfoldedGeometry(int body, double tolerance, int **curves, double **intervals, int **faces,
                                 int **inputFaces, int *count) {
  if (!curves || !intervals || !faces || !inputFaces || !count) return TW_E_FAIL;
  *curves = *faces = *inputFaces = nullptr;
  *intervals = nullptr;
  *count = 0;
  if (!std::isfinite(tolerance)) return TW_E_FAIL;
  std::vector<TWSMAddedGeometryPiece> pieces;
  if (ReadPieces(body, &pieces)) return TW_E_FAIL;
  // A body without added geometry is a success with null arrays and a count of 0.
  if (pieces.empty()) return TW_OK;
  std::stable_sort(pieces.begin(), pieces.end(), TWAddedGeometryPieceBefore);
  double thickness = 0;
  Outputs out;
  // The number of pieces is an upper bound for the number of curves, as joining can only reduce
  // it.
  if (!out.Allocate(pieces.size()) || TWSMGetPartThickness(body, &thickness)) return TW_E_FAIL;
  Scratch scratch;
  if (ReadRuns(pieces, tolerance, thickness, &out, &scratch)) return TW_E_FAIL;
  *curves = std::exchange(out.curves, nullptr);
  *intervals = std::exchange(out.intervals, nullptr);
  *faces = std::exchange(out.faces, nullptr);
  *inputFaces = std::exchange(out.inputFaces, nullptr);
  *count = out.count;
  return TW_OK;
}

int TWSMDeleteAddedUnfoldedGeometry(int body) {
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &faces)) return TW_E_FAIL;
  // A face that fails does not stop the others from being cleared; the failure is remembered and
  // reported at the end.
  int status = TW_OK;
  for (int face : faces)
    if (KrMDeleteAddedGeometry(face)) status = TW_E_FAIL;
  return status;
}
