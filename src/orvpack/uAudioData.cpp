/*
 * Names audio formats and builds a one-line audio description from a media type's wave-format
 * header. WaveFormatTagName finds tags in a sorted constant table by binary search. AudioCodecName
 * first tries a short list of display names and falls back to that tag name. AudioSubtypeName
 * takes a name from the subtype GUID, then lets a known wave-format tag override it.
 * BuildAudioData reads channels, sample rate, bits and byte rate from the header, and
 * ApplyAudioDescription turns them into the text, possibly recomputing the bit rate.
 */
#include "uAudioData.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// A tag paired with its name; both lookup tables use this type.
struct TagName {
    uint16_t tag;
    const char* name;
};

// Sorted by tag for the binary search.
constexpr TagName kTags[] = {
    {0x0001, "PCM"}, {0x0002, "ADPCM"}, {0x0003, "IEEE_FLOAT"}, {0x0004, "VSELP"},
    {0x0005, "IBM_CVSD"}, {0x0006, "ALAW"}, {0x0007, "MULAW"}, {0x0008, "DTS"},
    {0x0009, "DRM"}, {0x0010, "OKI_ADPCM"}, {0x0011, "DVI_ADPCM"},
    {0x0012, "MEDIASPACE_ADPCM"}, {0x0013, "SIERRA_ADPCM"}, {0x0014, "G723_ADPCM"},
    {0x0015, "DIGISTD"}, {0x0016, "DIGIFIX"}, {0x0017, "DIALOGIC_OKI_ADPCM"},
    {0x0018, "MEDIAVISION_ADPCM"}, {0x0019, "HP_CU"}, {0x0020, "YAMAHA_ADPCM"},
    {0x0021, "SONARC"}, {0x0022, "DSPGROUP_TRUESPEECH"}, {0x0023, "ECHOSC1"},
    {0x0024, "AUDIOFILE_AF36"}, {0x0025, "APTX"}, {0x0026, "AUDIOFILE_AF10"},
    {0x0027, "PROSODY_1612"}, {0x0028, "LRC"}, {0x0030, "DOLBY_AC2"}, {0x0031, "GSM610"},
    {0x0032, "MSNAUDIO"}, {0x0033, "ANTEX_ADPCME"}, {0x0034, "CONTROL_RES_VQLPC"},
    {0x0035, "DIGIREAL"}, {0x0036, "DIGIADPCM"}, {0x0037, "CONTROL_RES_CR10"},
    {0x0038, "NMS_VBXADPCM"}, {0x0039, "CS_IMAADPCM"}, {0x003A, "ECHOSC3"},
    {0x003B, "ROCKWELL_ADPCM"}, {0x003C, "ROCKWELL_DIGITALK"}, {0x003D, "XEBEC"},
    {0x0040, "G721_ADPCM"}, {0x0041, "G728_CELP"}, {0x0042, "MSG723"},
    {0x0050, "MPEG Audio"}, {0x0052, "RT24"}, {0x0053, "PAC"}, {0x0055, "MP3"},
    {0x0059, "LUCENT G.723"}, {0x0060, "CIRRUS"}, {0x0061, "ESPCM"}, {0x0062, "VOXWARE"},
    {0x0063, "CANOPUS_ATRAC"}, {0x0064, "G726_ADPCM"}, {0x0065, "G722_ADPCM"},
    {0x0066, "DSAT"}, {0x0067, "DSAT_DISPLAY"}, {0x0069, "VOXWARE_BYTE_ALIGNED"},
    {0x0070, "VOXWARE_AC8"}, {0x0071, "VOXWARE_AC10"}, {0x0072, "VOXWARE_AC16"},
    {0x0073, "VOXWARE_AC20"}, {0x0074, "VOXWARE_RT24"}, {0x0075, "VOXWARE_RT29"},
    {0x0076, "VOXWARE_RT29HW"}, {0x0077, "VOXWARE_VR12"}, {0x0078, "VOXWARE_VR18"},
    {0x0079, "VOXWARE_TQ40"}, {0x0080, "SOFTSOUND"}, {0x0081, "VOXWARE_TQ60"},
    {0x0082, "MSRT24"}, {0x0083, "G729A"}, {0x0084, "MVI_MV12"}, {0x0085, "DF_G726"},
    {0x0086, "DF_GSM610"}, {0x0088, "ISIAUDIO "}, {0x0089, "ONLIVE"}, {0x0091, "SBC24"},
    {0x0092, "DOLBY_AC3_SPDIF"}, {0x0097, "ZYXEL_ADPCM"}, {0x0098, "PHILIPS_LPCBB"},
    {0x0099, "PACKED"}, {0x00FF, "AAC"}, {0x0100, "RHETOREX_ADPCM"}, {0x0101, "IRAT"},
    {0x0111, "VIVO_G723"}, {0x0112, "VIVO_SIREN"}, {0x0123, "DIGITAL_G723"},
    {0x0125, "SANYO_LD_ADPCM"}, {0x0130, "SIPROLAB_ACEPLNET"}, {0x0131, "SIPROLAB_ACELP4800"},
    {0x0132, "SIPROLAB_ACELP8V3"}, {0x0133, "SIPROLAB_G729"}, {0x0134, "SIPROLAB_G729A"},
    {0x0135, "SIPROLAB_KELVIN"}, {0x0140, "G726ADPCM"}, {0x0150, "QUALCOMM_PUREVOICE"},
    {0x0151, "QUALCOMM_HALFRATE"}, {0x0155, "TUBGSM"}, {0x0160, "MSAUDIO1"},
    {0x0161, "WMA"}, {0x0162, "WMA_Pro"}, {0x0163, "WMA_Lossless"},
    {0x0170, "UNISYS_NAP_ADPCM"}, {0x0171, "UNISYS_NAP_ULAW"}, {0x0172, "UNISYS_NAP_ALAW"},
    {0x0173, "UNISYS_NAP_16K"}, {0x0200, "CREATIVE_ADPCM"}, {0x0202, "CREATIVE_FASTSPEECH8"},
    {0x0203, "CREATIVE_FASTSPEECH10"}, {0x0220, "QUARTERDECK"}, {0x0300, "FM_TOWNS_SND"},
    {0x0400, "BTV_DIGITAL"}, {0x0680, "VME_VMPCM"}, {0x1000, "OLIGSM"}, {0x1001, "OLIADPCM"},
    {0x1002, "OLICELP"}, {0x1003, "OLISBC"}, {0x1004, "OLIOPR"}, {0x1100, "LH_CODEC"},
    {0x1101, "LH_SELP"}, {0x1104, "LH_SBC"}, {0x1400, "NORRIS"}, {0x1401, "ISIAUDIO"},
    {0x1500, "SOUNDSPACE_MUSICOMPRESS"}, {0x181C, "VOXWARE_RT24_Speech"},
    {0x1FC4, "NCTSOFT_ALF2CD"}, {0x2000, "AC3"}, {0x2002, "14_4"}, {0x2003, "28_8"},
    {0x2004, "COOK"}, {0x2005, "DNET"}, {0x674F, "OGG_VORBIS1"}, {0x6750, "OGG_VORBIS2"},
    {0x6751, "OGG_VORBIS3"}, {0x676F, "OGG_VORBIS1+"}, {0x6770, "OGG_VORBIS2+"},
    {0x6771, "OGG_VORBIS3+"}, {0x7A21, "GSM_AMR"}, {0x7A22, "GSM_AMR"},
};

} // namespace

