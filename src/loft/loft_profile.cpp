/*
 * Keeps a loft section as an ordered list of kernel tags with a direction, finds where the walk
 * along it enters an edge, and splits edges at arc-length fractions while the list stays in order.
 * Getter indices are walking positions, which Stored translates; a few helpers follow the stored
 * order instead. KrMImprintPointsOnProfile ties the parts together: it turns edges and fractions
 * into positions, then imprints them and passes each new piece to KrMInsertSplitEdgeInProfile. The
 * profile owns its array, so a changed list is built aside before the old one is released.
 */
#include "loft/loft_profile.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/position_queries.h"
#include "math/tolerances.h"

namespace {

// The kernel's "not on that edge" as the profile code names it.
constexpr int kNotOnEdge = KrMPointNotOnCurve;

// Answers 0 when the kernel cannot give a class, so a dead tag simply fails every comparison with
// a class the callers make.
QZ_class_t ClassOf(int entity) {
  QZ_class_t cls = 0;
  return QZ_ENTITY_ask_class(entity, &cls) ? 0 : cls;
}

// Turns a walking index into a stored one, and back again, since the mapping is its own inverse.
// With 4 entries and direction -1, walking index 0 is stored index 3 and walking index 3 is stored
// index 0.
int Stored(const KrMLoftProfile *p, int index) { return p->direction == -1 ? p->count - 1 - index : index; }

bool ValidIndex(const KrMLoftProfile *p, int index) {
  return p && p->entities && index >= 0 && index < p->count;
}

// A new kernel array holding the tags.
int NewArray(const std::vector<QZ_tag_t> &tags, QZ_tag_t **out) {
  void *memory = nullptr;
  // Room for at least one tag is requested, so an empty list still gets a real array and
  // ValidIndex rejects its indices by count alone.
  if (QZ_MEMORY_alloc(std::max<size_t>(1, tags.size()) * sizeof(QZ_tag_t), &memory)) return TW_E_OUTOFMEMORY;
  std::copy(tags.begin(), tags.end(), static_cast<QZ_tag_t *>(memory));
  *out = static_cast<QZ_tag_t *>(memory);
  return TW_OK;
}

// The number of edge uses the kernel reports at the vertex, or -1 on failure. Callers compare with
// 1 to recognise a free end of a chain, so a failure counts as not free.
int VertexCount(int vertex) {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), nullptr)) return -1;
  return edges.count();
}

// An end of the fin in the fin's own direction. A positive fin runs from v[0] to v[1] and a
// negative one the other way, so the start of a negative fin is v[1]: false == true fails and the
// second choice is taken.
int FinEnd(int fin, bool start, TWPoint3 *point, int *vertex) {
  QZ_tag_t edge = 0, v[2] = {0, 0};
  QZ_logical_t positive = 1;
  int err = 0;
  if ((err = QZ_FIN_ask_edge(fin, &edge)) || (err = QZ_EDGE_ask_vertices(edge, v)) ||
      (err = QZ_FIN_is_positive(fin, &positive)))
    return err;
  const QZ_tag_t at = (positive != 0) == start ? v[0] : v[1];
  double xyz[3];
  if ((err = TWGetVertexPointChecked(at, xyz))) return err;
  *point = TWPointFrom(xyz);
  if (vertex) *vertex = at;
  return TW_OK;
}

// The point where the walk of the profile starts at the edge's end c: the measure-from-start
// flag of the edge's curve for an entry at c.
int MeasureFromStart(int edge, int entry, int fin, const KrMLoftProfile *p, bool curveSense, bool *fromStart) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v)) return KrMLoftBadInput;
  // Both ends of a closed edge are the same vertex, or both are absent, so the entry cannot tell
  // the direction. It comes from the curve sense instead, turned once for a negative fin and once
  // for a reversed profile; the two turns cancel when both apply.
  if (v[0] == v[1]) {
    bool s = curveSense;
    QZ_logical_t positive = 1;
    if (fin && QZ_FIN_is_positive(fin, &positive) == 0 && !positive) s = !s;
    if (p->direction == -1) s = !s;
    *fromStart = s;
    return TW_OK;
  }
  // On an open edge the entry decides. If the curve runs against the edge, entering at v[0] means
  // entering at the far end of the interval, so the length is measured back from there.
  if (entry == v[0]) *fromStart = curveSense;
  else if (entry == v[1]) *fromStart = !curveSense;
  else return KrMLoftBadInput;
  return TW_OK;
}

