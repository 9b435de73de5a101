// Interactions, marks, operations, plates, references, relations, instances, selections and the
// kept search options of the toolkit.
#include <cmath>
#include <map>
#include <new>
#include <string>

#include "grl/grl.h"
#include "grl/grl_state.h"
#include "grl/grl_test.h"

namespace grlx {
namespace {

// A std::map keeps its elements in place, so a pointer from FindInteraction survives the creation
// or removal of other interactions.
std::map<int, Interaction> g_interactions;
// One counter serves interactions, marks, plates, references and the rest, so their handles never
// share a number. It starts at 1, which leaves 0 free to mean "none".
int g_next_handle = 1;
std::map<std::string, int> g_calls;
int g_all_calls = 0;
// Codes waiting to be returned by name, oldest first; TestFailNext adds them and Run takes them.
std::map<std::string, std::vector<ResultType>> g_armed;

}  // namespace

// The counter lies outside State, so rolling back to a mark does not rewind it and handles dropped
// by the roll are not given out again.
int NewHandle() { return g_next_handle++; }

std::map<int, Interaction> &Interactions() { return g_interactions; }

// Null for an unknown handle. The pointer holds until that interaction is erased, as
// DestroyInteraction does.
Interaction *FindInteraction(int handle) {
  auto it = g_interactions.find(handle);
  return it == g_interactions.end() ? nullptr : &it->second;
}

// Counts the call, then either returns an armed code or runs the body. The count comes first, so a
// call that is made to fail is counted too. The result pointer may be null; the code is also the
// return value.
ResultType Run(const char *name, ResultType *result, const std::function<ResultType()> &body) {
  ++g_calls[name];
  ++g_all_calls;
  ResultType code = GRL::kResultOk;
  auto armed = g_armed.find(name);
  if (armed != g_armed.end() && !armed->second.empty()) {
    // An armed code replaces the body entirely, so nothing is changed by that call. With 3 and
    // then 7 armed for one name, the next two calls give 3 and 7 and the third runs its body.
    code = armed->second.front();
    armed->second.erase(armed->second.begin());
  } else {
    // No exception leaves the toolkit call; whatever the body throws becomes an internal error
    // code.
    try {
      code = body();
    } catch (...) {
      code = GRL::kResultInternal;
    }
  }
  if (result) *result = code;
  return code;
}

std::vector<int> ToVector(const GRL::Array<int> &array) {
  std::vector<int> v;
  v.reserve(static_cast<size_t>(array.GetSize()));
  for (int i = 0; i < array.GetSize(); ++i) v.push_back(array[i]);
  return v;
}

// Empties the array first, so values the caller left in it do not mix with the answer.
void Fill(GRL::Array<int> &array, const std::vector<int> &values) {
  array.RemoveAll();
  for (int v : values) array.Add(v);
}

// Takes its own copy, since sorting would otherwise disturb the caller's order. The values 5 2 5
// sort to 2 5 5, where the equal pair stands side by side.
bool HasDuplicates(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  return std::adjacent_find(values.begin(), values.end()) != values.end();
}

// Makes an empty option set and stamps it with its kind, which FindOptionSet later compares.
int CreateOptionSet(const char *name, int interaction, ResultType *result, OptionSet::Kind kind) {
  return Value(name, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    value = NewHandle();
    st.optionSets[value].kind = kind;
    return GRL::kResultOk;
  });
}

// A set of another kind is treated like a missing one, so a caller cannot pass options meant for a
// different operation.
OptionSet *FindOptionSet(State &st, int options, OptionSet::Kind kind) {
  auto it = st.optionSets.find(options);
  return it == st.optionSets.end() || it->second.kind != kind ? nullptr : &it->second;
}

