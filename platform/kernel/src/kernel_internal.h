// Private core of the kernel stand-in: the session, its entity table and the entry guard that
// every QZ_ function runs under.
//
// The entity table is a persistent array of slots indexed by tag: chunks of slots are shared
// between the live state and the snapshots of partition marks and copied on first write, so a
// mark costs one pointer per chunk. Slot contents are immutable shared data (bodies, geometry,
// attribute values), so a snapshot never sees a later change.
#pragma once

#include "flat_set.h"

#include <qz/qz.h>

#include <TopoDS_Shape.hxx>
#include <gp_Trsf.hxx>
#include <Geom_Geometry.hxx>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qzk {

inline constexpr QZ_tag_t kFirstTag = 1000000;
// The tightest precision an edge or vertex may have; points closer than it coincide.
inline constexpr double kSessionPrecision = 1.0e-8;

// Under AddressSanitizer memory given back goes back to the heap at once instead of to a list of
// spares, so that it stays poisoned and a read after its free or past its end is caught.
#if defined(__SANITIZE_ADDRESS__)
#define QZK_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZK_ADDRESS_SANITIZED 1
#endif
#endif
#ifdef QZK_ADDRESS_SANITIZED
inline constexpr bool kSanitized = true;
#undef QZK_ADDRESS_SANITIZED
#else
inline constexpr bool kSanitized = false;
#endif

struct TopoView;
struct Slot;

struct Data {
  virtual ~Data() = default;
};

// A number no other state of a body has had in this process: each body's data takes a fresh one
// when made, copies included, and keeps it while it lives (a slot's data is never changed once
// held), so a roll-back that brings an old state back brings its number back with it.
class ChangeStamp {
 public:
  ChangeStamp() = default;
  ChangeStamp(const ChangeStamp &) : value_(++last_) {}
  ChangeStamp &operator=(const ChangeStamp &) {
    value_ = ++last_;
    return *this;
  }
  unsigned long long value() const { return value_; }

 private:
  inline static unsigned long long last_ = 0;
  unsigned long long value_ = ++last_;
};

// A body: its shape, the kernel's view of its topology and the tags of every entity in it,
// index for index with the view's arrays.
struct BodyData : Data {
  ChangeStamp stamp;
  TopoDS_Shape shape;
  std::shared_ptr<const TopoView> view;
  std::vector<QZ_tag_t> faces, edges, vertices, loops, fins, shells, regions;
  std::vector<QZ_tag_t> surfs, curves, points;  // attached geometry, per face, edge, vertex
  std::vector<QZ_tag_t> construction;           // free geometry added to the part
  int curve_nmnl_state = QZ_BODY_curve_nmnl_off_c;
  // Topology and attached geometry whose view index is not the one their slot holds: a change
  // that only moves an entity within the view leaves its slot, and its chunk of the table, alone.
  FlatMap<QZ_tag_t, int> moved;
  // The entity's index in this body's view, of its slot as found in the body's own table.
  int index_of(QZ_tag_t tag, const Slot &slot) const;
  // Each list of entity tags in turn, topology then geometry (the body's own tag not among them).
  template <typename Visit>
  void for_each_tag_list(Visit visit) const {
    for (const auto *v : {&faces, &edges, &vertices, &loops, &fins, &shells, &regions, &surfs, &curves, &points,
                          &construction})
      visit(*v);
  }
};

struct GeomData : Data {
  Handle(Geom_Geometry) geom;
};

struct TransfData : Data {
  gp_Trsf trsf;
};

struct AttdefData : Data {
  std::string name;
  int klass = QZ_ATTDEF_class_01_c;
  std::vector<QZ_class_t> owner_types;
  std::vector<int> field_types;
  int split = QZ_ATTDEF_split_copy_c, merge = QZ_ATTDEF_merge_keep_all_c;
  int transform = QZ_ATTDEF_transform_keep_c, copy = QZ_ATTDEF_copy_keep_c;
};

struct AttribField {
  std::vector<int> ints;
  std::vector<double> doubles;  // doubles, vectors (3 each) and axes (6 each)
  std::string text;
};

struct AttribData : Data {
  QZ_tag_t attdef = 0;
  std::vector<AttribField> fields;
};

using AttribList = std::vector<QZ_tag_t>;

struct Slot {
  int cls = 0;            // 0: no entity
  QZ_tag_t owner = 0;     // owning body of topology and attached geometry; owner of an attribute
  QZ_tag_t partition = 0; // 0: belongs to the session, never rolled back
  int index = -1;         // position in the owning body's view (see BodyData::moved)
  std::shared_ptr<const Data> data;
  std::shared_ptr<const AttribList> attribs;  // creation order
};

