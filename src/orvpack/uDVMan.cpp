#include "uDVMan.h"

#include <QDataStream>
#include <QIODevice>

namespace {

constexpr quint32 kDVCodeMessage = 0x240A;
constexpr quint32 kSceneMessage = 0x240D;
constexpr quint32 kPackMagic = 0x4F445646;  // "FVDO"

} // namespace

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
    if (message.Msg == kDVCodeMessage) {
        TDVframeData dv;
        if (OnDVcode && m_reporting && UnpackDVframeData(message.Data, dv))
            OnDVcode(dv.HasDate ? dv.DateText : NoDatecodeStr, dv.HasTimecode ? dv.TimecodeText : NoTimecodeStr);
        return;
    }
    if (message.Msg == kSceneMessage) {
        TDVframeData dv;
        if (m_reporting && UnpackDVframeData(message.Data, dv)) {
            if (message.LParam == 0 && OnSceneStart)
                OnSceneStart(dv);
            else if (message.LParam == 1 && OnSceneEnd)
                OnSceneEnd(dv);
        }
        return;
    }
    TGrapheMan::WndProc(message);
}

QByteArray PackDVframeData(const TDVframeData& d)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << kPackMagic << d.FrameNumber << d.Complete << d.System << d.HasDate << d.RecordingDate << d.EarliestDate
      << d.DateText << d.HasTimecode << d.Timecode[0] << d.Timecode[1] << d.Timecode[2] << d.Timecode[3]
      << d.TimecodeText << d.LongDateFormat << d.TimeFormat << d.DateTimeFormat;
    return out;
}

bool UnpackDVframeData(const QByteArray& bytes, TDVframeData& data)
{
    QDataStream s(bytes);
    quint32 magic = 0;
    s >> magic;
    if (magic != kPackMagic)
        return false;
    TDVframeData d;
    s >> d.FrameNumber >> d.Complete >> d.System >> d.HasDate >> d.RecordingDate >> d.EarliestDate >> d.DateText
        >> d.HasTimecode >> d.Timecode[0] >> d.Timecode[1] >> d.Timecode[2] >> d.Timecode[3] >> d.TimecodeText
        >> d.LongDateFormat >> d.TimeFormat >> d.DateTimeFormat;
    if (s.status() != QDataStream::Ok)
        return false;
    data = d;
    return true;
}
