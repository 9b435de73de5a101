// The session, its entity table, the entry guard, kernel memory and the session switches.
#include "kernel_extras.h"
#include "kernel_internal.h"
#include "entities.h"

#include <qz/qz_ext.h>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <Standard_Version.hxx>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <new>
#include <memory_resource>
#include <unordered_map>

namespace qzk {
namespace {

// Holds the one session of the process and the services that entry points share. Session::get
// creates the session on first use, entities live in slots found by tag, and changes made through
// add, edit and erase raise the version of the partition concerned. Failures pass through
// report_failure, which records the last one and calls the registered handler. Arrays handed to
// callers are recorded by kernel_alloc and given back by QZ_MEMORY_free, independently of the
// session. The armed failures also live outside the session and outlast a stop.
std::unique_ptr<Session> g_session;
// Tags are never reused, not even by a session started after a stop.
QZ_tag_t g_next_tag = kFirstTag;
// Looked up by the calling function's name on every entry: compared as it comes, not copied.
std::map<std::string, std::deque<QZ_error_t>, std::less<>> g_armed;
// Entries queued over all of g_armed: with none, every call passes without looking its name up
// (every call and many steps inside calls ask).
size_t g_armed_entries = 0;
// Arrays handed to callers, with their sizes: a caller asks thousands of short lists in one
// operation and gives each back at once, so blocks and their entries come from pools that keep
// what was given back for the next list, not from the process heap each time. Declared first,
// let go last.
std::pmr::unsynchronized_pool_resource g_pool;
std::pmr::unordered_map<void *, size_t> g_memory(&g_pool);
// The arrays themselves come from the heap when sanitized, so that a read after QZ_MEMORY_free
// or past an array's end is caught.
std::pmr::memory_resource *arrays() { return kSanitized ? std::pmr::new_delete_resource() : &g_pool; }

}  // namespace

// Continues from the number Session::stop saved. If a session stopped with 120 as its next tag,
// the default partition of the following one gets tag 120.
Session::Session() : next_tag(g_next_tag) {}

// The first call builds the session and fills in what it starts with: a default partition, which
// is also the current one, and the attribute definition for edges that must not merge. Later calls
// just return it.
Session &Session::get() {
  if (!g_session) {
    g_session.reset(new Session());
    Session &s = *g_session;
    Slot p;
    p.cls = QZ_CLASS_partition;
    s.default_partition = s.current_partition = s.add(p);
    // touch raises versions only for partitions listed here, so the entry has to exist before
    // changes in the partition can be counted.
    s.partitions[s.default_partition] = PartitionInfo{};
    auto no_merge = std::make_shared<AttdefData>();
    no_merge->name = QZ_ATTDEF_no_merge_name;
    no_merge->owner_types = {QZ_CLASS_edge};
    Slot d;
    d.cls = QZ_CLASS_attdef;
    d.data = no_merge;
    // The definition is reachable by name as well as by tag, and both lead to the same entity.
    s.attdef_by_name[no_merge->name] = s.add(d);
  }
  return *g_session;
}

// Looks without creating, unlike get.
bool Session::running() { return g_session != nullptr; }
// The tag counter is saved before the session is destroyed, because it lives in the session while
// that runs. Without a session the saved counter stays as it is. The recorded caller arrays are
// left alone.
void Session::stop() {
  if (g_session) g_next_tag = g_session->next_tag;
  g_session.reset();
}

// Raises the version of a partition. Tag 0, meaning no partition, and tags that are not partitions
// are ignored.
void Session::touch(QZ_tag_t partition) {
  if (!partition) return;
  auto it = partitions.find(partition);
  if (it != partitions.end()) ++it->second.version;
}

// The way to get a slot for writing. The version rises for the partition the slot belongs to at
// this moment, so code that moves an entity to another partition must touch the new one itself.
Slot &Session::edit(QZ_tag_t tag) {
  Slot &s = slots.edit(tag);
  touch(s.partition);
  return s;
}

QZ_tag_t Session::new_tag() { return next_tag++; }

// The partition is read before the slot is moved into the table. The new tag comes from the
// counter, so it cannot collide with an erased entity's tag.
QZ_tag_t Session::add(Slot slot) {
  QZ_tag_t t = new_tag();
  touch(slot.partition);
  slots.edit(t) = std::move(slot);
  return t;
}

void Session::erase(QZ_tag_t tag) {
  if (!slots.find(tag)) return;
  // The slot is emptied, and its tag is not handed out again. edit raises the version from the old
  // contents before the empty slot overwrites them.
  edit(tag) = Slot{};
}

// Returns null both for an unknown tag and for an entity that is not a body, so callers need one
// check.
const BodyData *body_data(const Session &s, QZ_tag_t body) {
  const Slot *sl = s.find(body);
  return sl && sl->cls == QZ_CLASS_body ? data_of<BodyData>(sl) : nullptr;
}

// These tests rely on the numeric order of the class codes: a new class belongs to a group only if
// its code falls within the group's range. Fin and region lie outside the topology range and are
// named singly.
bool is_topol_class(int c) { return (c >= QZ_CLASS_vertex && c <= QZ_CLASS_body) || c == QZ_CLASS_fin || c == QZ_CLASS_region; }
bool is_curve_class(int c) { return c >= QZ_CLASS_line && c <= QZ_CLASS_trcurve; }
bool is_surf_class(int c) { return c >= QZ_CLASS_plane && c <= QZ_CLASS_fsurf; }
bool is_geom_class(int c) { return c == QZ_CLASS_point || is_curve_class(c) || is_surf_class(c); }

// Checks that a tag exists and has the wanted class. Class 0 accepts anything, and the curve and
// surface classes stand for their whole groups: a line passes when a curve is asked for. slot is
// optional and is written only on success.
QZ_error_t need(const Session &s, QZ_tag_t tag, int cls, const Slot **slot) {
  const Slot *sl = s.find(tag);
  if (!sl) return QZ_ERROR_not_an_entity;
  bool ok = cls == 0 || sl->cls == cls || (cls == QZ_CLASS_curve && is_curve_class(sl->cls)) ||
            (cls == QZ_CLASS_surf && is_surf_class(sl->cls));
  if (!ok) return QZ_ERROR_wrong_class;
  if (slot) *slot = sl;
  return QZ_ERROR_no_errors;
}

// Takes the next queued entry for this function, if there is one. With the queue {no error, no
// error, code}, the first two calls pass and the third gets the code. A pass uses up an entry too,
// so the total goes down either way.
QZ_error_t injected_failure(const char *function) {
  if (g_armed_entries == 0) return QZ_ERROR_no_errors;
  auto it = g_armed.find(std::string_view(function));
  if (it == g_armed.end() || it->second.empty()) return QZ_ERROR_no_errors;
  QZ_error_t code = it->second.front();
  it->second.pop_front();
  --g_armed_entries;
  return code;
}

namespace {
bool g_passable = false;       // the failure being reported leaves nothing the caller needs
bool g_last_passable = false;  // and so did the last one reported
}  // namespace

// Applies to the next failure reported, so it has to be called before report_failure.
void mark_failure_passable() { g_passable = true; }

void report_failure(const char *function, QZ_error_t code) {
  Session &s = Session::get();
  s.last_error = QZ_ERROR_sf_t{function, code};
  g_last_passable = g_passable;
  // The mark is moved to the last failure and then cleared, or a later unrelated failure would
  // count as passable too.
  g_passable = false;
  // The handler runs last, when the error and its passable flag are both in place.
  if (s.callbacks.handler) s.callbacks.handler(&s.last_error);
}

// Must be called from inside a catch block: the bare throw raises the current exception again to
// sort it by type, and without one the program would end. Running out of memory keeps a code of
// its own, and everything else becomes the general exception code.
QZ_error_t code_of_current_exception() {
  try {
    throw;
  } catch (const std::bad_alloc &) {
    return QZ_ERROR_memory_full;
  } catch (const Standard_Failure &) {
    return QZ_ERROR_exception;
  } catch (...) {
    return QZ_ERROR_exception;
  }
}

void *kernel_alloc(size_t bytes) {
  // A request for zero bytes still gets a block with its own address, which can be recorded and
  // freed like the others.
  if (!bytes) bytes = 1;
  void *p = arrays()->allocate(bytes, alignof(std::max_align_t));
  try {
    g_memory.emplace(p, bytes);
  } catch (...) {
    // An array that is not recorded could not be freed by the caller, so it is given back before
    // the exception goes on.
    arrays()->deallocate(p, bytes, alignof(std::max_align_t));
    throw;
  }
  return p;
}

QZ_error_t out_logicals(const std::vector<bool> &v, QZ_logical_t **arr) {
  if (!arr) return QZ_ERROR_no_errors;
  // std::vector<bool> packs its values into bits and has no plain array to copy from, so they are
  // widened first.
  std::vector<QZ_logical_t> l(v.begin(), v.end());
  int n = 0;
  return out_array(l, &n, arr);
}

// ---- deletion shared by the entity functions, the rebinder and the marks ----

void erase_attribs_of(Session &s, QZ_tag_t owner) {
  const Slot *o = s.find(owner);
  if (!o || !o->attribs) return;
  // Holding the list by its own pointer keeps it alive while the slots change during the loop.
  auto list = o->attribs;
  for (QZ_tag_t a : *list) s.erase(a);
  s.edit(owner).attribs.reset();
}

// Attributes go first because their list is stored in the owner's slot, which erase empties.
void erase_entity(Session &s, QZ_tag_t tag) {
  erase_attribs_of(s, tag);
  s.erase(tag);
}

// Removes a body with its groups, its parts and their attributes. The body's own slot goes last,
// since its data supplies the tags of the parts. A tag that is not a body is ignored.
void erase_body(Session &s, QZ_tag_t body) {
  const BodyData *bd = body_data(s, body);
  if (!bd) return;
  erase_groups_of(s, body);  // also for bodies consumed inside an operation
  std::shared_ptr<const Data> keep = s.find(body)->data;  // the arrays below live in it
  bd->for_each_tag_list([&](const std::vector<QZ_tag_t> &v) {
    for (QZ_tag_t t : v)
      if (t) erase_entity(s, t);
  });
  erase_entity(s, body);
}

void detach_attrib(Session &s, QZ_tag_t attrib) {
  const Slot *a = s.find(attrib);
  if (!a) return;
  const Slot *o = s.find(a->owner);
  if (o && o->attribs) {
    // The list is shared by pointer, so a changed copy replaces it and other holders keep seeing
    // the old one. With {11, 12}, detaching 11 leaves {12}, and detaching 12 after that leaves
    // null instead of an empty list.
    auto list = std::make_shared<AttribList>(*o->attribs);
    list->erase(std::remove(list->begin(), list->end(), attrib), list->end());
    s.edit(a->owner).attribs = list->empty() ? nullptr : list;
  }
  // Reached even when the owner is gone, so the attribute itself is erased in either case.
  s.erase(attrib);
}

}  // namespace qzk

