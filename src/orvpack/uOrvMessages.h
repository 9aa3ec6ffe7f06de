#pragma once
// Private messages the media engine posts to the hidden windows of its components.
// Each carries a copy of its record in TMessage::Data (packed with the Pack*
// functions of uVideoData.h / uAudioData.h).
#include <QtGlobal>

constexpr quint32 WM_ORV_SNAPSHOT = 0x2401;
constexpr quint32 WM_ORV_VIDEOFORMAT = 0x2403;     // Data: packed TVideoData
constexpr quint32 WM_ORV_AUDIOFORMAT = 0x2404;     // WParam 3, then 9; Data: packed TAudioData
constexpr quint32 WM_ORV_DVCODE = 0x240A;
constexpr quint32 WM_ORV_SCENE = 0x240D;
constexpr quint32 WM_ORV_TIMECODE = 0x2420;
constexpr quint32 WM_ORV_FRAMEDURATION = 0x2421;   // WParam: low 32 bits of the frame duration

constexpr qint64 kAudioFormatFirst = 3;
constexpr qint64 kAudioFormatSecond = 9;