// Removes the faces from both layers and from the thickness faces, keeping the order of those that
// stay. A plate that loses all its faces is still there, with its identifier and thickness.
void TakeFacesOutOfPlates(State &state, const std::set<int> &faces) {
  auto drop = [&](std::vector<int> &v) { std::erase_if(v, [&](int f) { return faces.count(f) != 0; }); };
  for (auto &[handle, plate] : state.plates) {
    drop(plate.layer1);
    drop(plate.layer2);
    drop(plate.thicknessFaces);
  }
}

}  // namespace grlx

namespace GRL {

using namespace grlx;

namespace {

Plate *FindPlate(State &st, int plate) {
  auto it = st.plates.find(plate);
  return it == st.plates.end() ? nullptr : &it->second;
}

Relation *FindRelation(State &st, int relation) {
  auto it = st.relations.find(relation);
  return it == st.relations.end() ? nullptr : &it->second;
}

// Searches all plates and answers 0 when none holds the face. The first hit is enough because
// CheckFreeFaces refuses a face that already has a plate.
int PlateOfFace(const State &st, int face) {
  for (const auto &[handle, plate] : st.plates) {
    for (const auto *v : {&plate.layer1, &plate.layer2, &plate.thicknessFaces})
      if (std::find(v->begin(), v->end(), face) != v->end()) return handle;
  }
  return 0;
}

// Live faces of one body, none twice and none in a plate: the faces a plate may take.
ResultType CheckFreeFaces(const State &st, const std::vector<int> &faces, int *body) {
  // Duplicates are looked for before plate membership, so a repeated face gives a bad argument and
  // not a conflict.
  if (HasDuplicates(faces)) return kResultBadArgument;
  for (int f : faces) {
    if (!IsClass(f, QZ_CLASS_face)) return kResultBadArgument;
    const int b = BodyOfTopology(f);
    // A body of 0 on entry accepts the first face's body and binds the following faces to it; a
    // nonzero one binds the first face as well. An empty list passes and leaves the body as it
    // was.
    if (*body && b != *body) return kResultBadArgument;
    *body = b;
    if (PlateOfFace(st, f)) return kResultConflict;
  }
  return kResultOk;
}

// Checks the whole list before replacing the kept one, so an unknown handle leaves the earlier
// list standing. An empty list is accepted and clears it.
ResultType KeepReferences(State &st, const Array<int> &references, std::vector<int> *out) {
  std::vector<int> refs = ToVector(references);
  for (int r : refs)
    if (!st.references.count(r)) return kResultBadHandle;
  *out = std::move(refs);
  return kResultOk;
}

}  // namespace

// ---- interactions and marks ----

namespace {
// Uses Run directly because there is no interaction yet to look up. The handle stays 0 when an
// armed code takes the place of the body.
int MakeInteraction(const char *name, int type, ResultType *result) {
  int handle = 0;
  Run(name, result, [&]() -> ResultType {
    handle = NewHandle();
    Interactions()[handle].type = type;
    return kResultOk;
  });
  return handle;
}
}  // namespace

// The name is passed in because __func__ inside the helper would name the helper; the call counts
// and armed codes go by the public name.
int CreateInteraction(ResultType *result) { return MakeInteraction(__func__, 0, result); }

// An operation is an interaction with a type. Both live in the same map, so an operation handle
// also works where an interaction is asked for.
int CreateOperation(int type, ResultType *result) { return MakeInteraction(__func__, type, result); }

void DestroyInteraction(int interaction, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &it, State &) -> ResultType {
    // Newest first: deleting an older kernel mark may take the newer ones with it.
    for (auto m = it.marks.rbegin(); m != it.marks.rend(); ++m) {
      // A mark may have gone already with an older one or through a roll, so it is asked for
      // before it is deleted.
      QZ_logical_t alive = QZ_LOGICAL_false;
      if (QZ_ENTITY_is(m->second.pmark, &alive) == QZ_ERROR_no_errors && alive)
        // A kernel mark that will not go leaves only its snapshot behind; the interaction goes.
        (void)QZ_PMARK_delete(m->second.pmark);
    }
    // This destroys the object behind "it", so the body must not touch it afterwards.
    Interactions().erase(interaction);
    return kResultOk;
  });
}

