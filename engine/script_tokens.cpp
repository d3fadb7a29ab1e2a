#include "engine/script_tokens.h"

#include <algorithm>

#include "engine/fault_injection.h"
#include "engine/parallel.h"
#include "engine/utf8_bytes.h"
#include "engine/utf8_decode.h"

namespace trelvanic {
namespace {

using lexicons::kTrieNodes;

// The root's target for codePoint, from the direct table.
std::uint16_t rootStep(std::uint32_t codePoint) {
  const std::uint32_t block = codePoint >> lexicons::kRootPageBits;
  if (block >= lexicons::kRootBlockCount) return 0;
  const std::uint32_t page = lexicons::kRootBlocks[block];
  return lexicons::kRootTargets[(page << lexicons::kRootPageBits) +
                                (codePoint & ((1u << lexicons::kRootPageBits) - 1))];
}

// The target after reading codePoint in state, kReportsFlag included: the
// resolved transition from the hash table, or else the root's (the rule is
// described in lexicon_types.h).
std::uint16_t step(std::uint16_t state, std::uint32_t codePoint) {
  if (state != 0) {
    constexpr std::size_t kSlotMask = (std::size_t{1} << lexicons::kStepSlotBits) - 1;
    const std::uint64_t key = (std::uint64_t{state} << lexicons::kStepCodePointBits) | codePoint;
    for (std::size_t slot = static_cast<std::size_t>((key * lexicons::kStepHashMultiplier) >>
                                                     (64 - lexicons::kStepSlotBits));
         ; slot = (slot + 1) & kSlotMask) {
      const lexicons::TrieStep& entry = lexicons::kTrieSteps[slot];
      if (entry.state == state && entry.codePoint == codePoint) return entry.target;
      if (entry.state == 0) break;
    }
  }
  return rootStep(codePoint);
}

// Scans [begin, end), which holds whole characters when the text is as it was
// validated. The bytes may have changed since (a buffer that another thread
// writes into), so every character is decoded within the range and checked
// again: bytes that are no longer UTF-8 throw as in the validation, and no
// read goes past end whatever they hold.
void scan(const char* begin, const char* end, TokenSet& found) {
  std::uint16_t state = 0;
  for (const char* next = begin; next < end;) {
    const std::uint16_t target = step(state, nextCodePoint(next, end));
    state = target & static_cast<std::uint16_t>(~lexicons::kReportsFlag);
    if ((target & lexicons::kReportsFlag) == 0) continue;
    // Every token on the state's report chain occurs. A token already found
    // had its whole chain marked then, so the walk stops there.
    for (std::int32_t node = kTrieNodes[state].report;
         node >= 0 && !found[static_cast<std::size_t>(kTrieNodes[node].token)];
         node = kTrieNodes[kTrieNodes[node].fail].report) {
      found.set(static_cast<std::size_t>(kTrieNodes[node].token));
    }
  }
}

// The start of the character count characters before the one at offset.
std::size_t charactersBack(std::string_view text, std::size_t offset, int count) {
  for (; count > 0 && offset > 0; --count) offset = characterStart(text, offset - 1);
  return offset;
}

}  // namespace

TokenSet findTokens(std::string_view text, std::size_t chunkBytes) {
  chunkBytes = std::max<std::size_t>(chunkBytes, 1);
  const auto scanChunk = [&](std::size_t chunk) {
    injectFault("tokens");
    TokenSet found;
    const std::size_t start = characterStart(text, chunk * chunkBytes);
    const std::size_t stop = characterStart(text, (chunk + 1) * chunkBytes);
    if (start == stop) return found;
    // A token that ends in this chunk began at most kMaxTokenCodePoints - 1
    // characters before it.
    const std::size_t from = charactersBack(text, start, lexicons::kMaxTokenCodePoints - 1);
    scan(text.data() + from, text.data() + stop, found);
    return found;
  };
  return mergedPieces(pieceCount(text.size(), chunkBytes), scanChunk,
                      [](TokenSet& found, const TokenSet& foundInChunk) { found |= foundInChunk; });
}

std::array<std::int32_t, lexicons::kLanguageCount> countScriptTokens(const TokenSet& found) {
  std::array<std::int32_t, lexicons::kLanguageCount> counts{};
  found.forEach([&](std::size_t token) {
    for (std::size_t use = lexicons::kTokenUseStarts[token]; use < lexicons::kTokenUseStarts[token + 1]; ++use) {
      counts[lexicons::kTokenUses[use].language] += lexicons::kTokenUses[use].positions;
    }
  });
  return counts;
}

}  // namespace trelvanic
