// How an operation on a directory table ended: the one answer every operation of data/ gives,
// with where and why it stopped when it did not finish. Window-free and engine-free: the window
// shows an Outcome without knowing the engine. Text is Windows-1251.
#ifndef TARVIK_DATA_OUTCOME_H_
#define TARVIK_DATA_OUTCOME_H_

#include <cstddef>
#include <string>

class CDaoException;

namespace directory {

struct Outcome {
  enum Cause {
    kDone,           // it did not stop
    kTooLong,        // a value does not fit where it goes (`limit`); nothing was taken
    kWouldCut,       // the stored value would hold a zero byte, which ends a stored text
    kWouldLoseLast,  // the stored value would end in a blank, which the table drops
    kEngineError,    // the engine failed: `errorCode`, `error` (its text)
    kNoMemory,       // memory ran out
    kOtherFailure,   // anything else: `error` says what, when it is known; after an open that
                     // failed so, the cause is the system's last error, still untouched
    kNotOpen,        // the table is not open: nothing was done
  };
  Cause cause = kDone;
  int row = -1;      // the row it stopped at, from 0 in the set's order; -1: at no row
  int field = -1;    // its place in the schema; -1: at no field (moving, committing)
  size_t limit = 0;  // kTooLong: the most bytes the value may have
  long errorCode = 0;
  std::string error;

  bool failed() const { return cause != kDone; }

  // The stop of engine error `e` at (row, field).
  static Outcome EngineError(const CDaoException& e, int row = -1, int field = -1);
  // A stop of `cause` at (row, field).
  static Outcome Stop(Cause cause, int row = -1, int field = -1);
};

}  // namespace directory

#endif  // TARVIK_DATA_OUTCOME_H_