// None of the branches reads the profile's direction: the answer belongs to the stored order.
// KrMInsertSplitEdgeInProfile expects it so and applies the direction itself.
int EntryVertexForImprint(const KrMLoftProfile *p, int edge, int *vertex) {
  const QZ_class_t cls = p->count > 0 ? ClassOf(p->entities[0]) : 0;
  if (cls == QZ_CLASS_edge) return KrMEdgeStartFromEdges(edge, p, vertex);
  if (p->count == 1) {
    *vertex = KrMGetEdgeFirstVertex(edge);
    return TW_OK;
  }
  return KrMGetFinStartVertexOfEdge(edge, p, vertex);
}

}  // namespace

void KrMReleaseLoftProfile(KrMLoftProfile *profile) {
  if (!profile) return;
  // The local wrapper takes the array over and frees it when the function leaves, after the
  // profile has already forgotten it. The direction is left as it was.
  TWKernelArray<QZ_tag_t> owned(profile->entities);
  profile->entities = nullptr;
  profile->count = 0;
}

int KrMMakeLoftProfile(int count, const int *entities, int direction, KrMLoftProfile *out) {
  KrMReleaseLoftProfile(out);
  // A count of zero or less gives an empty profile, not an error.
  std::vector<QZ_tag_t> tags(entities, entities + (count > 0 ? count : 0));
  if (int err = NewArray(tags, &out->entities)) return err;
  out->count = static_cast<int>(tags.size());
  // Only -1 means reversed; every other value is stored as 1, so later code can test against -1
  // alone.
  out->direction = direction == -1 ? -1 : 1;
  return TW_OK;
}

// Works for profiles of edges and of fins, going from a fin to its edge. A point entry has no edge
// and answers bad input, with the output already set to 0.
int KrMGetProfileEdge(int index, const KrMLoftProfile *profile, int *edge) {
  *edge = 0;
  if (!ValidIndex(profile, index)) return KrMLoftBadInput;
  const int entity = profile->entities[Stored(profile, index)];
  const QZ_class_t cls = ClassOf(entity);
  if (cls == QZ_CLASS_edge) {
    *edge = entity;
    return TW_OK;
  }
  if (cls != QZ_CLASS_fin) return KrMLoftBadInput;
  QZ_tag_t e = 0;
  const int err = QZ_FIN_ask_edge(entity, &e);
  if (!err) *edge = e;
  return err;
}

int KrMGetProfileEntity(int index, const KrMLoftProfile *profile, int *entity) {
  if (!ValidIndex(profile, index)) return KrMLoftBadInput;
  const int e = profile->entities[Stored(profile, index)];
  QZ_class_t cls = 0;
  // The class itself is not used: asking for it checks that the tag still names an entity, so that
  // a dead tag gives the kernel's code and leaves the output untouched.
  const int err = QZ_ENTITY_ask_class(e, &cls);
  if (!err) *entity = e;
  return err;
}

int KrMGetProfileFin(int index, const KrMLoftProfile *profile, int *fin) {
  if (!ValidIndex(profile, index)) return KrMLoftBadInput;
  const int e = profile->entities[Stored(profile, index)];
  if (ClassOf(e) != QZ_CLASS_fin) return KrMLoftBadInput;
  *fin = e;
  return TW_OK;
}

// The index found must not be passed to the walking getters of a reversed profile: with 4 entries,
// stored index 0 is their index 3.
int KrMFindProfileEntityIndex(const KrMLoftProfile *profile, int tag, int *index) {
  for (int i = 0; profile && profile->entities && i < profile->count; ++i)
    if (profile->entities[i] == tag) {
      *index = i;
      return TW_OK;
    }
  return KrMLoftBadInput;
}

// A failed query and an edge without vertices both give 0, so callers cannot tell the two apart.
int KrMGetEdgeFirstVertex(int edge) {
  QZ_tag_t v[2] = {0, 0};
  return QZ_EDGE_ask_vertices(edge, v) ? 0 : v[0];
}

int KrMGetEdgeSecondVertex(int edge) {
  QZ_tag_t v[2] = {0, 0};
  return QZ_EDGE_ask_vertices(edge, v) ? 0 : v[1];
}

