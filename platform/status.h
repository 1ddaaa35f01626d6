// Results of operations that can fail. Errors are system error numbers in
// the errno numbering on every platform (the Windows layer maps its own codes
// onto them), so that messages and exit statuses agree between builds. A
// failure may also carry its context, what was being done to which file
// ("ORVEN.~TA", "cannot write the work file"), set where it happened, so
// that the layer that reports it does not have to work it out again.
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
  // The failure with the file it concerns and what was being done to it.
  static Status error(int number, std::string file, std::string what) {
    Status s(number);
    s.file_ = std::move(file);
    s.what_ = std::move(what);
    return s;
  }
  // This failure with its context set (a success stays one).
  Status in_context(std::string file, std::string what) const {
    return is_ok() ? *this : error(number_, std::move(file), std::move(what));
  }

  bool is_ok() const { return number_ == 0; }
  explicit operator bool() const { return is_ok(); }
  int number() const { return number_; }
  // The platform's standard text for the error, e.g. "Permission denied".
  std::string text() const;
  // The context, empty where none was given.
  const std::string& file() const { return file_; }
  const std::string& what() const { return what_; }
  bool has_context() const { return !file_.empty() || !what_.empty(); }

 private:
  explicit Status(int number) : number_(number) {}
  int number_ = 0;
  std::string file_;
  std::string what_;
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
