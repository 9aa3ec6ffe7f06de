#pragma once
// Shortcuts as the program stores them: a virtual-key code plus Shift 8192, Ctrl 16384,
// Alt 32768. Texts read like "CTRL+O", "Shift+CTRL+S", "Alt+Enter", "F9".
#include <QKeySequence>
#include <QString>
#include <cstdint>

using TShortCut = uint16_t;

constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;

// 0 when the text is no shortcut.
TShortCut TextToShortCut(const QString& text);
QString ShortCutToText(TShortCut sc);
QKeySequence ShortCutToKeySequence(TShortCut sc);
TShortCut KeySequenceToShortCut(const QKeySequence& seq);
