// The built-in catalogue and lexicon tables, checked against the catalogue
// and against every list as listed.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/lexicons/lexicon_tables.h"
#include "engine/word_table.h"
#include "tests/support/lexicon_listing.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

using lexicons::kLanguages;
using lexicons::kListings;
using lexicons::LexiconKind;
using test::languageIndex;

// Short names for the two kinds a language can have: stop words, found through the word lookup,
// and script tokens, kept as ordered lists in kTokenLists.
constexpr LexiconKind kWords = LexiconKind::stopWords;
constexpr LexiconKind kTokens = LexiconKind::scriptTokens;

// One expected row per language. listed counts the entries with repeats and distinct counts them
// without, so English's 306 against 305 means one English entry appears twice. buildSequence is
// the language's value in kBuildSequences.
struct CatalogueRow {
  std::string_view code;
  std::string_view name;
  LexiconKind kind;
  std::int32_t listed;
  std::int32_t distinct;
  std::int32_t buildSequence;
  bool alwaysBuilt;
};

// The catalogue in its stored order.
constexpr CatalogueRow kCatalogue[] = {
    {"en", "English", kWords, 306, 305, 7, true},
    {"ar", "Arabic", kWords, 386, 381, 44, false},
    {"am", "Amharic", kWords, 228, 228, 43, false},
    {"af", "Afrikaans", kWords, 50, 50, 2, true},
    {"az", "Azerbaijani", kWords, 140, 140, 1, true},
    {"be", "Belarusian", kWords, 224, 224, 45, false},
    {"bg", "Bulgarian", kWords, 407, 405, 46, false},
    {"bn", "Bengali", kWords, 438, 437, 47, false},
    {"bo", "Tibetan", kTokens, 192, 192, 48, false},
    {"ca", "Catalan", kWords, 280, 276, 3, true},
    {"chi_sim", "Chinese-simplified", kTokens, 1610, 1610, 49, false},
    {"chi_tra", "Chinese-traditional", kTokens, 1636, 1636, 50, false},
    {"cs", "Czech", kWords, 358, 353, 4, true},
    {"da", "Danish", kWords, 219, 219, 5, true},
    {"de", "German", kWords, 544, 543, 6, true},
    {"el", "Greek", kWords, 696, 664, 51, false},
    {"es", "Spanish", kWords, 521, 521, 8, true},
    {"et", "Estonian", kWords, 35, 35, 9, true},
    {"eu", "Basque", kWords, 98, 98, 10, true},
    {"fa", "Persian", kWords, 389, 389, 52, false},
    {"fi", "Finnish", kWords, 822, 822, 11, true},
    {"fr", "French", kWords, 507, 507, 12, true},
    {"ga", "Irish", kWords, 107, 107, 13, true},
    {"gd", "Scottish Gaelic", kWords, 382, 381, 14, true},
    {"gu", "Gujarati", kWords, 84, 81, 53, false},
    {"he", "Hebrew", kWords, 218, 190, 54, false},
    {"hi", "Hindi", kWords, 233, 230, 55, false},
    {"hr", "Croatian", kWords, 339, 338, 15, true},
    {"hu", "Hungarian", kWords, 219, 219, 16, true},
    {"hy", "Armenian", kWords, 103, 97, 56, false},
    {"id", "Indonesian", kWords, 874, 872, 17, true},
    {"is", "Icelandic", kWords, 152, 149, 18, true},
    {"it", "Italian", kWords, 624, 624, 19, true},
    {"ja", "Japanese", kTokens, 154, 154, 57, false},
    {"kk", "Kazakh", kWords, 380, 277, 58, false},
    {"kmr", "Kurdish", kWords, 40, 39, 20, true},
    {"km", "Khmer", kTokens, 85, 84, 59, false},
    {"kn", "Kannada", kWords, 82, 82, 60, false},
    {"ko", "Korean", kTokens, 63, 58, 61, false},
    {"ky", "Kyrgyz", kWords, 96, 96, 62, false},
    {"la", "Latin", kWords, 92, 92, 21, true},
    {"lb", "Luxembourgish", kWords, 207, 204, 22, true},
    {"lg", "Luganda", kWords, 197, 196, 23, true},
    {"lij", "Ligurian", kWords, 162, 162, 24, true},
    {"lo", "Lao", kTokens, 112, 112, 63, false},
    {"lt", "Lithuanian", kWords, 1314, 1314, 25, true},
    {"lv", "Latvian", kWords, 161, 161, 26, true},
    {"mk", "Macedonian", kWords, 811, 810, 64, false},
    {"ml", "Malayalam", kWords, 71, 71, 65, false},
    {"mr", "Marathi", kWords, 187, 174, 66, false},
    {"ms", "Malay", kWords, 716, 716, 27, true},
    {"my", "Burmese", kTokens, 100, 100, 67, false},
    {"nb", "Norwegian", kWords, 211, 211, 28, true},
    {"ne", "Nepali", kWords, 488, 488, 68, false},
    {"nl", "Dutch", kWords, 352, 343, 29, true},
    {"pl", "Polish", kWords, 381, 381, 30, true},
    {"pt", "Portuguese", kWords, 416, 416, 31, true},
    {"ro", "Romanian", kWords, 494, 494, 32, true},
    {"ru", "Russian", kWords, 768, 768, 69, false},
    {"si", "Sinhala", kWords, 191, 166, 70, false},
    {"sk", "Slovak", kWords, 418, 418, 33, true},
    {"sl", "Slovenian", kWords, 440, 435, 34, true},
    {"sq", "Albanian", kWords, 223, 223, 35, true},
    {"sr", "Serbian", kWords, 389, 389, 71, false},
    {"sv", "Swedish", kWords, 386, 386, 36, true},
    {"ta", "Tamil", kWords, 125, 125, 72, false},
    {"te", "Telugu", kWords, 50, 45, 73, false},
    {"tg", "Tajik", kWords, 163, 163, 74, false},
    {"th", "Thai", kTokens, 1006, 1006, 75, false},
    {"ti", "Tigrinya", kWords, 182, 182, 76, false},
    {"tl", "Filipino", kWords, 147, 147, 37, true},
    {"tn", "Tswana", kWords, 119, 117, 38, true},
    {"tr", "Turkish", kWords, 552, 551, 39, true},
    {"tt", "Tatar", kWords, 1006, 1006, 40, true},
    {"uk", "Ukrainian", kWords, 466, 466, 77, false},
    {"ur", "Urdu", kWords, 508, 470, 78, false},
    {"vi", "Vietnamese", kWords, 1942, 1942, 41, true},
    {"yo", "Yoruba", kWords, 88, 88, 42, true},
};

