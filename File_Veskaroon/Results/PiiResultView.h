#pragma once

// The personal data that detection found: "No personal data found." when there is none (and no
// face), else the count line and one collapsed group per category, largest first, listing the
// category's distinct texts.

#include "ServiceClient/DocumentRecords.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class PiiResultView final : public QWidget {
    Q_OBJECT
public:
    PiiResultView(const std::vector<PiiEntity> &entities, std::optional<qint64> faces, QWidget *parent = nullptr);

    struct Group {
        QString category;  // exactly as the service named it
        qint64 count = 0;  // entities in it, repeats included
        QStringList texts; // distinct, in character-code order
        bool operator==(const Group &) const = default;
    };
    // The groups by category, largest first (equal sizes in the order their category first appears).
    static std::vector<Group> groups(const std::vector<PiiEntity> &entities);

    // "12 found", "0 found, 2 faces".
    static QString countLine(qsizetype entities, std::optional<qint64> faces);
    // A category as the service names it ("PhoneNumber", "EMAIL_ADDRESS", "IPAddress") in the
    // user's words: "Phone number", "Email address", "IP address".
    static QString categoryLabel(const QString &category);
};