int KrMGetFinLoop(int fin) {
  QZ_tag_t loop = 0;
  return QZ_FIN_ask_loop(fin, &loop) ? 0 : loop;
}

int KrMGetEdgeFinInLoop(int edge, int loop, int *fin) {
  QZ_tag_t first = 0;
  if (QZ_EDGE_ask_first_fin(edge, &first) || !first) return KrMLoftBadInput;
  QZ_tag_t f = first;
  // The fins around an edge form a ring, so the search ends on coming back to the first one or on
  // a null tag.
  do {
    if (KrMGetFinLoop(f) == loop) {
      *fin = f;
      return TW_OK;
    }
    if (QZ_FIN_ask_next_of_edge(f, &f)) return KrMLoftBadInput;
  } while (f && f != first);
  return KrMLoftBadInput;
}

int KrMGetFinStartPoint(int fin, TWPoint3 *point, int *vertex) { return FinEnd(fin, true, point, vertex); }
int KrMGetFinEndPoint(int fin, TWPoint3 *point, int *vertex) { return FinEnd(fin, false, point, vertex); }

int KrMGetProfileStartPoint(const KrMLoftProfile *profile, TWPoint3 *point, int *vertex) {
  if (vertex) *vertex = 0;
  int first = 0;
  int err = KrMGetProfileEntity(0, profile, &first);
  if (err) return err;
  const QZ_class_t cls = ClassOf(first);
  if (cls == QZ_CLASS_fin) {
    // The direction turns every fin around: walked backwards, a fin is entered at its own end.
    const bool forward = profile->direction != -1;
    if (profile->count == 1) return FinEnd(first, forward, point, vertex);
    TWPoint3 a, b, c;
    int va = 0, vb = 0;
    // a is where the walk should enter the first fin and b is the other end. The second entry
    // confirms it: if that begins at b the walk starts at a, otherwise it starts at b.
    if ((err = FinEnd(first, forward, &a, &va)) || (err = FinEnd(first, !forward, &b, &vb))) return err;
    int second = 0;
    if ((err = KrMGetProfileEntity(1, profile, &second))) return err;
    if (ClassOf(second) == QZ_CLASS_fin) {
      if ((err = FinEnd(second, forward, &c, nullptr))) return err;
    } else {
      // An entry after the first fin that is not a fin is read as a point, and its position stands
      // in for the start of a fin.
      QZ_POINT_sf_t sf{};
      if ((err = QZ_POINT_ask(second, &sf))) return err;
      c = TWPointFrom(sf.position);
    }
    const bool leavesAtB = TWMathPointsEqual(b, c) != 0;
    *point = leavesAtB ? a : b;
    if (vertex) *vertex = leavesAtB ? va : vb;
    return TW_OK;
  }
  if (cls == QZ_CLASS_edge) {
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(first, v) || !v[0] || !v[1]) return KrMLoftBadInput;
    QZ_tag_t start = v[0];
    // A single edge has no neighbour to orient it, so the direction picks the end. In a longer
    // chain the start is the end that no other edge shares; when both or neither are free, as in a
    // closed chain, v[0] is taken.
    if (profile->count == 1) {
      start = profile->direction == -1 ? v[1] : v[0];
    } else if (VertexCount(v[0]) != 1 && VertexCount(v[1]) == 1) {
      start = v[1];
    }
    double xyz[3];
    if ((err = TWGetVertexPointChecked(start, xyz))) return err;
    *point = TWPointFrom(xyz);
    if (vertex) *vertex = start;
    return TW_OK;
  }
  QZ_POINT_sf_t sf{};
  if ((err = QZ_POINT_ask(first, &sf))) return err;
  *point = TWPointFrom(sf.position);
  if (!vertex) return TW_OK;
  // A point entry carries no vertex, so one is looked for at the ends of the next edge. Without a
  // next edge the call still succeeds with vertex 0, but an edge with neither end at the point is
  // bad input.
  int edge = 0;
  QZ_tag_t v[2] = {0, 0};
  if (KrMGetProfileEdge(1, profile, &edge) || QZ_EDGE_ask_vertices(edge, v)) return TW_OK;
  for (QZ_tag_t x : v) {
    double xyz[3];
    if (x && !TWGetVertexPointChecked(x, xyz) && TWMathPointsEqual(TWPointFrom(xyz), *point)) {
      *vertex = x;
      return TW_OK;
    }
  }
  return KrMLoftBadInput;
}

