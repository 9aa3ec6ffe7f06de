#pragma once
// Audio description built from a WAVEFORMATEX media type, the wave format tag names,
// and the byte form of the record for the messages posted to the audio manager.
#include "uMediaTypes.h"

struct TAudioData {
    QString Name;
    int32_t Channels = 0;
    int32_t BitsPerSample = 0;
    int32_t SampleRate = 0;
    int32_t BitRate = 0;  // bits per second
    QString Description;

    friend bool operator==(const TAudioData&, const TAudioData&) = default;
};

// Name of a 16-bit wFormatTag (read signed: tags above 0x7FFF have none); empty
// when the tag is not known.
QString WaveFormatTagName(uint16_t tag);
// Number of tags in the table (for its own tests).
int WaveFormatTagCount();

// The codec's own name for a wFormatTag, as a person knows it ("AMR", "Vorbis",
// "WMA Pro"); the tag's name with blanks for a tag without a better one; empty for
// an unknown tag.
QString AudioCodecName(uint16_t tag);

// Name of an audio subtype; empty when the major type is not audio.
QString AudioSubtypeName(const TMediaType& type);

// Builds the description from a FORMAT_WaveFormatEx type of at least 18 bytes; false
// (data untouched) otherwise. dvSource makes a 32000 Hz stream count as 12 bits.
bool BuildAudioData(const TMediaType& type, bool dvSource, TAudioData& data);
// The description text from Name, Channels, BitsPerSample, SampleRate; sets BitRate
// when rate, bits and channels are all known.
void ApplyAudioDescription(TAudioData& data);

