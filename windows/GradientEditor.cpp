#include "windows/GradientEditor.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "runtime/qt/QtColour.h"

namespace quarvel {

namespace {

constexpr int kGrab = 6;  // pixels either side of a mark that take hold of it

}  // namespace

GradientBar::GradientBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gradientBar"));
    setMinimumSize(200, 48);
}

void GradientBar::SetGradient(const Gradient& gradient) {
    gradient_ = gradient;
    selected_ = std::min(selected_, static_cast<int>(gradient_.stops.size()) - 1);
    update();
}

void GradientBar::Select(int key) {
    selected_ = key;
    update();
    if (selected_changed_) {
        selected_changed_();
    }
}

int GradientBar::MarkX(int key) const {
    const double place = gradient_.stops[static_cast<std::size_t>(key)].position;
    return kMargin + static_cast<int>(std::lround(place * (width() - 2 * kMargin - 1)));
}

double GradientBar::PlaceAt(int x) const {
    const double span = std::max(1, width() - 2 * kMargin - 1);
    return std::clamp((x - kMargin) / span, 0.0, 1.0);
}

void GradientBar::Changed() {
    update();
    if (changed_) {
        changed_();
    }
}

void GradientBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int barBottom = height() * 2 / 3;
    for (int x = kMargin; x < width() - kMargin; ++x) {
        painter.setPen(QColor::fromRgb(ToQRgb(GradientColourAt(gradient_, PlaceAt(x), Blend::Smooth))));
        painter.drawLine(x, 0, x, barBottom);
    }
    for (int key = 0; key < static_cast<int>(gradient_.stops.size()); ++key) {
        const int x = MarkX(key);
        const QPolygon mark({QPoint(x, barBottom + 1), QPoint(x - 5, height() - 1),
                             QPoint(x + 5, height() - 1)});
        painter.setPen(key == selected_ ? Qt::white : Qt::black);
        painter.setBrush(QColor::fromRgb(ToQRgb(gradient_.stops[static_cast<std::size_t>(key)].colour)));
        painter.drawPolygon(mark);
    }
}

void GradientBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int x = event->position().toPoint().x();
    int nearest = -1;
    int distance = kGrab + 1;
    for (int key = 0; key < static_cast<int>(gradient_.stops.size()); ++key) {
        const int d = std::abs(MarkX(key) - x);
        if (d < distance) {
            nearest = key;
            distance = d;
        }
    }
    Select(nearest);
    dragging_ = nearest >= 0;
}

void GradientBar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || selected_ < 0) {
        return;
    }
    GradientStop moved = gradient_.stops[static_cast<std::size_t>(selected_)];
    moved.position = PlaceAt(event->position().toPoint().x());
    auto& stops = gradient_.stops;
    stops.erase(stops.begin() + selected_);
    // Back in the order of the places: a key dragged past another swaps with it.
    const auto at = std::upper_bound(stops.begin(), stops.end(), moved.position,
                                     [](double p, const GradientStop& s) { return p < s.position; });
    selected_ = static_cast<int>(at - stops.begin());
    stops.insert(at, moved);
    Changed();
}

void GradientBar::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

void GradientBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (gradient_.stops.size() >= kMostGradientStops) {
        return;
    }
    const double place = PlaceAt(event->position().toPoint().x());
    const GradientStop added{place, GradientColourAt(gradient_, place, Blend::Smooth)};
    auto& stops = gradient_.stops;
    const auto at = std::upper_bound(stops.begin(), stops.end(), place,
                                     [](double p, const GradientStop& s) { return p < s.position; });
    selected_ = static_cast<int>(at - stops.begin());
    stops.insert(at, added);
    dragging_ = false;
    Changed();
    if (selected_changed_) {
        selected_changed_();
    }
}

GradientEditor::GradientEditor(const Gradient& gradient,
                               std::function<void(const Gradient&)> changed, QWidget* parent)
    : QDialog(parent), changed_(std::move(changed)) {
    setObjectName(QStringLiteral("gradientEditor"));
    setWindowTitle(QStringLiteral("Gradient"));
    bar_ = new GradientBar(this);
    bar_->SetGradient(gradient);
    colour_ = new QPushButton(QStringLiteral("&Colour..."), this);
    colour_->setObjectName(QStringLiteral("btnColour"));
    remove_ = new QPushButton(QStringLiteral("&Remove"), this);
    remove_->setObjectName(QStringLiteral("btnRemove"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(colour_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    bar_->OnChange([this] { changed_(bar_->Current()); });
    bar_->OnSelect([this] { Update(); });
    connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(colour_, &QPushButton::clicked, this, [this] {
        if (bar_->Selected() < 0) {
            return;
        }
        const Colour now =
            bar_->Current().stops[static_cast<std::size_t>(bar_->Selected())].colour;
        const QColor chosen = QColorDialog::getColor(QColor::fromRgb(ToQRgb(now)), this);
        if (chosen.isValid()) {
            SetSelectedColour(FromQColor(chosen));
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    Update();
}

void GradientEditor::Update() {
    const bool selected = bar_->Selected() >= 0;
    colour_->setEnabled(selected);
    remove_->setEnabled(selected && bar_->Current().stops.size() > 1);
}

void GradientEditor::RemoveSelected() {
    const int key = bar_->Selected();
    Gradient gradient = bar_->Current();
    if (key < 0 || gradient.stops.size() <= 1) {
        return;
    }
    gradient.stops.erase(gradient.stops.begin() + key);
    bar_->SetGradient(gradient);
    bar_->Select(-1);
    changed_(gradient);
}

void GradientEditor::SetSelectedColour(Colour colour) {
    const int key = bar_->Selected();
    if (key < 0) {
        return;
    }
    Gradient gradient = bar_->Current();
    gradient.stops[static_cast<std::size_t>(key)].colour = colour;
    bar_->SetGradient(gradient);
    changed_(gradient);
}

void GradientEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        RemoveSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace quarvel
