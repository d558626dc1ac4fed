#pragma once
// The counter's queued writes: a sale, a later payment and the close of a register. Registered
// by the point of sale's setup; code that builds the services without the modules (the soak
// driver, benchmarks, service-level tests) registers them with this too.
namespace tdx {

class WriteOperations;

void registerCounterWrites(WriteOperations &operations);

} // namespace tdx
