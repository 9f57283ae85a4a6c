// The on-device graph extractor over any passage text: the tagger's names, dates, amounts and
// topics. Name tokens come in order inside the text; no name the tagger tags and no thing the
// extractor finds spans a line break (the next line is another entry, a heading or a cell) or is
// empty. A hyphen that ends a line between two parts of a word does not break it: wrapped text
// breaks names there.

#include "FuzzSupport.h"

#include "Platform/LanguageTagger.h"
#include "VeskGraph/Extraction.h"

#include <cstdio>

namespace {

[[noreturn]] void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, text.toUtf8().constData());
    __builtin_trap();
}

bool isBreak(char16_t u) { return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029; }

// A break that only wraps a hyphenated word: a letter and a hyphen end the line and, past
// nothing but white space, a letter goes on ("Anna C-" and "Smith" on the next line, as a PDF
// breaks a name). The tagger joins those on purpose.
bool wrapsAHyphenatedWord(QStringView text, qsizetype at)
{
    qsizetype before = at - 1;
    while (before >= 0 && text[before].isSpace())
        --before;
    qsizetype after = at + 1;
    while (after < text.size() && text[after].isSpace())
        ++after;
    const bool hyphen = before >= 1 && (text[before] == u'-' || text[before] == QChar(0x2010));
    return hyphen && text[before - 1].isLetter() && after < text.size() && text[after].isLetter();
}

// The check's own reading of a line break, apart from the tagger's and the extractor's: one that
// does not just wrap a hyphenated word.
bool breaksLine(QStringView text)
{
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (isBreak(text[k].unicode()) && !wrapsAHyphenatedWord(text, k))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::shared_ptr<const LanguageTagger> tagger = LanguageTagger::shared();
    static const DeviceExtractor extractor(tagger);
    static const Ontology ontology = Ontology::templateNamed(QStringLiteral("general"));
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));

    qsizetype at = 0;
    for (const NameTagger::Token &token : tagger->nameTokens(text)) {
        if (token.start < at || token.length <= 0 || token.start + token.length > text.size())
            fail("a name token out of order or outside the text", QString::number(token.start));
        if (token.tag && breaksLine(QStringView(text).sliced(token.start, token.length)))
            fail("a tagged name across a line break", text.sliced(token.start, token.length));
        at = token.start + token.length;
    }
    for (const Findings::Entity &entity : extractor.findings(text, ontology).entities) {
        if (entity.name.trimmed().isEmpty() || breaksLine(entity.name.trimmed()))
            fail("an empty thing or one across a line break", entity.name);
    }
    return 0;
}
