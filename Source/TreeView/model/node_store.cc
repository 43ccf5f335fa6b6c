#include "TreeView/model/node_store.h"

#include <cstdlib>
#include <new>

namespace arbora {

namespace {

// Big enough that the per-block header and the per-chunk slack are noise,
// small enough that a page with a handful of nodes stays small.
constexpr size_t kBlockBytes = size_t{64} << 10;
constexpr size_t kChunkBytes = size_t{64} << 10;

}  // namespace

struct NodeStore::BlockHeader {
  NodeStore* store;
};

namespace {

// The header sits at the start of each block; blocks are aligned to their
// size, so a node's block is its address rounded down.
constexpr size_t kHeaderBytes = 64;

}  // namespace

NodeStore::~NodeStore() {
  for (void* block : blocks_) ::operator delete (block, std::align_val_t{kBlockBytes});
  for (void* chunk : chunks_) std::free(chunk);
}

void* NodeStore::AllocateNode(size_t bytes) {
  bytes = (bytes + 15) & ~size_t{15};
  void* memory;
  if (free_nodes_) {
    memory = free_nodes_;
    free_nodes_ = *static_cast<void**>(memory);
  } else {
    if (static_cast<size_t>(block_end_ - block_next_) < bytes) {
      blocks_.reserve(blocks_.size() + 1);
      void* block = ::operator new (kBlockBytes, std::align_val_t{kBlockBytes});
      blocks_.push_back(block);
      static_cast<BlockHeader*>(block)->store = this;
      block_next_ = static_cast<char*>(block) + kHeaderBytes;
      block_end_ = static_cast<char*>(block) + kBlockBytes;
    }
    memory = block_next_;
    block_next_ += bytes;
  }
  ++live_nodes_;
  return memory;
}

void NodeStore::FreeNode(void* memory) noexcept {
  auto* header = reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(memory) &
                                                ~uintptr_t{kBlockBytes - 1});
  NodeStore* store = header->store;
  --store->live_nodes_;
  if (store->owned_) {
    *static_cast<void**>(memory) = store->free_nodes_;
    store->free_nodes_ = memory;
  } else {
    store->DestroyIfUnused();
  }
}

const TextBlob* NodeStore::Keep(automation::StringView text) {
  if (text.empty()) return nullptr;
  const size_t bytes = TextBlob::BytesFor(text.size());
  if (bytes > kChunkBytes / 4) {
    // A long text gets a chunk of its own, so that it wastes no chunk's tail.
    chunks_.reserve(chunks_.size() + 1);
    void* chunk = std::malloc(bytes);
    if (!chunk) throw std::bad_alloc();
    chunks_.push_back(chunk);
    return TextBlob::WriteAt(chunk, text);
  }
  if (static_cast<size_t>(chunk_end_ - chunk_next_) < bytes) {
    chunks_.reserve(chunks_.size() + 1);
    void* chunk = std::malloc(kChunkBytes);
    if (!chunk) throw std::bad_alloc();
    chunks_.push_back(chunk);
    chunk_next_ = static_cast<char*>(chunk);
    chunk_end_ = chunk_next_ + kChunkBytes;
  }
  const TextBlob* blob = TextBlob::WriteAt(chunk_next_, text);
  chunk_next_ += bytes;
  return blob;
}

void NodeStore::Release() noexcept {
  owned_ = false;
  DestroyIfUnused();
}

void NodeStore::DestroyIfUnused() noexcept {
  if (!owned_ && live_nodes_ == 0) delete this;
}

}  // namespace arbora
