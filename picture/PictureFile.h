#pragma once

#include <map>
#include <string>
#include <utility>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QString>

#include "plotting/Region.h"

namespace quarvel {

// What made a picture, kept with it in the file: named text entries (the
// scene's written form), written as they are given.
struct PictureInfo {
    std::map<std::string, std::string> entries;
};

// The file name a picture of this region is offered under.
QString DefaultPictureName(const Region& region);
// The same for a view given as a short text (a deep view's).
QString DefaultPictureName(const std::string& view);

// Writes the picture to PicturePath(path) in the format its extension
// names (PictureName.h): PNG by the program's own parallel encoder, the
// others by Qt's writers, with the entries of `info` and "Software" as
// text entries where the format holds them. The file is written beside its
// final name and renamed into place (ReplacingFile.h), so a failed save
// leaves no half-written file and what is not a regular file is never
// replaced. The image is read, never copied. Any thread.
// Returns the message of a failure, naming the path and the cause, or an
// empty text.
QString WritePicture(const QImage& picture, const PictureInfo& info, const QString& path);

// The same with the text entries as they are written.
QString WritePicture(const QImage& picture, const std::vector<std::pair<QString, QString>>& entries,
                     const QString& path);

// A picture at 16 bits per channel (width x height pixels, three samples
// red, green, blue a pixel, row-major from the top) as a 16-bit PNG, by the
// same rules; a name whose extension is another format is refused (only
// PNG holds 16 bits here).
QString WritePicture16(const std::vector<std::uint16_t>& samples, int width, int height,
                       const PictureInfo& info, const QString& path);

}  // namespace quarvel
