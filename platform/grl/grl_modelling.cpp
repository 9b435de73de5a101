// The toolkit's modelling tolerance, its two modelling calls (deleting and offsetting faces) and
// the kernel enquiries the toolkit makes.
#include <cmath>
#include <set>

#include "grl/grl.h"
#include "grl/grl_state.h"

namespace grlx {
namespace {

// Kernel memory released on every path.
template <class T>
struct KernelArray {
  // The destructor looks at items alone, so a holder whose n is left at 0 still releases its
  // array. A copy would free the same array twice, so keep each holder local and pass its members
  // to the kernel by address.
  int n = 0;
  T *items = nullptr;
  ~KernelArray() {
    if (items) (void)QZ_MEMORY_free(items);  // a release the kernel refuses has no one to tell
  }
};

// Kernel calls answer nonzero on error, so the chain stops at the first failure and leaves out
// untouched.
bool PointOfVertex(QZ_tag_t vertex, std::array<double, 3> *out) {
  QZ_tag_t point = 0;
  QZ_POINT_sf_t sf{};
  if (QZ_VERTEX_ask_point(vertex, &point) || !point || QZ_POINT_ask(point, &sf)) return false;
  *out = {sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
  return true;
}

// The record enters the map only once both ends have been read, so a failure never leaves a
// half-filled entry for this edge.
bool RecordEdge(QZ_tag_t edge, std::map<int, EdgeRecord> *edges) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v)) return false;
  EdgeRecord r;
  // A closed edge without vertices keeps zero ends: it can only be told apart by its tag.
  if (v[0] && !PointOfVertex(v[0], &r.start)) return false;
  if (v[1] && !PointOfVertex(v[1], &r.end)) return false;
  (*edges)[edge] = r;
  return true;
}

}  // namespace

// Liveness is asked before the class, so a dead tag answers false for every class and callers need
// no check of their own.
bool IsClass(int tag, QZ_class_t klass) {
  QZ_logical_t alive = QZ_LOGICAL_false;
  if (QZ_ENTITY_is(tag, &alive) || !alive) return false;
  QZ_class_t c = 0;
  return QZ_ENTITY_ask_class(tag, &c) == QZ_ERROR_no_errors && c == klass;
}

bool IsTopology(int tag) {
  return IsClass(tag, QZ_CLASS_face) || IsClass(tag, QZ_CLASS_edge) || IsClass(tag, QZ_CLASS_vertex);
}

int BodyOfTopology(int tag) {
  QZ_tag_t body = 0;
  if (IsClass(tag, QZ_CLASS_face)) (void)QZ_FACE_ask_body(tag, &body);  // body stays 0 on failure
  else if (IsClass(tag, QZ_CLASS_edge)) (void)QZ_EDGE_ask_body(tag, &body);
  else if (IsClass(tag, QZ_CLASS_vertex)) (void)QZ_VERTEX_ask_body(tag, &body);
  return body;
}

// On false the map may already hold the edges read before the failure, so use it only on true.
// Entries are keyed by edge tag, so an edge listed twice takes one entry.
bool RecordEdges(int topol, std::map<int, EdgeRecord> *edges) {
  edges->clear();
  KernelArray<QZ_tag_t> list;
  if (IsClass(topol, QZ_CLASS_edge)) return RecordEdge(topol, edges);
  if (IsClass(topol, QZ_CLASS_face)) {
    if (QZ_FACE_ask_edges(topol, &list.n, &list.items)) return false;
  } else if (IsClass(topol, QZ_CLASS_vertex)) {
    QZ_logical_t *orients = nullptr;
    if (QZ_VERTEX_ask_oriented_edges(topol, &list.n, &list.items, &orients)) return false;
    // The orientations are not used; this holder only frees them when the branch ends, while list
    // lives on for the loop below.
    KernelArray<QZ_logical_t> held;
    held.items = orients;
  } else {
    return false;
  }
  for (int i = 0; i < list.n; ++i)
    if (!RecordEdge(list.items[i], edges)) return false;
  return true;
}

}  // namespace grlx

namespace GRL {

using namespace grlx;

void OptionSetModellingTolerance(int interaction, double tolerance, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    // The finite test is needed for NaN too, since NaN <= 0.0 is false. A refused value leaves the
    // earlier tolerance in force.
    if (!std::isfinite(tolerance) || tolerance <= 0.0) return kResultBadArgument;
    st.tolerance = tolerance;
    return kResultOk;
  });
}

// A failed call answers 0.0, a value the setter refuses.
double OptionGetModellingTolerance(int interaction, ResultType *result) {
  return Value(__func__, interaction, result, 0.0, [&](Interaction &, State &st, double &value) -> ResultType {
    value = st.tolerance;
    return kResultOk;
  });
}