// Pairs a kernel mark on the current partition with a copy of the toolkit's state, so that
// RollToMark can bring both back to the same moment.
int CreateMark(int interaction, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &it, State &st, int &value) -> ResultType {
    QZ_tag_t partition = 0, pmark = 0;
    if (QZ_SESSION_ask_curr_partition(&partition) || QZ_PARTITION_make_pmark(partition, &pmark))
      return kResultKernelFailure;
    // The handle is drawn after the kernel has made its mark, so a kernel failure leaves no entry
    // behind.
    value = NewHandle();
    it.marks[value] = Mark{pmark, st};
    return kResultOk;
  });
}

void RollToMark(int interaction, int mark, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &it, State &st) -> ResultType {
    auto m = it.marks.find(mark);
    if (m == it.marks.end()) return kResultBadHandle;
    // The kernel moves first: if it refuses, the toolkit's state and marks are still those that
    // match the model.
    if (QZ_PMARK_goto(m->second.pmark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
      return kResultKernelFailure;
    // Replaces the whole state, so plates, references and relations made since the mark vanish and
    // deleted ones return. Marks are kept outside the state, so the target survives and can be
    // rolled to again. Handles rise with time, which makes the entries after it the newer ones:
    // with marks 4, 6 and 9, rolling to 6 drops 9.
    st = m->second.state;
    // The kernel dropped the marks made after this one; so does the interaction.
    it.marks.erase(std::next(m), it.marks.end());
    return kResultOk;
  });
}

// Forgets a mark without changing the current state.
void DeleteMark(int interaction, int mark, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &it, State &) -> ResultType {
    auto m = it.marks.find(mark);
    if (m == it.marks.end()) return kResultBadHandle;
    QZ_logical_t alive = QZ_LOGICAL_false;
    // A mark the kernel has lost already is simply forgotten; if the kernel fails to delete a live
    // one, the entry stays and the call can be repeated.
    if (QZ_ENTITY_is(m->second.pmark, &alive) == QZ_ERROR_no_errors && alive && QZ_PMARK_delete(m->second.pmark))
      return kResultKernelFailure;
    it.marks.erase(m);
    return kResultOk;
  });
}

int GetReportChannel() {
  // Run serves here to count the call. An armed code is used up without effect, as there is no
  // result to carry it and the return value is fixed.
  Run(__func__, nullptr, [] { return kResultOk; });
  return QZ_REPORT_channel_last_error_c;
}

// ---- operations and mapping data ----

int OperationGetType(int operation, ResultType *result) {
  return Value(__func__, operation, result, 0, [&](Interaction &it, State &, int &value) -> ResultType {
    // An interaction made by CreateInteraction answers 0 here.
    value = it.type;
    return kResultOk;
  });
}

int CreateMappingData(int operation, ResultType *result) {
  return Value(__func__, operation, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    value = NewHandle();
    // The bare index expression is not idle: it inserts an empty list under the new handle,
    // without which the later lookups would report a bad handle.
    st.mappings[value];
    return kResultOk;
  });
}

void MappingDataAddEntry(int operation, int mappingData, int plane, int face, ResultType *result) {
  RunOn(__func__, operation, result, [&](Interaction &, State &st) -> ResultType {
    auto m = st.mappings.find(mappingData);
    if (m == st.mappings.end()) return kResultBadHandle;
    if (!IsClass(plane, QZ_CLASS_plane) || !IsClass(face, QZ_CLASS_face)) return kResultBadArgument;
    // Pairs keep the order in which they were added, and a repeated pair is stored again.
    m->second.emplace_back(plane, face);
    return kResultOk;
  });
}

