#include "File_Veskaroon/Results/CopyButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

CopyButton::CopyButton(QString text, QWidget *parent) : QPushButton(parent), m_text(std::move(text))
{
    setCopied(false);
    connect(this, &QPushButton::clicked, this, &CopyButton::copyToClipboard);
}

void CopyButton::copyToClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto *mime = new QMimeData; // never as HTML, whatever the text looks like
    mime->setText(m_text);
    if (m_markdown)
        mime->setData(QStringLiteral("text/markdown"), m_markdown->toUtf8());
    clipboard->setMimeData(mime);
    setCopied(true);
    QTimer::singleShot(confirmationMs, this, [this] { setCopied(false); });
}

void CopyButton::setIconOnly(bool iconOnly)
{
    m_iconOnly = iconOnly;
    setCopied(m_copied);
}

void CopyButton::setCopied(bool copied)
{
    m_copied = copied;
    const QString says = copied ? QStringLiteral("Copied") : QStringLiteral("Copy");
    setText(m_iconOnly ? QString() : says);
    setAccessibleName(says);
    if (m_iconOnly)
        setToolTip(says);
    setProperty("symbol", copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}
