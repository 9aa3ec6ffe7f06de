#pragma once
// What our elements tell the program travels on the pipeline's bus: an element message
// whose structure is named after the window message ("WM_ORV_VIDEOFORMAT", the numbers
// of uMessageIds.h) and carries the target window, WParam, LParam and a copy of the
// record. The bus's handler hands it to the main thread, where it becomes the TMessage
// the target's WndProc takes, in the order the elements posted.
#include "platform/uMessages.h"
#include "uAudioData.h"
#include "uDVFrame.h"
#include "uVideoData.h"

#include <gst/gst.h>

// Posts msg for target on element's bus (any thread); dropped when the element is in
// no pipeline or the target is 0.
void PostBusMessage(GstElement* element, HWND target, quint32 msg, qint64 wParam, qint64 lParam = 0);
void PostBusMessage(GstElement* element, HWND target, quint32 msg, qint64 wParam, qint64 lParam,
                    const TVideoData& record);
void PostBusMessage(GstElement* element, HWND target, quint32 msg, qint64 wParam, qint64 lParam,
                    const TAudioData& record);
void PostBusMessage(GstElement* element, HWND target, quint32 msg, qint64 wParam, qint64 lParam,
                    const TDVframeData& record);

// The structure name of a message number ("WM_ORV_SCENE"), or null for one the bus
// does not carry; and back (0 when the name is not one of ours).
const char* BusMessageName(quint32 msg);
quint32 BusMessageNumber(const char* name);

// The window message a bus message carries; false when it is not one of ours.
bool ReadBusMessage(GstMessage* message, HWND& target, TMessage& out);

// For a bus sync handler: hands one of ours to the main thread, to be delivered there,
// and returns true (the handler then drops it); false for any other message.
bool ForwardBusMessage(GstMessage* message);

// Sets a sync handler on the pipeline's bus that forwards ours and leaves every other
// message on the bus (pipelines that are not a TFilterGraph's).
void RouteBusMessages(GstElement* pipeline);
