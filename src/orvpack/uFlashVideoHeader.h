#pragma once
// Picture header at the start of a Sorenson Spark (Flash video, FLV1) sample: the only
// place the picture size is given when the file has no metadata.
#include "uVideoData.h"

#include <cstddef>

// Reads the picture header at data[0..]; on success sets the coded size and applies
// the description rule. False when absent, short or of a reserved size code.
bool ReadFlashVideoHeader(const uint8_t* data, size_t size, TVideoData& video);