using namespace qzk;

// ---- memory ----

extern "C" QZ_error_t QZ_MEMORY_alloc(size_t n_bytes, void **memory) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!memory) return QZ_ERROR_bad_argument;
    *memory = kernel_alloc(n_bytes);
    return QZ_ERROR_no_errors;
  });
}

// Accepts null as nothing to do. A pointer that is not on record, such as one into the middle of
// an array, is refused and not passed to the allocator.
extern "C" QZ_error_t QZ_MEMORY_free(void *memory) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!memory) return QZ_ERROR_no_errors;
    auto it = g_memory.find(memory);
    if (it == g_memory.end()) return QZ_ERROR_bad_argument;
    // The size is read before the entry is erased, because deallocate needs the same size and
    // alignment as allocate was given.
    const size_t bytes = it->second;
    g_memory.erase(it);
    arrays()->deallocate(memory, bytes, alignof(std::max_align_t));
    return QZ_ERROR_no_errors;
  });
}

// ---- session ----

extern "C" QZ_error_t QZ_SESSION_start(void) {
  // The body is empty because run supplies a session, which is all that starting one requires.
  // Calling it again while a session runs keeps that session.
  return run(__func__, [&](Session &) { return QZ_ERROR_no_errors; });
}

// Does not go through run, which would need a session just to stop it. Armed failures are
// therefore asked for by hand, and when one fires the session stays up.
extern "C" QZ_error_t QZ_SESSION_stop(void) {
  QZ_error_t code = injected_failure(__func__);
  if (code) return code;
  Session::stop();
  return QZ_ERROR_no_errors;
}