// Fills two parallel arrays: the plane at index i belongs to the face at index i. An unknown
// handle leaves both arrays as the caller passed them.
void MappingDataGetEntries(int operation, int mappingData, Array<int> &planes, Array<int> &faces,
                           ResultType *result) {
  RunOn(__func__, operation, result, [&](Interaction &, State &st) -> ResultType {
    auto m = st.mappings.find(mappingData);
    if (m == st.mappings.end()) return kResultBadHandle;
    planes.RemoveAll();
    faces.RemoveAll();
    for (auto [plane, face] : m->second) {
      planes.Add(plane);
      faces.Add(face);
    }
    return kResultOk;
  });
}

// ---- plates ----

int CreatePlateOptions(int interaction, ResultType *result) {
  // The plate kind is what MakePlate asks for when it is given options.
  return CreateOptionSet(__func__, interaction, result, OptionSet::kPlate);
}

// Records faces of one body as a plate. The plate is built in a local and stored after all checks,
// so a refused call leaves no partial plate behind.
int MakePlate(int interaction, int identifier, Array<int> layer1, Array<int> layer2, double thickness,
              Array<int> thicknessFaces, int options, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    // Options of 0 mean none were given; otherwise the handle must name a set of the plate kind.
    if (options && !FindOptionSet(st, options, OptionSet::kPlate)) return kResultBadHandle;
    // The finite test is needed as well as the sign test, since a NaN compares false with 0 and
    // would pass. A thickness of 0 is accepted.
    if (!std::isfinite(thickness) || thickness < 0.0) return kResultBadArgument;
    Plate p;
    p.identifier = identifier;
    p.layer1 = ToVector(layer1);
    p.layer2 = ToVector(layer2);
    p.thicknessFaces = ToVector(thicknessFaces);
    p.thickness = thickness;
    // One layer may be empty, but thickness faces alone do not make a plate.
    if (p.layer1.empty() && p.layer2.empty()) return kResultBadArgument;
    // The three lists are checked as one, so a face named in two of them is caught: face 12 in
    // both layers gives 12 12, a bad argument.
    std::vector<int> all = p.layer1;
    all.insert(all.end(), p.layer2.begin(), p.layer2.end());
    all.insert(all.end(), p.thicknessFaces.begin(), p.thicknessFaces.end());
    // The check also fills in the plate's body from the faces.
    if (ResultType r = CheckFreeFaces(st, all, &p.body)) return r;
    value = NewHandle();
    st.plates[value] = std::move(p);
    return kResultOk;
  });
}

int FaceGetPlate(int interaction, int face, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    if (!IsClass(face, QZ_CLASS_face)) return kResultBadArgument;
    // A face without a plate is no error: the answer is 0 with an OK result.
    value = PlateOfFace(st, face);
    return kResultOk;
  });
}

int PlateGetIdentifier(int interaction, int plate, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    const Plate *p = FindPlate(st, plate);
    if (!p) return kResultBadHandle;
    // This is the caller's own number, not the handle. MakePlate does not require it to be unique,
    // so several plates may carry the same one.
    value = p->identifier;
    return kResultOk;
  });
}

void PlateAddThicknessFaces(int interaction, int plate, Array<int> faces, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    Plate *p = FindPlate(st, plate);
    if (!p) return kResultBadHandle;
    std::vector<int> added = ToVector(faces);
    // A copy of the plate's body goes into the check, so the new faces must lie on that body and
    // the plate's own field is not written.
    int body = p->body;
    // A face already in this same plate is a conflict too, just like one held by another plate.
    if (ResultType r = CheckFreeFaces(st, added, &body)) return r;
    p->thicknessFaces.insert(p->thicknessFaces.end(), added.begin(), added.end());
    return kResultOk;
  });
}

