// Reads request lines from standard input and writes their replies to standard
// output, in order, in bounded memory, on several cores when the input comes in
// bulk.
#pragma once

namespace price::batch {

enum class Outcome {
  answered,      // every line read was answered
  read_failed,   // every line read was answered, then reading failed
  write_failed,  // a reply could not be written
};

struct PipelineResult {
  Outcome outcome;
  int error;  // errno of the failure
};

// Answers every line of standard input. Up to `threads` threads answer chunks
// of lines at once (1: all on this one); threads are started only once a full
// chunk of input has been read while more was waiting. Replies that are ready
// are written before any read that would wait for input.
[[nodiscard]] PipelineResult answer_standard_input(unsigned threads);

}  // namespace price::batch
