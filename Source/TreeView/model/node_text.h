#pragma once

// Internal: the compact texts of the node model.
//
// A TextBlob is a length followed by that many UTF-16 units. A NodeText is
// one word: null for the empty text, else a blob that it either owns (made
// by a property let, freed with the NodeText) or borrows from its
// collection's NodeStore (texts copied in by Add, which the store keeps
// until the collection and every node made in it are gone). Borrowing lets
// a key be stored once for the node and the key index, and lets a node's
// parent key be its parent's stored key instead of a copy.

#include <cstdint>
#include <cstring>

#include "Automation/text.h"

namespace arbora {

struct TextBlob {
  uint32_t length;
  char16_t units[1];  // `length` units; the blob is allocated to fit

  automation::StringView view() const { return {units, length}; }
  static size_t BytesFor(size_t length) {
    return (offsetof(TextBlob, units) + length * sizeof(char16_t) + 3) & ~size_t{3};
  }
  // Writes a blob of `text` into `memory` (BytesFor(text.size()) bytes).
  static const TextBlob* WriteAt(void* memory, automation::StringView text) {
    auto* blob = static_cast<TextBlob*>(memory);
    blob->length = static_cast<uint32_t>(text.size());
    std::memcpy(blob->units, text.data(), text.size() * sizeof(char16_t));
    return blob;
  }
};

class NodeText {
 public:
  NodeText() = default;
  NodeText(const NodeText&) = delete;
  NodeText& operator=(const NodeText&) = delete;
  ~NodeText() { FreeOwned(); }

  automation::StringView view() const { return bits_ ? blob()->view() : automation::StringView(); }
  const TextBlob* blob() const { return reinterpret_cast<const TextBlob*>(bits_ & ~kOwned); }

  // Points at `blob` without owning it; null stands for the empty text.
  void Borrow(const TextBlob* blob) {
    FreeOwned();
    bits_ = reinterpret_cast<uintptr_t>(blob);
  }
  // Stores an owned copy of `text`. Throws std::bad_alloc when out of memory
  // (the entry points turn that into error 7), leaving the old text.
  void Assign(automation::StringView text);

 private:
  static constexpr uintptr_t kOwned = 1;  // blobs are 4-aligned: the low bit is free
  void FreeOwned();

  uintptr_t bits_ = 0;
};

}  // namespace arbora
