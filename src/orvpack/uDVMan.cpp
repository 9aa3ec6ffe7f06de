/*
 * Turns the DV code and scene messages that reach the window procedure into the OnDVcode,
 * OnSceneStart and OnSceneEnd callbacks, and passes every other message on to TGrapheMan. The
 * constructor switches reporting on and the destructor switches it off. A scene message is acted
 * on only when its WParam matches the current Generation().
 */
#include "uDVMan.h"

TDVMan::TDVMan(QObject* owner) : TGrapheMan(owner)
{
    NoDatecodeStr = QStringLiteral("  -  ");
    NoTimecodeStr = QStringLiteral("  -  ");
    m_reporting = true;
}

TDVMan::~TDVMan()
{
    m_reporting = false;
}

void TDVMan::WndProc(TMessage& message)
{
    if (message.Msg == WM_ORV_DVCODE) {
        const TDVframeData* dv = message.RecordAs<TDVframeData>();
        // A missing date or time code is sent as the placeholder text, so the callback always gets
        // two strings.
        if (OnDVcode && m_reporting && dv)
            OnDVcode(dv->HasDate ? dv->DateText : NoDatecodeStr, dv->HasTimecode ? dv->TimecodeText : NoTimecodeStr);
        return;
    }
    if (message.Msg == WM_ORV_SCENE) {
        const TDVframeData* dv = message.RecordAs<TDVframeData>();
        // WParam: the reset count of the chain that found it; older chains are gone.
        if (m_reporting && dv && message.WParam == Generation()) {
            // SceneFound runs before the public events. LParam 1 marks an end and 0 a start. Any
            // other LParam still reaches SceneFound as a start but raises no event.
            SceneFound(*dv, message.LParam == 1);
            if (message.LParam == 0 && OnSceneStart)
                OnSceneStart(*dv);
            else if (message.LParam == 1 && OnSceneEnd)
                OnSceneEnd(*dv);
        }
        return;
    }
    TGrapheMan::WndProc(message);
}

void TDVMan::SceneFound(const TDVframeData&, bool)
{
}
