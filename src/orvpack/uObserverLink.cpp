/*
 * Creates the program's own GStreamer elements, either by observer kind or by record identifier.
 * GStreamer is first initialised and the elements registered. Any failed step, or an unknown
 * identifier, gives an empty reference.
 */
#include "uObserverLink.h"

#include "uAudioNotifier.h"
#include "uOrvElements.h"
#include "uVideoNotifier.h"

namespace {

bool Ready()
{
    return EnsureGstInit() && RegisterOrvElements();
}

} // namespace

TElementRef MakeObserver(TObserverKind kind)
{
    if (!Ready())
        return {};
    const char* factory = kind == TObserverKind::Video ? kVideoNotifierFactory : kAudioNotifierFactory;
    return TElementRef::Adopt(gst_element_factory_make(factory, nullptr));
}

TElementRef MakeOwnElement(const QUuid& clsid)
{
    if (!Ready())
        return {};
    const QString factory = FactoryForClsid(clsid.toString(QUuid::WithBraces));
    if (factory.isEmpty())
        return {};
    return TElementRef::Adopt(gst_element_factory_make(factory.toUtf8().constData(), nullptr));
}
