#include "Automation/status.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "Automation/errors.h"

namespace arbora::automation {
namespace {

TEST(Status, SuccessCarriesNothing) {
  const Status s;
  EXPECT_TRUE(s.ok());
  EXPECT_EQ(s.code(), 0u);
  EXPECT_EQ(s.number(), 0);
  EXPECT_EQ(s.description(), u"");
  EXPECT_EQ(s.source(), u"");
  EXPECT_EQ(s, Status());
}

TEST(ErrorCatalogue, EachErrorHasItsNumberDescriptionAndSource) {
  struct Case {
    Status (*make)();
    int32_t number;
    const char16_t* description;
  } const cases[] = {
      {errors::InvalidProcedureCall, 5, u"Invalid procedure call or argument"},
      {errors::Overflow, 6, u"Overflow"},
      {errors::SubscriptOutOfRange, 9, u"Subscript out of range"},
      {errors::TypeMismatch, 13, u"Type mismatch"},
      {errors::ObjectNotSet, 91, u"Object variable or With block variable not set"},
      {errors::UnsupportedMember, 438, u"Object doesn't support this property or method"},
      {errors::DuplicateKey, 457,
       u"This key is already associated with an element of this collection"},
  };
  for (const Case& c : cases) {
    const Status s = c.make();
    SCOPED_TRACE(c.number);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.code(), 0x800A0000u | static_cast<uint32_t>(c.number));
    EXPECT_EQ(s.number(), c.number);
    EXPECT_EQ(s.description(), c.description);
    EXPECT_EQ(s.source(), u"Arbora");
    EXPECT_EQ(s, errors::Make(static_cast<errors::Number>(c.number)));
  }
}

TEST(ErrorCatalogue, UnsupportedMemberNamesTheMember) {
  const Status s = errors::UnsupportedMember(u"Stlye");
  EXPECT_EQ(s.code(), 0x800A01B6u);
  EXPECT_EQ(s.description(), u"Object doesn't support this property or method: 'Stlye'");
  EXPECT_EQ(s.source(), u"Arbora");
}

TEST(ErrorCatalogue, DispatchErrorsKeepTheirWholeCodeAsNumber) {
  struct Case {
    Status status;
    StatusCode code;
  } const cases[] = {
      {errors::MemberNotFound(), 0x80020003u}, {errors::UnknownName(u"Nodez"), 0x80020006u},
      {errors::BadParamCount(), 0x8002000Eu},  {errors::ParamNotOptional(), 0x8002000Fu},
      {errors::NoInterface(), 0x80004002u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status.code(), c.code);
    EXPECT_EQ(c.status.number(), static_cast<int32_t>(c.code));
    EXPECT_FALSE(c.status.description().empty());
    EXPECT_EQ(c.status.source(), u"Arbora");
  }
  EXPECT_NE(errors::UnknownName(u"Nodez").description().find(u"Nodez"), String::npos);
}

TEST(Status, NumberTakesLowBitsOnlyInTheAutomationFacility) {
  EXPECT_EQ(Status(0x800A0001u, u"", u"").number(), 1);
  EXPECT_EQ(Status(0x800AFFFFu, u"", u"").number(), 0xFFFF);
  EXPECT_EQ(Status(0x800B0006u, u"", u"").number(), static_cast<int32_t>(0x800B0006u));
  EXPECT_EQ(Status(0x000A0006u, u"", u"").number(), 0x000A0006);
}

TEST(Status, CopiesAreEqualAndIndependent) {
  Status original(0x80041234u, u"Broken", u"Test");
  Status copy = original;
  EXPECT_EQ(copy, original);
  original = Status();  // dropping the original must not touch the copy
  EXPECT_EQ(copy.code(), 0x80041234u);
  EXPECT_EQ(copy.description(), u"Broken");
  EXPECT_NE(copy, original);

  Status assigned;
  assigned = copy;
  EXPECT_EQ(assigned, copy);
  const Status& same = assigned;
  assigned = same;  // self-assignment keeps the value
  EXPECT_EQ(assigned.description(), u"Broken");

  // Equality looks at all three parts.
  EXPECT_NE(Status(1, u"a", u"s"), Status(2, u"a", u"s"));
  EXPECT_NE(Status(1, u"a", u"s"), Status(1, u"b", u"s"));
  EXPECT_NE(Status(1, u"a", u"s"), Status(1, u"a", u"t"));
}

TEST(ErrorOr, HoldsValueOrStatus) {
  ErrorOr<String> value(String(u"text"));
  ASSERT_TRUE(value.ok());
  EXPECT_TRUE(value.status().ok());
  EXPECT_EQ(*value, u"text");
  EXPECT_EQ(value->size(), 4u);

  ErrorOr<String> failure(errors::Overflow());
  ASSERT_FALSE(failure.ok());
  EXPECT_EQ(failure.status(), errors::Overflow());
  EXPECT_EQ(std::move(failure).status(), errors::Overflow());
}

// An ErrorOr is a value or a failure: there is no empty one to make, and a
// success Status, which has no value to go with it, stops a checking build.
static_assert(!std::is_default_constructible_v<ErrorOr<int>>);
TEST(ErrorOrDeathTest, RefusesASuccessStatus) {
  EXPECT_DEBUG_DEATH(ErrorOr<int>{Status()}.ok(), "success Status");
}

// ---- The early-return macros ----

int evaluations = 0;

Status Succeed() {
  ++evaluations;
  return Status();
}
Status Fail() {
  ++evaluations;
  return errors::SubscriptOutOfRange();
}
ErrorOr<int> Number(int n) {
  ++evaluations;
  if (n < 0) return errors::Overflow();
  return n;
}
ErrorOr<std::unique_ptr<int>> Boxed(int n) {
  if (n < 0) return errors::Overflow();
  return std::make_unique<int>(n);
}

// Records how far it got, so a test can see where the early return happened.
Status TryBoth(Status (*first)(), Status (*second)(), int* reached) {
  *reached = 0;
  ARBORA_TRY(first());
  *reached = 1;
  ARBORA_TRY(second());
  *reached = 2;
  return Status();
}

TEST(ArboraTry, ReturnsTheFirstFailureAndStopsThere) {
  int reached = -1;
  evaluations = 0;
  EXPECT_TRUE(TryBoth(Succeed, Succeed, &reached).ok());
  EXPECT_EQ(reached, 2);
  EXPECT_EQ(evaluations, 2);  // each expression evaluated once

  evaluations = 0;
  EXPECT_EQ(TryBoth(Succeed, Fail, &reached), errors::SubscriptOutOfRange());
  EXPECT_EQ(reached, 1);

  evaluations = 0;
  EXPECT_EQ(TryBoth(Fail, Succeed, &reached), errors::SubscriptOutOfRange());
  EXPECT_EQ(reached, 0);
  EXPECT_EQ(evaluations, 1);
}

// Declares with one use and assigns an existing variable with the other, in
// a function returning ErrorOr (the Status converts).
ErrorOr<int> SumOf(int a, int b) {
  ARBORA_TRY_ASSIGN(const int x, Number(a));
  int y = -100;
  ARBORA_TRY_ASSIGN(y, Number(b));
  return x + y;
}

TEST(ArboraTryAssign, DeclaresOrAssignsAndReturnsFailures) {
  evaluations = 0;
  ErrorOr<int> sum = SumOf(2, 3);
  ASSERT_TRUE(sum.ok());
  EXPECT_EQ(*sum, 5);
  EXPECT_EQ(evaluations, 2);

  evaluations = 0;
  EXPECT_EQ(SumOf(-1, 3).status(), errors::Overflow());
  EXPECT_EQ(evaluations, 1);  // the second expression never ran
  EXPECT_EQ(SumOf(2, -1).status(), errors::Overflow());
}

ErrorOr<int> Unbox(int n) {
  ARBORA_TRY_ASSIGN(std::unique_ptr<int> box, Boxed(n));
  return *box;
}

TEST(ArboraTryAssign, MovesOutMoveOnlyValues) {
  ErrorOr<int> unboxed = Unbox(9);
  ASSERT_TRUE(unboxed.ok());
  EXPECT_EQ(*unboxed, 9);
  EXPECT_EQ(Unbox(-1).status(), errors::Overflow());
}

}  // namespace
}  // namespace arbora::automation
