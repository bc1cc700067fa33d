#pragma once

namespace quarvel {

// The one instance of a window class, made on first use. When the form is
// unloaded the slot empties, so the next use makes a fresh, unloaded form.
template <class FormClass>
class SingleInstance {
  public:
    static FormClass& Get() {
        if (instance_ == nullptr) {
            instance_ = new FormClass();
            instance_->SetUnloadHook([] { instance_ = nullptr; });
        }
        return *instance_;
    }

    static FormClass* Existing() { return instance_; }

  private:
    static inline FormClass* instance_ = nullptr;
};

}  // namespace quarvel
