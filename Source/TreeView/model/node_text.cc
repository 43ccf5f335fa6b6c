#include "TreeView/model/node_text.h"

#include <cstdlib>
#include <new>

namespace arbora {

void NodeText::Assign(automation::StringView text) {
  uintptr_t fresh = 0;
  if (!text.empty()) {
    void* memory = std::malloc(TextBlob::BytesFor(text.size()));
    if (!memory) throw std::bad_alloc();
    fresh = reinterpret_cast<uintptr_t>(TextBlob::WriteAt(memory, text)) | kOwned;
  }
  FreeOwned();
  bits_ = fresh;
}

void NodeText::FreeOwned() {
  if (bits_ & kOwned) std::free(reinterpret_cast<void*>(bits_ & ~kOwned));
  bits_ = 0;
}

}  // namespace arbora
