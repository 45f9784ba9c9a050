#pragma once

// The common base of every screen shown in the main window's child area and
// of the main menu. It lives in its own shared library, libbaseforms.so,
// beside the executable.

#include <QWidget>
#include <cstdint>

class FChildBaseForm : public QWidget {
public:
    FChildBaseForm();
    ~FChildBaseForm() override;

    // Called with 1 by the main window on the screen it activates: the screen
    // becomes usable. Overrides call this first, then enable their own controls.
    virtual void EnableControls(int32_t connect);

protected:
    // The screen was shown (true) or hidden (false), whether directly or with
    // the child window that holds it.
    virtual void OnVisibleChanged(bool visible);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool mShown = false;
};
