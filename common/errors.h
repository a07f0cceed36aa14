#pragma once
// Run-time errors of the program. Routines that let an error end them throw TavrinError;
// routines with "resume next" handling run each statement through SkipOnError.
#include <stdexcept>
#include <string>

namespace tavrin {

enum class ErrorKind {
  Overflow,        // a conversion outside the target's range
  DivisionByZero,  // integer division or remainder by zero
  Subscript,       // an index outside an array
  OutOfMemory,     // an allocation that cannot be honoured
  InvalidCall,     // anything else a routine refuses
};

class TavrinError : public std::runtime_error {
 public:
  TavrinError(ErrorKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

[[noreturn]] inline void Raise(ErrorKind kind, const std::string& what) { throw TavrinError(kind, what); }

// "Resume next": run one statement; if it fails, skip it and carry on. Returns whether it ran clean.
// Every run-time error counts (ours, a failed allocation, any other standard-library error); what
// is not an error, such as a test host's signal that the program ended, passes through.
template <class F>
bool SkipOnError(F&& statement) {
  try {
    statement();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tavrin
