/*
 * Runs geometric relation searches in a toolkit interaction and builds the planes and find options
 * they need. A relation kind first becomes an entry in a map from find type to geometry type
 * pairs, and TWGRLSetFindOptions must write those pairs to the interaction before the search
 * starts. The search over entities works on selected references, while the search from one face
 * passes explicit from and to arrays. Both do their work in a lambda, so an early return still
 * reaches the cleanup.
 */
#include "relations/grl_finding.h"

#include <qz/qz.h>

#include <vector>

#include "base/error_hooks.h"
#include "base/kernel_array.h"

namespace {

// The pair sets the kinds map to (every pair ordered both ways).
enum class Pairs { kP0, kP1, kP2, kP3, kP4, kNone };

// The number of geometry types of a search.
constexpr int kGeometryTypes = 13;
// The option values of a set pair: the search's own, and the one the propagation asks for.
constexpr int kOptionSearch = 1;
constexpr int kOptionPropagate = 99;
// The find type of a kind that names nothing.
constexpr int kFindNothing = 9;

// The types are crossed with themselves, and the pair (0, 0) is dropped unless planePair is set.
// kP1 has ten types without 0 and gives 100 pairs, kP2 has ten with 0 and gives 99, and kP3 and
// kP4 share eleven types but give 121 and 120.
std::set<std::pair<int, int>> PairSet(Pairs which) {
  std::vector<int> types;
  bool planePair = false;
  switch (which) {
    case Pairs::kP0: return {{0, 0}};
    case Pairs::kP1: types = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12}; break;
    case Pairs::kP2: types = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12}; break;
    case Pairs::kP3: types = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}; planePair = true; break;
    case Pairs::kP4: types = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}; break;
    case Pairs::kNone: return {};
  }
  std::set<std::pair<int, int>> set;
  for (int a : types)
    for (int b : types)
      if (planePair || a != 0 || b != 0) set.insert({a, b});
  return set;
}

int TracedKernel(QZ_error_t e, int line, const char *function) {
  if (e) TWTraceError(0, 0, e, nullptr, __FILE__, line, function);
  return e;
}

// The output is 0 after a failure, so no stale tag is left in it. The function name comes from the
// getter, so the trace tells which of the three planes failed.
int BasePlane(double ax, double ay, double az, double rx, double ry, double rz, int *plane, const char *function) {
  *plane = 0;
  QZ_PLANE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{0, 0, 0}};
  sf.basis_set.axis = QZ_VECTOR_t{{ax, ay, az}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{rx, ry, rz}};
  QZ_tag_t made = 0;
  const int e = TracedKernel(QZ_PLANE_create(&sf, &made), __LINE__, function);
  *plane = e ? 0 : made;
  return e;
}

// A fresh base plane's copy (the fresh one goes again), or 0 with the failure traced.
int BasePlaneCopy(int (*make)(int *)) {
  int fresh = 0;
  if (make(&fresh)) return 0;
  QZ_tag_t copy = 0;
  const int e = TracedKernel(QZ_ENTITY_copy(fresh, &copy), __LINE__, __func__);
  const QZ_tag_t gone = fresh;
  // The fresh plane is deleted whether or not the copy succeeded. A failed delete is traced but
  // does not take the copy from the caller.
  TracedKernel(QZ_ENTITY_delete(1, &gone), __LINE__, __func__);
  return e ? 0 : copy;
}

// The base plane of kinds 7 and 11 (XY), 8 and 12 (YZ), 9 and 13 (XZ).
int (*BaseOfKind(int kind))(int *) {
  if (kind == 7 || kind == 11) return GetBaseXYPlane;
  if (kind == 8 || kind == 12) return GetBaseYZPlane;
  // Any other kind also ends here, so callers must pass only 7 to 9 or 11 to 13.
  return GetBaseXZPlane;
}

}  // namespace

int GetBaseXYPlane(int *plane) { return BasePlane(0, 0, 1, 1, 0, 0, plane, __func__); }
int GetBaseYZPlane(int *plane) { return BasePlane(1, 0, 0, 0, 1, 0, plane, __func__); }
int GetBaseXZPlane(int *plane) { return BasePlane(0, -1, 0, 1, 0, 0, plane, __func__); }

namespace {

// The kinds both tables map alike; false for the others.
bool FillCommonKind(int kind, TWGRLFindOptionMap *options) {
  // Each case assigns the whole set, so kinds 7, 8 and 9 can be given together and still leave one
  // entry under type 7. The find type is not the kind's own number: kind 1 fills type 2, kind 2
  // type 3 and kind 3 type 1.
  switch (kind) {
    case 1: (*options)[2] = PairSet(Pairs::kP0); return true;
    case 2: (*options)[3] = PairSet(Pairs::kP0); return true;
    case 3: (*options)[1] = PairSet(Pairs::kP1); return true;
    case 4: (*options)[6] = PairSet(Pairs::kP2); return true;
    case 7:
    case 8:
    case 9: (*options)[7] = PairSet(Pairs::kP3); return true;
    case 14: (*options)[5] = PairSet(Pairs::kP4); return true;
    case 16: (*options)[0] = PairSet(Pairs::kP0); return true;
    default: return false;
  }
}

}  // namespace

