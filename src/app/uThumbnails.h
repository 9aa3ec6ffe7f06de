#pragma once
// The catalogue's thumbnail maker fed by the media engine's decoder: the one place
// where the two meet.
#include "catalogue/uThumbnailMaker.h"

#include <memory>

// Decodes with a headless GStreamer chain of its own per job.
TThumbnailDecode GstThumbnailDecode();

// A maker over the user's thumbnail cache, written as this program.
std::unique_ptr<TThumbnailMaker> MakeThumbnailMaker();
