"""The token automaton: an Aho-Corasick automaton over the code points of
every distinct script token, with its failure links resolved into a table
that takes one lookup per code point, and each token's uses by the lists.

The constants below are the only copy: emit_cpp writes them into
lexicon_tables.h, from which engine/script_tokens.cpp takes them.
lexicon_types.h tells how the engine steps through the automaton.
"""

from __future__ import annotations

import math
from collections import Counter, deque
from dataclasses import dataclass
from typing import NamedTuple

from lexicon_data import TOKENS, Lexicon
from word_hash import MASK64

ROOT_PAGE_BITS = 8
REPORTS_FLAG = 0x8000  # on a target at which some token ends
STEP_HASH_MULTIPLIER = 0x9E3779B97F4A7C15
STEP_CODE_POINT_BITS = 21
STEP_LOAD = 0.6  # at most this share of the step slots taken


class Node(NamedTuple):
    """A node of the trie: the token prefix that leads to it."""

    first_edge: int  # its edges to its children: edges[first_edge:first_edge + edge_count]
    edge_count: int
    fail: int  # the node of its longest proper suffix that is a node
    token: int  # the token ending here, or -1
    report: int  # the nearest node on its failure chain (itself included) that ends a token, or -1


class Step(NamedTuple):
    """A slot of the step table: state 0 marks a free slot."""

    state: int
    code_point: int
    target: int  # with REPORTS_FLAG when a token ends at the target


@dataclass(frozen=True)
class TokenAutomaton:
    """The automaton's tables, as lexicon_types.h describes them."""

    tokens: list[bytes]  # every distinct token, in order of first listing
    lists: list[list[int]]  # each language's token ids as listed, empty for stop-word languages
    nodes: list[Node]  # numbered breadth-first, the root 0
    edges: list[tuple[int, int]]  # (code point, child)
    longest: int  # the code points of the longest token
    root_blocks: list[int]  # the page of each block of the root's code points
    root_targets: list[int]  # the root's pages of targets
    step_bits: int  # log2 of the step table's size
    steps: list[Step]  # the step table


def token_lists(lexicons: list[Lexicon]) -> tuple[list[bytes], list[list[int]]]:
    """Every distinct token, numbered in order of first listing, and each
    language's list as token ids."""
    token_ids: dict[bytes, int] = {}
    lists = []
    for lexicon in lexicons:
        entries = lexicon.entries if lexicon.kind == TOKENS else ()
        lists.append([token_ids.setdefault(entry, len(token_ids)) for entry in entries])
    return list(token_ids), lists


def build_trie(tokens: list[bytes]) -> tuple[list[dict[int, int]], list[int]]:
    """The trie over the tokens' code points: each node's children by code
    point, and the token ending at each node (-1 for none)."""
    children: list[dict[int, int]] = [{}]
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
    return children, token_at


def breadth_first(children: list[dict[int, int]]) -> list[int]:
    """The nodes breadth-first, children by code point: the new numbering,
    in which a node's failure target always precedes it."""
    order = [0]
    queue = deque([0])
    while queue:
        node = queue.popleft()
        for code_point in sorted(children[node]):
            order.append(children[node][code_point])
            queue.append(children[node][code_point])
    return order


def failure_links(children: list[dict[int, int]], order: list[int]) -> list[int]:
    """Each node's failure target in the trie's own numbering, found
    breadth-first (order): a child on code point c fails to the c-child of the
    nearest node on its parent's failure chain that has one, else to the root."""
    fail = [0] * len(children)  # the root and its children fail to the root
    for node in order[1:]:
        for code_point, child in children[node].items():
            state = fail[node]
            while state and code_point not in children[state]:
                state = fail[state]
            fail[child] = children[state].get(code_point, 0)
    return fail


def number_nodes(children: list[dict[int, int]], token_at: list[int]) -> tuple[list[Node], list[tuple[int, int]]]:
    """The nodes and their edges in breadth-first numbering."""
    order = breadth_first(children)
    renumber = {old: new for new, old in enumerate(order)}
    fail_of = failure_links(children, order)
    fail = [renumber[fail_of[old]] for old in order]
    nodes: list[Node] = []
    edges: list[tuple[int, int]] = []
    report = [-1] * len(order)
    for new, old in enumerate(order):
        if token_at[old] >= 0:
            report[new] = new
        elif new:
            report[new] = report[fail[new]]
        first = len(edges)
        edges += [(code_point, renumber[children[old][code_point]]) for code_point in sorted(children[old])]
        nodes.append(Node(first, len(edges) - first, fail[new], token_at[old], report[new]))
    return nodes, edges