inline int BodyData::index_of(QZ_tag_t tag, const Slot &slot) const {
  const int *m = moved.find(tag);
  return m ? *m : slot.index;
}

// Hands out blocks of one size from a short list of blocks given back: a change copies each chunk
// of the table it edits and lets go of the old copy when it is kept, so that a session of many
// small changes takes and gives back the same few blocks instead of asking the heap each time.
template <class T>
struct RecycledAlloc {
  using value_type = T;
  RecycledAlloc() = default;
  template <class U>
  RecycledAlloc(const RecycledAlloc<U> &) {}
  T *allocate(size_t n) {
    Spares &s = spares();
    if (n == 1 && s.n > 0) return static_cast<T *>(s.blocks[--s.n]);
    return static_cast<T *>(::operator new(n * sizeof(T)));
  }
  void deallocate(T *p, size_t n) {
    Spares &s = spares();
    if (n == 1 && s.n < kKept) {
      s.blocks[s.n++] = p;
      return;
    }
    ::operator delete(p);
  }
  template <class U>
  bool operator==(const RecycledAlloc<U> &) const { return true; }

 private:
  static constexpr size_t kKept = kSanitized ? 0 : 64;
  // Plain data, so that it outlives every table whatever the order of teardown (the blocks it
  // holds at the thread's end are left to the process).
  struct Spares {
    void *blocks[kKept > 0 ? kKept : 1];
    size_t n;
  };
  static Spares &spares() {
    thread_local Spares s{};
    return s;
  }
};

class SlotTable {
 public:
  // Small chunks: most changes edit a few slots each in chunks shared with a mark or an undo, and
  // the first edit of a chunk copies all of it.
  static constexpr int kChunk = 64;
  // Slots with a stamp that each edit renews: a reader that kept a chunk's stamp knows its slots
  // are as it read them while the stamp stays (an undo brings an old chunk back with its stamp).
  struct Chunk : std::array<Slot, kChunk> {
    unsigned long stamp = 0;
  };
  // What a running change needs to undo its edits: the table's size when it began and each chunk
  // it replaced, as that chunk stood before the change first edited it. Kept per change so that
  // undoing costs what the change touched, not the whole session.
  struct Undo {
    size_t size = 0;
    std::vector<std::pair<size_t, std::shared_ptr<Chunk>>> chunks;
    // The chunks' numbers, once there are more than a scan finds quickly: most changes edit a
    // few chunks and then need no set.
    FlatSet<size_t> seen;
    static constexpr size_t kScanned = 16;
    // Room for n chunks, so that noting them cannot fail.
    void reserve(size_t n) {
      chunks.reserve(n);
      if (n >= kScanned) seen.reserve(n);
    }
    // Whether chunk c is not among the chunks yet; it is from now on.
    bool first_note(size_t c) {
      if (chunks.size() < kScanned) {
        for (const auto &e : chunks)
          if (e.first == c) return false;
        return true;
      }
      if (seen.empty())
        for (const auto &e : chunks) seen.insert(e.first);
      return seen.insert(c);
    }
    // Lets go of the chunks held, keeping the room for the next change.
    void clear() {
      chunks.clear();
      seen.clear();
    }
  };

  SlotTable() = default;
  // A copy shares the blocks; the changes running on this table stay with it.
  SlotTable(const SlotTable &o) : blocks_(o.blocks_), n_chunks_(o.n_chunks_) {}
  SlotTable &operator=(const SlotTable &o) {
    blocks_ = o.blocks_;
    n_chunks_ = o.n_chunks_;
    return *this;
  }
  const Slot *find(QZ_tag_t tag) const {
    if (tag < kFirstTag) return nullptr;
    size_t i = static_cast<size_t>(tag - kFirstTag);
    const Chunk *chunk = chunk_at(i / kChunk);
    if (!chunk) return nullptr;
    const Slot &s = (*chunk)[i % kChunk];
    return s.cls ? &s : nullptr;
  }
  Slot &edit(QZ_tag_t tag) {
    size_t i = static_cast<size_t>(tag - kFirstTag);
    size_t c = i / kChunk;
    if (c >= n_chunks_) grow(c + 1);
    note(c);
    std::shared_ptr<Chunk> &chunk = own_block(c)[c % kBlock];
    if (!chunk) chunk = std::allocate_shared<Chunk>(RecycledAlloc<Chunk>());
    else if (chunk.use_count() > 1) chunk = std::allocate_shared<Chunk>(RecycledAlloc<Chunk>(), *chunk);
    chunk->stamp = ++last_stamp_;
    return (*chunk)[i % kChunk];
  }
  size_t n_chunks() const { return n_chunks_; }
  // The chunk that holds the tag's slot.
  static size_t chunk_of(QZ_tag_t tag) { return static_cast<size_t>(tag - kFirstTag) / kChunk; }
  // The stamp of the chunk holding the tag's slot, 0 when there is none. Stamps of every table
  // come from one count, so one is never given to two different states of slots.
  unsigned long stamp_of(QZ_tag_t tag) const {
    if (tag < kFirstTag) return 0;
    const Chunk *c = chunk_at(chunk_of(tag));
    return c ? c->stamp : 0;
  }
  bool same_chunk(const SlotTable &o, size_t c) const {
    if (c >= n_chunks_ || c >= o.n_chunks_) return false;
    const size_t b = c / kBlock;
    return blocks_[b] == o.blocks_[b] || chunk_at(c) == o.chunk_at(c);
  }

