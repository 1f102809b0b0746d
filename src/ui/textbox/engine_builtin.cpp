// For programs that link the engine in: tests, benchmarks, the fuzzer.
#include "engine.hpp"

namespace text {

const EngineApi* find_engine(std::string&) {
  return brindova_text_engine();
}

}  // namespace text