int KrMGetEdgeLength(int edge, double *length) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  int err = QZ_EDGE_ask_geometry_nmnl(edge, 1, &curve, &cls, ends, &interval, &sense);
  // The nominal geometry comes first, and the edge's ordinary geometry is asked only when no
  // nominal curve exists. Curve and interval always come from the same query, as the length is
  // meaningless otherwise.
  if (!err && !curve) err = QZ_EDGE_ask_geometry(edge, 1, &curve, &cls, ends, &interval, &sense);
  if (!err) err = QZ_CURVE_find_length(curve, &interval, length);
  if (err) TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMGetEdgeLength");
  return err;
}

int KrMGetPointAtLengthParam(int curve, const QZ_INTERVAL_t &interval, bool fromStart, double length, TWPoint3 *point) {
  // Over an arc-length approximation the wanted parameter is a plain offset from an end.
  const QZ_CURVE_make_approx_o_t options{.o_t_version = 1, .parametrisation = QZ_approx_arc_length_c, .tolerance = 1e-8};
  QZ_tag_t approx = 0;
  QZ_INTERVAL_t range{};
  int err = QZ_CURVE_make_approx(curve, &interval, &options, &approx, &range);
  QZ_VECTOR_t p{};
  if (!err) {
    // On a range from 0 to 10, a length of 3 gives parameter 3 from the start and 7 from the end.
    const double t = fromStart ? range.value[0] + length : range.value[1] - length;
    // The approximation's width is the length within its tolerance: a rounding past an end is the end.
    if (t > range.value[1] + tw::kLinearTolerance || t < range.value[0] - tw::kLinearTolerance)
      err = KrMLoftBeyondInterval;
    else
      err = QZ_CURVE_eval(approx, std::clamp(t, range.value[0], range.value[1]), 0, &p);
  }
  // The approximation is temporary and goes before the error is looked at, so the failing paths do
  // not leave it behind in the session.
  if (approx) (void)QZ_ENTITY_delete(1, &approx);
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMGetPointAtLengthParam");
    return err;
  }
  *point = TWPointFrom(p);
  return TW_OK;
}

int KrMGetProfileLengthFractions(const KrMLoftProfile *profile, double *f) {
  if (!profile || profile->count < 1 || !f) return KrMLoftBadInput;
  f[0] = 0.0;
  for (int i = 0; i < profile->count; ++i) {
    int edge = 0;
    int err = KrMGetProfileEdge(i, profile, &edge);
    // The output doubles as working space: slot i + 1 holds the plain length of edge i until the
    // last loop turns it into a running fraction. Lengths 2, 3 and 5 become 0, 0.2, 0.5 and 1.
    if (!err) err = KrMGetEdgeLength(edge, &f[i + 1]);
    if (err) return err;
  }
  double total = 0.0;
  for (int k = 1; k <= profile->count; ++k) total += f[k];
  // A profile without length has no relative positions.
  if (!(total > tw::kLinearTolerance)) return KrMLoftBadInput;
  for (int k = 1; k <= profile->count; ++k) f[k] = f[k - 1] + f[k] / total;
  // Summed quotients can miss 1 by a rounding, and this makes the last value exact.
  f[profile->count] = 1.0;
  return TW_OK;
}

// Walks from the start point and carries the current vertex across one edge after another until
// the wanted edge comes up. An edge that is not in the profile is no error: the vertex is then
// where the walk ends, and the fin stays 0.
int KrMFromVertex(int edge, const KrMLoftProfile *profile, int *vertex, int *fin) {
  if (fin) *fin = 0;
  int first = 0;
  if (KrMGetProfileEntity(0, profile, &first)) return KrMLoftBadInput;
  const QZ_class_t cls = ClassOf(first);
  if (cls != QZ_CLASS_edge && cls != QZ_CLASS_fin) return KrMLoftBadInput;
  TWPoint3 start;
  int current = 0;
  int err = KrMGetProfileStartPoint(profile, &start, &current);
  if (err) return err;
  for (int i = 0; i < profile->count; ++i) {
    int e = 0;
    if ((err = KrMGetProfileEdge(i, profile, &e))) return err;
    if (e == edge) {
      *vertex = current;
      if (fin && cls == QZ_CLASS_fin) (void)KrMGetProfileFin(i, profile, fin);  // the entity is a fin
      return TW_OK;
    }
    // Crossing an edge leads to its other end. A closed edge has the same vertex twice, so the
    // walk stays where it is.
    current = KrMGetEdgeFirstVertex(e) == current ? KrMGetEdgeSecondVertex(e) : KrMGetEdgeFirstVertex(e);
  }
  *vertex = current;
  return TW_OK;
}

