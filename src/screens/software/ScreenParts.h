#pragma once

// Small pieces the software screens share: the heading look, the fixed-pitch
// font of the version lists (their rows are columns of blanks), and named
// controls.

#include <QFont>
#include <QString>
#include <string>

class QLabel;
class QWidget;

namespace ZOZ::softscreen {

// A label with its object name; `heading` makes it the screen's large title.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, bool heading = false);

// The font of the version rows and their column heading.
QFont RowFont();

// Text of the unit's answer bytes as the unit sent them (Windows-1252).
QString FromAnsi(const std::string& bytes);

}  // namespace ZOZ::softscreen
