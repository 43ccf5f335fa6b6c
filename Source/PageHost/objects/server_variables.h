#pragma once

// The server variables of one request, as Request.ServerVariables gives
// them: the request line's and the connection's facts under their usual
// names, and every header field as HTTP_<NAME> (the field name upper-cased,
// "-" as "_"; a repeated field, or two names that map alike, give several
// values, which ServerVariables joins with ", ").

#include <string_view>

#include "PageHost/objects/page_request_data.h"
#include "PageHost/objects/parameter_list.h"

namespace arbora::host {

// `path_translated` is the page's file as MapPath gives it.
ParameterList MakeServerVariables(const PageRequestData& request, std::string_view path_translated);

}  // namespace arbora::host
