#include "PageHost/script/compiled_page.h"

namespace arbora::host {

bool CompiledPage::UpToDate() const {
  for (const PageFile& file : files) {
    if (StampOf(file.file.absolute_path) != file.stamp) return false;
  }
  return true;
}

}  // namespace arbora::host
