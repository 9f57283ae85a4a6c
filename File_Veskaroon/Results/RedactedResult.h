#pragma once

// The redacted copy the batch wrote: its icon (drag it out to use the file elsewhere), its name and
// what was covered; a quick preview, opening it, showing it in the file manager, saving a copy and,
// for audio and video, saving the captions.

#include "File_Veskaroon/Results/ResultActions.h"
#include "VeskCore/BatchItem.h"

#include <QString>
#include <QWidget>

class RedactedResult final : public QWidget {
    Q_OBJECT
public:
    RedactedResult(OpResult::Redacted redacted, const ResultActions &actions, QWidget *parent = nullptr);

    // "3 redactions · speech bleeped · faces covered"; empty when nothing is known.
    static QString redactionSummary(const OpResult::Redacted &redacted);
    // The suggested name of the captions: the copy's name without its extension, then ".vtt".
    static QString captionsName(const OpResult::Redacted &redacted);

    // "File Veskaroon can't show “a.xyz”, and no application on this computer opens files of its type."
    static QString noPreviewText(const QUrl &file);

    // Shows the copy: a picture in a preview window, a PDF, text or Markdown file in the document
    // window; anything else in its default application, or says that there is none.
    void quickLook();

private:
    OpResult::Redacted m_redacted;
    ResultActions m_actions;
};