void TW_GRL_get_find_relation_geometry_types(int interaction, int kind, TAG_LIST *principalPlanes,
                                             TAG_LIST *symmetryPlanes, TWGRLFindOptionMap *options) {
  switch (kind) {
    case 7:
    case 8:
    case 9:
      if (symmetryPlanes) {
        // A plane that cannot be made leaves the map and the lists as they were.
        const int copy = BasePlaneCopy(BaseOfKind(kind));
        if (!copy) return;
        symmetryPlanes->add(copy);
      }
      break;
    case 10: {
      GRL::ResultType r = GRL::kResultOk;
      // This kind is an option of the interaction itself, so it takes effect at once and puts
      // nothing in the map.
      GRL::OptionSetFindSymmetryMatchExact(interaction, true, &r);
      TW_GRL_CHECKED(r);
      return;
    }
    case 11:
    case 12:
    case 13:
      if (principalPlanes) {
        if (const int copy = BasePlaneCopy(BaseOfKind(kind))) principalPlanes->add(copy);
      }
      return;
    default:
      break;
  }
  // A kind without a table entry gets an empty set. TWGRLSetFindOptions loops over the pairs, so
  // such an entry sets no option.
  if (!FillCommonKind(kind, options)) (*options)[kFindNothing] = PairSet(Pairs::kNone);
}

void TW_GRL_get_find_relation_geometry_types_fromto(int, int kind, TWGRLFindOptionMap *options) {
  // The shared table goes first, so the switch sees only what it left over. Kinds 18 and 19 write
  // types 2 and 3, as kinds 1 and 2 do, so when both go into one map the later call's set stands.
  if (FillCommonKind(kind, options)) return;
  switch (kind) {
    case 5: (*options)[8] = PairSet(Pairs::kP1); return;
    case 17:
    case 20:
    case 21:
    case 22: (*options)[4] = PairSet(Pairs::kP1); return;
    case 18: (*options)[2] = PairSet(Pairs::kP1); return;
    case 19: (*options)[3] = PairSet(Pairs::kP1); return;
    default: (*options)[kFindNothing] = PairSet(Pairs::kNone); return;
  }
}

int TWGRLSetFindOptions(int interaction, const TWGRLFindOptionMap &options, int (*optionOf)(int findType)) {
  for (const auto &[type, pairs] : options)
    for (const auto &[first, second] : pairs) {
      GRL::ResultType r = GRL::kResultOk;
      GRL::OptionSetFindRelationsData(interaction, type, first, second, optionOf(type), &r);
      // A refused pair counts as success, since the tables cross their types without asking which
      // pairs the toolkit takes. Another failure ends the loop with the options set so far still
      // in place.
      if (r == GRL::kResultPairRefused) r = GRL::kResultOk;
      if (r) return TW_GRL_CHECKED(r);
    }
  return 0;
}

int TW_GRL_find_entities_by_relations(int count, const int *entities, const std::set<int> &kinds,
                                      const std::map<int, TWGRLInstanceEntry> &instances, const int *interaction,
                                      std::map<int, TWGRLInstanceRecord> *records) {
  if (!count || !entities) return TW_GRL_MISSING();
  TWGRLFrame frame(__FILE__, __func__, TWGRLFrame::Make::kDirect);
  const bool callers = interaction && *interaction;
  int in = callers ? *interaction : 0;
  if (int e = frame.Open(&in, __LINE__)) return frame.Close(e);
  GRL::ResultType r = GRL::kResultOk;
  int mark = 0;
  if (callers) {
    // The frame's own mark is rolled back only on failure, while this search must be undone after
    // success too, so it takes a separate mark. An interaction made for the call needs none, as
    // Close destroys it.
    mark = GRL::CreateMark(in, &r);
    if (r) return frame.Close(TW_GRL_CHECKED(r));
  }
  auto search = [&]() -> int {
    TWGRLFindOptionMap options;
    // With both lists null, kinds 7 to 9 only fill the map and kinds 11 to 13 do nothing.
    for (int kind : kinds) TW_GRL_get_find_relation_geometry_types(in, kind, nullptr, nullptr, &options);
    if (int e = TWGRLSetFindOptions(in, options, [](int) { return kOptionSearch; })) return e;
    int defaultInstance = 0;
    for (const auto &[body, entry] : instances) {
      const int made = GRL::CreateInstance(in, body, &entry.transform[0][0], &r);
      if (r) return TW_GRL_CHECKED(r);
      // Instances come before references because each reference is made with the default instance.
      // It stays 0 when no entry is marked, and if several are, the highest body tag wins, as the
      // map runs in ascending order.
      if (entry.isDefault) defaultInstance = made;
    }
    for (int i = 0; i < count; ++i) {
      const int reference = GRL::CreateReference(in, entities[i], defaultInstance, &r);
      if (r) return TW_GRL_CHECKED(r);
      GRL::AddSelection(in, reference, &r);
      if (r) return TW_GRL_CHECKED(r);
    }
    GRL::FindGeometricRelations(in, {}, {}, &r);
    if (r) return TW_GRL_CHECKED(r);
    // The records have to be read before the cleanup below clears the found relations.
    return TW_GRL_get_entities_from_found_relation(in, defaultInstance, records, nullptr);
  };
  const int result = search();
  // Whatever happened, the search leaves no found relation, and in the caller's interaction no
  // instance, reference, selection or option either.
  GRL::ResultType ignored = GRL::kResultOk;
  GRL::ClearFoundRelations(in, true, &ignored);
  if (mark) {
    GRL::RollToMark(in, mark, &ignored);
    GRL::DeleteMark(in, mark, &ignored);
  }
  return frame.Close(result);
}

