#include "picture/PictureFile.h"

#include <new>
#include <vector>

#include <QFile>
#include <QIODevice>
#include <QImageWriter>

#include "picture/PictureName.h"
#include "picture/PngEncoder.h"
#include "picture/ReplacingFile.h"
#include "runtime/core/Conversions.h"
#include "runtime/core/MemoryText.h"

namespace quarvel {

namespace {

QString RegionText(const Region& region) {
    return QString::fromStdString(SingleToText(region.XLow) + " " + SingleToText(region.XHigh) +
                                  " " + SingleToText(region.YLow) + " " +
                                  SingleToText(region.YHigh));
}

QString Failed(const QString& path, const QString& cause) {
    return QStringLiteral("The picture could not be saved to \"%1\": %2.").arg(path, cause);
}

// The text entries, in the order Qt's own writer puts them (by name).
std::vector<std::pair<QString, QString>> TextEntries(const PictureInfo& info) {
    std::map<std::string, std::string> named = info.entries;
    named.emplace("Software", "Quarvel");
    std::vector<std::pair<QString, QString>> entries;
    for (const auto& [key, text] : named) {
        entries.emplace_back(QString::fromStdString(key), QString::fromStdString(text));
    }
    return entries;
}

// Qt's image writers writing into the replacing file.
class ReplacingDevice : public QIODevice {
  public:
    explicit ReplacingDevice(ReplacingFile& file) : file_(file) { open(QIODevice::WriteOnly); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 count) override {
        return file_.Write(data, static_cast<std::size_t>(count)) ? count : -1;
    }

  private:
    ReplacingFile& file_;
};

// A picture as the encoder reads it, without a copy where it is already
// in the surface's format.
QImage AsRgb32(const QImage& picture) {
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32) {
        return picture;
    }
    return picture.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QString DefaultPictureName(const Region& region) {
    return DefaultPictureName(RegionText(region).toStdString());
}

QString DefaultPictureName(const std::string& view) {
    return QStringLiteral("quarvel ") + QString::fromStdString(view) + QStringLiteral(".png");
}

QString WritePicture(const QImage& picture, const PictureInfo& info, const QString& chosen) {
    return WritePicture(picture, TextEntries(info), chosen);
}

QString WritePicture(const QImage& picture, const std::vector<std::pair<QString, QString>>& entries,
                     const QString& chosen) {
    // A name without an extension that is a device or a FIFO is what the
    // user pointed at: refused, not written beside.
    const std::string refusal = ReplacingFile::Refusal(QFile::encodeName(chosen).toStdString());
    if (!refusal.empty()) {
        return Failed(chosen, QString::fromStdString(refusal));
    }
    const QString path = PicturePath(chosen);
    const QByteArray format = PictureFormat(path);
    if (format.isEmpty()) {
        return Failed(path, QStringLiteral("\".%1\" is not a picture format this program writes "
                                           "(it writes %2)")
                                .arg(PictureExtension(path), PictureExtensions()));
    }
    if (picture.isNull()) {
        return Failed(path, QStringLiteral("there is no picture to save"));
    }
    ReplacingFile file;
    if (!file.Open(QFile::encodeName(path).toStdString())) {
        return Failed(path, QString::fromStdString(file.Failure()));
    }
    try {
        if (format == "png") {
            const QImage image = AsRgb32(picture);
            if (image.isNull()) {
                throw std::bad_alloc();
            }
            std::vector<PngText> texts;
            for (const auto& [key, text] : entries) {
                texts.push_back({key.toStdString(), text.toStdString()});
            }
            const PixelRows rows{image.constBits(), image.bytesPerLine(), image.width(),
                                 image.height()};
            const bool written = EncodePng(
                rows, texts, [&file](const std::uint8_t* bytes, std::size_t count) {
                    return file.Write(bytes, count);
                });
            if (!written) {
                return Failed(path, QString::fromStdString(file.Failure()));
            }
        } else {
            ReplacingDevice device(file);
            QImageWriter writer(&device, format);
            if (writer.supportsOption(QImageIOHandler::Description)) {
                for (const auto& [key, text] : entries) {
                    writer.setText(key, text);
                }
            }
            if (!writer.write(picture)) {
                return Failed(path, file.SystemError() != 0 ? QString::fromStdString(file.Failure())
                                                            : writer.errorString());
            }
        }
    } catch (const std::bad_alloc&) {
        const std::string takes = ImageMemoryText(picture.width(), picture.height());
        return Failed(path, QStringLiteral("not enough memory to write a picture of %1 x %2 "
                                           "pixels (the picture itself takes %3)")
                                .arg(picture.width())
                                .arg(picture.height())
                                .arg(QString::fromStdString(takes)));
    }
    if (!file.Commit()) {
        return Failed(path, QString::fromStdString(file.Failure()));
    }
    return {};
}

QString WritePicture16(const std::vector<std::uint16_t>& samples, int width, int height,
                       const PictureInfo& info, const QString& chosen) {
    const std::string refusal = ReplacingFile::Refusal(QFile::encodeName(chosen).toStdString());
    if (!refusal.empty()) {
        return Failed(chosen, QString::fromStdString(refusal));
    }
    const QString path = PicturePath(chosen);
    if (PictureFormat(path) != "png") {
        return Failed(path, QStringLiteral("16 bits per channel are written only as a PNG, not "
                                           "as \".%1\"")
                                .arg(PictureExtension(path)));
    }
    if (width < 1 || height < 1 ||
        samples.size() != 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return Failed(path, QStringLiteral("there is no picture to save"));
    }
    ReplacingFile file;
    if (!file.Open(QFile::encodeName(path).toStdString())) {
        return Failed(path, QString::fromStdString(file.Failure()));
    }
    try {
        std::vector<PngText> texts;
        for (const auto& [key, text] : TextEntries(info)) {
            texts.push_back({key.toStdString(), text.toStdString()});
        }
        const PixelRows rows{reinterpret_cast<const std::uint8_t*>(samples.data()),
                             static_cast<std::ptrdiff_t>(6) * width, width, height};
        if (!EncodePng16(rows, texts, [&file](const std::uint8_t* bytes, std::size_t count) {
                return file.Write(bytes, count);
            })) {
            return Failed(path, QString::fromStdString(file.Failure()));
        }
    } catch (const std::bad_alloc&) {
        return Failed(path, QStringLiteral("not enough memory to write a picture of %1 x %2 pixels")
                                .arg(width)
                                .arg(height));
    }
    if (!file.Commit()) {
        return Failed(path, QString::fromStdString(file.Failure()));
    }
    return {};
}

}  // namespace quarvel
