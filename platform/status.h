// Results of operations that can fail. Errors are system error numbers in
// the errno numbering on every platform (the Windows layer maps its own codes
// onto them), so that messages and exit statuses agree between builds.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orven {

class Status {
 public:
  Status() = default;  // success
  static Status ok() { return Status(); }
  static Status error(int number) { return Status(number); }

  bool is_ok() const { return number_ == 0; }
  explicit operator bool() const { return is_ok(); }
  int number() const { return number_; }
  // The platform's standard text for the error, e.g. "Permission denied".
  std::string text() const;

 private:
  explicit Status(int number) : number_(number) {}
  int number_ = 0;
};

// A value or the Status of the failure that kept it from being made.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Status failure) : v_(failure) {}    // NOLINT(google-explicit-constructor)

  bool is_ok() const { return v_.index() == 0; }
  explicit operator bool() const { return is_ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  Status status() const { return is_ok() ? Status::ok() : std::get<1>(v_); }

 private:
  std::variant<T, Status> v_;
};

}  // namespace orven
