#pragma once

// Pixel-for-pixel comparison of a picture with its reference. A mismatch
// keeps the produced picture and a difference image in the test's working
// folder (the build tree) and says where they are.

#include <QDir>
#include <QImage>
#include <QString>

namespace quarvel::testing {

// Black where the two agree, the produced pixel where they differ (white
// where the sizes leave no pixel to compare).
inline QImage DifferenceImage(const QImage& produced, const QImage& reference) {
    QImage difference(produced.size().expandedTo(reference.size()), QImage::Format_RGB32);
    difference.fill(Qt::white);
    for (int y = 0; y < difference.height(); ++y) {
        for (int x = 0; x < difference.width(); ++x) {
            if (!produced.valid(x, y) || !reference.valid(x, y)) {
                continue;
            }
            const QRgb mine = produced.pixel(x, y);
            difference.setPixel(x, y, mine == reference.pixel(x, y) ? qRgb(0, 0, 0) : mine);
        }
    }
    return difference;
}

// An empty text when `produced` equals `reference` pixel for pixel; else
// what differs and where the two kept images are. `name` names them.
inline QString ComparePictures(const QImage& produced, const QImage& reference,
                               const QString& name) {
    const QImage mine = produced.convertToFormat(QImage::Format_RGB32);
    const QImage theirs = reference.convertToFormat(QImage::Format_RGB32);
    if (mine == theirs) {
        return {};
    }
    qsizetype differing = 0;
    for (int y = 0; y < std::min(mine.height(), theirs.height()); ++y) {
        for (int x = 0; x < std::min(mine.width(), theirs.width()); ++x) {
            differing += mine.pixel(x, y) != theirs.pixel(x, y) ? 1 : 0;
        }
    }
    const QDir here = QDir::current();
    const QString producedPath = here.absoluteFilePath(name + "-produced.png");
    const QString differencePath = here.absoluteFilePath(name + "-difference.png");
    mine.save(producedPath);
    DifferenceImage(mine, theirs).save(differencePath);
    return QString("%1: %2 x %3 against %4 x %5, %6 pixels differ; kept %7 and %8")
        .arg(name)
        .arg(mine.width())
        .arg(mine.height())
        .arg(theirs.width())
        .arg(theirs.height())
        .arg(differing)
        .arg(producedPath, differencePath);
}

}  // namespace quarvel::testing
