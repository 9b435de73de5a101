// TWChunkChain: raw chunks for node-pooling collections, freed all together.
// TWIntList: a doubly linked list of 32-bit values whose nodes come from such chunks; a
// removed node is kept on a free list for reuse and memory is returned only by RemoveAll.
// Misuse (an empty list, a node already removed) is refused as each member says and asserts
// in debug builds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/common.h"

// The link word in front of every chunk. The chain head is one TWChunkChain pointer held by
// the owning collection, null for an empty chain.
struct alignas(alignof(std::max_align_t)) TWChunkChain {
  TWChunkChain *previous;
};

// Allocates one chunk of count * elementSize bytes behind its link, links it in front of
// *head and returns the element bytes (aligned for any type). Null, with the chain unchanged,
// for a null head, a count below 1, an element size of 0 or a size that overflows.
void *TWChunkChainAllocate(TWChunkChain **head, std::int32_t count, std::size_t elementSize);
// Frees every chunk from `first` on, following the links.
void TWChunkChainFree(TWChunkChain *first);

class TWIntList {
 public:
  struct Node {
    Node *next;
    Node *prev;  // points to the node itself while the node is on the free list
    std::int32_t value;
  };
  using Position = Node *;

  // nodesPerChunk below 1 is taken as 1.
  explicit TWIntList(std::int32_t nodesPerChunk = 10) { Construct(nodesPerChunk); }
  TWIntList(const TWIntList &) = delete;
  TWIntList &operator=(const TWIntList &) = delete;
  ~TWIntList() { RemoveAll(); }

  // Initialises storage that holds no list yet; it does not free.
  void Construct(std::int32_t nodesPerChunk);
  // Empties the list and frees every chunk.
  void RemoveAll();
  void Destroy() { RemoveAll(); }

  Node *AddHead(std::int32_t value);
  Node *AddTail(std::int32_t value);
  // The other's values end in front (or at the back) in their own order. A list may be added
  // to itself: its values as they were before the call are added once.
  void AddHeadList(const TWIntList *other) { AddList(other, true); }
  void AddTailList(const TWIntList *other) { AddList(other, false); }
  // Unlinks the first or last node and returns its value; an empty list gives 0 and is left
  // unchanged.
  std::int32_t RemoveHead() { return RemoveEnd(head_); }
  std::int32_t RemoveTail() { return RemoveEnd(tail_); }
  // A null node means AddHead or AddTail. A node on the free list is refused with null.
  Node *InsertBefore(Node *node, std::int32_t value);
  Node *InsertAfter(Node *node, std::int32_t value);
  // TW_E_INVALIDARG for a null node or one already removed.
  [[nodiscard]] TWStatus RemoveAt(Node *node);

  // The node `index` steps from the head; null outside 0..count - 1.
  Node *FindIndex(std::int32_t index) const;
  // The first node after `start` (from the head when null) holding value, or null.
  Node *Find(std::int32_t value, Node *start = nullptr) const;
  // The value at pos, moving pos to the next (previous) node, null at the end. A null pos
  // answers a scratch value of 0 and stays null.
  std::int32_t &GetNext(Position &pos) { return Step(pos, true); }
  std::int32_t &GetPrev(Position &pos) { return Step(pos, false); }

  Position GetHeadPosition() const { return head_; }
  Position GetTailPosition() const { return tail_; }
  std::int32_t GetCount() const { return count_; }

 private:
  Node *NewNode(Node *prev, Node *next);
  void FreeNode(Node *node);
  Node *Link(Node *prev, Node *next, std::int32_t value);
  std::int32_t RemoveEnd(Node *end);
  void AddList(const TWIntList *other, bool atHead);
  std::int32_t &Step(Position &pos, bool forward);
  [[nodiscard]] static bool IsFree(const Node *node) { return node->prev == node; }

  Node *head_ = nullptr;
  Node *tail_ = nullptr;
  std::int32_t count_ = 0;
  Node *free_ = nullptr;
  TWChunkChain *chunks_ = nullptr;
  std::int32_t nodesPerChunk_ = 10;
  std::int32_t scratch_ = 0;
};
