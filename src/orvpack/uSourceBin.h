#pragma once
// The file source "filter": filesrc ! parsebin in one bin whose output pins are the
// parsed (still compressed) streams of the file. Demuxer pads only appear once the
// file is read, so loading prerolls the bin on its own, holds every new stream at a
// blocking probe and waits (bounded) for the last one.
#include "uMediaPlatform.h"

// How the last load knew it had every stream: the demuxers said so (or there was
// none), the file was no longer read (every stream at its end, or a queue full), nothing
// changed for a while, or the wait ran out.
enum class TSourceLoadEnd { None, Announced, ReadingStopped, Settled, Deadline };

TElementRef MakeSourceBin(const QString& name);
bool IsSourceBin(GstElement* element);

// Opens the file and waits at most waitMs for the streams. failed() is polled and
// ends the wait early (an error on the bus), and so does a file that nothing reads any
// more without a stream found (VFW_E_UNSUPPORTED_STREAM). VFW_E_TIMEOUT when the time
// ran out with no stream, E_FAIL on other failures. On failure the bin is back in NULL.
HRESULT SourceBinLoad(GstElement* bin, const QString& fileName, int waitMs,
                      const std::function<bool()>& failed);
// Lets the streams flow: linked pins are unblocked, data of unlinked ones is dropped.
void SourceBinRelease(GstElement* bin);
QString SourceBinFile(GstElement* bin);
TSourceLoadEnd SourceBinLoadEnd(GstElement* bin);
