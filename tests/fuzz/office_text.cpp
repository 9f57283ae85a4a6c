// The Word, PowerPoint and OpenDocument readers. The input is the XML of the document's text part
// (the first byte picks the kind), packed into an archive as the readers expect it.

#include "FuzzSupport.h"

#include "Platform/DocumentText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <zip.h>

namespace {

QTemporaryDir *folder = nullptr;

bool writeArchive(const QString &path, const char *partName, const QByteArray &xml)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    zip_source_t *source = zip_source_buffer(archive, xml.constData(), zip_uint64_t(xml.size()), 0);
    if (!source || zip_file_add(archive, partName, source, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = new QTemporaryDir;
    std::atexit([] { delete folder; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int which = Fuzz::variant(data, size, 3);
    const QByteArray xml = Fuzz::bytes(data, size);
    static const char *const names[] = {"document.docx", "document.odt", "document.pptx"};
    static const char *const parts[] = {"word/document.xml", "content.xml", "ppt/slides/slide1.xml"};
    const QString path = QDir(folder->path()).filePath(QString::fromLatin1(names[which]));
    if (!writeArchive(path, parts[which], xml))
        return 0;
    try {
        (void)DocumentText::readRichDocument(path);
    } catch (const DocumentReadError &) {
    }
    return 0;
}
