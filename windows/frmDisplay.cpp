#include "windows/frmDisplay.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>

#include "plotting/modQuarvel.h"
#include "runtime/core/Conversions.h"
#include "runtime/qt/Twips.h"
#include "windows/ZoomRegion.h"
#include "windows/frmQuarvel.h"

namespace quarvel {

namespace {

constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 3195;

// The widest read-out: two negative seven-digit numbers with exponents.
constexpr const char* kWidestPosition = "-8.888888E-38  -8.888888E-38";

QLabel* MakeHint(QWidget& form, const char* name, const char* caption, int left, int top, int width,
                 int height) {
    auto* label = new QLabel(QString::fromLatin1(caption), &form);
    label->setObjectName(QString::fromLatin1(name));
    PlaceInTwips(*label, left, top, width, height);
    // Opaque, like a label of the form's own colour: readable on any picture.
    label->setAutoFillBackground(true);
    label->setVisible(false);
    return label;
}

}  // namespace

frmDisplay::frmDisplay()
    : SurfaceForm(QStringLiteral("Quarvel Display"), kClientWidth, kClientHeight, OnClose::Unload) {
    setObjectName(QStringLiteral("frmDisplay"));
    lblPosition =
        MakeHint(*this, "lblPosition", "Right mouse click for coordinates.", 120, 720, 2655, 255);
    lblExpand =
        MakeHint(*this, "lblExpand", "Left mouse press, move, release for expanded region view.",
                 120, 960, 2655, 495);
    lblExpand->setWordWrap(true);
    // The design sizes were made for a smaller font: the caption and the
    // widest coordinates would be cut short and the hint would wrap beyond
    // its two lines. Grow both labels to what this font needs, keeping their
    // places.
    const int needed = std::max(
        lblPosition->sizeHint().width(),
        lblPosition->fontMetrics().horizontalAdvance(QString::fromLatin1(kWidestPosition)) +
            2 * lblPosition->margin() + 2);
    lblPosition->resize(std::max(lblPosition->width(), needed), lblPosition->height());
    const int width = std::max(lblExpand->width(), lblPosition->width());
    lblExpand->resize(width, std::max(lblExpand->height(), lblExpand->heightForWidth(width)));
}

void frmDisplay::OnLoad() {
    SetWindowState(WindowState::Maximized);
}

void frmDisplay::OnActivate() {
    const frmQuarvel& fields = frmQuarvel::Instance();
    // Each stored as soon as it is converted: a bad field leaves those
    // before it stored.
    XLow_ = FieldToSingle(fields.XLowText());
    XHigh_ = FieldToSingle(fields.XHighText());
    YLow_ = FieldToSingle(fields.YLowText());
    YHigh_ = FieldToSingle(fields.YHighText());
    // Over the current picture: only a zoom clears.
    PlotAndShowHints();
}

void frmDisplay::OnMouseDown(Integer button, Integer /*shift*/, Single x, Single y) {
    if (button == 1) {
        XLow_ = x;
        YLow_ = y;
        return;
    }
    lblPosition->setText(QString::fromStdString(SingleToText(x) + "  " + SingleToText(y)));
}

void frmDisplay::OnMouseUp(Integer button, Integer /*shift*/, Single x, Single y) {
    if (button != 1) {
        return;
    }
    XHigh_ = x;
    YHigh_ = y;
    // A click (also how the window is brought to the front) must not wipe
    // the picture for a view that cannot be drawn.
    if (!ZoomHasView(XLow_, XHigh_, YLow_, YHigh_)) {
        return;
    }
    Cls();
    PlotAndShowHints();
}

void frmDisplay::PlotAndShowHints() {
    PlotRegion(*this, frmQuarvel::Instance(), XLow_, XHigh_, YLow_, YHigh_);
    lblPosition->setVisible(true);
    lblExpand->setVisible(true);
}

}  // namespace quarvel
