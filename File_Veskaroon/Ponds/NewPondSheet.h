#pragma once

// The modal dialog that makes a new pond: its name, the folders that feed it, where its documents
// are read, the kind of knowledge it holds (the ontology template its graph starts from) and its
// privacy (masking, a lock). "Make Pond" remembers the folders, records the pond in the library,
// opens it for this run when it is locked, starts watching it, rewrites the AI-tools policy, hands
// the recorded pond to `created` and closes the dialog. The pond's database is made on a worker:
// meanwhile the form waits, greyed, the button says "Making the pond…" and the sheet stays open.
// A failure shows in red at the foot of the form and leaves every choice as it was.
//
//     NewPondSheet sheet(appModel.ponds(), [&](const PondInfo &pond) { sidebar.select(pond.id); },
//                        FolderPicker::dialogChooser(window), window);
//     sheet.exec();

#include "File_Veskaroon/Settings/FolderPicker.h"
#include "VeskGraph/PondInfo.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class PondsModel;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class NewPondSheet final : public QDialog {
    Q_OBJECT
public:
    using Created = std::function<void(const PondInfo &pond)>;

    // One kind of pond on offer: the template's name, its title and its description.
    struct TemplateChoice {
        QString name;
        QString title;
        QString description;
    };
    static const std::array<TemplateChoice, 5> &templateChoices();

    // `chooser` asks for one folder (the folder dialog when empty).
    NewPondSheet(PondsModel &ponds, Created created, FolderPicker::Chooser chooser = {}, QWidget *parent = nullptr);

    // ---- the sheet's state ----------------------------------------------------------------------
    QString name() const;
    const std::vector<QUrl> &folders() const { return m_folders; }
    PondInfo::Mode mode() const;
    QString templateName() const;
    std::optional<PondInfo::Masking> masking() const;
    bool locked() const;
    const std::optional<QString> &error() const { return m_error; }
    // The pond the last successful "Make Pond" recorded.
    const std::optional<PondInfo> &createdPond() const { return m_created; }

    // ---- the actions ----------------------------------------------------------------------------
    void addFolder();                     // "Add Folder…"
    void removeFolder(const QUrl &folder); // "Remove" on a row
    void make();                          // "Make Pond": starts making the pond, see above
    // Whether the pond's database is being made; the sheet ignores Cancel and Escape meanwhile.
    bool making() const { return m_making; }
    static inline const QString makingText = QStringLiteral("Making the pond…");
    void reject() override;

    // The name without the spaces and tabs at its ends (line breaks stay).
    static QString trimmedName(const QString &name);
    // A folder's path as the list shows it: the home folder written "~".
    static QString displayPath(const QUrl &folder);
    static QString modeCaption(PondInfo::Mode mode);

    QLineEdit *nameField() const { return m_name; }
    QRadioButton *localChoice() const { return m_local; }
    QRadioButton *cloudChoice() const { return m_cloud; }
    QLabel *modeCaptionLabel() const { return m_modeCaption; }
    QComboBox *kindPicker() const { return m_kind; }
    QLabel *kindCaption() const { return m_kindCaption; }
    QComboBox *maskingPicker() const { return m_masking; }
    QCheckBox *lockSwitch() const { return m_lock; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QPushButton *addFolderButton() const { return m_addFolder; }
    QPushButton *makeButton() const { return m_make; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The "Remove" buttons of the folder rows, in list order.
    std::vector<QPushButton *> removeButtons() const;

signals:
    void pondCreated(const QUuid &id);

private:
    void rebuildFolders();
    void refreshMake();
    void setMaking(bool making);
    void showFailure(const QString &message);
    static QCoro::Task<void> makeIn(QPointer<NewPondSheet> self, PondInfo pond, bool locked);

    QPointer<PondsModel> m_ponds;
    Created m_createdCallback;
    FolderPicker::Chooser m_chooser;
    std::vector<QUrl> m_folders;
    std::optional<QString> m_error;
    std::optional<PondInfo> m_created;
    bool m_making = false;
    QWidget *m_form = nullptr;

    QLineEdit *m_name;
    QVBoxLayout *m_folderRows;
    QPushButton *m_addFolder;
    QButtonGroup *m_modeGroup;
    QRadioButton *m_local;
    QRadioButton *m_cloud;
    QLabel *m_modeCaption;
    QComboBox *m_kind;
    QLabel *m_kindCaption;
    QComboBox *m_masking;
    QCheckBox *m_lock;
    QLabel *m_errorLabel;
    QPushButton *m_cancel;
    QPushButton *m_make;
};
