#pragma once

// The operators over plain values (objects already read through their
// default members, except for Is), with the language's rules: Integer
// arithmetic widens to Long and then Double instead of overflowing, text
// joins numbers as a Double, Null propagates, Empty is 0 or "".

#include "Automation/status.h"
#include "PageHost/script/vbscript/syntax.h"
#include "PageHost/script/vbscript/value.h"

namespace arbora::vbscript {

// -x and Not x.
automation::Status ApplyUnary(Op op, const Value& a, Value* out);

// a op b, for every binary Op. Comparisons of text are binary (by code
// unit). `a_literal`/`b_literal` say an operand was written as a constant:
// a constant number compared with text reads the text as a number, a
// constant text compared with a number reads the number as text.
automation::Status ApplyBinary(Op op, const Value& a, const Value& b, Value* out,
                               bool a_literal = false, bool b_literal = false);

// -1, 0 or 1 as a < b, a = b, a > b, by the comparison rules above; Null
// operands give `*is_null` and 0. `text_compare` folds case.
automation::Status Compare(const Value& a, const Value& b, bool a_literal, bool b_literal,
                           bool text_compare, int* order, bool* is_null);

// Case-folding comparison of text, for vbTextCompare.
int CompareText(StringView a, StringView b, bool text_compare);

}  // namespace arbora::vbscript