def target(nodes: list[Node], node: int) -> int:
    """A step's target: the node, flagged when a token ends there."""
    return node | (REPORTS_FLAG if nodes[node].report >= 0 else 0)


def edges_of(nodes: list[Node], edges: list[tuple[int, int]], node: int) -> list[tuple[int, int]]:
    """The node's edges to its children, by code point."""
    return edges[nodes[node].first_edge:nodes[node].first_edge + nodes[node].edge_count]


def root_table(nodes: list[Node], edges: list[tuple[int, int]]) -> tuple[list[int], list[int]]:
    """The root's targets as pages of 1 << ROOT_PAGE_BITS code points: each
    block's page (page 0, all zeros, where no token starts), and the pages."""
    page_size = 1 << ROOT_PAGE_BITS
    root_edges = edges_of(nodes, edges, 0)
    block_count = (max(code_point for code_point, _ in root_edges) >> ROOT_PAGE_BITS) + 1
    page_of_block = [0] * block_count
    root_targets = [0] * page_size
    for code_point, node in root_edges:
        block = code_point >> ROOT_PAGE_BITS
        if not page_of_block[block]:
            page_of_block[block] = len(root_targets) // page_size
            root_targets += [0] * page_size
        root_targets[page_of_block[block] * page_size + (code_point & (page_size - 1))] = target(nodes, node)
    assert len(root_targets) // page_size <= 0xFFFF
    return page_of_block, root_targets


def resolved_steps(nodes: list[Node], edges: list[tuple[int, int]]) -> list[Step]:
    """From every node but the root, the steps that do not fall back to the
    root's: on each code point that the node, or a node on its failure chain
    below the root, has an edge for, the nearest such node's child."""
    steps = []
    for state in range(1, len(nodes)):
        resolved: dict[int, int] = {}
        node = state
        while node != 0:
            for code_point, child in edges_of(nodes, edges, node):
                resolved.setdefault(code_point, child)
            node = nodes[node].fail
        steps += [Step(state, code_point, target(nodes, child)) for code_point, child in sorted(resolved.items())]
    return steps


def step_slot(state: int, code_point: int, bits: int) -> int:
    """The first slot probed for (state, code point) in a table of 1 << bits."""
    key = (state << STEP_CODE_POINT_BITS) | code_point
    return ((key * STEP_HASH_MULTIPLIER) & MASK64) >> (64 - bits)


def step_table(steps: list[Step]) -> tuple[int, list[Step]]:
    """The steps in a hash table with linear probing, keyed by (state, code
    point): log2 of its size, and its slots."""
    bits = max(1, math.ceil(math.log2(len(steps) / STEP_LOAD)))
    table = [Step(0, 0, 0)] * (1 << bits)
    for step in steps:
        assert step.code_point < 1 << STEP_CODE_POINT_BITS
        slot = step_slot(step.state, step.code_point, bits)
        while table[slot].state:
            slot = (slot + 1) & ((1 << bits) - 1)
        table[slot] = step
    return bits, table


def build_token_automaton(lexicons: list[Lexicon]) -> TokenAutomaton:
    """The automaton over the tokens of the languages, indexed in this order."""
    tokens, lists = token_lists(lexicons)
    nodes, edges = number_nodes(*build_trie(tokens))
    assert len(nodes) < REPORTS_FLAG, "node ids no longer fit 15 bits"
    root_blocks, root_targets = root_table(nodes, edges)
    step_bits, steps = step_table(resolved_steps(nodes, edges))
    longest = max(len(token.decode("utf-8")) for token in tokens)
    return TokenAutomaton(tokens, lists, nodes, edges, longest, root_blocks, root_targets, step_bits, steps)


def token_uses(lists: list[list[int]], token_count: int) -> list[list[tuple[int, int]]]:
    """For each token, the languages whose lists hold it, each with the
    number of its positions that the token fills."""
    uses: list[list[tuple[int, int]]] = [[] for _ in range(token_count)]
    for language, ids in enumerate(lists):
        for token, positions in sorted(Counter(ids).items()):
            uses[token].append((language, positions))
    return uses