// Rebuilds a language's token list in stored order, repeats kept. kTokenLists gives each language
// an offset and a length into the shared kTokenListIds, and each id is turned back into text.
// Stop-word languages are expected to have length 0, which gives an empty vector.
std::vector<std::string> tokenList(std::string_view code) {
  const lexicons::Slice list = lexicons::kTokenLists[languageIndex(code)];
  std::vector<std::string> tokens;
  for (std::uint32_t i = 0; i < list.length; ++i) {
    tokens.emplace_back(test::tokenText(lexicons::kTokenListIds[list.offset + i]));
  }
  return tokens;
}

// How many different entries the language's list holds.
std::int32_t distinctEntries(std::string_view code) {
  // Putting the entries into a set drops repeats, so Korean's 63 listed entries with five of them
  // twice give 58.
  const lexicons::ListedEntries& entries = lexicons::kListings[languageIndex(code)];
  return static_cast<std::int32_t>(std::set<std::string_view>(entries.begin(), entries.end()).size());
}

bool holdsWord(std::string_view code, std::string_view word) {
  // languageSetOf maps a word to an index into kLanguageSets, and the word counts as held when
  // that set contains the language's index. Spaces are part of the word, so "болои" and "болои "
  // are different words.
  return lexicons::kLanguageSets[languageSetOf(word)].contains(languageIndex(code));
}

// Whether the word lookup finds the word for exactly the languages whose
// listed stop words hold it.
bool foundAsListed(std::string_view word) {
  // Checks every language in both directions, so the test fails if the lookup names an extra
  // language or misses a listed one.
  const lexicons::LanguageSet found = lexicons::kLanguageSets[languageSetOf(word)];
  const test::LanguageBits listed = test::languagesHolding(word);
  for (std::size_t language = 0; language < kLanguages.size(); ++language) {
    if (found.contains(language) != listed[language]) return false;
  }
  return true;
}