void FaceRemoveFromPlate(int interaction, Array<int> faces, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    // All faces are checked before the first is removed, so one bad tag leaves the plates
    // unchanged. A face in no plate is passed over.
    std::vector<int> taken = ToVector(faces);
    for (int f : taken)
      if (!IsClass(f, QZ_CLASS_face)) return kResultBadArgument;
    TakeFacesOutOfPlates(st, std::set<int>(taken.begin(), taken.end()));
    return kResultOk;
  });
}

// Hands out copies of the layers in stored order; changing the arrays does not change the plate.
void PlateGetLayerFaces(int interaction, int plate, Array<int> &layer1, Array<int> &layer2, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    const Plate *p = FindPlate(st, plate);
    if (!p) return kResultBadHandle;
    Fill(layer1, p->layer1);
    Fill(layer2, p->layer2);
    return kResultOk;
  });
}

void PlateGetThicknessFaces(int interaction, int plate, Array<int> &faces, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    const Plate *p = FindPlate(st, plate);
    if (!p) return kResultBadHandle;
    Fill(faces, p->thicknessFaces);
    return kResultOk;
  });
}

double PlateGetThickness(int interaction, int plate, ResultType *result) {
  return Value(__func__, interaction, result, 0.0, [&](Interaction &, State &st, double &value) -> ResultType {
    const Plate *p = FindPlate(st, plate);
    if (!p) return kResultBadHandle;
    value = p->thickness;
    return kResultOk;
  });
}

// Membership is stored in the plate alone, so erasing it frees its faces for another plate and
// leaves the body untouched.
void PlateDelete(int interaction, int plate, ResultType *result) {
  RunOn(__func__, interaction, result,
        [&](Interaction &, State &st) -> ResultType { return st.plates.erase(plate) ? kResultOk : kResultBadHandle; });
}

// An identifier of 0 means any plate of the body, so plates stored with identifier 0 cannot be
// asked for separately. They come in handle order, which is the order of creation.
void BodyGetPlates(int interaction, int body, int identifier, Array<int> &plates, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    if (!IsClass(body, QZ_CLASS_body)) return kResultBadArgument;
    plates.RemoveAll();
    for (const auto &[handle, p] : st.plates)
      if (p.body == body && (identifier == 0 || p.identifier == identifier)) plates.Add(handle);
    return kResultOk;
  });
}

void PlateGetConnectors(int interaction, int plate, Array<int> &connectors, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    if (!FindPlate(st, plate)) return kResultBadHandle;
    connectors.RemoveAll();
    return kResultOk;
  });
}

void BodyGetConnectors(int interaction, int body, int, Array<int> &connectors, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &) -> ResultType {
    if (!IsClass(body, QZ_CLASS_body)) return kResultBadArgument;
    connectors.RemoveAll();
    return kResultOk;
  });
}

// ---- instances and references ----

int CreateInstance(int interaction, int body, const double transform[16], ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    if (!IsClass(body, QZ_CLASS_body) || !transform) return kResultBadArgument;
    // Filled locally and stored at the end, so a value that is not finite halfway through the
    // matrix leaves no instance behind.
    Instance in;
    in.body = body;
    for (int i = 0; i < 16; ++i) {
      if (!std::isfinite(transform[i])) return kResultBadArgument;
      in.transform[static_cast<size_t>(i)] = transform[i];
    }
    value = NewHandle();
    st.instances[value] = in;
    return kResultOk;
  });
}

int InstanceGetBody(int interaction, int instance, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    auto in = st.instances.find(instance);
    if (in == st.instances.end()) return kResultBadHandle;
    value = in->second.body;
    return kResultOk;
  });
}

void InstanceGetTransform(int interaction, int instance, double transform[16], ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    auto in = st.instances.find(instance);
    if (in == st.instances.end()) return kResultBadHandle;
    if (!transform) return kResultBadArgument;
    std::copy(in->second.transform.begin(), in->second.transform.end(), transform);
    return kResultOk;
  });
}

int GetInstanceCount(int interaction, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    value = static_cast<int>(st.instances.size());
    return kResultOk;
  });
}

