/*
 * Cuts page texts into passages in two stages. `chunk` first runs each page through `paragraphs`
 * and each paragraph through `splitParagraph`, giving one flat list of pieces in reading order. It
 * then packs neighbouring pieces into passages until the next one would exceed the target, so a
 * passage may span pages. Both stages measure with the same estimate, and a target below 1 is
 * treated as 1. No state outlives a call.
 */
#include "VeskGraph/Chunker.h"

#include "Base/Text.h"

#include <algorithm>

namespace {

// Works from a count, so `splitParagraph` can test a sum of counts without joining the text first.
// 7 characters give 1, 8 give 2, and zero also gives 1.
int estimateFromCharacters(qsizetype characters)
{
    return characters < 4 ? 1 : int(characters / 4);
}

// The unit of packing: a paragraph or a part of one, with its estimate kept so that the packing
// loop need not count again.
struct Piece {
    QString text;
    std::optional<int> page;
    int estimate;
};

} // namespace

int Chunker::tokenEstimate(QStringView text)
{
    return estimateFromCharacters(Text::characterCount(text));
}

// Only adjacent newlines separate paragraphs: a line holding a single space does not.
QStringList Chunker::paragraphs(const QString &page)
{
    QString text = page;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList result;
    for (const QString &part : text.split(QStringLiteral("\n\n"))) {
        QString trimmed = Text::trimmedWhitespaceAndNewlines(part);
        if (!trimmed.isEmpty())
            result.append(std::move(trimmed));
    }
    return result;
}

QStringList Chunker::splitParagraph(const QString &paragraph) const
{
    const int target = std::max(1, targetTokens);
    const qsizetype paragraphCharacters = Text::characterCount(paragraph);
    if (estimateFromCharacters(paragraphCharacters) <= target)
        return {paragraph};

    // Group whole sentences while they fit the target. Sentence boundaries are character
    // boundaries, so the buffer's character count is the sum of its sentences' counts.
    QStringList groups;
    QString buffer;
    qsizetype bufferCharacters = 0;
    auto emitBuffer = [&] {
        groups.append(Text::trimmedSpacesAndTabs(buffer));
        buffer.clear();
        bufferCharacters = 0;
    };
    for (const QString &sentence : Text::sentences(paragraph)) {
        const qsizetype characters = Text::characterCount(sentence);
        // The check for an empty buffer lets a sentence that is over the target by itself form its
        // own group, with no blank group before it.
        if (estimateFromCharacters(bufferCharacters + characters) > target && !buffer.isEmpty())
            emitBuffer();
        buffer += sentence;
        bufferCharacters += characters;
    }
    if (!buffer.isEmpty())
        emitBuffer();

    // A group far over the target is cut into slices of 4 × target characters.
    QStringList pieces;
    const qsizetype sliceCharacters = qsizetype(target) * 4;
    for (const QString &group : groups) {
        // With a target of 400, a group of 3203 characters (estimate 800) stays whole, while one
        // of 3204 (801) becomes slices of 1600, 1600 and 4.
        if (tokenEstimate(group) <= 2 * target) {
            pieces.append(group);
            continue;
        }
        const QList<qsizetype> boundaries = Text::characterBoundaries(group);
        // The boundaries include the end of the text, hence one more than there are characters.
        // Slicing at these offsets never cuts a character apart.
        const qsizetype characters = boundaries.size() - 1;
        for (qsizetype first = 0; first < characters; first += sliceCharacters) {
            const qsizetype last = std::min(first + sliceCharacters, characters);
            pieces.append(group.sliced(boundaries[first], boundaries[last] - boundaries[first]));
        }
    }
    return pieces;
}

QList<PondChunk> Chunker::chunk(const QStringList &pages) const
{
    const int target = std::max(1, targetTokens);
    const bool numbered = pages.size() >= 2;

    QList<Piece> pieces;
    for (qsizetype index = 0; index < pages.size(); ++index) {
        const std::optional<int> page = numbered ? std::optional<int>(int(index) + 1) : std::nullopt;
        for (const QString &paragraph : paragraphs(pages[index])) {
            for (QString &piece : splitParagraph(paragraph)) {
                // Must be taken before the text is moved into the list.
                const int estimate = tokenEstimate(piece);
                pieces.append({std::move(piece), page, estimate});
            }
        }
    }

    QList<PondChunk> passages;
    // Points into `pieces`, which must not change from here on.
    QList<const Piece *> current;
    int sum = 0;
    bool carried = false;
    auto holdsNewPiece = [&] { return current.size() > (carried ? 1 : 0); };
    // With overlap, a passage of one piece that is no repeat would open the next passage whole:
    // the same passage twice in search, in mentions and in chat. It takes the next piece in instead,
    // so what is repeated is always a piece of a longer passage.
    auto wouldRepeatWhole = [&] { return overlap && !carried && current.size() == 1; };
    auto emitPassage = [&] {
        QStringList texts;
        texts.reserve(current.size());
        for (const Piece *piece : current)
            texts.append(piece->text);
        PondChunk passage;
        passage.ord = int(passages.size());
        // A passage opened by a carried piece is numbered by its first new piece: a repeat from
        // page 1 followed by text from page 2 gives page 2.
        passage.page = carried && current.size() >= 2 ? current[1]->page : current[0]->page;
        passage.text = texts.join(QStringLiteral("\n\n"));
        // Counted afresh on the joined text, separators included, so it can differ from `sum`.
        passage.tokenCount = tokenEstimate(passage.text);
        passages.append(std::move(passage));
    };

    for (const Piece &piece : pieces) {
        // Target 400 with overlap, pieces of 150, 150 and 200: the third would make 500, so the
        // first two are emitted, the second is carried, and the next passage starts at 150 + 200 =
        // 350.
        if (sum + piece.estimate > target && holdsNewPiece() && !wouldRepeatWhole()) {
            emitPassage();
            if (overlap) {
                const Piece *last = current.last();
                current = {last};
                carried = true;
                sum = last->estimate;
            } else {
                current.clear();
                carried = false;
                sum = 0;
            }
        }
        current.append(&piece);
        sum += piece.estimate;
    }
    // False only when there were no pieces, since an emission in the loop is always followed by an
    // append.
    if (holdsNewPiece())
        emitPassage();
    return passages;
}
