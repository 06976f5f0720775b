/*
 * Checks what survives when a Status, a Failure and a Result turn into one another. The
 * compile-time assertions fix which conversions exist, and the tests then follow the code and the
 * text through them at run time. The failures come from Status::Fail, from Failure itself or from
 * helpers that build their own message.
 */
#include "platform/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <type_traits>

namespace lumo {
namespace {

// A status carries no value, so it cannot become a result: only a value or a failure can.
static_assert(!std::is_constructible_v<Result<int>, Status>);
static_assert(std::is_constructible_v<Result<int>, Failure>);
static_assert(!std::is_convertible_v<std::string, Failure>);  // never by accident
static_assert(!std::is_convertible_v<Status, bool>);

TEST(ResultTest, FailurePassesOnWithItsTextAndCode) {
  Result<std::unique_ptr<int>> missing =
      Status::Fail(StatusCode::kMissingComponent, "the reader is missing");
  ASSERT_FALSE(missing);
  // The two value types are unrelated, so the failure has to be taken out of one result to start
  // the other.
  Result<int> passed_on = missing.failure();
  Status status = passed_on.status();
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.code(), StatusCode::kMissingComponent);
  EXPECT_EQ(status.message(), "the reader is missing");
  EXPECT_EQ(passed_on.error(), "the reader is missing");

  Result<int> value = 7;
  EXPECT_TRUE(value.ok());
  EXPECT_EQ(value.code(), StatusCode::kOk);
  EXPECT_TRUE(value.status().ok());
  EXPECT_EQ(value.error(), "");
}

TEST(ResultTest, AFailureIsNeverOk) {
  // Even a failure built with kOk must stay a failure, so its code is expected as kFailed.
  Status status = Failure("x", StatusCode::kOk);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.code(), StatusCode::kFailed);
}

TEST(ResultTest, SystemFailureNamesTheErrorItWasGiven) {
  // With errno cleared, the ENOENT text can only come from the argument.
  errno = 0;
  Status status = SystemFailure(ENOENT, "cannot open a.bmp");
  EXPECT_EQ(status.message(), "cannot open a.bmp: No such file or directory");
}

TEST(ResultTest, OutOfMemoryAlwaysCarriesItsCode) {
  const Status plain = OutOfMemory("the thumbnail");
  EXPECT_EQ(plain.code(), StatusCode::kOutOfMemory);
  EXPECT_EQ(plain.message(), "out of memory for the thumbnail");
  const Result<int> placed = OutOfMemory("the picture", "/photos/a.jpg");
  EXPECT_EQ(placed.code(), StatusCode::kOutOfMemory);
  EXPECT_EQ(placed.error(), "/photos/a.jpg: out of memory for the picture");
}

}  // namespace
}  // namespace lumo
