// The entity functions every class shares: class, liveness, deletion, copy, identifier and
// partition.
#include "entities.h"

#include "geometry_access.h"
#include "history_rebind.h"

#include <Geom_Geometry.hxx>

#include <algorithm>

namespace qzk {

// Looks the tag up in the session, then finds the body that holds it: the tag itself for a body
// (index -1), the slot's owner for anything else. Use ref only on success, since some fields are
// already set when the last check fails. Its bd and v are borrowed from the body's current data,
// so after a rebind keep the body's tag and look the data up again.
QZ_error_t resolve(const Session &s, QZ_tag_t tag, int cls, TopoRef *ref) {
  const Slot *sl = s.find(tag);
  if (!sl) return QZ_ERROR_not_an_entity;
  // With cls 0 any topology passes but geometry does not; attached geometry is found only by
  // naming its exact class.
  if (cls ? sl->cls != cls : !is_topol_class(sl->cls)) return QZ_ERROR_wrong_class;
  ref->cls = sl->cls;
  if (sl->cls == QZ_CLASS_body) {
    ref->body = tag;
    ref->bd = data_of<BodyData>(sl);
    ref->index = -1;
  } else {
    ref->body = sl->owner;
    ref->bd = body_data(s, sl->owner);
    ref->index = ref->bd ? ref->bd->index_of(tag, *sl) : sl->index;
  }
  if (!ref->bd) return QZ_ERROR_not_an_entity;
  ref->v = ref->bd->view.get();
  return QZ_ERROR_no_errors;
}

// Negative indices mean no entity and are dropped, so the result can be shorter than n and need
// not line up with the input: with table {10, 11, 12}, indices {2, -1, 0} give {12, 10}. Other
// indices must lie inside the table, as they are not checked.
std::vector<QZ_tag_t> tags_of(const std::vector<QZ_tag_t> &table, const int *indices, size_t n) {
  std::vector<QZ_tag_t> out;
  out.reserve(n);
  for (size_t k = 0; k < n; ++k)
    if (indices[k] >= 0) out.push_back(table[indices[k]]);
  return out;
}

}  // namespace qzk

using namespace qzk;

extern "C" QZ_error_t QZ_ENTITY_ask_class(QZ_tag_t entity, QZ_class_t *klass) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!klass) return QZ_ERROR_bad_argument;
    const Slot *sl = s.find(entity);
    if (!sl) return QZ_ERROR_not_an_entity;
    *klass = sl->cls;
    return QZ_ERROR_no_errors;
  });
}

// The one query here for which a dead or unknown tag is an answer, false, and not an error.
extern "C" QZ_error_t QZ_ENTITY_is(QZ_tag_t entity, QZ_logical_t *is_entity) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!is_entity) return QZ_ERROR_bad_argument;
    *is_entity = s.find(entity) ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ENTITY_is_topol(QZ_tag_t entity, QZ_logical_t *is_topol) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!is_topol) return QZ_ERROR_bad_argument;
    const Slot *sl = s.find(entity);
    if (!sl) return QZ_ERROR_not_an_entity;
    *is_topol = is_topol_class(sl->cls) ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}

namespace {

// Decides by class alone whether an entity may be deleted by itself. Faces, edges and other
// topology below a body are refused, and a negative index is what marks geometry as not attached
// to topology.
QZ_error_t check_deletable(const Session &s, QZ_tag_t t) {
  const Slot *sl = s.find(t);
  if (!sl) return QZ_ERROR_not_an_entity;
  if (sl->cls == QZ_CLASS_body || sl->cls == QZ_CLASS_assembly || sl->cls == QZ_CLASS_group ||
      sl->cls == QZ_CLASS_transf || sl->cls == QZ_CLASS_attrib || sl->cls == QZ_CLASS_pmark)
    return QZ_ERROR_no_errors;
  // Geometry attached to topology goes with its owner; construction geometry may go.
  if (is_geom_class(sl->cls) && (sl->index < 0)) return QZ_ERROR_no_errors;
  return QZ_ERROR_wrong_class;
}

}  // namespace


