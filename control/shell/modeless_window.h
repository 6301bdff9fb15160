// The window state of a modeless dialog that a model owns: whether its
// window exists and whether it is shown. The window side follows it through
// WindowEvents; tests read it.
#pragma once

namespace pelvoran {

class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void WindowCreated() = 0;
  virtual void WindowDestroyed() = 0;
  virtual void VisibilityChanged(bool visible) = 0;
};

class ModelessWindow {
 public:
  void SetEvents(WindowEvents* events) { events_ = events; }

  // Makes the window, hidden; again does nothing.
  void Create();
  void Destroy();
  bool HasWindow() const { return created_; }
  // Showing or hiding a window that does not exist does nothing.
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool IsVisible() const { return visible_; }

 private:
  void SetVisible(bool visible);

  WindowEvents* events_ = nullptr;
  bool created_ = false;
  bool visible_ = false;
};

}  // namespace pelvoran
