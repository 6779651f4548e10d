// What price and price-batch have in common as their users run them: each
// answers requests on standard input, writes text to standard output, and
// reports a write that fails in the same way. The tests of those promises
// run over these tables, once for both programs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "program_run.hpp"

namespace price::testing {

struct ProgramCase {
  // "Price..." or "Batch...", as the test runners name the case.
  std::string name;
  std::string program;
  std::vector<std::string> arguments;
  std::string input;
  std::string replies;  // to the input, with LF line ends; none for a text such as the help
  // How the program begins its message when its output cannot be written.
  std::string write_failure;
};

inline void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

inline std::string price_program() { return program_under_test("PRICE_PROGRAM", PRICE_PROGRAM); }

inline std::string batch_program() {
  return program_under_test("PRICE_BATCH_PROGRAM", PRICE_BATCH_PROGRAM);
}

// Each program answering requests.
inline std::vector<ProgramCase> answering_programs() {
  std::vector<ProgramCase> cases(2);
  ProgramCase& price = cases[0];
  price.name = "Price";
  price.program = price_program();
  price.input = "2,3.4\n";
  price.replies = "Price: 30.00\n";
  price.write_failure = "price: cannot write the reply: ";
  ProgramCase& batch = cases[1];
  batch.name = "Batch";
  batch.program = batch_program();
  batch.input = "2,3.4\n7,1\n";
  batch.replies = "Price: 30.00\nError in Area\n";
  batch.write_failure = "price-batch: cannot write the replies: ";
  return cases;
}

// Each way the programs write: the replies of each, price-batch's help and
// version, and its replies to standard input named twice.
inline std::vector<ProgramCase> writing_programs() {
  std::vector<ProgramCase> cases = answering_programs();
  const ProgramCase batch = cases.back();
  ProgramCase text = batch;
  text.input = "2,3.4\n";
  text.replies.clear();
  text.write_failure = "price-batch: cannot write to standard output: ";
  text.name = "BatchHelp";
  text.arguments = {"--help"};
  cases.push_back(text);
  text.name = "BatchVersion";
  text.arguments = {"--version"};
  cases.push_back(text);
  ProgramCase twice = batch;
  twice.name = "BatchStandardInputTwice";
  twice.arguments = {"-", "-"};
  cases.push_back(twice);
  return cases;
}

}  // namespace price::testing
