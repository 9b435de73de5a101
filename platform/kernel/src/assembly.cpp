// Assemblies and instances: session entities in the current partition, so marks roll them back
// with everything else. An instance names its part; a part deleted later simply has no
// instances to report, and an instance of it answers the dead tag.
#include "entities.h"
#include "geometry_access.h"

#include <qz/qz_assembly.h>

#include <algorithm>

using namespace qzk;

namespace {

// Builds, queries and erases assemblies, whose data lists instance tags, while each instance's
// data names its assembly, its part and an optional transform. Adding an instance first checks
// that the part does not already contain the assembly; the recursive containment walk relies on
// that to end. The assembly's list is changed by swapping in a new data object through `edit`, not
// by altering the shared one. Erasing an assembly takes its instances and their transforms with it
// but leaves the placed parts alone.
struct AssemblyData : Data {
  std::vector<QZ_tag_t> instances;
};

struct InstanceData : Data {
  // `transf` stays 0 when no transform was given; otherwise it tags a copy made for this instance.
  QZ_tag_t assembly = 0, part = 0, transf = 0;
};

const AssemblyData *assembly_of(const Session &s, QZ_tag_t tag) { return data_of<AssemblyData>(s.find(tag)); }

// True when `inner` is `outer` or is placed, at any depth, inside it.
bool contains(const Session &s, QZ_tag_t outer, QZ_tag_t inner) {
  if (outer == inner) return true;
  const AssemblyData *a = assembly_of(s, outer);
  // A body has no instance list, so the descent ends here.
  if (!a) return false;
  for (QZ_tag_t i : a->instances)
    if (const InstanceData *d = data_of<InstanceData>(s.find(i)); d && contains(s, d->part, inner)) return true;
  return false;
}

}  // namespace

void qzk::erase_assembly(Session &s, QZ_tag_t assembly) {
  const Slot *as = s.find(assembly);
  const AssemblyData *a = data_of<AssemblyData>(as);
  if (!a) return;
  std::shared_ptr<const Data> keep = as->data;  // the instance list lives in it
  for (QZ_tag_t i : a->instances) {
    const InstanceData *d = data_of<InstanceData>(s.find(i));
    if (!d) continue;
    // The transform goes before its instance, because `d` points into the data of the slot erased
    // next.
    if (d->transf && s.find(d->transf)) erase_entity(s, d->transf);  // the instance's own copy
    erase_entity(s, i);
  }
  erase_groups_of(s, assembly);
  erase_entity(s, assembly);
}

extern "C" QZ_error_t QZ_ASSEMBLY_create_empty(QZ_tag_t *assembly) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!assembly) return QZ_ERROR_bad_argument;
    Slot sl;
    sl.cls = QZ_CLASS_assembly;
    sl.partition = s.current_partition;
    sl.data = std::make_shared<AssemblyData>();
    *assembly = s.add(sl);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ASSEMBLY_add_instance(QZ_tag_t assembly, QZ_tag_t part, QZ_tag_t transf, QZ_tag_t *instance) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!instance) return QZ_ERROR_bad_argument;
    *instance = 0;
    const Slot *as;
    if (QZ_error_t e = need(s, assembly, QZ_CLASS_assembly, &as)) return e;
    const Slot *ps = s.find(part);
    if (!ps) return QZ_ERROR_not_an_entity;
    if (ps->cls != QZ_CLASS_body && ps->cls != QZ_CLASS_assembly) return QZ_ERROR_wrong_class;
    // Refuses cycles: if A holds B and B holds C, adding A to C finds C inside A and fails. Adding
    // an assembly to itself fails likewise.
    if (contains(s, part, assembly)) return QZ_ERROR_bad_argument;
    // Taken now so that nothing reads through `as` once slots are added below.
    const QZ_tag_t partition = as->partition;
    auto d = std::make_shared<InstanceData>();
    d->assembly = assembly;
    d->part = part;
    if (transf) {
      gp_Trsf t;
      // The caller's transform is read by value into a new entity, so the instance does not depend
      // on the tag passed in. An error here returns before anything is added.
      if (QZ_error_t e = get_transf(s, transf, &t)) return e;
      auto td = std::make_shared<TransfData>();
      td->trsf = t;
      Slot ts;
      ts.cls = QZ_CLASS_transf;
      ts.partition = partition;
      ts.data = td;
      d->transf = s.add(ts);
    }
    Slot is;
    is.cls = QZ_CLASS_instance;
    is.owner = assembly;
    is.partition = partition;
    is.data = d;
    *instance = s.add(is);
    // Looked up afresh after the adds, then copied whole; appending keeps instances in the order
    // they were added.
    auto na = std::make_shared<AssemblyData>(*assembly_of(s, assembly));
    na->instances.push_back(*instance);
    s.edit(assembly).data = na;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ASSEMBLY_ask_instances(QZ_tag_t assembly, int *n_instances, QZ_tag_t **instances) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need(s, assembly, QZ_CLASS_assembly, nullptr)) return e;
    return out_array(assembly_of(s, assembly)->instances, n_instances, instances);
  });
}

extern "C" QZ_error_t QZ_INSTANCE_ask(QZ_tag_t instance, QZ_INSTANCE_sf_t *instance_sf) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!instance_sf) return QZ_ERROR_bad_argument;
    const Slot *sl;
    if (QZ_error_t e = need(s, instance, QZ_CLASS_instance, &sl)) return e;
    // The part is reported as stored, even if since deleted, while a transform no longer found is
    // reported as 0.
    const InstanceData *d = data_of<InstanceData>(sl);
    *instance_sf = QZ_INSTANCE_sf_t{d->assembly, d->part, s.find(d->transf) ? d->transf : 0};
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PART_ask_ref_instances(QZ_tag_t part, int *n_instances, QZ_tag_t **instances) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *ps = s.find(part);
    if (!ps) return QZ_ERROR_not_an_entity;
    if (ps->cls != QZ_CLASS_body && ps->cls != QZ_CLASS_assembly) return QZ_ERROR_wrong_class;
    std::vector<QZ_tag_t> found;
    // Scans the whole tag range, so the cost follows the session's size, and results come in
    // ascending tag order. Only direct placements match: a body inside a placed subassembly
    // reports the instance within that subassembly, not the outer one.
    for (QZ_tag_t t = kFirstTag; t < s.next_tag; ++t) {
      const Slot *sl = s.find(t);
      if (!sl || sl->cls != QZ_CLASS_instance) continue;
      if (data_of<InstanceData>(sl)->part == part) found.push_back(t);
    }
    return out_array(found, n_instances, instances);
  });
}
