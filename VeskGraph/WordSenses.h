#pragma once

// What the on-device embedder knows of English words beyond their spelling, read from WordNet:
// the base form of a word, the groups of synonyms it belongs to in its commonest senses, and the
// more general groups above them. Words that share a base form, a synonym group or a more general
// group get features in common, so "duplicates" lies near "copy" and "ran" near "run".
//
// WordNet's data files are read once into tables that never change afterwards, so one instance
// serves any number of threads. Without the files nothing is known and every word gives nothing.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class WordSenses {
public:
    struct Feature {
        std::string key; // "l:" + base form, or "s:" + part of speech + synset offset
        double weight;
    };

    explicit WordSenses(const QString &folder);

    // The process's instance over the installed WordNet, read on first use.
    static std::shared_ptr<const WordSenses> shared();
    static QString defaultFolder();
    // Whether WordNet's data files are present, without reading them.
    static bool available(const QString &folder = defaultFolder());

    bool loaded() const { return m_loaded; }

    // The features of a lower-cased word, added to `out`: its base forms, the synonym groups of
    // its commonest senses (weights falling with the sense's rank), and their more general groups
    // and related forms with smaller weights. Nothing for an unknown word.
    void features(const std::string &word, std::vector<Feature> &out) const;

    static constexpr int sensesPerWord = 2;

private:
    enum Pos { noun, verb, adjective, adverb, posCount };
    struct Links {
        std::vector<std::uint64_t> general; // more general groups (hypernyms, similar adjectives)
        std::vector<std::uint64_t> related; // derivationally related groups
    };

    static std::uint64_t key(int pos, std::uint32_t offset) { return (std::uint64_t(pos) << 32) | offset; }
    std::vector<std::string> baseForms(const std::string &word, int pos) const;
    void read(const QString &folder);

    bool m_loaded = false;
    std::array<std::unordered_map<std::string, std::vector<std::uint32_t>>, posCount> m_senses; // commonest first
    std::array<std::unordered_map<std::string, std::vector<std::string>>, posCount> m_exceptions;
    std::unordered_map<std::uint64_t, Links> m_links;
};
