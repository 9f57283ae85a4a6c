#pragma once

// Answer text as safe rich text: only inline styling is rendered (strong, emphasis, inline code,
// strikethrough, links); everything else, headings and list markers included, stays as written,
// and line breaks stay. All text is escaped, so nothing in an answer becomes markup of its own,
// and no image or other resource is ever referenced.

#include <QString>

namespace InlineMarkdown {

// The HTML fragment for a QLabel in rich-text mode.
QString toHtml(const QString &markdown);

} // namespace InlineMarkdown