QString WaveFormatTagName(uint16_t tag)
{
    // Tag 0 and every tag from 0x8000 upward (negative as int16_t) return an empty string without
    // searching.
    if (int16_t(tag) <= 0)
        return {};
    // lower_bound relies on kTags staying in ascending tag order; an entry out of place can make
    // lookups of other tags miss.
    auto it = std::lower_bound(std::begin(kTags), std::end(kTags), tag,
                               [](const TagName& t, uint16_t v) { return t.tag < v; });
    // A tag that falls between entries, such as 0x0029, yields an empty string.
    if (it == std::end(kTags) || it->tag != tag)
        return {};
    return QString::fromLatin1(it->name);
}

// The number of entries in the tag table, duplicated names included.
int WaveFormatTagCount()
{
    return int(std::size(kTags));
}

QString AudioCodecName(uint16_t tag)
{
    // Tag names are constants of the platform, not what a codec is called.
    static const TagName kCodecs[] = {
        {0x0003, "PCM flottant"}, {0x0006, "A-law"},   {0x0007, "µ-law"},       {0x0011, "IMA ADPCM"},
        {0x0031, "GSM 6.10"},     {0x0050, "MPEG Audio"}, {0x0160, "WMA 1"},     {0x0161, "WMA"},
        {0x0162, "WMA Pro"},      {0x0163, "WMA Lossless"}, {0x2000, "AC3"},     {0x674F, "Vorbis"},
        {0x6750, "Vorbis"},       {0x6751, "Vorbis"},  {0x676F, "Vorbis"},      {0x6770, "Vorbis"},
        {0x6771, "Vorbis"},       {0x7A21, "AMR"},     {0x7A22, "AMR-WB"},
    };
    // A linear scan of the small display table; the first match wins.
    for (const TagName& c : kCodecs)
        if (c.tag == tag)
            return QString::fromUtf8(c.name);
    // The fallback trims padding such as the trailing space of "ISIAUDIO " and turns underscores
    // into spaces, so 0x0022 gives "DSPGROUP TRUESPEECH". An unknown tag gives an empty string.
    return WaveFormatTagName(tag).trimmed().replace(u'_', u' ');
}

