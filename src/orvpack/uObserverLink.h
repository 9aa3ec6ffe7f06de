#pragma once
// The graph manager's side of the program's own elements: making them, so the chain
// code does not depend on how they are registered. Their settings are GObject
// properties (see each element's header), set with g_object_set.
#include "uMediaPlatform.h"

#include <QUuid>

enum class TObserverKind { Video, Audio };

TElementRef MakeObserver(TObserverKind kind);

// One of the program's own elements by its record identifier; empty when unknown.
TElementRef MakeOwnElement(const QUuid& clsid);