int KrMEdgeStartFromEdges(int edge, const KrMLoftProfile *profile, int *vertex) {
  if (!profile || profile->count < 1 || !profile->entities) return KrMLoftBadInput;
  const int first = profile->entities[0];
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(first, v)) return KrMLoftBadInput;
  int current = v[0];
  // The same free-end rule as in KrMGetProfileStartPoint, but applied to the first stored edge,
  // whatever the direction.
  if (profile->count > 1 && VertexCount(v[0]) != 1 && VertexCount(v[1]) == 1) current = v[1];
  for (int i = 0; i < profile->count; ++i) {
    const int e = profile->entities[i];
    if (e == edge) break;
    current = KrMGetEdgeFirstVertex(e) == current ? KrMGetEdgeSecondVertex(e) : KrMGetEdgeFirstVertex(e);
  }
  *vertex = current;
  return TW_OK;
}

int KrMGetFinStartVertexOfEdge(int edge, const KrMLoftProfile *profile, int *vertex) {
  *vertex = 0;
  int fin = 0;
  for (int i = 0; profile && profile->entities && i < profile->count && !fin; ++i) {
    QZ_tag_t e = 0;
    if (QZ_FIN_ask_edge(profile->entities[i], &e) == 0 && static_cast<int>(e) == edge) fin = profile->entities[i];
  }
  if (!fin) return KrMLoftBadInput;
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  int err = QZ_FIN_ask_geometry(fin, 1, &curve, &cls, ends, &interval, &sense);
  if (err) return err;
  // The curve's ends follow the curve, so when the fin runs against it, the fin's start is the
  // second one.
  const TWPoint3 s = TWPointFrom(ends[sense ? 0 : 1]);
  QZ_tag_t v[2] = {0, 0};
  // An edge without two vertices is a success with vertex 0, since there is nothing to match.
  if (QZ_EDGE_ask_vertices(edge, v) || !v[0] || !v[1]) return TW_OK;
  for (QZ_tag_t x : v) {
    double precision = tw::kLinearTolerance, xyz[3];
    (void)KrMGetEntityPrecision(&precision, x);  // always answers, 1e-8 when the kernel cannot say
    // A vertex may have a looser precision of its own and lie that far from the curve's end, so
    // the larger of the two tolerances decides.
    precision = std::max(precision, tw::kLinearTolerance);
    if (TWGetVertexPointChecked(x, xyz)) continue;
    if (TWDistance(TWPointFrom(xyz), s) < precision) {
      *vertex = x;
      return TW_OK;
    }
  }
  return KrMLoftBadInput;
}

int KrMInsertSplitEdgeInProfile(KrMLoftProfile *profile, int oldEdge, int newEdge, int, int entryVertex) {
  if (!profile || !profile->entities) return KrMLoftBadInput;
  const bool fins = profile->count > 0 && ClassOf(profile->entities[0]) == QZ_CLASS_fin;
  std::vector<QZ_tag_t> walk;
  // The entry vertex refers to the stored order. If the old edge still has it as first vertex, the
  // old edge precedes the new one there; a reversed walk meets them the other way round. So
  // direction 1 with a match puts the old edge first, and direction -1 with a match puts it
  // second.
  const bool oldFirst = (profile->direction == -1) != (entryVertex == KrMGetEdgeFirstVertex(oldEdge));
  for (int i = 0; i < profile->count; ++i) {
    const int entity = profile->entities[Stored(profile, i)];
    int e = 0;
    if (KrMGetProfileEdge(i, profile, &e)) return KrMLoftBadInput;
    if (e != oldEdge) {
      walk.push_back(entity);
      continue;
    }
    int added = newEdge;
    // In a profile of fins the new edge is represented by its fin in the same loop as the old one,
    // which keeps the walk on one side of the edges.
    if (fins && KrMGetEdgeFinInLoop(newEdge, KrMGetFinLoop(entity), &added)) return KrMLoftBadInput;
    if (oldFirst) walk.insert(walk.end(), {static_cast<QZ_tag_t>(entity), static_cast<QZ_tag_t>(added)});
    else walk.insert(walk.end(), {static_cast<QZ_tag_t>(added), static_cast<QZ_tag_t>(entity)});
  }
  // The old edge must occur exactly once: missing, it leaves the count unchanged, and twice, it
  // adds two.
  if (static_cast<int>(walk.size()) != profile->count + 1) return KrMLoftBadInput;
  // The list was built in walking order, so a reversed profile has to be turned back to stored
  // order.
  if (profile->direction == -1) std::reverse(walk.begin(), walk.end());
  QZ_tag_t *array = nullptr;
  // The new array exists before the old one is released, so running out of memory leaves the
  // profile as it was.
  if (int err = NewArray(walk, &array)) return err;
  const int direction = profile->direction;
  KrMReleaseLoftProfile(profile);
  profile->entities = array;
  profile->count = static_cast<int>(walk.size());
  profile->direction = direction;
  return TW_OK;
}