  // A change begins (changes nest); it ends kept or undone, the innermost first. The undo
  // records of each depth are kept for the next change at that depth, with their room.
  void begin_change() {
    if (depth_ == undos_.size()) undos_.push_back(std::make_unique<Undo>());
    Undo &undo = *undos_[depth_];
    undo.clear();
    undo.size = n_chunks_;
    ++depth_;
  }
  void keep_change() {
    Undo &done = top();
    if (depth_ > 1) {
      // The outer change's room first, while this change still runs: handing its chunks on then
      // cannot fail halfway and lose some that the outer change must put back on an undo.
      Undo &outer = *undos_[depth_ - 2];
      try {
        outer.reserve(outer.chunks.size() + done.chunks.size());
      } catch (...) {
        undo_change();  // a change that cannot be handed on is put back whole
        throw;
      }
      --depth_;
      for (auto &[c, old] : done.chunks)
        if (c < outer.size && outer.first_note(c)) outer.chunks.emplace_back(c, std::move(old));
    } else {
      --depth_;
    }
    done.clear();  // the old chunks go now, so that the next edit of them copies nothing
  }
  void undo_change() {
    Undo *done = &top();
    --depth_;
    for (auto &[c, old] : done->chunks) {
      if (c >= n_chunks_) grow(c + 1);
      own_block(c)[c % kBlock] = std::move(old);
    }
    shrink(done->size);
    done->clear();
  }

 private:
  // Chunks are held in blocks of kBlock, shared like the chunks: a mark copies one pointer per
  // block, and an edit copies the one block it goes through when a mark holds it.
  static constexpr size_t kBlock = 64;
  using Block = std::array<std::shared_ptr<Chunk>, kBlock>;

  const std::shared_ptr<Chunk> *chunk_ptr_at(size_t c) const {
    if (c >= n_chunks_) return nullptr;
    const std::shared_ptr<Block> &b = blocks_[c / kBlock];
    return b ? &(*b)[c % kBlock] : nullptr;
  }
  const Chunk *chunk_at(size_t c) const {
    const std::shared_ptr<Chunk> *p = chunk_ptr_at(c);
    return p ? p->get() : nullptr;
  }
  Block &own_block(size_t c) {
    std::shared_ptr<Block> &b = blocks_[c / kBlock];
    if (!b) b = std::make_shared<Block>();
    else if (b.use_count() > 1) b = std::make_shared<Block>(*b);
    return *b;
  }
  void grow(size_t n) {
    blocks_.resize((n + kBlock - 1) / kBlock);
    n_chunks_ = n;
  }
  // Drops the chunks from n on, as if the table had never grown past n.
  void shrink(size_t n) {
    if (n >= n_chunks_) return;
    for (size_t c = n; c < n_chunks_ && c < ((n + kBlock - 1) / kBlock) * kBlock; ++c)
      if (chunk_ptr_at(c) && *chunk_ptr_at(c)) own_block(c)[c % kBlock].reset();
    blocks_.resize((n + kBlock - 1) / kBlock);
    n_chunks_ = n;
  }
  // The chunk as it stood before the innermost running change first edited it.
  void note(size_t c) {
    if (depth_ == 0) return;
    Undo &u = top();
    if (c < u.size && u.first_note(c)) {
      const std::shared_ptr<Chunk> *p = chunk_ptr_at(c);
      u.chunks.emplace_back(c, p ? *p : nullptr);
    }
  }
  std::vector<std::shared_ptr<Block>> blocks_;
  size_t n_chunks_ = 0;
  // The innermost running change's record; undos_[0, depth_) are the running changes'.
  Undo &top() { return *undos_[depth_ - 1]; }
  std::vector<std::unique_ptr<Undo>> undos_;  // per depth of nesting, kept with their room
  size_t depth_ = 0;
  inline static unsigned long last_stamp_ = 0;
};

struct MarkInfo {
  QZ_tag_t partition = 0;
  SlotTable snapshot;
};

struct PartitionInfo {
  QZ_tag_t current_mark = 0;
  unsigned long version = 0;
  unsigned long version_at_mark = 0;
};

