#include "base/int_list.h"

#include <new>

#include "base/growable_array.h"

void *TWChunkChainAllocate(TWChunkChain **head, std::int32_t count, std::size_t elementSize) {
  if (!head || count < 1 || elementSize == 0) return nullptr;
  const std::size_t n = static_cast<std::size_t>(count);
  if (elementSize > (SIZE_MAX - sizeof(TWChunkChain)) / n) return nullptr;
  // Sized from sizeof, never from a fixed word width, so 64-bit pointers fit.
  // new[] aligns for any fundamental type, which the link's alignment then keeps for the
  // element bytes.
  auto *raw = new unsigned char[sizeof(TWChunkChain) + n * elementSize];
  auto *chunk = reinterpret_cast<TWChunkChain *>(raw);
  chunk->previous = *head;
  *head = chunk;
  return raw + sizeof(TWChunkChain);
}

void TWChunkChainFree(TWChunkChain *first) {
  while (first) {
    TWChunkChain *previous = first->previous;
    delete[] reinterpret_cast<unsigned char *>(first);
    first = previous;
  }
}

void TWIntList::Construct(std::int32_t nodesPerChunk) {
  head_ = tail_ = free_ = nullptr;
  chunks_ = nullptr;
  count_ = 0;
  scratch_ = 0;
  nodesPerChunk_ = nodesPerChunk < 1 ? 1 : nodesPerChunk;
}

void TWIntList::RemoveAll() {
  head_ = tail_ = free_ = nullptr;
  count_ = 0;
  TWChunkChainFree(chunks_);
  chunks_ = nullptr;
}

TWIntList::Node *TWIntList::NewNode(Node *prev, Node *next) {
  if (!free_) {
    auto *nodes = static_cast<Node *>(TWChunkChainAllocate(&chunks_, nodesPerChunk_, sizeof(Node)));
    // Threaded from the last to the first, so the first node of the chunk is handed out first.
    for (std::int32_t i = nodesPerChunk_ - 1; i >= 0; --i) {
      Node *node = new (&nodes[i]) Node{free_, nullptr, 0};
      node->prev = node;
      free_ = node;
    }
  }
  Node *node = free_;
  free_ = node->next;
  node->prev = prev;
  node->next = next;
  node->value = 0;
  ++count_;
  return node;
}

void TWIntList::FreeNode(Node *node) {
  node->next = free_;
  node->prev = node;
  free_ = node;
  --count_;
}

TWIntList::Node *TWIntList::Link(Node *prev, Node *next, std::int32_t value) {
  Node *node = NewNode(prev, next);
  node->value = value;
  if (prev)
    prev->next = node;
  else
    head_ = node;
  if (next)
    next->prev = node;
  else
    tail_ = node;
  return node;
}

TWIntList::Node *TWIntList::AddHead(std::int32_t value) { return Link(nullptr, head_, value); }

TWIntList::Node *TWIntList::AddTail(std::int32_t value) { return Link(tail_, nullptr, value); }

void TWIntList::AddList(const TWIntList *other, bool atHead) {
  if (!other) return;
  // Walk a fixed number of nodes: adding a list to itself must not reach the nodes it adds.
  // At the head the other list is walked from its tail, so its values keep their order.
  Node *node = atHead ? other->tail_ : other->head_;
  for (std::int32_t n = other->count_; n > 0 && node; --n) {
    Node *following = atHead ? node->prev : node->next;
    if (atHead)
      AddHead(node->value);
    else
      AddTail(node->value);
    node = following;
  }
}

std::int32_t TWIntList::RemoveEnd(Node *end) {
  if (!end) {
    tw::detail::FlagOutOfRange();
    return 0;
  }
  const std::int32_t value = end->value;
  (void)RemoveAt(end);  // the node was just read, so it is in the list
  return value;
}

TWIntList::Node *TWIntList::InsertBefore(Node *node, std::int32_t value) {
  if (!node) return AddHead(value);
  if (IsFree(node)) {
    tw::detail::FlagOutOfRange();
    return nullptr;
  }
  return Link(node->prev, node, value);
}

TWIntList::Node *TWIntList::InsertAfter(Node *node, std::int32_t value) {
  if (!node) return AddTail(value);
  if (IsFree(node)) {
    tw::detail::FlagOutOfRange();
    return nullptr;
  }
  return Link(node, node->next, value);
}

TWStatus TWIntList::RemoveAt(Node *node) {
  if (!node || IsFree(node)) return tw::detail::RefuseOutOfRange();
  if (node->prev)
    node->prev->next = node->next;
  else
    head_ = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    tail_ = node->prev;
  FreeNode(node);
  return TW_OK;
}

TWIntList::Node *TWIntList::FindIndex(std::int32_t index) const {
  if (index < 0 || index >= count_) return nullptr;
  Node *node = head_;
  while (node && index-- > 0) node = node->next;
  return node;
}

TWIntList::Node *TWIntList::Find(std::int32_t value, Node *start) const {
  if (start && IsFree(start)) return nullptr;
  for (Node *node = start ? start->next : head_; node; node = node->next)
    if (node->value == value) return node;
  return nullptr;
}

std::int32_t &TWIntList::Step(Position &pos, bool forward) {
  if (!pos) {
    scratch_ = 0;
    return scratch_;
  }
  Node *node = pos;
  pos = forward ? node->next : node->prev;
  return node->value;
}
