#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QWindow;

namespace quarvel {

// A window of the program: one instance per window class (see
// SingleInstance.h), loaded once, shown modeless without owner, and either
// unloaded when the user closes it or kept alive hidden. Restored from
// maximized, it takes the client size of its design again, whole on the
// screen: the size it had before was the screen's, not one of its own.
class Form : public QWidget {
    Q_OBJECT

  public:
    enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };
    enum class OnClose { Unload, KeepAlive };

    ~Form() override;

    // Raises the Load handler the first time; later calls do nothing.
    void Load();
    bool IsLoaded() const { return loaded_; }

    // Loads if needed, then makes the window visible, in front and active.
    // A window that is open already keeps its size and place.
    void Show();

    void SetWindowState(WindowState state);
    WindowState GetWindowState() const { return state_; }

    // Runs the Activate handler; called by the activation tracker only.
    void RaiseActivate() { OnActivate(); }

    // Called once when the instance goes away: at unload or destruction.
    void SetUnloadHook(std::function<void()> hook) { unloadHook_ = std::move(hook); }

    // The live form that owns a platform window, if any.
    static Form* FromWindow(const QWindow* window);

    // Closes every form, then destroys those still alive (program end).
    static void CloseAll();
    static void DestroyAll();

  protected:
    Form(const QString& caption, int clientWidthTwips, int clientHeightTwips, OnClose onClose);

    virtual void OnLoad() {}
    virtual void OnActivate() {}

    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void RunUnloadHook();
    // Back from maximized: the design's client size, on the screen.
    void PlaceRestored();

    QSize designClient_;  // in pixels
    bool loaded_ = false;
    WindowState state_ = WindowState::Normal;
    OnClose onClose_;
    std::function<void()> unloadHook_;
};

}  // namespace quarvel
