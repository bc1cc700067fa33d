#pragma once

#include <functional>

#include <QDialog>
#include <QWidget>

#include "colour/Gradient.h"

class QPushButton;

namespace quarvel {

// The bar of a gradient with a mark under each key colour: drag a mark
// along to move its key, double-click the bar to add a key with the
// colour there, click a mark to select it. Each change is reported at
// once; the keys stay in the order of their places.
class GradientBar : public QWidget {
  public:
    explicit GradientBar(QWidget* parent = nullptr);
    void SetGradient(const Gradient& gradient);
    const Gradient& Current() const { return gradient_; }
    // The selected key, or -1.
    int Selected() const { return selected_; }
    void Select(int key);
    // Where a key's mark is, in the bar's pixels, and the place of x.
    int MarkX(int key) const;
    double PlaceAt(int x) const;
    void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }
    void OnSelect(std::function<void()> selected) { selected_changed_ = std::move(selected); }
    QSize sizeHint() const override { return {420, 64}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    static constexpr int kMargin = 8;  // a mark at either end stays whole
    void Changed();

    Gradient gradient_;
    int selected_ = -1;
    bool dragging_ = false;
    std::function<void()> changed_;
    std::function<void()> selected_changed_;
};

// A small window to edit a gradient: the bar, Colour... (the selected
// key's colour), Remove (the selected key; a gradient keeps one at
// least), Close. Every change goes to `changed` at once, for the picture
// to follow; not modal.
class GradientEditor : public QDialog {
  public:
    GradientEditor(const Gradient& gradient, std::function<void(const Gradient&)> changed,
                   QWidget* parent = nullptr);
    GradientBar& Bar() { return *bar_; }
    // The selected key removed, as Remove and the Delete key do.
    void RemoveSelected();
    // The selected key's colour set, as Colour... does with its dialog.
    void SetSelectedColour(Colour colour);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Update();

    GradientBar* bar_;
    QPushButton* colour_;
    QPushButton* remove_;
    std::function<void(const Gradient&)> changed_;
};

}  // namespace quarvel
