#include "PageHost/objects/server_variables.h"

#include <string>

#include "Automation/text.h"
#include "Automation/variant.h"
#include "Base/ascii.h"

namespace arbora::host {

using automation::FromUtf8;
using automation::String;

ParameterList MakeServerVariables(const PageRequest& request) {
  ParameterList variables;
  auto add = [&](std::u16string_view name, std::string_view value) {
    variables.Add(String(name), FromUtf8(value));
  };
  auto add_number = [&](std::u16string_view name, int32_t value) {
    variables.Add(String(name), automation::DecimalText(value));
  };
  // The page is reached by its own path: nothing follows it, so the path
  // info and the script name are both the page's path.
  add(u"URL", request.virtual_path);
  add(u"SCRIPT_NAME", request.virtual_path);
  add(u"PATH_INFO", request.virtual_path);
  add(u"PATH_TRANSLATED", request.page.path.native());
  add(u"QUERY_STRING", request.query);
  add(u"REQUEST_METHOD", request.method);
  add(u"SERVER_PROTOCOL", request.protocol);
  add(u"SERVER_NAME", request.server_name);
  add_number(u"SERVER_PORT", request.server_port);
  add(u"HTTPS", "off");
  add(u"REMOTE_ADDR", request.remote_address);
  add(u"REMOTE_HOST", request.remote_address);
  add_number(u"REMOTE_PORT", request.remote_port);
  add(u"CONTENT_TYPE", request.content_type());
  add(u"CONTENT_LENGTH", std::to_string(request.body.size()));
  for (const auto& [name, value] : request.headers) {
    String variable = u"HTTP_";
    for (const char c : name) {
      if (c == '-') {
        variable += u'_';
      } else {
        variable += static_cast<char16_t>(base::ToUpperAscii(static_cast<unsigned char>(c)));
      }
    }
    variables.Add(std::move(variable), FromUtf8(value));
  }
  return variables;
}

}  // namespace arbora::host
