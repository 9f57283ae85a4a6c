#include "File_Veskaroon/Results/PiiResultView.h"

#include "File_Veskaroon/Results/ResultText.h"
#include "File_Veskaroon/Results/WrapLayout.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

std::vector<PiiResultView::Group> PiiResultView::groups(const std::vector<PiiEntity> &entities)
{
    std::vector<Group> result;
    std::map<QString, std::size_t> index;
    for (const PiiEntity &entity : entities) {
        auto [it, fresh] = index.try_emplace(entity.category, result.size());
        if (fresh)
            result.push_back(Group{entity.category, 0, {}});
        Group &group = result[it->second];
        ++group.count;
        if (!group.texts.contains(entity.text))
            group.texts << entity.text;
    }
    for (Group &group : result) {
        // UTF-8 byte order is code point order.
        std::sort(group.texts.begin(), group.texts.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    }
    std::stable_sort(result.begin(), result.end(), [](const Group &a, const Group &b) { return a.count > b.count; });
    return result;
}

QString PiiResultView::categoryLabel(const QString &category)
{
    // Short names that stay in capitals wherever they stand.
    static const QStringList acronyms = {"ID", "IP", "IBAN", "SSN", "NHS", "NI", "URL", "US", "UK", "EU", "VAT", "DOB",
                                         "PIN", "ZIP", "MAC", "IMEI", "BIC", "SWIFT", "GPS", "API", "CVV", "ITIN", "TIN"};
    const bool shouting = category == category.toUpper();
    QStringList words;
    QString word;
    auto flush = [&] {
        if (!word.isEmpty())
            words << word;
        word.clear();
    };
    for (qsizetype i = 0; i < category.size(); ++i) {
        const QChar c = category[i];
        if (c == u'_' || c == u'-' || c.isSpace()) {
            flush();
            continue;
        }
        if (!shouting && c.isUpper() && !word.isEmpty()) {
            const bool afterLower = word.back().isLower() || word.back().isDigit();
            const bool endsCapitals = word.back().isUpper() && i + 1 < category.size() && category[i + 1].isLower();
            if (afterLower || endsCapitals)
                flush();
        }
        word += c;
    }
    flush();
    if (words.isEmpty())
        return category;
    for (QString &w : words) {
        const QString upper = w.toUpper();
        // A run of capitals inside a name written in mixed case is an abbreviation ("IP" in "IPAddress").
        if (acronyms.contains(upper) || (!shouting && w == upper && w.size() > 1))
            w = upper;
        else
            w = w.toLower();
    }
    words.front()[0] = words.front()[0].toUpper();
    return words.join(u' ');
}

QString PiiResultView::countLine(qsizetype entities, std::optional<qint64> faces)
{
    QString line = QString::number(entities) + QStringLiteral(" found");
    if (faces && *faces >= 1)
        line += QStringLiteral(", ") + ResultText::counted(*faces, QStringLiteral("face"));
    return line;
}

PiiResultView::PiiResultView(const std::vector<PiiEntity> &entities, std::optional<qint64> faces, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    if (entities.empty() && (!faces || *faces == 0)) {
        QWidget *none = ResultText::symbolLabel(QStringLiteral("No personal data found."), QStringLiteral("checkmark.shield"),
                                                ResultText::Role::green, this);
        none->setObjectName(QStringLiteral("none"));
        layout->addWidget(none);
        return;
    }

    QLabel *count = ResultText::label(countLine(qsizetype(entities.size()), faces), ResultText::Role::secondary, false, this);
    count->setObjectName(QStringLiteral("count"));
    layout->addWidget(count);

    for (const Group &group : groups(entities)) {
        auto *toggle = new QToolButton(this);
        toggle->setObjectName(QStringLiteral("group"));
        toggle->setText(categoryLabel(group.category) + QStringLiteral(" (") + QString::number(group.count) + QStringLiteral(")"));
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        toggle->setCheckable(true);
        toggle->setAutoRaise(true);
        layout->addWidget(toggle);

        auto *list = new QWidget(this);
        list->setObjectName(QStringLiteral("entities"));
        auto *lines = new QVBoxLayout(list);
        lines->setContentsMargins(20, 0, 0, 0);
        lines->setSpacing(2);
        for (const QString &text : group.texts) {
            // A value without spaces (an e-mail address, a number) breaks inside itself rather
            // than losing its end; a very long one is cut in its last line, whole in the tooltip.
            auto *line = new FitLabel(text, 3, list);
            line->setObjectName(QStringLiteral("entity"));
            line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            lines->addWidget(line);
        }
        list->setVisible(false);
        layout->addWidget(list);
        connect(toggle, &QToolButton::toggled, list, [toggle, list](bool open) {
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            list->setVisible(open);
        });
    }
}
