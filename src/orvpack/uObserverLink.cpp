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

void ObserverSetFormatReporting(GstElement* observer, bool on)
{
    if (TVideoNotifier* v = TVideoNotifier::From(observer))
        v->SetFormatReporting(on);
    else if (TAudioNotifier* a = TAudioNotifier::From(observer))
        a->SetReporting(on);
}

void ObserverSetFormatTarget(GstElement* observer, HWND target)
{
    if (TVideoNotifier* v = TVideoNotifier::From(observer))
        v->SetFormatTarget(target);
    else if (TAudioNotifier* a = TAudioNotifier::From(observer))
        a->SetReportTarget(target);
}

void ObserverSetDurationReporting(GstElement* observer, bool on, HWND target)
{
    if (TVideoNotifier* v = TVideoNotifier::From(observer)) {
        v->SetDurationTarget(target);
        v->SetDurationReporting(on);
    }
}

TElementRef MakeOwnElement(const QUuid& clsid)
{
    if (!Ready())
        return {};
    const QString factory = FactoryForClsid(clsid.toString(QUuid::WithBraces).toUpper());
    if (factory.isEmpty())
        return {};
    return TElementRef::Adopt(gst_element_factory_make(factory.toUtf8().constData(), nullptr));
}