// The index counts instances in handle order, oldest first. The map has no direct indexing, so the
// lookup steps through the entries before it.
int GetInstance(int interaction, int index, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    if (index < 0 || index >= static_cast<int>(st.instances.size())) return kResultBadArgument;
    value = std::next(st.instances.begin(), index)->first;
    return kResultOk;
  });
}

int CreateReference(int interaction, int entity, int instance, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    QZ_logical_t alive = QZ_LOGICAL_false;
    // The entity must be alive when the reference is made; a failed question to the kernel counts
    // as not alive.
    if (QZ_ENTITY_is(entity, &alive) || !alive) return kResultBadArgument;
    // An instance of 0 refers to the entity without an instance; any other value must be a known
    // handle.
    if (instance && !st.instances.count(instance)) return kResultBadHandle;
    value = NewHandle();
    st.references[value] = Reference{entity, instance};
    return kResultOk;
  });
}

int ReferenceGetEntity(int interaction, int reference, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    auto r = st.references.find(reference);
    if (r == st.references.end()) return kResultBadHandle;
    // The stored tag is returned without asking the kernel again, so the entity may have been
    // deleted since.
    value = r->second.entity;
    return kResultOk;
  });
}

int ReferenceGetInstance(int interaction, int reference, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    auto r = st.references.find(reference);
    if (r == st.references.end()) return kResultBadHandle;
    // The answer 0 with an OK result means the reference was made without an instance.
    value = r->second.instance;
    return kResultOk;
  });
}

// ---- relations ----

int CreateRelation(int interaction, RelationType type, Array<int> references, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    Relation rel;
    rel.type = type;
    if (ResultType r = KeepReferences(st, references, &rel.references)) return r;
    // A relation needs at least one reference and none twice, because the subtypes are stored by
    // reference and a repeated one would share its entry.
    if (rel.references.empty() || HasDuplicates(rel.references)) return kResultBadArgument;
    value = NewHandle();
    st.relations[value] = std::move(rel);
    return kResultOk;
  });
}

void RelationSetSubtype(int interaction, int relation, int reference, RelationSubtype subtype, bool flag,
                        ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    Relation *rel = FindRelation(st, relation);
    if (!rel) return kResultBadHandle;
    // The reference must belong to this relation; one that exists elsewhere in the interaction is
    // still a bad argument.
    if (std::find(rel->references.begin(), rel->references.end(), reference) == rel->references.end())
      return kResultBadArgument;
    // Setting it again replaces both the subtype and the flag.
    rel->subtypes[reference] = {subtype, flag};
    return kResultOk;
  });
}

RelationSubtype RelationGetSubtype(int interaction, int relation, int reference, bool *flag, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    Relation *rel = FindRelation(st, relation);
    if (!rel) return kResultBadHandle;
    if (std::find(rel->references.begin(), rel->references.end(), reference) == rel->references.end())
      return kResultBadArgument;
    auto s = rel->subtypes.find(reference);
    // A reference whose subtype was never set is no error: it answers subtype 0 and a false flag.
    value = s == rel->subtypes.end() ? 0 : s->second.first;
    // The flag pointer may be null when the caller wants the subtype alone.
    if (flag) *flag = s != rel->subtypes.end() && s->second.second;
    return kResultOk;
  });
}

void RelationSetValue(int interaction, int relation, double value, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    Relation *rel = FindRelation(st, relation);
    if (!rel) return kResultBadHandle;
    // Infinity and NaN are refused and the earlier value stays; negative values are accepted.
    if (!std::isfinite(value)) return kResultBadArgument;
    rel->value = value;
    return kResultOk;
  });
}

double RelationGetValue(int interaction, int relation, ResultType *result) {
  return Value(__func__, interaction, result, 0.0, [&](Interaction &, State &st, double &value) -> ResultType {
    Relation *rel = FindRelation(st, relation);
    if (!rel) return kResultBadHandle;
    value = rel->value;
    return kResultOk;
  });
}

