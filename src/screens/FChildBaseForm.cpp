#include "FChildBaseForm.h"

#include <QHideEvent>
#include <QShowEvent>

FChildBaseForm::FChildBaseForm() : QWidget(nullptr) {}

FChildBaseForm::~FChildBaseForm() = default;

void FChildBaseForm::EnableControls(int32_t connect) {
    // The screen's own controls keep their individual states; only the screen
    // as a whole is switched, so a control a screen disabled on purpose stays so.
    setEnabled(connect != 0);
}

void FChildBaseForm::OnVisibleChanged(bool) {}

void FChildBaseForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || mShown) return;
    mShown = true;
    OnVisibleChanged(true);
}

void FChildBaseForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !mShown) return;
    mShown = false;
    OnVisibleChanged(false);
}
