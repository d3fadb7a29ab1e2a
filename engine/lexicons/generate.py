#!/usr/bin/env python3
"""Generates the engine's constant lexicon tables from the lexicon data.

Input: catalogue.tsv (code, English name, lexicon kind, when built, build
sequence) and one CODE.json array per language, entries in listed order.
Entries are bytes: nothing is trimmed, normalised or re-sorted.

Output (into the given directory):
  lexicon_tables.h / .cpp  the tables the engine matches against:
    - the catalogue, in ascending code order;
    - every distinct stop word of all word lists in one minimal perfect hash,
      each key carrying the set of languages whose list holds it;
    - every distinct script token in one Aho-Corasick automaton over code
      points, plus each token language's list of token ids in listed order
      (repeats kept).
  lexicon_listing.cpp      every list exactly as listed, for tests and for
                           the reference engine under bench/.

The hash functions here and in word_table.h (the stop words) and
script_tokens.cpp (the automaton's steps) must stay identical.
"""

import argparse
import json
import math
import pathlib
from collections import deque

MASK64 = (1 << 64) - 1
FNV_OFFSET = 0xCBF29CE484222325
FNV_PRIME = 0x100000001B3
DISPLACEMENT_STEP = 0x9E3779B97F4A7C15
DISPLACEMENT_BASE = 0x632BE59BD9B4E019


def fnv1a64(data: bytes) -> int:
    h = FNV_OFFSET
    for byte in data:
        h = ((h ^ byte) * FNV_PRIME) & MASK64
    return h


def mix64(z: int) -> int:
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
    return z ^ (z >> 31)


def slot_of(h: int, displacement: int, slot_count: int) -> int:
    salt = (displacement * DISPLACEMENT_STEP + DISPLACEMENT_BASE) & MASK64
    return mix64(h ^ salt) % slot_count


def read_catalogue(directory: pathlib.Path):
    languages = []
    for line in (directory / "catalogue.tsv").read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        code, name, kind, built, sequence = line.split("\t")
        assert kind in ("words", "tokens") and built in ("always", "all"), line
        entries = json.loads((directory / f"{code}.json").read_text(encoding="utf-8"))
        assert all(isinstance(e, str) for e in entries), code
        languages.append({
            "code": code,
            "name": name,
            "kind": kind,
            "always": built == "always",
            "sequence": int(sequence),
            "entries": [e.encode("utf-8") for e in entries],
        })
    codes = [language["code"] for language in languages]
    assert len(set(codes)) == len(codes), "a code is listed twice"
    assert sorted(language["sequence"] for language in languages) == list(range(1, len(languages) + 1))
    # The engine walks languages in ascending byte order of their codes.
    languages.sort(key=lambda language: language["code"].encode("ascii"))
    return languages


def build_word_hash(languages):
    """Minimal-ish perfect hash (hash and displace) over all distinct stop words."""
    sets = {}
    for index, language in enumerate(languages):
        if language["kind"] == "words":
            for entry in language["entries"]:
                sets[entry] = sets.get(entry, 0) | (1 << index)
    keys = sorted(sets)
    distinct_sets = [0] + sorted(set(sets.values()))  # id 0: no language
    set_id = {mask: i for i, mask in enumerate(distinct_sets)}

    key_count = len(keys)
    slot_count = math.ceil(key_count / 0.9)
    bucket_count = math.ceil(key_count / 4)
    hashes = [fnv1a64(key) for key in keys]
    buckets = [[] for _ in range(bucket_count)]
    for index, h in enumerate(hashes):
        buckets[mix64(h) % bucket_count].append(index)

    empty = 0xFFFF
    assert key_count < empty
    slots = [empty] * slot_count
    displacements = [0] * bucket_count
    for bucket in sorted(range(bucket_count), key=lambda b: -len(buckets[b])):
        members = buckets[bucket]
        if not members:
            break
        for displacement in range(1 << 16):
            chosen = [slot_of(hashes[i], displacement, slot_count) for i in members]
            if len(set(chosen)) == len(chosen) and all(slots[s] == empty for s in chosen):
                break
        else:
            raise SystemExit(f"no displacement found for bucket {bucket}")
        displacements[bucket] = displacement
        for index, slot in zip(members, chosen):
            slots[slot] = index
    return keys, [set_id[sets[key]] for key in keys], distinct_sets, displacements, slots