RelationType RelationGetType(int interaction, int relation, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    Relation *rel = FindRelation(st, relation);
    if (!rel) return kResultBadHandle;
    value = rel->type;
    return kResultOk;
  });
}

int RelationGetReferenceCount(int interaction, int relation, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    Relation *rel = FindRelation(st, relation);
    if (!rel) return kResultBadHandle;
    value = static_cast<int>(rel->references.size());
    return kResultOk;
  });
}

int RelationGetReference(int interaction, int relation, int index, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    Relation *rel = FindRelation(st, relation);
    if (!rel) return kResultBadHandle;
    // Indices run from 0 in the order in which the references were given to CreateRelation.
    if (index < 0 || index >= static_cast<int>(rel->references.size())) return kResultBadArgument;
    value = rel->references[static_cast<size_t>(index)];
    return kResultOk;
  });
}

namespace {
// Found relations share the map with created ones, so those marked in foundOnly are left out here.
// With relations 5, 8 and 9 and 8 marked, the result is 5 9.
std::vector<int> CreatedRelations(const State &st) {
  std::vector<int> v;
  for (const auto &[handle, rel] : st.relations)
    if (!st.foundOnly.count(handle)) v.push_back(handle);
  return v;
}
}  // namespace

int GetRelationCount(int interaction, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    value = static_cast<int>(CreatedRelations(st).size());
    return kResultOk;
  });
}

int GetRelation(int interaction, int index, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    // Built from the same list as GetRelationCount, so indices from 0 to the count less one are
    // valid. Deleting a relation or clearing the found ones can shift them, so an index should not
    // be kept across such calls.
    const std::vector<int> created = CreatedRelations(st);
    if (index < 0 || index >= static_cast<int>(created.size())) return kResultBadArgument;
    value = created[static_cast<size_t>(index)];
    return kResultOk;
  });
}

// ---- selections ----

void AddSelection(int interaction, int reference, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    if (!st.references.count(reference)) return kResultBadHandle;
    // The order of selection is kept, and a reference selected twice is listed twice.
    st.selections.push_back(reference);
    return kResultOk;
  });
}

int GetSelectionCount(int interaction, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    value = static_cast<int>(st.selections.size());
    return kResultOk;
  });
}

int GetSelection(int interaction, int index, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    if (index < 0 || index >= static_cast<int>(st.selections.size())) return kResultBadArgument;
    value = st.selections[static_cast<size_t>(index)];
    return kResultOk;
  });
}

void ClearSelections(int interaction, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    // The references themselves stay valid; just the list of selected ones is emptied.
    st.selections.clear();
    return kResultOk;
  });
}

// ---- relation search ----

void OptionResetAllFindRelationsData(int interaction, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    // Only the pair options are reset. The principal and symmetry planes, the locking mode and the
    // match flags keep their values.
    st.find.pairs.clear();
    return kResultOk;
  });
}

void OptionSetFindRelationsData(int interaction, FindRelationType type, FindGeometryType first,
                                FindGeometryType second, int option, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    // TakesFindPair decides whether the relation type accepts this pair; a refusal is returned
    // before anything is stored.
    if (ResultType r = TakesFindPair(type, first, second)) return r;
    // The pair is stored in the order given, so (first, second) and (second, first) are separate
    // entries; a repeated pair takes the new option.
    st.find.pairs[type][{first, second}] = option;
    return kResultOk;
  });
}

void OptionSetFindSymmetryMatchExact(int interaction, bool exact, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    st.find.symmetryMatchExact = exact;
    return kResultOk;
  });
}

// Replaces the earlier planes as a whole instead of adding to them; passing an empty array removes
// them.
void OptionSetFindPrinciplePlanes(int interaction, Array<int> references, ResultType *result) {
  RunOn(__func__, interaction, result,
        [&](Interaction &, State &st) { return KeepReferences(st, references, &st.find.principalPlanes); });
}