int KrMImprintPointsOnProfile(KrMLoftProfile *profile, int n, const int *edges, const double *fractions) {
  if (n < 1 || !edges || !fractions || !profile) return KrMLoftBadInput;
  // All positions are computed before the first split. A split shortens its edge, and a later
  // fraction of the same edge would otherwise be taken of what is left.
  std::vector<TWPoint3> positions(n);
  for (int i = 0; i < n; ++i) {
    QZ_tag_t curve = 0;
    QZ_class_t cls = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 1;
    int err = QZ_EDGE_ask_geometry(edges[i], 1, &curve, &cls, ends, &interval, &sense);
    if (err) return err;
    double length = 0.0;
    if ((err = KrMGetEdgeLength(edges[i], &length))) return err;
    // A fraction of 1 is refused while 0 is allowed, and the negated tests also refuse values that
    // are not numbers.
    if (!(fractions[i] < 1.0) || !(fractions[i] >= 0.0)) return KrMLoftBadInput;
    int entry = 0, fin = 0;
    if ((err = KrMFromVertex(edges[i], profile, &entry, &fin))) return err;
    bool fromStart = true;
    if ((err = MeasureFromStart(edges[i], entry, fin, profile, sense != 0, &fromStart))) return err;
    // A fraction of 0.25 on an edge of length 20 lies 5 from the end where the walk enters.
    if ((err = KrMGetPointAtLengthParam(curve, interval, fromStart, fractions[i] * length, &positions[i]))) return err;
  }
  std::vector<int> made, split;
  for (int i = 0; i < n; ++i) {
    const QZ_POINT_sf_t sf{TWToKernel(positions[i])};
    auto imprintOn = [&](int edge, int *newEdge) {
      // The entry is asked before the imprint, because the split changes the edge's vertices and
      // the profile does not yet know the new piece.
      int entry = 0;
      if (int err = EntryVertexForImprint(profile, edge, &entry)) return err;
      QZ_tag_t point = 0, vertex = 0, piece = 0;
      int err = QZ_POINT_create(&sf, &point);
      if (err) return err;
      err = QZ_EDGE_imprint_point(edge, point, &vertex, &piece);
      // A failed imprint leaves the point created here on its own, so it is deleted.
      if (err) TWDeleteScratch(point);
      if (err == QZ_ERROR_not_on_surface) return kNotOnEdge;
      if (err) return err;
      *newEdge = piece;
      return KrMInsertSplitEdgeInProfile(profile, edge, piece, vertex, entry);
    };
    int newEdge = 0;
    int err = imprintOn(edges[i], &newEdge);
    // A vertex already lies at the position, so the profile needs no new edge.
    if (err == QZ_ERROR_at_vertex) continue;
    if (err == kNotOnEdge) {
      // Missing the edge is acceptable only if an earlier point has split it, because the position
      // may then lie on a piece cut off before. With two points on one edge, the first split can
      // leave the second point on the new piece, which the loop over the made pieces finds.
      if (std::find(split.begin(), split.end(), edges[i]) == split.end()) return KrMLoftBadInput;
      for (int candidate : made) {
        err = imprintOn(candidate, &newEdge);
        if (err == TW_OK) break;
      }
      if (err) return err;
    } else if (err) {
      return err;
    } else {
      split.push_back(edges[i]);
    }
    // Pieces cut from pieces are recorded as well, so that a later point can be found on them.
    made.push_back(newEdge);
  }
  return TW_OK;
}