QString AudioSubtypeName(const TMediaType& t)
{
    // Media types that are not audio get an empty name.
    if (t.majortype != mt::MEDIATYPE_Audio)
        return {};
    QString name;
    if (t.subtype == mt::MEDIASUBTYPE_MPEG2_AUDIO)
        name = QStringLiteral("MPEG2");
    else if (t.subtype == mt::MEDIASUBTYPE_DOLBY_AC3)
        name = QStringLiteral("DOLBY AC3");
    else if (t.subtype == mt::MEDIASUBTYPE_DVD_LPCM_AUDIO)
        name = QStringLiteral("LPCM");
    else if (t.subtype == mt::MEDIASUBTYPE_MPEG1Packet)
        name = QStringLiteral("MPEG1Packet");
    else if (t.subtype == mt::MEDIASUBTYPE_MPEG1Payload)
        name = QStringLiteral("MPEG1Payload");
    else if (t.subtype == mt::MEDIASUBTYPE_MPEG1Audio)
        name = QStringLiteral("MPEG1");
    else if (IsFourCCGuid(t.subtype)) {
        // The name comes from the four characters in Data1. Three codes are then replaced by the
        // codec's usual name, for example "EAC3" becomes "E-AC3".
        name = FourCCTextAudio(t.subtype.Data1);
        // Four-character codes that are not the codec's name.
        static const std::pair<const char*, const char*> kCodes[] = {
            {"TRHD", "TrueHD"}, {"SPX ", "Speex"}, {"EAC3", "E-AC3"}};
        for (const auto& [code, codec] : kCodes)
            if (name == QLatin1String(code))
                name = QString::fromLatin1(codec);
    }
    // A nonzero wave-format tag whose name is known replaces the subtype name: subtype MPEG1 with
    // tag 0x0055 becomes "MP3". A zero or unknown tag keeps the subtype name.
    if (t.formattype == mt::FORMAT_WaveFormatEx && t.format.size() >= fb::WFX_Size) {
        const uint16_t tag = ReadU16(t.format, fb::WFX_FormatTag);
        if (tag != 0) {
            const QString tagName = AudioCodecName(tag);
            if (!tagName.isEmpty())
                name = tagName;
        }
    }
    return name;
}

void ApplyAudioDescription(TAudioData& d)
{
    QString s = d.Name;
    if (d.SampleRate > 0)
        s += QStringLiteral(" %1 Hz").arg(d.SampleRate);
    if (d.BitsPerSample > 0)
        s += QStringLiteral(" %1 bits ").arg(d.BitsPerSample);
    // When rate, bits and channels are all positive, the bit rate is recomputed as their product,
    // capped at INT32_MAX. This replaces the value taken from the header: 48000 × 16 × 2 =
    // 1536000, shown as " 1536 Kbit/s". Otherwise the earlier BitRate stays.
    if (d.SampleRate > 0 && d.BitsPerSample > 0 && d.Channels > 0) {
        const int64_t r = int64_t(d.SampleRate) * d.BitsPerSample * d.Channels;
        d.BitRate = int32_t(std::min<int64_t>(r, INT32_MAX));
    }
    if (d.BitRate > 0)
        s += QStringLiteral(" %1 Kbit/s").arg(d.BitRate / 1000);
    // Counts other than 1 and 2, zero included, are written as a number of channels.
    if (d.Channels == 1)
        s += QStringLiteral(" mono");
    else if (d.Channels == 2)
        s += QStringLiteral(" stéréo");
    else
        s += QStringLiteral(" %1 canaux").arg(d.Channels);
    d.Description = s;
}

bool BuildAudioData(const TMediaType& t, bool dvSource, TAudioData& d)
{
    // On failure d is left untouched; it is written only once the whole record is built.
    if (t.formattype != mt::FORMAT_WaveFormatEx || t.format.size() < fb::WFX_Size)
        return false;
    TAudioData r;
    r.Name = AudioSubtypeName(t);
    r.Channels = ReadU16(t.format, fb::WFX_Channels);
    // The 32-bit rate from the header is capped so that it fits the signed field.
    r.SampleRate = int32_t(std::min<uint32_t>(ReadU32(t.format, fb::WFX_SamplesPerSec), INT32_MAX));
    r.BitsPerSample = ReadU16(t.format, fb::WFX_BitsPerSample);
    // DV audio at 32 kHz is labelled as 12 bits per sample, whatever the header says.
    if (dvSource && r.SampleRate == 32000)
        r.BitsPerSample = 12;
    // The product is computed in 64 bits so that the largest byte rate times 8 cannot overflow
    // before the cap.
    const int64_t avg = int64_t(ReadU32(t.format, fb::WFX_AvgBytesPerSec)) * 8;
    r.BitRate = int32_t(std::min<int64_t>(avg, INT32_MAX));
    // ApplyAudioDescription may replace this byte-rate-based BitRate with rate × bits × channels.
    ApplyAudioDescription(r);
    d = r;
    return true;
}
