#pragma once
// Small result types: an operation reports failure by its value, with a text that says what went
// wrong. Nothing here throws.

#include <optional>
#include <string>
#include <utility>

namespace lumo {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Fail(std::string message) {
    Status s;
    s.failed_ = true;
    s.message_ = std::move(message);
    return s;
  }
  bool ok() const { return !failed_; }
  explicit operator bool() const { return !failed_; }
  const std::string& message() const { return message_; }

 private:
  bool failed_ = false;
  std::string message_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}          // NOLINT: implicit by design
  Result(Status failure) : error_(failure.message()) {}  // NOLINT
  static Result Fail(std::string message) { return Result(Status::Fail(std::move(message))); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return value_.has_value(); }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const std::string& error() const { return error_; }
  Status status() const { return ok() ? Status::Ok() : Status::Fail(error_); }

 private:
  std::optional<T> value_;
  std::string error_;
};

}  // namespace lumo
