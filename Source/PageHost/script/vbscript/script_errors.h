#pragma once

// The language's error catalogue: run-time errors (numbers below 1000) and
// compile errors (1001 and up), each with the text a page sees. Every error
// carries the status code 0x800A0000 | number, so Status::number() is the
// number a script reads from Err.Number.

#include <cstdint>

#include "Automation/status.h"

namespace arbora::vbscript::errors {

inline constexpr char16_t kRuntimeSource[] = u"VBScript runtime error";
inline constexpr char16_t kCompileSource[] = u"VBScript compilation error";

// The text of error `number`, or null for a number the language does not
// know.
const char16_t* DescriptionOf(int32_t number);

// Error `number` with its text (or "Unknown runtime error") and the
// run-time source.
automation::Status Runtime(int32_t number);
// The same with ": 'name'" after the text, as the language names the
// variable or procedure at fault.
automation::Status Runtime(int32_t number, automation::StringView name);
// Compile error `number` with its text and the compile source.
automation::Status Compile(int32_t number);

// The run-time numbers the interpreter raises.
enum : int32_t {
  kInvalidCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kArrayFixed = 10,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStack = 28,
  kUndefinedProcedure = 35,
  kObjectNotSet = 91,
  kInvalidUseOfNull = 94,
  kObjectRequired = 424,
  kCannotCreate = 429,
  kUnsupportedMember = 438,
  kWrongArguments = 450,
  kNotCollection = 451,
  kUndefinedVariable = 500,
  kIllegalAssignment = 501,
  kClassNotDefined = 506,
};

// Compile error numbers.
enum : int32_t {
  kSyntaxError = 1002,
  kExpectedColon = 1003,
  kExpectedLeftParen = 1005,
  kExpectedRightParen = 1006,
  kExpectedIdentifier = 1010,
  kExpectedEquals = 1011,
  kExpectedIf = 1012,
  kExpectedTo = 1013,
  kExpectedEnd = 1014,
  kExpectedFunction = 1015,
  kExpectedSub = 1016,
  kExpectedThen = 1017,
  kExpectedWend = 1018,
  kExpectedLoop = 1019,
  kExpectedNext = 1020,
  kExpectedCase = 1021,
  kExpectedSelect = 1022,
  kExpectedExpression = 1023,
  kExpectedStatement = 1024,
  kExpectedEndOfStatement = 1025,
  kExpectedInteger = 1026,
  kExpectedWhileOrUntil = 1027,
  kExpectedLoopCondition = 1028,
  kExpectedWith = 1029,
  kInvalidNumber = 1031,
  kInvalidCharacter = 1032,
  kUnterminatedString = 1033,
  kInvalidMe = 1037,
  kLoopWithoutDo = 1038,
  kInvalidExit = 1039,
  kInvalidForVariable = 1040,
  kNameRedefined = 1041,
  kMustBeFirst = 1042,
  kParenthesesOnSubCall = 1044,
  kExpectedLiteral = 1045,
  kExpectedIn = 1046,
  kExpectedClass = 1047,
  kOutsideClass = 1048,
  kExpectedPropertyKind = 1049,
  kExpectedProperty = 1050,
  kMultipleDefaults = 1052,
  kInitializeArguments = 1053,
  kPropertyNeedsArgument = 1054,
  kUnexpectedNext = 1055,
  kDefaultPlacement = 1056,
  kDefaultNeedsPublic = 1057,
  kDefaultOnlyGet = 1058,
  kOutOfMemoryCompile = 1001,  // also nesting deeper than the parser follows
};

}  // namespace arbora::vbscript::errors
