#pragma once
// In-place observer of an audio stream: describes its WAVEFORMATEX and posts the
// description (0x2404 with WParam 3, then 9) to its target. Built on TOrvNotifier
// (uOrvNotifier.h), which keeps the input type and wakes it per sample.
//
// Properties besides the base's format-reporting and format-target (settings are
// read on the streaming thread, so they may change at any time):
//   dv                        bool     set by an audio source on a DV device: 32000 Hz
//                                      counts as 12 bits
//   audio-data                TAudioData, read-only: the current description
//   ring-index                int, read-only: last ring slot written, 1..48 (0 before)
//   segment-first-ring-index  int, read-only: first slot of the last segment (0 before)
// Action signal: TAudioData* get-ring-slot(int index), a copy of slot 1..48.
#include <glib-object.h>

constexpr const char* kAudioNotifierFactory = "orvaudionotifier";

GType t_audio_notifier_get_type();