int TW_GRL_find_entity_relation(int interaction, int findType, int face, const TAG_LIST &bodies) {
  GRL::ResultType r = GRL::kResultOk;
  std::vector<int> saved;
  auto run = [&]() -> int {
    const int n = GRL::GetSelectionCount(interaction, &r);
    if (r) return TW_GRL_CHECKED(r);
    for (int i = 0; i < n; ++i) {
      saved.push_back(GRL::GetSelection(interaction, i, &r));
      if (r) return TW_GRL_CHECKED(r);
    }
    GRL::ClearSelections(interaction, &r);
    if (r) return TW_GRL_CHECKED(r);
    GRL::OptionResetAllFindRelationsData(interaction, &r);
    if (r) return TW_GRL_CHECKED(r);
    GRL::ClearFoundRelations(interaction, true, &r);
    if (r) return TW_GRL_CHECKED(r);
    if (findType == 1) {
      for (auto [a, b] : {std::pair{1, 1}, {1, 2}, {2, 1}, {3, 3}}) {
        GRL::OptionSetFindRelationsData(interaction, 1, a, b, kOptionSearch, &r);
        if (r) return TW_GRL_CHECKED(r);
      }
    } else if (findType == 0 || findType == 2 || findType == 3) {
      GRL::OptionSetFindRelationsData(interaction, findType, 0, 0, kOptionSearch, &r);
      if (r) return TW_GRL_CHECKED(r);
    } else if (findType == 5 || findType == 6) {
      // Every pair is offered; those the search does not take are simply not kept.
      for (int a = 0; a < kGeometryTypes; ++a)
        for (int b = 0; b < kGeometryTypes; ++b) {
          // Each of the 13 x 13 = 169 calls gets its own result variable, so a refusal does not
          // reach r and cannot end the search.
          GRL::ResultType refused = GRL::kResultOk;
          GRL::OptionSetFindRelationsData(interaction, findType, a, b, kOptionPropagate, &refused);
        }
    }
    QZ_tag_t body = 0;
    if (int e = TracedKernel(QZ_FACE_ask_body(face, &body), __LINE__, __func__)) return e;
    GRL::Array<GRL::Array<int>> from, to;
    GRL::Array<int> first;
    first.Add(body);
    first.Add(face);
    from.Add(first);
    GRL::Array<int> second;
    // The bodies share one group, each followed by its faces and geometry. Two bodies with six
    // faces and one geometry each give 2 x (1 + 6 + 1) = 16 tags.
    for (int b : bodies.to_vector()) {
      second.Add(b);
      TWKernelArray<QZ_tag_t> faces, geoms;
      if (int e = TracedKernel(QZ_BODY_ask_faces(b, faces.count_out(), faces.out()), __LINE__, __func__)) return e;
      second.Add(faces.get(), faces.count());
      if (int e = TracedKernel(QZ_PART_ask_geoms(b, geoms.count_out(), geoms.out()), __LINE__, __func__)) return e;
      second.Add(geoms.get(), geoms.count());
    }
    to.Add(second);
    GRL::FindGeometricRelations(interaction, from, to, &r);
    return TW_GRL_CHECKED(r);
  };
  const int result = run();
  for (int reference : saved) {
    GRL::ResultType ignored = GRL::kResultOk;
    // A failure to reselect is ignored, so the caller gets the search's own result. The find
    // options set above are not put back.
    GRL::AddSelection(interaction, reference, &ignored);
  }
  return result;
}

int TW_GRL_reset_find_options(int interaction) {
  GRL::ResultType r = GRL::kResultOk;
  GRL::OptionResetAllFindRelationsData(interaction, &r);
  return r;
}