namespace {

// Live faces of the body, none twice.
ResultType CheckFacesOf(int body, const std::vector<int> &faces) {
  // An empty list passes this check, so callers refuse it themselves.
  if (!IsClass(body, QZ_CLASS_body) || HasDuplicates(faces)) return kResultBadArgument;
  for (int f : faces)
    if (!IsClass(f, QZ_CLASS_face) || BodyOfTopology(f) != body) return kResultBadArgument;
  return kResultOk;
}

// Faces of the body tied to a moved face by a found coplanar or symmetric relation, and faces
// tied to those, move by the same offset (against it where the relation's faces face opposite
// ways); held faces and faces of other bodies stay.
void AddTiedFaces(const State &st, int body, const std::set<int> &held, std::vector<int> *moved,
                  std::vector<double> *offsets) {
  // Starting from the caller's faces keeps their own offsets and lets no face in twice, which also
  // ends the walk when relations form a ring.
  std::set<int> seen(moved->begin(), moved->end());
  // The vector grows while it is walked, so the size is read again on each pass. With relations
  // A-B and B-C, moving A by 2 appends B, then C when B's turn comes, both by 2.
  for (size_t i = 0; i < moved->size(); ++i) {
    const int face = (*moved)[i];
    const double offset = (*offsets)[i];
    for (int r : st.found) {
      auto rel = st.relations.find(r);
      if (rel == st.relations.end() || rel->second.references.size() < 2) continue;
      if (rel->second.type != kFindCoplanar && rel->second.type != kFindSymmetric) continue;
      // A missing reference makes at() throw, which Run turns into kResultInternal; the kernel has
      // not been called yet, so the model is unchanged.
      const int a = st.references.at(rel->second.references[0]).entity;
      const int b = st.references.at(rel->second.references[1]).entity;
      if (a != face && b != face) continue;
      const int other = a == face ? b : a;
      // A held face is not appended, so the walk does not go on through it: faces tied only to
      // that face stay as well.
      if (seen.count(other) || held.count(other) || !IsClass(other, QZ_CLASS_face) || BodyOfTopology(other) != body)
        continue;
      seen.insert(other);
      moved->push_back(other);
      // The sign applies to the offset of the face just reached, so two reversals cancel: 2
      // becomes -2 across one negative relation and 2 again across the next. A face tied in
      // several ways keeps the offset of the first tie met.
      offsets->push_back(rel->second.value < 0.0 ? -offset : offset);
    }
  }
}

}  // namespace

void DeleteFaces(int interaction, Array<int> faces, int body, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    const std::vector<int> gone = ToVector(faces);
    if (gone.empty()) return kResultBadArgument;
    if (ResultType r = CheckFacesOf(body, gone)) return r;
    KernelArray<QZ_tag_t> bodies;
    if (QZ_FACE_delete(static_cast<int>(gone.size()), gone.data(), QZ_FACE_heal_yes_c, QZ_LOGICAL_false,
                       QZ_LOGICAL_false, &bodies.n, &bodies.items))
      return kResultKernelFailure;
    // Plates are changed only after the kernel has deleted the faces, so a failed deletion leaves
    // them as they were.
    TakeFacesOutOfPlates(st, std::set<int>(gone.begin(), gone.end()));
    return kResultOk;
  });
}

int CreateMakeOffsetOptions(int interaction, ResultType *result) {
  return CreateOptionSet(__func__, interaction, result, OptionSet::kOffset);
}

void MakeOffsetOptionsSetMaxDeviation(int interaction, int options, double deviation, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    OptionSet *o = FindOptionSet(st, options, OptionSet::kOffset);
    if (!o) return kResultBadHandle;
    if (!std::isfinite(deviation) || deviation < 0.0) return kResultBadArgument;
    o->maxDeviation = deviation;
    return kResultOk;
  });
}

void MakeOffset(int interaction, int body, Array<Array<int>> first, Array<Array<int>> second,
                Array<double> distances, int options, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    // Options may be 0 for none; any other handle must name an offset option set.
    if (options && !FindOptionSet(st, options, OptionSet::kOffset)) return kResultBadHandle;
    if (first.GetSize() == 0 || first.GetSize() != distances.GetSize()) return kResultBadArgument;
    std::vector<int> moved, held;
    std::vector<double> offsets;
    // Groups are flattened into two parallel lists: {10, 11} by 1.5 and {12} by -2 give faces 10,
    // 11, 12 with offsets 1.5, 1.5, -2.
    for (int i = 0; i < first.GetSize(); ++i) {
      if (!std::isfinite(distances[i])) return kResultBadArgument;
      for (int f : ToVector(first[i])) {
        moved.push_back(f);
        offsets.push_back(distances[i]);
      }
    }
    for (int i = 0; i < second.GetSize(); ++i)
      for (int f : ToVector(second[i])) held.push_back(f);
    if (moved.empty()) return kResultBadArgument;
    // A face named in two groups is refused here as a duplicate, so no face gets two distances.
    if (ResultType r = CheckFacesOf(body, moved)) return r;
    const std::set<int> heldSet(held.begin(), held.end());
    for (int f : moved)
      if (heldSet.count(f)) return kResultConflict;
    // This must follow the conflict check and precede the kernel call, which takes the lengthened
    // lists. Appended faces pass their own class and body tests inside.
    AddTiedFaces(st, body, heldSet, &moved, &offsets);
    QZ_local_r_t local{};
    const QZ_error_t e = QZ_FACE_offset_2(static_cast<int>(moved.size()), moved.data(), offsets.data(), st.tolerance,
                                          nullptr, nullptr, &local);
    KernelArray<QZ_tag_t> faulty;
    // Taken over before the status is tested, so the array is freed on failure as well as on
    // success.
    faulty.items = local.topols;
    // The call can return no error and still report a failed local operation, so both the code and
    // the status are tested.
    if (e || (local.status != QZ_local_status_ok_c && local.status != QZ_local_status_nocheck_c))
      return kResultKernelFailure;
    return kResultOk;
  });
}

}  // namespace GRL
