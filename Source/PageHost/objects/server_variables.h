#pragma once

// The server variables of one request, as Request.ServerVariables gives
// them: the request line's and the connection's facts under their usual
// names, and every header field as HTTP_<NAME> (the field name upper-cased,
// "-" as "_"; a repeated field, or two names that map alike, give several
// values, which ServerVariables joins with ", ").

#include "PageHost/objects/parameter_list.h"
#include "PageHost/site/page_request.h"

namespace arbora::host {

// PATH_TRANSLATED is the page's file, as the site resolved the request.
ParameterList MakeServerVariables(const PageRequest& request);

}  // namespace arbora::host
