#pragma once

// Shared look of the two small "other functions" menus: a heading, an
// optional prompt, and rows of a button with its description.

#include <QString>

class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace ZOZ::menuscreen {

struct Layout {
    QGridLayout* rows = nullptr;
    int nextRow = 0;
};

QLabel* AddHeading(QWidget* screen, Layout& layout, const char* name, const QString& text);
QLabel* AddPrompt(Layout& layout, const char* name, const QString& text);
// Adds a row: the button and the text that explains it.
QPushButton* AddItem(Layout& layout, const char* buttonName, const QString& buttonText,
                     const char* labelName, const QString& labelText, QLabel** label);

}  // namespace ZOZ::menuscreen
