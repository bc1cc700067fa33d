#include "windows/PictureDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include "picture/PictureName.h"

namespace quarvel {

QString PictureFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

QString AskForSavePath(QWidget* parent, const QString& proposed) {
    const QString chosen = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Save Picture"), proposed,
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.webp)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty()) {
        return QString();
    }
    const QString path = PicturePath(chosen);
    if (QFileInfo::exists(path) &&
        QMessageBox::question(parent, QStringLiteral("Save Picture"),
                              QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                  .arg(QFileInfo(path).fileName()),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes) {
        return QString();
    }
    return path;
}

QString AskForOpenPath(QWidget* parent, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open Picture"), folder,
                                        QStringLiteral("Pictures (*.png)"));
}

}  // namespace quarvel