// The ASSERT stops the test when the sizes differ, so each stored language is matched to exactly
// one row below. SCOPED_TRACE adds the code to any failure inside the loop.
TEST(Catalogue, EveryRowMatchesTheGeneratedTables) {
  ASSERT_EQ(kLanguages.size(), std::size(kCatalogue));
  for (const CatalogueRow& row : kCatalogue) {
    SCOPED_TRACE(row.code);
    const lexicons::Language& language = kLanguages[languageIndex(row.code)];
    EXPECT_EQ(language.name, row.name);
    EXPECT_EQ(language.kind, row.kind);
    EXPECT_EQ(language.listed, row.listed);
    EXPECT_EQ(distinctEntries(row.code), row.distinct);
    EXPECT_EQ(lexicons::kBuildSequences[languageIndex(row.code)], row.buildSequence);
    EXPECT_EQ(language.alwaysBuilt, row.alwaysBuilt);
  }
}

TEST(Catalogue, LanguagesAreInByteOrderOfTheirCodes) {
  // A code sorts before every longer code that begins with it.
  EXPECT_TRUE(std::is_sorted(kLanguages.begin(), kLanguages.end(),
                             [](const auto& a, const auto& b) { return a.code < b.code; }));
  // "kmr" sorts after its prefix "km" and before "kn", because at the second byte 'm' comes before
  // 'n'.
  EXPECT_LT(languageIndex("km"), languageIndex("kmr"));
  EXPECT_LT(languageIndex("kmr"), languageIndex("kn"));
}

// Across all languages, the build sequences must be 78 different values from 1 to 78. The
// always-built flag must be set exactly on sequences 1 to 42.
TEST(Catalogue, BuildSequencesAndTotals) {
  std::set<std::int32_t> sequences;
  std::int64_t listedWords = 0, distinctWords = 0, tokens = 0, alwaysBuilt = 0;
  for (const lexicons::Language& language : kLanguages) {
    const std::int32_t sequence = lexicons::kBuildSequences[languageIndex(language.code)];
    sequences.insert(sequence);
    alwaysBuilt += language.alwaysBuilt;
    // Adding the bool counts the flagged languages. With the check above, exactly the 42 lowest
    // sequences are the always-built ones.
    EXPECT_EQ(language.alwaysBuilt, sequence <= 42) << language.code;
    if (language.kind == kWords) {
      listedWords += language.listed;
      distinctWords += distinctEntries(language.code);
    } else {
      tokens += language.listed;
    }
  }
  EXPECT_EQ(sequences.size(), 78u);
  EXPECT_EQ(*sequences.begin(), 1);
  EXPECT_EQ(*sequences.rbegin(), 78);
  EXPECT_EQ(alwaysBuilt, 42);
  // The totals cross-check the catalogue: 25004 listed stop words, of which 24699 are distinct.
  // Adding the 4958 script tokens gives 29962 listed entries in all.
  EXPECT_EQ(listedWords, 25004);
  EXPECT_EQ(distinctWords, 24699);
  EXPECT_EQ(tokens, 4958);
  EXPECT_EQ(listedWords + tokens, 29962);
}

// Every listed entry is in the generated tables under its language, and
// nothing else is.
TEST(Catalogue, TablesHoldExactlyTheListedEntries) {
  // For a stop-word language, every listed entry must be found. The word keys naming the language
  // must also equal its distinct entries, so the lookup holds no extra word for it. For a token
  // language, the stored list must equal the listing, including order and repeats.
  for (std::size_t index = 0; index < kLanguages.size(); ++index) {
    const lexicons::Language& language = kLanguages[index];
    SCOPED_TRACE(language.code);
    const lexicons::ListedEntries& listing = kListings[index];
    ASSERT_EQ(static_cast<std::int32_t>(listing.size()), language.listed);
    if (language.kind == kWords) {
      for (const std::string_view entry : listing) EXPECT_TRUE(holdsWord(language.code, entry)) << entry;
      // Each key in kWordKeys is one distinct word whose language set says which lists hold it. So
      // this counts the different words held for this language.
      const auto keys = std::count_if(lexicons::kWordKeys.begin(), lexicons::kWordKeys.end(), [&](const auto& key) {
        return lexicons::kLanguageSets[key.languageSet].contains(index);
      });
      EXPECT_EQ(keys, distinctEntries(language.code));
      EXPECT_EQ(lexicons::kTokenLists[index].length, 0u);
    } else {
      EXPECT_EQ(tokenList(language.code), std::vector<std::string>(listing.begin(), listing.end()));
    }
  }
}

