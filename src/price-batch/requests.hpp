// Answers price-batch's input: a regular file of many chunks on every thread
// at once, then, from where its last whole line ended, whatever follows in
// turn, as any other input is read.
#pragma once

#include "byte_sink.hpp"
#include "pipeline_options.hpp"
#include "request_input.hpp"

namespace price::batch {

[[nodiscard]] PipelineResult answer_requests(RequestInput& input, ByteSink& sink,
                                             const PipelineOptions& options);

}  // namespace price::batch