// Hashes a name as it comes, so a look-up by a caller's C string copies nothing.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

class Session {
 public:
  static Session &get();
  static bool running();
  static void stop();

  SlotTable slots;
  QZ_tag_t next_tag = kFirstTag;
  QZ_tag_t current_partition = 0;
  QZ_tag_t default_partition = 0;
  std::map<QZ_tag_t, MarkInfo> marks;
  std::map<QZ_tag_t, PartitionInfo> partitions;
  std::unordered_map<std::string, QZ_tag_t, NameHash, std::equal_to<>> attdef_by_name;
  // Every tag that was made a body and may be one now (a rollback or a mark can bring a body
  // back): the body enquiries walk these instead of every tag ever handed out.
  std::set<QZ_tag_t> body_tags;
  // Every group made, under its part, in the order made (groups.cpp).
  std::unordered_map<QZ_tag_t, std::vector<QZ_tag_t>> groups_by_part;

  QZ_logical_t check_arguments = QZ_LOGICAL_true;
  QZ_logical_t general_topology = QZ_LOGICAL_false;
  QZ_logical_t check_self_int = QZ_LOGICAL_true;
  QZ_SESSION_smp_t smp{QZ_smp_off, 1};
  QZ_ERROR_callbacks_t callbacks{nullptr};
  QZ_SESSION_callbacks_t go_callbacks{nullptr, nullptr, nullptr};
  QZ_ERROR_sf_t last_error{"", 0};

  const Slot *find(QZ_tag_t tag) const { return slots.find(tag); }
  // Every change of a slot goes through here so that marks know their partition changed.
  Slot &edit(QZ_tag_t tag);
  QZ_tag_t new_tag();
  QZ_tag_t add(Slot slot);
  void erase(QZ_tag_t tag);
  void touch(QZ_tag_t partition);

 private:
  Session();
};

// ---- typed access ----
template <class T>
const T *data_of(const Slot *s) {
  return s ? dynamic_cast<const T *>(s->data.get()) : nullptr;
}
const BodyData *body_data(const Session &s, QZ_tag_t body);

// The class check shared by every enquiry: 22 for no entity, 25 for another class.
QZ_error_t need(const Session &s, QZ_tag_t tag, int cls, const Slot **slot);

bool is_topol_class(int cls);
bool is_curve_class(int cls);
bool is_surf_class(int cls);
bool is_geom_class(int cls);

// ---- the entry guard ----
QZ_error_t injected_failure(const char *function);
void report_failure(const char *function, QZ_error_t code);
// Writes the call to the kernel's journal when one is running (debug_report.cpp).
void journal_call(const char *function, QZ_error_t code);
QZ_error_t code_of_current_exception();

// Runs an enquiry: armed test failures, exceptions turned into codes, the error callback.
template <class F>
QZ_error_t run(const char *function, F &&body) {
  QZ_error_t code = injected_failure(function);
  if (!code) {
    try {
      code = body(Session::get());
    } catch (...) {
      code = code_of_current_exception();
    }
  }
  journal_call(function, code);
  if (code) report_failure(function, code);
  return code;
}

// Runs a change: like run, and a failure leaves the session as it was before the call, except
// that a change ending with the code `keep` stays (a warning, not a failure).
template <class F>
QZ_error_t run_change_keeping(const char *function, QZ_error_t keep, F &&body) {
  return run(function, [&](Session &s) -> QZ_error_t {
    s.slots.begin_change();
    QZ_error_t code;
    try {
      code = body(s);
    } catch (...) {
      s.slots.undo_change();
      throw;
    }
    if (!code) code = injected_failure("QZ_TEST:undo");  // test support: a change failing after its edits
    if (code && code != keep)
      s.slots.undo_change();
    else
      s.slots.keep_change();
    return code;
  });
}

template <class F>
QZ_error_t run_change(const char *function, F &&body) {
  return run_change_keeping(function, QZ_ERROR_no_errors, std::forward<F>(body));
}

// ---- kernel memory ----
void *kernel_alloc(size_t bytes);

template <class T>
QZ_error_t out_array(const T *items, size_t count, int *n, T **arr) {
  if (!n) return QZ_ERROR_bad_argument;
  *n = static_cast<int>(count);
  if (arr) {
    *arr = nullptr;
    if (count) {
      *arr = static_cast<T *>(kernel_alloc(count * sizeof(T)));
      std::memcpy(*arr, items, count * sizeof(T));
    }
  }
  return QZ_ERROR_no_errors;
}
template <class T>
QZ_error_t out_array(const std::vector<T> &v, int *n, T **arr) {
  return out_array(v.data(), v.size(), n, arr);
}
QZ_error_t out_logicals(const std::vector<bool> &v, QZ_logical_t **arr);

}  // namespace qzk