TEST(Catalogue, WordLookupRefusesWhatNoListHolds) {
  // None of these is listed: a made-up word, a capitalised form, a listed word with a trailing
  // blank, a single byte that would start a two-byte UTF-8 sequence, and a long run of one letter.
  // Each must map to set 0.
  for (const std::string_view word : {"xyzzy", "The", "the ", "\xD0", "ааааааааааааааааааааааааааааааааааа"}) {
    EXPECT_EQ(languageSetOf(word), 0) << word;
  }
  // The lowercase form is listed, so it must map to a set other than 0.
  EXPECT_NE(languageSetOf("the"), 0);
  // Near misses of every listed stop word, found only as far as some list
  // holds them: each shorter prefix, and the word with a blank added.
  for (std::size_t index = 0; index < kLanguages.size(); ++index) {
    if (kLanguages[index].kind != kWords) continue;
    for (const std::string_view entry : kListings[index]) {
      // Length starts at 0, so the empty prefix is checked too. It must be found for exactly the
      // languages that list an empty entry.
      for (std::size_t length = 0; length < entry.size(); ++length) {
        EXPECT_TRUE(foundAsListed(entry.substr(0, length))) << "a prefix of " << entry;
      }
      // A word with a blank added may itself be listed, as Tajik's "болои " is. It must then be
      // found for those languages and no others.
      EXPECT_TRUE(foundAsListed(std::string(entry) + ' ')) << entry << " and a blank";
    }
  }
}

TEST(Catalogue, EntriesThatMatterToMatching) {
  // Empty entries: an empty word is a stop word of exactly these four.
  const lexicons::LanguageSet empty = lexicons::kLanguageSets[languageSetOf("")];
  for (std::size_t index = 0; index < kLanguages.size(); ++index) {
    // Four languages hold an empty entry. This fits the gap between listed and distinct, since a
    // repeated empty entry counts once.
    const bool expected = kLanguages[index].code == "bg" || kLanguages[index].code == "el" ||
                          kLanguages[index].code == "kk" || kLanguages[index].code == "sl";
    EXPECT_EQ(empty.contains(index), expected) << kLanguages[index].code;
  }
  // Tajik entries hold inner and trailing spaces, kept as listed.
  EXPECT_TRUE(holdsWord("tg", "сар карда"));
  EXPECT_TRUE(holdsWord("tg", "болои "));
  // Lookup does not trim spaces: the form without the trailing space is not held.
  EXPECT_FALSE(holdsWord("tg", "болои"));
  EXPECT_TRUE(holdsWord("tg", "ё ин ки  "));

  // Repeats stay in the token lists.
  const std::vector<std::string> korean = tokenList("ko");
  // Token lists keep repeats. These five words, each present twice, account for Korean's 63 listed
  // entries against 58 distinct.
  EXPECT_EQ(std::count(korean.begin(), korean.end(), "이"), 2);
  for (const char* twice : {"들", "나", "말", "일"}) EXPECT_EQ(std::count(korean.begin(), korean.end(), twice), 2);
  const std::vector<std::string> khmer = tokenList("km");
  EXPECT_EQ(khmer.front(), "វា");
  // Khmer's one repeat: the same token comes first and again at index 68, matching 85 listed
  // against 84 distinct.
  EXPECT_EQ(khmer[68], "វា");
  // Khmer entries ending in U+200B and in a space.
  EXPECT_EQ(khmer[38], "\xE1\x9E\x93\xE1\x9F\x85\xE2\x80\x8B");
  EXPECT_EQ(khmer[56], "\xE1\x9E\x99\xE1\x9E\x80\x20");
  // Thai's token list also holds a token made of digits, near the end of its 1006 entries.
  EXPECT_EQ(tokenList("th")[1001], "555");
}

}  // namespace
}  // namespace trelvanic
