#pragma once
// The graph manager's side of the stream observers: creating them and switching
// their reports, so the chain code does not depend on how the observers are made.
#include "platform/uMessages.h"
#include "uMediaPlatform.h"

#include <QUuid>

enum class TObserverKind { Video, Audio };

TElementRef MakeObserver(TObserverKind kind);
// Video: format reports (0x2403) to target; audio: the audio reports (0x2404).
void ObserverSetFormatReporting(GstElement* observer, bool on);
void ObserverSetFormatTarget(GstElement* observer, HWND target);
// Video only: frame duration reports (0x2421).
void ObserverSetDurationReporting(GstElement* observer, bool on, HWND target);

// One of the program's own elements by its record identifier; empty when unknown.
TElementRef MakeOwnElement(const QUuid& clsid);
