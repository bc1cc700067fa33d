#include "picture/PictureEntries.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "picture/PngText.h"
#include "plotting/ClientSize.h"

namespace quarvel {

PictureEntriesReading ReadPictureEntries(const QString& path) {
    const auto failed = [&path](const QString& cause) {
        return PictureEntriesReading{std::nullopt,
                                     QStringLiteral("\"%1\" cannot be opened: %2.").arg(path, cause)};
    };
    if (!QFileInfo(path).isFile()) {
        return failed(QFileInfo::exists(path) ? QStringLiteral("it is not a regular file")
                                              : QStringLiteral("there is no such file"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return failed(file.errorString());
    }
    // A PNG is read here, every cause named; a name that says PNG over
    // other content is not taken for what the content is.
    if (StartsLikePng(file) || QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) == 0) {
        PngTextReading read = ReadPngText(file, kLargestSide);
        if (!read.entries) {
            file.seek(0);
            const QByteArray actual = QImageReader::imageFormat(&file);
            QString cause = QString::fromStdString(read.cause);
            if (!actual.isEmpty() && actual != "png") {
                cause += QStringLiteral(" but a %1 picture").arg(QString::fromLatin1(actual.toUpper()));
            }
            return failed(cause);
        }
        return {std::move(*read.entries), {}};
    }
    QImageReader reader(&file);
    if (!reader.canRead()) {
        return failed(reader.errorString());
    }
    std::map<std::string, std::string> entries;
    for (const QString& key : reader.textKeys()) {
        entries[key.toStdString()] = reader.text(key).toStdString();
    }
    return {std::move(entries), {}};
}

}  // namespace quarvel
