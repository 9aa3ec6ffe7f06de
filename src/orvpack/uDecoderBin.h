#pragma once
// Our decoder "filters": an auto-plugging decodebin behind fixed pins, so a chain can be
// joined before the decoder inside is known. autoplug-select is the veto: factories
// whose identifier the veto answers for are skipped; for video the hardware decoding
// mode decides which hardware families may be used.
#include "uMediaPlatform.h"

#include <QStringList>

enum class TDecoderKind { Video, Audio, Any };

// Answers true for a factory that must not be used. Called on streaming threads.
using TVetoFunc = std::function<bool(GstElementFactory* factory)>;

// hwAccel: 0 software only, 1 NVIDIA, 2 Intel, 3/4 VA-API, 5 software, 6 V4L2
// stateless (missing families fall back to software).
TElementRef MakeDecoderBin(const QString& name, TDecoderKind kind, int hwAccel, TVetoFunc veto = {});
bool IsDecoderBin(GstElement* element);
// Name of the factory the bin plugged as decoder, once data has flowed; empty before.
QString DecoderBinChosenFactory(GstElement* bin);

// Whether a factory belongs to the hardware family the mode allows (software factories
// are always allowed).
bool HWAccelAllows(GstElementFactory* factory, int hwAccel);
// Whether a hardware decoder factory, by name, is of the family a mode names
// (1 nvcodec, 2 Intel qsv/msdk, 3 and 4 VA-API, 6 v4l2codecs; none for the other modes).
bool InHWAccelFamily(const QByteArray& factoryName, int hwAccel);