// Also avoids run, so that asking does not bring a session into being.
extern "C" QZ_error_t QZ_SESSION_is_running(QZ_logical_t *running) {
  if (!running) return QZ_ERROR_bad_argument;
  *running = Session::running() ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  return QZ_ERROR_no_errors;
}

extern "C" QZ_error_t QZ_SESSION_ask_kernel_version(int *major, int *minor, int *build) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    // All three outputs are required, and none is written if one is missing.
    if (!major || !minor || !build) return QZ_ERROR_bad_argument;
    *major = OCC_VERSION_MAJOR;
    *minor = OCC_VERSION_MINOR;
    *build = OCC_VERSION_MAINTENANCE;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SESSION_ask_smp(QZ_SESSION_smp_t *smp) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!smp) return QZ_ERROR_bad_argument;
    *smp = s.smp;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SESSION_set_smp(const QZ_SESSION_smp_t *smp) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    // The whole setting is checked before it is stored, so a refused call leaves the old one in
    // force. At least one thread is required even when the state is off.
    if (!smp || (smp->state != QZ_smp_off && smp->state != QZ_smp_on) || smp->n_threads < 1)
      return QZ_ERROR_bad_argument;
    s.smp = *smp;
    return QZ_ERROR_no_errors;
  });
}

namespace {
// Shared body of the switch queries. field is a pointer to the Session member, and fn is the
// public function's name, so failures are armed and reported under that name and not under this
// helper's.
template <class Field>
QZ_error_t ask_switch(const char *fn, Field field, QZ_logical_t *out) {
  return run(fn, [&](Session &s) -> QZ_error_t {
    if (!out) return QZ_ERROR_bad_argument;
    *out = s.*field;
    return QZ_ERROR_no_errors;
  });
}
template <class Field>
QZ_error_t set_switch(const char *fn, Field field, QZ_logical_t value) {
  return run(fn, [&](Session &s) -> QZ_error_t {
    // The value comes from C callers and could be any number, so only the two logical values are
    // let through.
    if (value != QZ_LOGICAL_false && value != QZ_LOGICAL_true) return QZ_ERROR_bad_argument;
    s.*field = value;
    return QZ_ERROR_no_errors;
  });
}
}  // namespace

