#pragma once

// The language tagger's lexicon: WordNet's words with their word classes, proper-noun kinds and
// tagged counts, and the base forms of inflected words. Read once; never changed afterwards.
// Internal to the tagger.

#include "Platform/LanguageTagger.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace TaggerLexicon {

enum Pos { nounPos = 0, verbPos = 1, adjPos = 2, advPos = 3 };

enum class Proper : std::uint8_t { none, person, place, organisation, other };

struct Entry {
    std::uint8_t inIndex = 0; // one bit per Pos
    bool common = false;      // written in lower case in some synset
    bool personVerb = false;  // a verb whose main sense is saying or dealing with others ("say", "meet")
    Proper proper = Proper::none;
    bool properFirst = false; // the noun's first sense is the proper one ("Smith", not "python")
    std::array<std::uint32_t, 4> count{}; // tagged uses per Pos in the semantic concordance

    bool has(Pos pos) const { return inIndex & (1u << pos); }
};

// The lexicon's words are ASCII; a word with any other character is not in it.
std::optional<std::string> asciiKey(const QString &word);

} // namespace TaggerLexicon

struct LanguageTagger::Lexicon {
    using Entry = TaggerLexicon::Entry;
    using Pos = TaggerLexicon::Pos;

    std::unordered_map<std::string, Entry> words;
    std::array<std::unordered_map<std::string, std::string>, 3> exceptions; // noun, verb, adjective
    bool loaded = false;

    const Entry *find(const std::string &lower) const
    {
        auto it = words.find(lower);
        return it == words.end() ? nullptr : &it->second;
    }
    const Entry *find(const QString &lower) const
    {
        const std::optional<std::string> key = TaggerLexicon::asciiKey(lower);
        return key ? find(*key) : nullptr;
    }
    bool inIndex(const std::string &lower, Pos pos) const
    {
        const Entry *e = find(lower);
        return e && e->has(pos);
    }
    bool inIndex(const QString &lower, Pos pos) const
    {
        const Entry *e = find(lower);
        return e && e->has(pos);
    }
    std::uint32_t count(const std::string &lower, Pos pos) const
    {
        const Entry *e = find(lower);
        return e ? e->count[pos] : 0;
    }
    std::uint32_t count(const QString &lower, Pos pos) const
    {
        const Entry *e = find(lower);
        return e ? e->count[pos] : 0;
    }

    std::optional<QString> base(const QString &lower, Pos pos) const
    {
        const std::optional<std::string> key = TaggerLexicon::asciiKey(lower);
        if (!key)
            return std::nullopt;
        const std::optional<std::string> found = base(*key, pos);
        return found ? std::optional<QString>(QString::fromStdString(*found)) : std::nullopt;
    }
    std::optional<std::string> base(const std::string &lower, Pos pos) const;
    static Lexicon read(const QString &folder);

    // The spelling of a word whose proper-noun kind comes from an abbreviation ("LET", "NARA",
    // "DoS"), by its lower-case form; the kind holds only for a word written so.
    std::unordered_map<std::string, std::string> abbreviations;
    const std::string *abbreviation(const QString &lower) const
    {
        const std::optional<std::string> key = TaggerLexicon::asciiKey(lower);
        const auto it = key ? abbreviations.find(*key) : abbreviations.end();
        return it == abbreviations.end() ? nullptr : &it->second;
    }
};
