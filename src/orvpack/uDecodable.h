#pragma once
// Whether a stream of the source can be decoded at all: raw already, or accepted by
// some installed decoder. A stream nothing decodes is left out of the chain, so the
// other stream of the file still plays.
#include <gst/gst.h>

bool StreamDecodable(GstPad* pin);
