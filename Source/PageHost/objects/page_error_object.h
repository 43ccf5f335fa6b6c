#pragma once

// The error object Server.GetLastError hands a page (an error page, run
// after another page failed): read-only properties
//
//   Number          the error's status code, as a signed 32-bit number
//   Description     what went wrong
//   File, Line, Column  where (the page or include file's virtual path;
//                   Line and Column from 1, 0 or -1 when unknown)
//   Source          the text of that line, when known
//   Category        which part of the host the error came from
//   ASPCode, ASPDescription  the host's own code and text for errors that
//                   are not the script's (empty for the script's own)
//
// Without an error every property is empty or 0. Used by the one worker
// thread running the page; nothing is locked.

#include <cstdint>
#include <string>
#include <utility>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"

namespace arbora::host {

struct PageErrorInfo {
  int32_t number = 0;
  std::string description;
  std::string file;
  int32_t line = 0;
  int32_t column = -1;
  std::string source;
  std::string category;
  std::string host_code;
  std::string host_description;
};

class PageErrorObject final : public automation::DispatchObject<PageErrorObject> {
 public:
  explicit PageErrorObject(PageErrorInfo info) : info_(std::move(info)) {}
  static const automation::TableFor<PageErrorObject>& Table();

 private:
  automation::ErrorOr<int32_t> Number();
  automation::ErrorOr<automation::String> Description();
  automation::ErrorOr<automation::String> File();
  automation::ErrorOr<int32_t> Line();
  automation::ErrorOr<int32_t> Column();
  automation::ErrorOr<automation::String> Source();
  automation::ErrorOr<automation::String> Category();
  automation::ErrorOr<automation::String> HostCode();
  automation::ErrorOr<automation::String> HostDescription();

  const PageErrorInfo info_;
};

}  // namespace arbora::host
