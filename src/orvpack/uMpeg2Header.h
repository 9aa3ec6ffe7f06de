#pragma once
// Sequence header at the start of an MPEG-2 video sample.
#include "uVideoData.h"

#include <cstddef>

// Reads a sequence header (00 00 01 B3) at data[0..]; on success sets the coded size,
// the aspect pair for the 4:3 and 16:9 codes (other codes keep the current pair),
// SubtypeName "MPEG2", and applies the description rule. False when absent or short.
bool ReadMpeg2SequenceHeader(const uint8_t* data, size_t size, TVideoData& video);
