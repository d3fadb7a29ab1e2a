"""The stop-word hash: a perfect hash (hash and displace) over every distinct
stop word of all word lists, each key carrying the set of languages whose
list holds it.

The constants below are the only copy: emit_cpp writes them into
lexicon_tables.h, from which engine/word_table.h takes them. lexicon_types.h
tells how the engine looks a word up.
"""

from __future__ import annotations

import math
from dataclasses import dataclass

from lexicon_data import WORDS, Lexicon

MASK64 = (1 << 64) - 1
FNV_OFFSET = 0xCBF29CE484222325
FNV_PRIME = 0x100000001B3
MIX_SHIFTS = (30, 27, 31)
MIX_MULTIPLIERS = (0xBF58476D1CE4E5B9, 0x94D049BB133111EB)
DISPLACEMENT_STEP = 0x9E3779B97F4A7C15
DISPLACEMENT_BASE = 0x632BE59BD9B4E019
NO_KEY = 0xFFFF  # a free slot
SLOT_LOAD = 0.9  # keys per slot
KEYS_PER_BUCKET = 4
DISPLACEMENT_LIMIT = 1 << 16  # displacements are stored in 16 bits


@dataclass(frozen=True)
class WordHash:
    """The hash's tables, as lexicon_types.h describes them."""

    keys: list[bytes]  # every distinct stop word, in byte order
    key_sets: list[int]  # each key's language set, an index into sets
    sets: list[int]  # the language sets as masks over catalogue indexes, the empty set first
    displacements: list[int]  # per bucket
    slots: list[int]  # per slot, the index of its key or NO_KEY


def fnv1a64(data: bytes) -> int:
    """64-bit FNV-1a of the bytes."""
    h = FNV_OFFSET
    for byte in data:
        h = ((h ^ byte) * FNV_PRIME) & MASK64
    return h


def mix64(z: int) -> int:
    """Scrambles the bits of a 64-bit value: xor-shifts and multiplies."""
    (first, second, third), (multiplier, next_multiplier) = MIX_SHIFTS, MIX_MULTIPLIERS
    z = ((z ^ (z >> first)) * multiplier) & MASK64
    z = ((z ^ (z >> second)) * next_multiplier) & MASK64
    return z ^ (z >> third)


def slot_of(h: int, displacement: int, slot_count: int) -> int:
    """The slot of a key of hash h in a bucket of this displacement."""
    salt = (displacement * DISPLACEMENT_STEP + DISPLACEMENT_BASE) & MASK64
    return mix64(h ^ salt) % slot_count


def language_masks(lexicons: list[Lexicon]) -> dict[bytes, int]:
    """For every stop word, the mask of the languages (by index) listing it."""
    masks: dict[bytes, int] = {}
    for index, lexicon in enumerate(lexicons):
        if lexicon.kind == WORDS:
            for entry in lexicon.entries:
                masks[entry] = masks.get(entry, 0) | (1 << index)
    return masks


def fill_buckets(hashes: list[int], bucket_count: int) -> list[list[int]]:
    """The key indexes of each bucket."""
    buckets: list[list[int]] = [[] for _ in range(bucket_count)]
    for index, h in enumerate(hashes):
        buckets[mix64(h) % bucket_count].append(index)
    return buckets


def displace(buckets: list[list[int]], hashes: list[int], slot_count: int) -> tuple[list[int], list[int]]:
    """Finds each bucket, fullest first, the smallest displacement that puts
    its keys into free slots of their own. Returns the displacements and the
    slots."""
    slots = [NO_KEY] * slot_count
    displacements = [0] * len(buckets)
    for bucket in sorted(range(len(buckets)), key=lambda b: -len(buckets[b])):
        members = buckets[bucket]
        if not members:
            break
        for displacement in range(DISPLACEMENT_LIMIT):
            chosen = [slot_of(hashes[i], displacement, slot_count) for i in members]
            if len(set(chosen)) == len(chosen) and all(slots[s] == NO_KEY for s in chosen):
                break
        else:
            raise SystemExit(f"no displacement found for bucket {bucket}")
        displacements[bucket] = displacement
        for index, slot in zip(members, chosen):
            slots[slot] = index
    return displacements, slots


def build_word_hash(lexicons: list[Lexicon]) -> WordHash:
    """The hash over the stop words of the languages, indexed in this order."""
    masks = language_masks(lexicons)
    keys = sorted(masks)
    assert len(keys) < NO_KEY, "key indexes no longer fit 16 bits"
    sets = [0] + sorted(set(masks.values()))  # set 0: no language
    set_id = {mask: i for i, mask in enumerate(sets)}
    hashes = [fnv1a64(key) for key in keys]
    buckets = fill_buckets(hashes, math.ceil(len(keys) / KEYS_PER_BUCKET))
    displacements, slots = displace(buckets, hashes, math.ceil(len(keys) / SLOT_LOAD))
    return WordHash(keys, [set_id[masks[key]] for key in keys], sets, displacements, slots)
