#pragma once
// The one exception base of the whole system: it carries the message text that
// is shown to the user. Subclasses only tell callers what kind of fault it was.
#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A text that does not convert to the wanted type (number, date, enumeration...).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file or stream operation that failed (open, read, write, rename).
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

// A variant operation between values of unfitting kinds.
class EVariantError : public Exception {
 public:
  using Exception::Exception;
};
