#include "PageHost/script/compiled_page.h"

namespace arbora::host {

bool CompiledPage::UpToDate() const {
  for (const PageFile& file : files) {
    if (StampOf(file.file.path) != file.stamp) return false;
  }
  return true;
}

}  // namespace arbora::host
