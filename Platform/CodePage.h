#pragma once

// Text in the byte encodings of Windows code pages, through ICU. Used by the document readers
// only (ICU is linked privately into the platform library).

#include <QByteArray>
#include <QString>

#include <unicode/ucnv.h>

#include <memory>
#include <vector>

class CodePage {
public:
    // Windows Latin 1, the usual fallback for text that names no encoding.
    static constexpr int windowsLatin1 = 1252;

    // The Windows code page of that number (65001 is UTF-8); Windows Latin 1 when ICU knows no
    // such page.
    explicit CodePage(int number = windowsLatin1) { setNumber(number); }

    void setNumber(int number)
    {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray name = number == 65001 ? QByteArray("UTF-8") : "windows-" + QByteArray::number(number);
        std::unique_ptr<UConverter, ConverterClose> converter(ucnv_open(name.constData(), &status));
        if (U_FAILURE(status) || !converter) {
            status = U_ZERO_ERROR;
            converter.reset(ucnv_open("windows-1252", &status));
        }
        if (converter && U_SUCCESS(status))
            m_converter = std::move(converter);
    }

    QString decode(const QByteArray &bytes) const
    {
        if (!m_converter || bytes.size() > (1 << 28))
            return QString::fromLatin1(bytes);
        std::vector<UChar> target(size_t(bytes.size()) * 2 + 4);
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(m_converter.get());
        const int32_t length = ucnv_toUChars(m_converter.get(), target.data(), int32_t(target.size()), bytes.constData(),
                                             int32_t(bytes.size()), &status);
        if (U_FAILURE(status))
            return QString::fromLatin1(bytes);
        return QString(reinterpret_cast<const QChar *>(target.data()), length);
    }

    // The text of `bytes` that continue the bytes given before, without the whole run ever being
    // held at once: a character split between two calls is decoded whole, and `end` ends the run
    // (an unfinished character at its end becomes a substitute).
    QString decodeMore(const QByteArray &bytes, bool end) const
    {
        if (!m_converter)
            return QString::fromLatin1(bytes);
        std::vector<UChar> target(size_t(bytes.size()) * 2 + 4);
        UChar *out = target.data();
        const char *in = bytes.constData();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(m_converter.get(), &out, target.data() + target.size(), &in, bytes.constData() + bytes.size(),
                       nullptr, end, &status);
        if (U_FAILURE(status)) {
            ucnv_reset(m_converter.get());
            return QString::fromLatin1(bytes);
        }
        return QString(reinterpret_cast<const QChar *>(target.data()), qsizetype(out - target.data()));
    }

private:
    struct ConverterClose {
        void operator()(UConverter *converter) const { ucnv_close(converter); }
    };
    std::unique_ptr<UConverter, ConverterClose> m_converter;
};
