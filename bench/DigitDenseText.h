#pragma once

// Text dense in digits, as ponds hold it: a CSV export of numbers, a server log, a table of
// measurements and an invoice list, in turn, made up the same way on every run. The masking
// benches time it beside prose and write it masked for comparing two builds.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace DigitDense {

struct Random {
    std::uint32_t state;
    std::uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int below(int n) { return int(next() % std::uint32_t(n)); }
    QString digits(int count)
    {
        QString out;
        for (int i = 0; i < count; ++i)
            out += QChar(u'0' + below(10));
        return out;
    }
};

inline QString pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

inline QString date(Random &r)
{
    return QStringLiteral("%1-%2-%3").arg(2019 + r.below(7)).arg(pad(1 + r.below(12), 2)).arg(pad(1 + r.below(28), 2));
}

inline QString amount(Random &r)
{
    return QStringLiteral("%1.%2").arg(r.below(20000)).arg(pad(r.below(100), 2));
}

// A CSV export: ids, dates, account-like and amount columns, and now and then a contact number.
inline QString csvBlock(Random &r, int rows)
{
    QString out = QStringLiteral("id,date,customer,account,amount,balance,reference,contact\n");
    for (int i = 0; i < rows; ++i) {
        const QString contact = r.below(4) == 0 ? QStringLiteral("07700 900%1").arg(r.digits(3)) : QString();
        out += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8\n")
                   .arg(100000 + r.below(900000))
                   .arg(date(r))
                   .arg(r.digits(6))
                   .arg(r.digits(8))
                   .arg(amount(r))
                   .arg(amount(r))
                   .arg(QStringLiteral("REF-") + r.digits(4) + u'-' + r.digits(4))
                   .arg(contact);
    }
    return out;
}

// A server log: timestamps, addresses, ports, process and request ids, durations and sizes.
inline QString logBlock(Random &r, int lines)
{
    static const char *const levels[] = {"INFO", "DEBUG", "WARN", "ERROR"};
    static const char *const paths[] = {"/api/v2/items", "/login", "/static/app.js", "/api/v2/orders", "/health"};
    QString out;
    for (int i = 0; i < lines; ++i) {
        out += QStringLiteral("%1T%2:%3:%4.%5Z %6 [worker-%7] pid=%8 req=%9 GET %10 from %11.%12.%13.%14:%15 status=%16 "
                              "latency_ms=%17 bytes=%18\n")
                   .arg(date(r))
                   .arg(pad(r.below(24), 2))
                   .arg(pad(r.below(60), 2))
                   .arg(pad(r.below(60), 2))
                   .arg(pad(r.below(1000), 3))
                   .arg(QLatin1String(levels[r.below(4)]))
                   .arg(r.below(16))
                   .arg(1000 + r.below(60000))
                   .arg(r.digits(10))
                   .arg(QLatin1String(paths[r.below(5)]))
                   .arg(10 + r.below(240))
                   .arg(r.below(256))
                   .arg(r.below(256))
                   .arg(r.below(256))
                   .arg(1024 + r.below(60000))
                   .arg(r.below(5) == 0 ? 404 : 200)
                   .arg(r.below(2000))
                   .arg(r.below(2000000));
    }
    return out;
}

// A table of measurements: a sample name and columns of figures separated by spaces.
inline QString measurementBlock(Random &r, int rows)
{
    QString out = QStringLiteral("sample    depth_m  temp_c  ph    cond_us  do_mg  turb   flow_l_s\n");
    for (int i = 0; i < rows; ++i) {
        out += QStringLiteral("S%1  %2.%3  %4.%5  %6.%7  %8  %9.%10  %11.%12  %13.%14\n")
                   .arg(pad(i + 1, 4))
                   .arg(r.below(40))
                   .arg(pad(r.below(100), 2))
                   .arg(r.below(30))
                   .arg(r.below(10))
                   .arg(5 + r.below(4))
                   .arg(pad(r.below(100), 2))
                   .arg(100 + r.below(2000))
                   .arg(r.below(14))
                   .arg(pad(r.below(100), 2))
                   .arg(r.below(100))
                   .arg(r.below(10))
                   .arg(r.below(900))
                   .arg(pad(r.below(1000), 3));
    }
    return out;
}

// An invoice list: invoice numbers, dates, quantities, prices, VAT and totals.
inline QString invoiceBlock(Random &r, int rows)
{
    QString out = QStringLiteral("Invoices, quarter ending 31/03/2025\n");
    for (int i = 0; i < rows; ++i) {
        const int quantity = 1 + r.below(40);
        out += QStringLiteral("INV-2025-%1  %2/%3/2025  Qty %4  Unit \u00a3%5  VAT \u00a3%6  Total \u00a3%7  PO %8\n")
                   .arg(r.digits(6))
                   .arg(pad(1 + r.below(28), 2))
                   .arg(pad(1 + r.below(3), 2))
                   .arg(quantity)
                   .arg(amount(r))
                   .arg(amount(r))
                   .arg(amount(r))
                   .arg(r.digits(7));
    }
    return out;
}

// The four kinds in turn, as separate documents of about `length` characters together.
inline QStringList documents(qsizetype length, std::uint32_t seed = 11)
{
    Random r{seed};
    QStringList out;
    qsizetype total = 0;
    for (int k = 0; total < length; ++k) {
        QString block;
        switch (k % 4) {
        case 0: block = csvBlock(r, 40); break;
        case 1: block = logBlock(r, 25); break;
        case 2: block = measurementBlock(r, 40); break;
        default: block = invoiceBlock(r, 30); break;
        }
        total += block.size();
        out << block;
    }
    return out;
}

// The same as one text.
inline QString text(qsizetype length, std::uint32_t seed = 11)
{
    return documents(length, seed).join(QLatin1Char('\n'));
}

} // namespace DigitDense