def build_token_automaton(languages):
    """Aho-Corasick automaton over the code points of every distinct token."""
    token_ids = {}
    lists = []
    for language in languages:
        ids = []
        if language["kind"] == "tokens":
            for entry in language["entries"]:
                assert entry, f"empty token in {language['code']}"
                ids.append(token_ids.setdefault(entry, len(token_ids)))
        lists.append(ids)
    tokens = list(token_ids)

    children = [{}]
    token_at = [-1]
    for token_id, token in enumerate(tokens):
        node = 0
        for char in token.decode("utf-8"):
            code_point = ord(char)
            if code_point not in children[node]:
                children[node][code_point] = len(children)
                children.append({})
                token_at.append(-1)
            node = children[node][code_point]
        token_at[node] = token_id

    # Renumber breadth-first so that a node's failure target always precedes it.
    order = [0]
    queue = deque([0])
    while queue:
        node = queue.popleft()
        for code_point in sorted(children[node]):
            order.append(children[node][code_point])
            queue.append(children[node][code_point])
    renumber = {old: new for new, old in enumerate(order)}

    fail = [0] * len(order)
    for old in order:
        for code_point, child in children[old].items():
            if old == 0:
                fail[renumber[child]] = 0
                continue
            state = fail[renumber[old]]
            while True:
                target = children[order[state]].get(code_point)
                if target is not None:
                    fail[renumber[child]] = renumber[target]
                    break
                if state == 0:
                    fail[renumber[child]] = 0
                    break
                state = fail[state]

    nodes, edges = [], []
    report = [-1] * len(order)
    for new, old in enumerate(order):
        if token_at[old] >= 0:
            report[new] = new
        elif new:
            report[new] = report[fail[new]]
        first = len(edges)
        for code_point in sorted(children[old]):
            edges.append((code_point, renumber[children[old][code_point]]))
        nodes.append((first, len(edges) - first, fail[new], token_at[old], report[new]))
    longest = max(len(token.decode("utf-8")) for token in tokens)
    return tokens, lists, nodes, edges, longest


ROOT_PAGE_BITS = 8
# A transition target carries this bit when a token ends at the target node.
REPORTS_FLAG = 0x8000
STEP_HASH_MULTIPLIER = 0x9E3779B97F4A7C15
STEP_CODE_POINT_BITS = 21


def step_slot(state: int, code_point: int, bits: int) -> int:
    key = (state << STEP_CODE_POINT_BITS) | code_point
    return ((key * STEP_HASH_MULTIPLIER) & MASK64) >> (64 - bits)


