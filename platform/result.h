#pragma once
// Small result types: an operation reports failure by its value, with a text that says what went
// wrong. Nothing here throws.
//
// A failure is its own type, and a Result is built from its value or from a failure only: one
// that holds neither cannot be made.

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace lumo {

// What kind of failure, where a caller answers some differently from the rest.
enum class StatusCode : uint8_t {
  kOk,
  kFailed,            // anything else; the message says what
  kOutOfMemory,       // an allocation failed
  kMissingComponent,  // an outside component the operation needs is not there
};

class [[nodiscard]] Failure {
 public:
  explicit Failure(std::string message, StatusCode code = StatusCode::kFailed)
      : message_(std::move(message)), code_(code == StatusCode::kOk ? StatusCode::kFailed : code) {}
  const std::string& message() const { return message_; }
  StatusCode code() const { return code_; }

 private:
  std::string message_;
  StatusCode code_;
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure failure)  // NOLINT: implicit by design
      : code_(failure.code()), message_(failure.message()) {}
  static Status Ok() { return Status(); }
  static Failure Fail(std::string message) { return Failure(std::move(message)); }
  static Failure Fail(StatusCode code, std::string message) {
    return Failure(std::move(message), code);
  }

  bool ok() const { return code_ == StatusCode::kOk; }
  explicit operator bool() const { return ok(); }
  StatusCode code() const { return code_; }
  const std::string& message() const { return message_; }
  // The failure, to pass it on; only for a status that is not ok.
  Failure failure() const {
    assert(!ok());
    return Failure(message_, code_);
  }

 private:
  StatusCode code_ = StatusCode::kOk;
  std::string message_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Failure failure)                        // NOLINT
      : code_(failure.code()), error_(failure.message()) {}
  static Result Fail(std::string message) { return Failure(std::move(message)); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }

  // Empty when ok.
  const std::string& error() const { return error_; }
  StatusCode code() const { return ok() ? StatusCode::kOk : code_; }
  Status status() const { return ok() ? Status::Ok() : Status(failure()); }
  // The failure, to pass it on; only for a result that is not ok.
  Failure failure() const {
    assert(!ok());
    return Failure(error_, code_);
  }

 private:
  // Exactly one of the two: a value, or a failure's code and text.
  std::optional<T> value_;
  StatusCode code_ = StatusCode::kFailed;
  std::string error_;
};

// A failed allocation, always StatusCode::kOutOfMemory: "out of memory for WHAT", after "WHERE: "
// when the place (a file's path) is given.
Failure OutOfMemory(const std::string& what, const std::string& where = {});

// The failure of a system call: `error` is errno as read right after the call, before anything
// (building the text included) could change it.
Failure SystemFailure(int error, std::string what);

}  // namespace lumo