extern "C" QZ_error_t QZ_SESSION_ask_check_arguments(QZ_logical_t *check) {
  return ask_switch(__func__, &Session::check_arguments, check);
}
extern "C" QZ_error_t QZ_SESSION_set_check_arguments(QZ_logical_t check) {
  return set_switch(__func__, &Session::check_arguments, check);
}
extern "C" QZ_error_t QZ_SESSION_ask_general_topology(QZ_logical_t *general) {
  return ask_switch(__func__, &Session::general_topology, general);
}
extern "C" QZ_error_t QZ_SESSION_set_general_topology(QZ_logical_t general) {
  return set_switch(__func__, &Session::general_topology, general);
}
extern "C" QZ_error_t QZ_SESSION_ask_check_self_int(QZ_logical_t *check) {
  return ask_switch(__func__, &Session::check_self_int, check);
}
extern "C" QZ_error_t QZ_SESSION_set_check_self_int(QZ_logical_t check) {
  return set_switch(__func__, &Session::check_self_int, check);
}

extern "C" QZ_error_t QZ_SESSION_ask_precision(double *precision) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!precision) return QZ_ERROR_bad_argument;
    *precision = Precision::Confusion();
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SESSION_ask_angle_precision(double *precision) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!precision) return QZ_ERROR_bad_argument;
    *precision = Precision::Angular();
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SESSION_ask_callbacks(QZ_SESSION_callbacks_t *callbacks) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!callbacks) return QZ_ERROR_bad_argument;
    *callbacks = s.go_callbacks;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SESSION_register_callbacks(const QZ_SESSION_callbacks_t *callbacks) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!callbacks) return QZ_ERROR_bad_argument;
    // Kept apart from the error callbacks, which have their own pair of functions and their own
    // member.
    s.go_callbacks = *callbacks;
    return QZ_ERROR_no_errors;
  });
}

// ---- errors ----

extern "C" QZ_error_t QZ_ERROR_ask_callbacks(QZ_ERROR_callbacks_t *callbacks) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!callbacks) return QZ_ERROR_bad_argument;
    *callbacks = s.callbacks;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ERROR_register_callbacks(const QZ_ERROR_callbacks_t *callbacks) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!callbacks) return QZ_ERROR_bad_argument;
    // report_failure calls the handler stored here. Registering a structure with a null handler
    // turns the calls off.
    s.callbacks = *callbacks;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ERROR_ask_last(QZ_ERROR_sf_t *error) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!error) return QZ_ERROR_bad_argument;
    *error = s.last_error;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ERROR_ask_last_passable(QZ_logical_t *may_pass_over) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!may_pass_over) return QZ_ERROR_bad_argument;
    *may_pass_over = s.last_error.code && g_last_passable ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}

// ---- test support ----

extern "C" QZ_error_t QZ_TEST_fail_next(const char *function, QZ_error_t code) {
  // Works without run, so arming neither starts a session nor uses up an armed entry. Code 0 is
  // refused because it stands for a pass in the queue.
  if (!function || !*function || !code) return QZ_ERROR_bad_argument;
  g_armed[function].push_back(code);
  ++g_armed_entries;
  return QZ_ERROR_no_errors;
}

// The passes are queued as no-error entries ahead of the code, so a later QZ_TEST_fail_next of
// the same name still comes after them.
extern "C" QZ_error_t QZ_TEST_fail_after(const char *function, int n_passes, QZ_error_t code) {
  if (!function || !*function || !code || n_passes < 0 || n_passes > 1000000) return QZ_ERROR_bad_argument;
  std::deque<QZ_error_t> &queue = g_armed[function];
  queue.insert(queue.end(), static_cast<size_t>(n_passes), QZ_ERROR_no_errors);
  queue.push_back(code);
  // Passes count as entries too: 2 passes and a code add 3. The total must match the queues, since
  // injected_failure skips the lookup when it reads 0.
  g_armed_entries += static_cast<size_t>(n_passes) + 1;
  return QZ_ERROR_no_errors;
}

// The queues and their total are reset together to keep them in step.
extern "C" QZ_error_t QZ_TEST_clear_failures(void) {
  g_armed.clear();
  g_armed_entries = 0;
  return QZ_ERROR_no_errors;
}
