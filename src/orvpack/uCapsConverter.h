#pragma once
// GStreamer caps -> media type, so the description rules run unchanged on the
// streams that demuxers produce.
#include "uMediaTypes.h"

#include <gst/gst.h>

// Converts the first structure of fixed or unfixed caps; fields that are missing or
// not fixed are left at 0. False for null, empty or ANY caps.
bool MediaTypeFromCaps(const GstCaps* caps, TMediaType& type);
TMediaType MediaTypeFromStructure(const GstStructure* s);

// Picture aspect pair from the frame size and the pixel aspect ratio, reduced to
// lowest terms; (0, 0) when any part is unknown.
void PictureAspect(int width, int height, int parN, int parD, int32_t& x, int32_t& y);