def build_transitions(nodes, edges):
    """Every transition of the automaton with its failure links resolved, so
    that reading a code point takes one lookup:
      - the root's, as a two-level table over code points: a page number for
        every block of 256 code points up to the last first character of a
        token (page 0 all zeros, for blocks where no token starts), then the
        target of every code point of each page (0: the root itself);
      - from every other node, the transitions that do not fall back to the
        root's (on a character that the node, or a node on its failure chain
        below the root, has an edge for), in a hash table with linear probing
        keyed by (node, code point); state 0 marks a free slot.
    Targets carry REPORTS_FLAG when some token ends at the target node."""
    assert len(nodes) < REPORTS_FLAG, "node ids no longer fit 15 bits"

    def edges_of(node):
        first, count = nodes[node][0], nodes[node][1]
        return edges[first:first + count]

    def target(node):
        return node | (REPORTS_FLAG if nodes[node][4] >= 0 else 0)

    page_size = 1 << ROOT_PAGE_BITS
    root_edges = edges_of(0)
    block_count = (max(code_point for code_point, _ in root_edges) >> ROOT_PAGE_BITS) + 1
    page_of_block = [0] * block_count
    root_targets = [0] * page_size
    for code_point, node in root_edges:
        block = code_point >> ROOT_PAGE_BITS
        if not page_of_block[block]:
            page_of_block[block] = len(root_targets) // page_size
            root_targets += [0] * page_size
        root_targets[page_of_block[block] * page_size + (code_point & (page_size - 1))] = target(node)
    assert len(root_targets) // page_size <= 0xFFFF

    steps = []
    for state in range(1, len(nodes)):
        resolved = {}
        node = state
        while node != 0:  # the nearest node on the chain wins
            for code_point, child in edges_of(node):
                resolved.setdefault(code_point, child)
            node = nodes[node][2]
        steps += [(state, code_point, target(child)) for code_point, child in sorted(resolved.items())]

    bits = max(1, math.ceil(math.log2(len(steps) / 0.6)))  # at most 60% of the slots taken
    table = [(0, 0, 0)] * (1 << bits)
    for state, code_point, value in steps:
        assert code_point < 1 << STEP_CODE_POINT_BITS
        slot = step_slot(state, code_point, bits)
        while table[slot][0]:
            slot = (slot + 1) & ((1 << bits) - 1)
        table[slot] = (state, code_point, value)
    return page_of_block, root_targets, bits, table


def byte_array(data: bytes) -> str:
    """The bytes as initialisers of a char array (signed, as char is here)."""
    lines = []
    for start in range(0, len(data), 24):
        lines.append("    " + ", ".join(str(b - 256 if b > 127 else b) for b in data[start:start + 24]) + ",")
    return "\n".join(lines) if lines else "    0,"


def cpp_string(data: bytes) -> str:
    out = []
    for byte in data:
        char = chr(byte)
        if char in '"\\':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def blob(items):
    offsets, data = [], bytearray()
    for item in items:
        offsets.append(len(data))
        data += item
    return offsets, bytes(data)


HEADER = "// Generated by engine/lexicons/generate.py from the lexicon data. Do not edit.\n"


