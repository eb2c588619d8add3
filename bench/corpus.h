#pragma once
// Generated 8051 assembly source for benchmarks and whole-process timing.
//
// The text depends only on the arguments: the generator carries its own
// random number generator, so every machine and every standard library
// produces the same bytes for the same seed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TCorpusBreak { LF, CRLF };

// `lines` lines of source, each followed by one line break. Bytes are
// Windows-1250: a few comments carry Polish letters.
std::string GenerateCorpus(std::size_t lines, std::uint32_t seed = 8051,
                           TCorpusBreak lineBreak = TCorpusBreak::LF);

// The same lines as GenerateCorpus with the same seed, without breaks.
std::vector<std::string> GenerateCorpusLines(std::size_t lines, std::uint32_t seed = 8051);

// The corpus's lines joined by blanks into one line of at least `bytes`
// bytes (the first 400,000 lines, over again as often as it takes).
std::string CorpusAsOneLine(std::size_t bytes);
