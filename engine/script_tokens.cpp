#include "engine/script_tokens.h"

#include <algorithm>
#include <vector>

#include <utf8.h>

#include "engine/fault_injection.h"
#include "engine/parallel.h"

namespace trelvanic {
namespace {

using lexicons::kTrieEdges;
using lexicons::kTrieNodes;

// The root's transition on codePoint, from the direct table.
std::uint32_t rootStep(std::uint32_t codePoint) {
  const std::uint32_t block = codePoint >> lexicons::kRootPageBits;
  if (block >= lexicons::kRootBlockCount) return 0;
  const std::uint32_t page = lexicons::kRootBlocks[block];
  return lexicons::kRootTargets[(page << lexicons::kRootPageBits) +
                                (codePoint & ((1u << lexicons::kRootPageBits) - 1))];
}

// The automaton's state after reading codePoint in state.
std::uint32_t step(std::uint32_t state, std::uint32_t codePoint) {
  // Below the root, nodes have few edges: a short scan beats a binary search.
  constexpr std::uint32_t kLinearEdges = 8;
  for (; state != 0; state = kTrieNodes[state].fail) {
    const lexicons::TrieNode& node = kTrieNodes[state];
    const auto first = kTrieEdges.begin() + node.firstEdge;
    const auto last = first + node.edgeCount;
    const auto edge =
        node.edgeCount <= kLinearEdges
            ? std::find_if(first, last, [&](const lexicons::TrieEdge& e) { return e.codePoint >= codePoint; })
            : std::lower_bound(first, last, codePoint,
                               [](const lexicons::TrieEdge& e, std::uint32_t c) { return e.codePoint < c; });
    if (edge != last && edge->codePoint == codePoint) return edge->target;
  }
  return rootStep(codePoint);
}

void scan(const char* begin, const char* end, TokenSet& found) {
  std::uint32_t state = 0;
  for (const char* next = begin; next != end;) {
    state = step(state, utf8::unchecked::next(next));
    // Every token on the state's report chain occurs. A token already found
    // had its whole chain marked then, so the walk stops there.
    for (std::int32_t node = kTrieNodes[state].report;
         node >= 0 && !found[static_cast<std::size_t>(kTrieNodes[node].token)];
         node = kTrieNodes[kTrieNodes[node].fail].report) {
      found.set(static_cast<std::size_t>(kTrieNodes[node].token));
    }
  }
}

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The start of the character that holds text[offset], or text.size().
std::size_t characterStart(std::string_view text, std::size_t offset) {
  while (offset > 0 && offset < text.size() && isContinuationByte(text[offset])) --offset;
  return std::min(offset, text.size());
}

// The start of the character count characters before the one at offset.
std::size_t charactersBack(std::string_view text, std::size_t offset, int count) {
  for (; count > 0 && offset > 0; --count) offset = characterStart(text, offset - 1);
  return offset;
}

}  // namespace

TokenSet findTokens(std::string_view text, std::size_t chunkBytes) {
  chunkBytes = std::max<std::size_t>(chunkBytes, 1);
  // Rounded up without overflow: chunkBytes may be the largest size_t.
  const std::size_t chunkCount = text.size() / chunkBytes + (text.size() % chunkBytes != 0);
  std::vector<TokenSet> found(std::max<std::size_t>(chunkCount, 1));
  forEachIndex(chunkCount, chunkCount > 1, [&](std::size_t chunk) {
    injectFault();
    const std::size_t start = characterStart(text, chunk * chunkBytes);
    const std::size_t stop = characterStart(text, (chunk + 1) * chunkBytes);
    if (start == stop) return;
    // A token that ends in this chunk began at most kMaxTokenCodePoints - 1
    // characters before it.
    const std::size_t from = charactersBack(text, start, lexicons::kMaxTokenCodePoints - 1);
    scan(text.data() + from, text.data() + stop, found[chunk]);
  });
  for (std::size_t chunk = 1; chunk < found.size(); ++chunk) found.front() |= found[chunk];
  return found.front();
}

std::int32_t countScriptTokens(std::size_t language, const TokenSet& found) {
  const lexicons::Slice list = lexicons::kTokenLists[language];
  const std::uint16_t* const ids = lexicons::kTokenListIds + list.offset;
  return static_cast<std::int32_t>(
      std::count_if(ids, ids + list.length, [&](std::uint16_t token) { return found[token]; }));
}

}  // namespace trelvanic