def write_tables(out: pathlib.Path, languages):
    keys, key_sets, sets, displacements, slots = build_word_hash(languages)
    tokens, lists, nodes, edges, longest = build_token_automaton(languages)
    root_blocks, root_targets, step_bits, steps = build_transitions(nodes, edges)
    key_offsets, key_bytes = blob(keys)
    token_offsets, token_bytes = blob(tokens)
    list_offsets, flat_ids = [], []
    for ids in lists:
        list_offsets.append(len(flat_ids))
        flat_ids += ids
    # For each token, the languages whose lists hold it and at how many positions.
    uses = [[] for _ in tokens]
    for language, ids in enumerate(lists):
        for token in sorted(set(ids)):
            uses[token].append((language, ids.count(token)))
    use_starts, flat_uses = [0], []
    for listed in uses:
        flat_uses += listed
        use_starts.append(len(flat_uses))

    (out / "lexicon_tables.h").write_text(HEADER + f"""#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/lexicons/lexicon_types.h"

namespace trelvanic::lexicons {{

inline constexpr std::size_t kLanguageCount = {len(languages)};
inline constexpr std::size_t kWordKeyCount = {len(keys)};
inline constexpr std::size_t kWordBucketCount = {len(displacements)};
inline constexpr std::size_t kWordSlotCount = {len(slots)};
inline constexpr std::uint16_t kNoWordKey = 0xFFFF;
inline constexpr std::size_t kLanguageSetCount = {len(sets)};
inline constexpr std::size_t kTokenCount = {len(tokens)};
inline constexpr std::size_t kTrieNodeCount = {len(nodes)};
inline constexpr int kMaxTokenCodePoints = {longest};
inline constexpr int kRootPageBits = {ROOT_PAGE_BITS};
inline constexpr std::size_t kRootBlockCount = {len(root_blocks)};
inline constexpr std::size_t kRootTargetCount = {len(root_targets)};
inline constexpr std::uint16_t kReportsFlag = 0x{REPORTS_FLAG:x};
inline constexpr int kStepCodePointBits = {STEP_CODE_POINT_BITS};
inline constexpr int kStepSlotBits = {step_bits};
inline constexpr std::uint64_t kStepHashMultiplier = 0x{STEP_HASH_MULTIPLIER:x}u;

// The 78 languages in ascending byte order of their codes.
extern const std::array<Language, kLanguageCount> kLanguages;

// Every distinct stop word, bytes in kWordBytes; kWordSlots maps a hash slot
// to its key (kNoWordKey when free), kWordDisplacements each bucket's salt.
extern const char kWordBytes[];
extern const std::array<WordKey, kWordKeyCount> kWordKeys;
extern const std::array<std::uint16_t, kWordBucketCount> kWordDisplacements;
extern const std::array<std::uint16_t, kWordSlotCount> kWordSlots;
// Set 0 is empty: the set of a word that no list holds.
extern const std::array<LanguageSet, kLanguageSetCount> kLanguageSets;

// Every distinct script token, bytes in kTokenBytes.
extern const char kTokenBytes[];
extern const std::array<Slice, kTokenCount> kTokens;
// Each language's tokens as listed (empty for stop-word languages), as
// slices of kTokenListIds.
extern const std::array<Slice, kLanguageCount> kTokenLists;
extern const std::uint16_t kTokenListIds[];
// Where each token is listed: kTokenUses[kTokenUseStarts[t]] up to
// kTokenUses[kTokenUseStarts[t + 1]] name the languages whose lists hold
// token t, each with the number of its positions that t fills.
inline constexpr std::size_t kTokenUseCount = {len(flat_uses)};
extern const std::array<std::uint16_t, kTokenCount + 1> kTokenUseStarts;
extern const std::array<TokenUse, kTokenUseCount> kTokenUses;

// The token automaton over code points: node 0 is the root. Reading the
// code point c in state s leads to the node
//   - kTrieSteps[i].target for the slot i that holds (s, c), if any: probe
//     from slot (((s << kStepCodePointBits) | c) * kStepHashMultiplier) >>
//     (64 - kStepSlotBits) onwards until a slot of state 0;
//   - otherwise the root's target for c: kRootTargets[(kRootBlocks[c >>
//     kRootPageBits] << kRootPageBits) + (c & 255)] for c below
//     kRootBlockCount << kRootPageBits, else 0 (the root).
// Targets carry kReportsFlag when a token ends at the node; kTrieNodes tells
// which tokens end there.
extern const std::array<TrieNode, kTrieNodeCount> kTrieNodes;
extern const std::array<TrieStep, std::size_t{{1}} << kStepSlotBits> kTrieSteps;
extern const std::array<std::uint16_t, kRootBlockCount> kRootBlocks;
extern const std::array<std::uint16_t, kRootTargetCount> kRootTargets;

}}  // namespace trelvanic::lexicons
""", encoding="utf-8")

    catalogue = []
    for index, language in enumerate(languages):
        kind = "LexiconKind::stopWords" if language["kind"] == "words" else "LexiconKind::scriptTokens"
        catalogue.append(
            f'    Language{{"{language["code"]}", "{language["name"]}", {kind}, '
            f'{"true" if language["always"] else "false"}, {language["sequence"]}, '
            f'{len(language["entries"])}, {len(set(language["entries"]))}}},')
    word_keys = ",\n".join(
        f"    WordKey{{{offset}, {len(key)}, {set_id}}}"
        for offset, key, set_id in zip(key_offsets, keys, key_sets))
    language_sets = ",\n".join(
        f"    LanguageSet{{0x{mask & MASK64:016x}u, 0x{mask >> 64:016x}u}}" for mask in sets)
    token_slices = ",\n".join(
        f"    Slice{{{offset}, {len(token)}}}" for offset, token in zip(token_offsets, tokens))
    list_slices = ",\n".join(
        f"    Slice{{{offset}, {len(ids)}}}" for offset, ids in zip(list_offsets, lists))
    token_uses = ",\n".join(f"    TokenUse{{{language}, {count}}}" for language, count in flat_uses)
    trie_nodes = ",\n".join(f"    TrieNode{{{fail}, {token}, {report}}}" for _, _, fail, token, report in nodes)
    trie_steps = ",\n".join(f"    TrieStep{{0x{cp:x}, {state}, 0x{target:x}}}" for state, cp, target in steps)

    def numbers(values):
        return ",\n".join("    " + ", ".join(str(v) for v in values[i:i + 24])
                          for i in range(0, len(values), 24))

    (out / "lexicon_tables.cpp").write_text(HEADER + f"""#include "engine/lexicons/lexicon_tables.h"

namespace trelvanic::lexicons {{

const std::array<Language, kLanguageCount> kLanguages = {{{{
{chr(10).join(catalogue)}
}}}};

const char kWordBytes[] = {{
{byte_array(key_bytes)}
}};

const std::array<WordKey, kWordKeyCount> kWordKeys = {{{{
{word_keys}
}}}};

const std::array<std::uint16_t, kWordBucketCount> kWordDisplacements = {{{{
{numbers(displacements)}
}}}};

const std::array<std::uint16_t, kWordSlotCount> kWordSlots = {{{{
{numbers(slots)}
}}}};

const std::array<LanguageSet, kLanguageSetCount> kLanguageSets = {{{{
{language_sets}
}}}};

const char kTokenBytes[] = {{
{byte_array(token_bytes)}
}};

const std::array<Slice, kTokenCount> kTokens = {{{{
{token_slices}
}}}};

const std::array<Slice, kLanguageCount> kTokenLists = {{{{
{list_slices}
}}}};

const std::uint16_t kTokenListIds[] = {{
{numbers(flat_ids) if flat_ids else "    0"}
}};

const std::array<std::uint16_t, kTokenCount + 1> kTokenUseStarts = {{{{
{numbers(use_starts)}
}}}};

const std::array<TokenUse, kTokenUseCount> kTokenUses = {{{{
{token_uses}
}}}};

const std::array<TrieNode, kTrieNodeCount> kTrieNodes = {{{{
{trie_nodes}
}}}};

const std::array<TrieStep, std::size_t{{1}} << kStepSlotBits> kTrieSteps = {{{{
{trie_steps}
}}}};

const std::array<std::uint16_t, kRootBlockCount> kRootBlocks = {{{{
{numbers(root_blocks)}
}}}};

const std::array<std::uint16_t, kRootTargetCount> kRootTargets = {{{{
{numbers(root_targets)}
}}}};

}}  // namespace trelvanic::lexicons
""", encoding="utf-8")

    listing = []
    for language in languages:
        # Byte counts given: no strlen to evaluate, and entries may hold any byte.
        body = ",\n".join(f"    {{{cpp_string(entry)}, {len(entry)}}}" for entry in language["entries"])
        listing.append(f"// {language['code']}\nconst std::string_view k_{language['code']}[] = {{\n{body}\n}};")
    spans = ",\n".join(f"    ListedEntries{{k_{l['code']}}}" for l in languages)
    (out / "lexicon_listing.cpp").write_text(HEADER + f"""#include "engine/lexicons/lexicon_listing.h"

namespace trelvanic::lexicons {{
namespace {{

{chr(10).join(listing)}

}}  // namespace

const std::array<ListedEntries, kLanguageCount> kListings = {{{{
{spans}
}}}};

}}  // namespace trelvanic::lexicons
""", encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", type=pathlib.Path, required=True, help="directory of catalogue.tsv and CODE.json")
    parser.add_argument("--out", type=pathlib.Path, required=True, help="directory for the generated sources")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    write_tables(args.out, read_catalogue(args.data))


if __name__ == "__main__":
    main()
