/*
 * Ties each operation and share lifetime to fixed table rows, and reads and writes them as JSON.
 * The enum value of a case is the index of its row, so the tables, the enums in the header and the
 * `allCases` arrays must keep one order. Text getters index the table directly; the way back from
 * a raw value is a search over `allCases` that gives nothing when no row matches. The JSON
 * decoders build on that search and turn an empty answer into a `DecodeError` carrying the path.
 */
#include "VeskCore/Operation.h"

#include "VeskCore/FileKinds.h"

namespace {

// One row of fixed text per operation. The getters read these as Latin-1, so a character outside
// that set would come out garbled.
struct OperationText {
    const char *rawValue;
    const char *title;
    const char *blurb;
    const char *symbol;
};

// In the order of the cases.
constexpr OperationText operationTexts[] = {
    {"extract", "Extract", "Chomp the text out as tidy markdown", "doc.text"},
    {"chunk", "Chunk", "Bite it into AI-sized pieces", "square.split.2x2"},
    {"summarise", "Summarise", "Gulp it down to the gist", "text.append"},
    {"chat", "Chat", "Ask the vesk questions about your documents", "bubble.left.and.bubble.right"},
    {"pii-detect", "Sniff PII", "Find names, emails, numbers and secrets", "eye.trianglebadge.exclamationmark"},
    {"pii-redact", "Redact", "Black out the sensitive bits, or bleep audio and video", "rectangle.fill.on.rectangle.fill"},
    {"share", "Share", "A link that sinks after a while", "link"},
};

struct ExpiryText {
    qint64 seconds;
    const char *label;
};

// Indexed by the `ShareExpiry` case: `day` is 2 and so gives 86400 and "24 hours". A row out of
// place would silently change a lifetime.
constexpr ExpiryText expiryTexts[] = {{900, "15 min"}, {3600, "1 hour"}, {86400, "24 hours"}, {604800, "7 days"}};

} // namespace

const std::array<Operation, 7> &Operation::allCases()
{
    static constexpr std::array<Operation, 7> cases = {extract, chunk, summarise, chat, piiDetect, piiRedact, share};
    return cases;
}

std::optional<Operation> Operation::fromRawValue(const QString &text)
{
    for (Operation op : allCases()) {
        if (text == QLatin1String(operationTexts[op.value()].rawValue))
            return op;
    }
    return std::nullopt;
}

QString Operation::rawValue() const { return QString::fromLatin1(operationTexts[m_case].rawValue); }
QString Operation::title() const { return QString::fromLatin1(operationTexts[m_case].title); }
QString Operation::blurb() const { return QString::fromLatin1(operationTexts[m_case].blurb); }
QString Operation::symbol() const { return QString::fromLatin1(operationTexts[m_case].symbol); }

bool Operation::accepts(const QUrl &file) const
{
    // The switch has no default, so a compiler that warns about unhandled enum values can point
    // here when a case is added.
    switch (m_case) {
    case extract:
    case chunk:
    case summarise:
    case chat:
    case piiDetect:
        return FileKinds::isAnalysable(file);
    case piiRedact:
        return FileKinds::isRedactable(file);
    case share:
        return true;
    }
    return false;
}

bool Operation::usesModel() const { return m_case == summarise || m_case == chat; }

// Relies on the enum order: `extract` to `chat` are 0 to 3, `piiDetect` is 4. A case inserted
// before `chat` would count as analysis too.
bool Operation::isAnalysis() const { return m_case <= chat; }

const std::array<ShareExpiry, 4> &ShareExpiry::allCases()
{
    static constexpr std::array<ShareExpiry, 4> cases = {fifteenMinutes, hour, day, week};
    return cases;
}

std::optional<ShareExpiry> ShareExpiry::fromRawValue(qint64 seconds)
{
    for (ShareExpiry e : allCases()) {
        if (e.rawValue() == seconds)
            return e;
    }
    return std::nullopt;
}

qint64 ShareExpiry::rawValue() const { return expiryTexts[m_case].seconds; }
QString ShareExpiry::label() const { return QString::fromLatin1(expiryTexts[m_case].label); }

namespace Json {

Operation Decode<Operation>::from(const Value &v, const QString &path, KeyStyle)
{
    if (!v.is_string())
        throwTypeMismatch("a string", v, path);
    const QString text = QString::fromStdString(v.get_ref<const std::string &>());
    if (auto op = Operation::fromRawValue(text))
        return *op;
    throw DecodeError(QStringLiteral("Cannot make an operation from \"%1\"").arg(text), path);
}

OperationSet Decode<OperationSet>::from(const Value &v, const QString &path, KeyStyle style)
{
    // Going through a list lets the input hold any order and repeats: ["share", "extract",
    // "share"] becomes the set extract, share, and is written back in that order.
    const std::vector<Operation> list = decodeValue<std::vector<Operation>>(v, path, style);
    return OperationSet(list.begin(), list.end());
}

Value Encode<OperationSet>::to(const OperationSet &ops, KeyStyle style)
{
    Value out = Value::array();
    for (Operation op : ops)
        out.push_back(encodeValue(op, style));
    return out;
}

ShareExpiry Decode<ShareExpiry>::from(const Value &v, const QString &path, KeyStyle style)
{
    // The number must equal a table entry exactly; 1000 is refused, not rounded to 900.
    const qint64 seconds = decodeValue<qint64>(v, path, style);
    if (auto expiry = ShareExpiry::fromRawValue(seconds))
        return *expiry;
    throw DecodeError(QStringLiteral("Cannot make a share lifetime from %1").arg(seconds), path);
}

} // namespace Json
