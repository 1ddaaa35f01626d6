// Results of operations that can fail. Errors are system error numbers in
// the errno numbering on every platform (the Windows layer maps its own codes
// onto them), so that messages and exit statuses agree between builds. A
// failure may also carry its context, what was being done to which file
// ("ORVEN.~TA", "cannot write the work file"), set where it happened, so
// that the layer that reports it does not have to work it out again, and
// the program's own name for it (kind()), which says what the failure left
// behind. A failure that the program found itself, with no system error
// behind it, has a kind and no number.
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
  // A failure that the program found itself and no call reported (a file
  // changed under it, a limit of its own): what() says it all, there is no
  // system reason. `kind`, not 0, is the program's own name for it.
  static Status own(int kind, std::string file, std::string what) {
    Status s = error(0, std::move(file), std::move(what));
    s.kind_ = kind;
    return s;
  }
  // This failure with its context set (a success stays one).
  Status in_context(std::string file, std::string what) const {
    if (is_ok()) return *this;
    Status s = error(number_, std::move(file), std::move(what));
    s.kind_ = kind_;
    return s;
  }
  // This failure with the program's own name for it (a success stays one).
  Status of_kind(int kind) const {
    Status s = *this;
    if (!is_ok()) s.kind_ = kind;
    return s;
  }

  bool is_ok() const { return number_ == 0 && kind_ == 0; }
  explicit operator bool() const { return is_ok(); }
  int number() const { return number_; }
  // The platform's standard text for the error, e.g. "Permission denied".
  std::string text() const;
  // The context, empty where none was given.
  const std::string& file() const { return file_; }
  const std::string& what() const { return what_; }
  bool has_context() const { return !file_.empty() || !what_.empty(); }
  // The program's name for the failure, 0 where it gave none.
  int kind() const { return kind_; }
  // Whether the system gave a reason (number() and text()); not for the
  // program's own failures.
  bool has_reason() const { return number_ != 0; }

 private:
  explicit Status(int number) : number_(number) {}
  int number_ = 0;
  int kind_ = 0;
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