extern "C" QZ_error_t QZ_ENTITY_delete(int n_entities, const QZ_tag_t *entities) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_entities < 0 || (n_entities > 0 && !entities)) return QZ_ERROR_bad_argument;
    // The whole list is checked before the first deletion, so a bad tag in last place is refused
    // while everything ahead of it still exists.
    for (int i = 0; i < n_entities; ++i)
      if (QZ_error_t e = check_deletable(s, entities[i])) return e;
    for (int i = 0; i < n_entities; ++i) {
      QZ_tag_t t = entities[i];
      // Looked up afresh on each turn, because an earlier deletion may have taken this entity
      // along: a body listed before its own attribute has already deleted it.
      const Slot *sl = s.find(t);
      if (!sl) continue;  // listed twice
      switch (sl->cls) {
        case QZ_CLASS_body:
          erase_body(s, t);
          break;
        case QZ_CLASS_assembly:
          erase_assembly(s, t);
          break;
        case QZ_CLASS_attrib:
          detach_attrib(s, t);
          break;
        case QZ_CLASS_pmark:
          delete_pmark(s, t);
          break;
        case QZ_CLASS_group:
          erase_entity(s, t);
          break;
        default:
          if (sl->owner) {  // construction geometry leaves its part
            const Slot *ps = s.find(sl->owner);
            if (const BodyData *bd = data_of<BodyData>(ps)) {
              // The body's data is read-only here, so a changed copy is put in its place, and
              // whoever still holds the old data keeps the old construction list. The owner is
              // read from the entity's slot, which is why the entity itself is erased last.
              auto nb = std::make_shared<BodyData>(*bd);
              nb->construction.erase(std::remove(nb->construction.begin(), nb->construction.end(), t),
                                     nb->construction.end());
              s.edit(sl->owner).data = nb;
            }
          }
          erase_entity(s, t);
      }
    }
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ENTITY_copy(QZ_tag_t entity, QZ_tag_t *copy) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!copy) return QZ_ERROR_bad_argument;
    *copy = 0;
    const Slot *sl = s.find(entity);
    if (!sl) return QZ_ERROR_not_an_entity;
    if (sl->cls == QZ_CLASS_body) {
      const BodyData *bd = data_of<BodyData>(sl);
      RebindRequest req;
      // The shape is duplicated with a history from old sub-shapes to new, and rebind in copy mode
      // makes the new body from both. One shape goes in, so the first body that comes out is the
      // copy.
      req.sources = {entity};
      req.mode = RebindMode::copy;
      req.results = {copy_shape(bd->shape, &req.history)};
      RebindOutcome out;
      if (QZ_error_t e = rebind(s, req, &out)) return e;
      *copy = out.bodies.at(0);
      return QZ_ERROR_no_errors;
    }
    // Tried before the general geometry branch, which handles only points, curves and surfaces. A
    // zero tag from copy_spcurve is reported as a wrong class.
    if (sl->cls == QZ_CLASS_spcurve && sl->index < 0) {
      *copy = copy_spcurve(s, entity);
      return *copy ? QZ_ERROR_no_errors : QZ_ERROR_wrong_class;
    }
    // Attached geometry is accepted as well as construction geometry. Curves and surfaces are
    // duplicated with Copy, so the new entity shares no geometry object with the source.
    if (is_geom_class(sl->cls)) {
      Handle(Geom_Geometry) g;
      if (sl->cls == QZ_CLASS_point) {
        gp_Pnt p;
        if (QZ_error_t e = get_point(s, entity, &p)) return e;
        g = make_point(p);
      } else if (is_curve_class(sl->cls)) {
        Handle(Geom_Curve) c;
        if (QZ_error_t e = get_curve(s, entity, &c)) return e;
        g = c->Copy();
      } else {
        Handle(Geom_Surface) f;
        if (QZ_error_t e = get_surface(s, entity, &f)) return e;
        g = f->Copy();
      }
      *copy = add_geometry(s, g, sl->cls == QZ_CLASS_trcurve);
      return QZ_ERROR_no_errors;
    }
    if (sl->cls == QZ_CLASS_transf) {
      Slot c;
      c.cls = QZ_CLASS_transf;
      // The copy goes into the current partition, which need not be the one the source is in.
      c.partition = s.current_partition;
      // Both entities point at the same data, so it must be replaced and never changed in place.
      c.data = sl->data;
      *copy = s.add(c);
      return QZ_ERROR_no_errors;
    }
    return QZ_ERROR_wrong_class;
  });
}

extern "C" QZ_error_t QZ_ENTITY_ask_identifier(QZ_tag_t entity, int *identifier) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!identifier) return QZ_ERROR_bad_argument;
    if (!s.find(entity)) return QZ_ERROR_not_an_entity;
    *identifier = entity;  // tags are never reused, so they serve as identifiers
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ENTITY_ask_partition(QZ_tag_t entity, QZ_tag_t *partition) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!partition) return QZ_ERROR_bad_argument;
    const Slot *sl = s.find(entity);
    if (!sl) return QZ_ERROR_not_an_entity;
    *partition = sl->partition;
    return QZ_ERROR_no_errors;
  });
}

// Since an identifier is the tag itself, this is a lookup followed by a filter. An unknown
// identifier, another part's entity or a class that does not match leaves the entity 0 without an
// error; only a bad argument or a part that fails the body check is reported.
extern "C" QZ_error_t QZ_PART_find_entity_by_ident(QZ_tag_t part, QZ_class_t klass, int identifier, QZ_tag_t *entity) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!entity) return QZ_ERROR_bad_argument;
    *entity = 0;
    if (QZ_error_t e = need(s, part, QZ_CLASS_body, nullptr)) return e;
    const Slot *sl = s.find(identifier);
    if (!sl) return QZ_ERROR_no_errors;
    // The part counts as its own member, so its own identifier finds it when klass is the body
    // class.
    bool in_part = identifier == part || sl->owner == part;
    // The general curve and surface classes match every kind of curve or surface; any other class
    // must match exactly.
    bool cls_ok = sl->cls == klass || (klass == QZ_CLASS_curve && is_curve_class(sl->cls)) ||
                  (klass == QZ_CLASS_surf && is_surf_class(sl->cls));
    // Attributes are left out even when klass asks for them.
    if (in_part && cls_ok && sl->cls != QZ_CLASS_attrib) *entity = identifier;
    return QZ_ERROR_no_errors;
  });
}
