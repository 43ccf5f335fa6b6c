#pragma once

// The language's dates are the runtime's Date variants: one calendar and
// one text form for a date written by a script and a date an object
// returns.

#include "Automation/date_text.h"

namespace arbora::vbscript {

using automation::DateParts;
using automation::DateText;
using automation::InDateRange;
using automation::kMaxYear;
using automation::kMinYear;
using automation::ParseDateText;
using automation::PartsOf;
using automation::SerialDay;
using automation::TimeFraction;

}  // namespace arbora::vbscript
