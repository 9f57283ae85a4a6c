#include "File_Veskaroon/Ponds/Screen/PondScreenActions.h"

#include "File_Veskaroon/Screens/RevealFiles.h"

#include "File_Veskaroon/Ponds/Screen/UnlockDialog.h"
#include "File_Veskaroon/Brand/Kit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Qt's dialog in folder mode, whose every way of accepting (the button, Return in the name field,
// a double click on a file) takes what is selected or typed, files and folders alike: all of it,
// or nothing and a sentence under the field that says why.
class PondDocumentsDialog final : public QFileDialog {
public:
    PondDocumentsDialog(QWidget *parent, const QString &message) : QFileDialog(parent, QStringLiteral("Add Documents"))
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, false);
        setAcceptMode(QFileDialog::AcceptOpen);
        m_name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        m_refusal = new QLabel(this);
        m_refusal->setObjectName(QStringLiteral("refusal"));
        m_refusal->setTextFormat(Qt::PlainText);
        m_refusal->setWordWrap(true);
        Kit::setInk(m_refusal, Brand::Surface::warning);
        m_refusal->hide();
        // The sentence that says what happens to the chosen documents is too long for a title
        // bar: it goes under the fields, wrapped.
        auto *note = Kit::label(message, TextStyle::secondary, this, true);
        note->setObjectName(QStringLiteral("message"));
        if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
            grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
            grid->addWidget(m_refusal, grid->rowCount(), 0, 1, grid->columnCount());
        }
        if (m_name)
            connect(m_name, &QLineEdit::textChanged, m_refusal, &QWidget::hide);
    }

    const std::vector<QUrl> &chosen() const { return m_chosen; }

    void accept() override
    {
        // Nothing selected or typed: the folder shown is not taken for a choice.
        if (m_name && m_name->text().trimmed().isEmpty())
            return;
        std::vector<QUrl> urls;
        QStringList missing;
        for (const QString &path : selectedFiles()) {
            if (QFileInfo::exists(path))
                urls.push_back(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
            else
                missing << QDir::toNativeSeparators(path);
        }
        if (!missing.isEmpty()) {
            m_refusal->setText(missing.size() == 1
                                   ? QStringLiteral("Nothing was added: there is no file or folder at “%1”.").arg(missing.front())
                                   : QStringLiteral("Nothing was added: there are no files or folders at “%1”.")
                                         .arg(missing.join(QStringLiteral("”, “"))));
            m_refusal->show();
            return;
        }
        if (urls.empty())
            return;
        m_chosen = std::move(urls);
        QDialog::done(QDialog::Accepted);
    }

private:
    QLineEdit *m_name = nullptr;
    QLabel *m_refusal = nullptr;
    std::vector<QUrl> m_chosen;
};

} // namespace

std::optional<std::vector<QUrl>> PondScreenActions::documents(const QString &prompt, const QString &message, QWidget *parent) const
{
    if (chooseDocuments)
        return chooseDocuments(prompt, message, parent);
    // Files and folders, several at a time. The desktop's own dialogs pick either files or
    // folders, so this is Qt's dialog in folder mode with its views taking several items.
    PondDocumentsDialog dialog(parent, message);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>()) {
        if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (auto *box = dialog.findChild<QDialogButtonBox *>()) {
        // In folder mode the dialog enables its button only for a folder; a file counts as well.
        if (QPushButton *accept = box->button(QDialogButtonBox::Open); accept && name) {
            // Queued, so that it comes after the dialog's own update.
            const auto enable = [accept, name] { accept->setEnabled(!name->text().trimmed().isEmpty()); };
            QObject::connect(name, &QLineEdit::textChanged, accept, enable, Qt::QueuedConnection);
            QObject::connect(&dialog, &QFileDialog::currentChanged, accept, enable, Qt::QueuedConnection);
            QObject::connect(&dialog, &QFileDialog::directoryEntered, accept, enable, Qt::QueuedConnection);
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().empty())
        return std::nullopt;
    return dialog.chosen();
}

std::optional<QUrl> PondScreenActions::folder(const QString &prompt, QWidget *parent) const
{
    if (chooseFolder)
        return chooseFolder(prompt);
    return FolderPicker::chooseFolder(prompt, parent);
}

void PondScreenActions::fail(const QString &message, QWidget *parent) const
{
    if (showError) {
        showError(message, parent);
        return;
    }
    QMessageBox::warning(parent, QString(), message);
}

void PondScreenActions::open(const QUrl &folder) const
{
    if (openFolder)
        openFolder(folder);
    else
        QDesktopServices::openUrl(folder);
}

void PondScreenActions::show(const std::vector<QUrl> &items) const
{
    if (showItems) {
        showItems(items);
        return;
    }
    revealFiles(QList<QUrl>(items.begin(), items.end()));
}

void PondScreenActions::askOwner(const QString &reason, QWidget *parent, AuthReply reply) const
{
    if (authenticate) {
        authenticate(reason, parent, std::move(reply));
        return;
    }
    UnlockDialog::ask(reason, parent, std::move(reply));
}
