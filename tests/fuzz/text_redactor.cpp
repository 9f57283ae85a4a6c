// The local text redactor. The input is four lines: the findings as the service's JSON, the
// include words and the keep words (each separated by "|"), then the text.

#include "FuzzSupport.h"

#include "VeskCore/TextRedactor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts = Fuzz::bytes(data, size).split('\n');
    std::vector<PiiEntity> entities;
    if (!parts.isEmpty()) {
        try {
            entities = Json::decode<std::vector<PiiEntity>>(parts[0], Json::KeyStyle::snakeCase);
        } catch (const Json::DecodeError &) {
        }
    }
    auto words = [&](int index) {
        std::vector<QString> out;
        if (index < parts.size()) {
            for (const QByteArray &word : parts[index].split('|'))
                out.push_back(QString::fromUtf8(word));
        }
        return out;
    };
    QByteArray text;
    for (qsizetype i = 3; i < parts.size(); ++i) {
        if (i > 3)
            text += '\n';
        text += parts[i];
    }
    const TextRedactor::Result result = TextRedactor::redact(QString::fromUtf8(text), entities, words(1), words(2));
    if (result.count < 0)
        __builtin_trap();
    return 0;
}
