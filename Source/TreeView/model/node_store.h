#pragma once

// Internal: where a collection's nodes and the texts Add copies live.
//
// Nodes are carved out of aligned blocks (the block of a node is found from
// its address, so a node carries no pointer to its store) and texts are
// appended to chunks; neither is freed one by one. A node that dies while
// its collection lives returns its place for the next Add; its borrowed
// texts stay until the store goes. The store goes when its collection has
// let go of it and its last node has died, whichever comes last: a node a
// script holds beyond its collection keeps the store, and so its texts,
// alive.
//
// Used on one thread, like the nodes; nothing is locked.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TreeView/model/node_text.h"

namespace arbora {

class NodeStore {
 public:
  // The store of a new collection, owned by that collection until Release.
  static NodeStore* Create() { return new NodeStore(); }
  NodeStore(const NodeStore&) = delete;
  NodeStore& operator=(const NodeStore&) = delete;

  // Raw memory for one node, counted as live until FreeNode. Throws
  // std::bad_alloc when out of memory.
  void* AllocateNode(size_t bytes);
  // Returns the memory of a node of some store. REQUIRES: it came from
  // AllocateNode and the node has been destroyed.
  static void FreeNode(void* memory) noexcept;

  // A copy of `text` that lives as long as the store; null for the empty
  // text. Throws std::bad_alloc when out of memory.
  const TextBlob* Keep(automation::StringView text);

  // The collection lets go; the store goes now or with its last node.
  void Release() noexcept;

 private:
  struct BlockHeader;
  NodeStore() = default;
  ~NodeStore();
  void DestroyIfUnused() noexcept;

  bool owned_ = true;
  uint32_t live_nodes_ = 0;
  void* free_nodes_ = nullptr;  // a list threaded through dead nodes' memory
  char* block_next_ = nullptr;  // bump pointer into the newest block
  char* block_end_ = nullptr;
  char* chunk_next_ = nullptr;  // bump pointer into the newest text chunk
  char* chunk_end_ = nullptr;
  std::vector<void*> blocks_;
  std::vector<void*> chunks_;
};

}  // namespace arbora