void OptionSetFindSymmetryPlanes(int interaction, Array<int> references, ResultType *result) {
  RunOn(__func__, interaction, result,
        [&](Interaction &, State &st) { return KeepReferences(st, references, &st.find.symmetryPlanes); });
}

void OptionSetFindOrthoLockingMode(int interaction, OrthoLockingMode mode, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    st.find.orthoLockingMode = mode;
    return kResultOk;
  });
}

// Follows the same rule as the plane lists: the new references replace the old ones, or nothing
// changes if one is unknown.
void OptionSetFindCoPlaxisReferences(int interaction, Array<int> references, ResultType *result) {
  RunOn(__func__, interaction, result,
        [&](Interaction &, State &st) { return KeepReferences(st, references, &st.find.coPlaxisReferences); });
}

void OptionSetFindSimilarGeometryMatchAxes(int interaction, bool match, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    st.find.similarGeometryMatchAxes = match;
    return kResultOk;
  });
}

void GetFoundRelations(int interaction, Array<int> &relations, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    // The order is that of the kept list, not sorted by handle.
    Fill(relations, st.found);
    return kResultOk;
  });
}

// Ends a search result in one of two ways: the found relations are deleted, or they are kept and
// from then on counted as created ones.
void ClearFoundRelations(int interaction, bool deleteRelations, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    if (deleteRelations)
      for (int r : st.found) st.relations.erase(r);
    // Without deletion this turns found relations into created ones: with 5 created and 8 found,
    // GetRelationCount goes from 1 to 2.
    for (int r : st.found) st.foundOnly.erase(r);
    // The list is emptied last because both loops above read it.
    st.found.clear();
    return kResultOk;
  });
}

// ---- test hooks ----

int TestCallCount(const char *name) {
  // A null name asks for the total over all names; a name that was never called answers 0.
  if (!name) return g_all_calls;
  auto it = grlx::g_calls.find(name);
  return it == grlx::g_calls.end() ? 0 : it->second;
}

// Codes armed with TestFailNext are not dropped here and still wait for their calls.
void TestResetCalls() {
  grlx::g_calls.clear();
  grlx::g_all_calls = 0;
}

// Arming the same name again queues another code behind the first. An empty name or a zero code is
// ignored.
void TestFailNext(const char *name, ResultType code) {
  if (name && *name && code) grlx::g_armed[name].push_back(code);
}

void TestGetFindOptions(int interaction, TestFindOptions *options, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    if (!options) return kResultBadArgument;
    options->pairs.clear();
    // Flattens the two-level table, relation type and then geometry pair, into one map keyed by
    // all three.
    for (const auto &[type, pairs] : st.find.pairs)
      for (const auto &[pair, option] : pairs) options->pairs[{type, pair.first, pair.second}] = option;
    options->symmetryMatchExact = st.find.symmetryMatchExact;
    options->principalPlanes = st.find.principalPlanes;
    options->symmetryPlanes = st.find.symmetryPlanes;
    options->coPlaxisReferences = st.find.coPlaxisReferences;
    options->orthoLockingMode = st.find.orthoLockingMode;
    options->similarGeometryMatchAxes = st.find.similarGeometryMatchAxes;
    return kResultOk;
  });
}

// Stands in for a search by declaring existing relations as found; one unknown handle refuses the
// whole list.
void TestSetFoundRelations(int interaction, Array<int> relations, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    std::vector<int> found = ToVector(relations);
    for (int r : found)
      if (!st.relations.count(r)) return kResultBadHandle;
    st.found = found;
    // The mark takes these relations out of GetRelationCount and GetRelation, even those that
    // CreateRelation made.
    st.foundOnly.insert(found.begin(), found.end());
    return kResultOk;
  });
}

}  // namespace GRL
