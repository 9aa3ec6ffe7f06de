/*
 * Turns playback failures into short French phrases that name the stream involved. Caps are
 * unwrapped from encryption wrappers and classed as video, audio, subtitles or other; they are
 * named by their codec description, and each phrase takes the grammatical agreement of that class.
 * Bus errors are judged from the caps on the failing element's sink pads and from the error's
 * domain and code. Missing-plugin messages are judged from their decoder caps or from the plugin
 * description. A package name found in GStreamer's text is appended to the phrase.
 */
#include "uOpenFailure.h"

#include <gst/pbutils/pbutils.h>

#include <QRegularExpression>
#include <cstring>

namespace {

enum class TKind { Video, Audio, Subtitle, Other };

// Encryption wrappers that carry the real media type in a field.
bool WrapsMediaType(const GstStructure* s)
{
    return gst_structure_has_field(s, "original-media-type");
}

// The caps under the encryption, so the codec can be named.
GstCaps* Unwrapped(const GstCaps* caps)
{
    // Works on a copy, so the caller's caps stay unchanged and the caller must unref the result;
    // only the first structure is rewritten.
    GstCaps* out = gst_caps_copy(caps);
    if (gst_caps_is_empty(out) || gst_caps_is_any(out))
        return out;
    GstStructure* s = gst_caps_get_structure(out, 0);
    if (const char* original = gst_structure_get_string(s, "original-media-type")) {
        // Renaming the structure to the wrapped type and dropping the protection fields gives the
        // codec description plain caps to name.
        gst_structure_set_name(s, original);
        gst_structure_remove_fields(s, "original-media-type", "protection-system", "cipher-mode", nullptr);
    }
    return out;
}

TKind KindOf(const char* name)
{
    // Image types count as video, so they take the feminine video phrases.
    if (g_str_has_prefix(name, "video/") || g_str_has_prefix(name, "image/"))
        return TKind::Video;
    if (g_str_has_prefix(name, "audio/"))
        return TKind::Audio;
    if (g_str_has_prefix(name, "text/") || g_str_has_prefix(name, "subpicture/") || g_str_has_prefix(name, "subtitle/")
        || g_str_has_prefix(name, "application/x-ssa") || g_str_has_prefix(name, "application/x-ass"))
        return TKind::Subtitle;
    return TKind::Other;
}

struct TNamed {
    TKind kind = TKind::Other;
    QString words;
};

TNamed Name(const GstCaps* caps)
{
    TNamed n;
    // Null, empty or any caps give the bare "le flux" with kind Other.
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) {
        n.words = QStringLiteral("le flux");
        return n;
    }
    GstCaps* plain = Unwrapped(caps);
    const char* name = gst_structure_get_name(gst_caps_get_structure(plain, 0));
    n.kind = KindOf(name);
    gchar* description = gst_pb_utils_get_codec_description(plain);
    QString codec = description ? QString::fromUtf8(description) : QString();
    g_free(description);
    // Without a description the media name is still better than nothing: "x-foo".
    if (codec.isEmpty() || codec.contains(QLatin1Char('/'))) {
        // A missing description, or one still holding a slash, falls back to the part of the media
        // name after the slash, minus an "x-" prefix: "video/x-foo" gives "foo".
        const char* slash = std::strchr(name, '/');
        codec = QString::fromUtf8(slash ? slash + 1 : name);
        if (codec.startsWith(QLatin1String("x-")))
            codec = codec.mid(2);
    }
    gst_caps_unref(plain);
    // A demuxer that cannot name the codec says "x-unknown": say so in words.
    if (codec == QLatin1String("unknown") && n.kind != TKind::Other) {
        // Only a known kind gets these words; an Other stream named "unknown" still reads "le flux
        // unknown".
        n.words = n.kind == TKind::Video   ? QStringLiteral("la vidéo d'un codec inconnu")
                  : n.kind == TKind::Audio ? QStringLiteral("l'audio d'un codec inconnu")
                                           : QStringLiteral("les sous-titres d'un format inconnu");
        return n;
    }
    switch (n.kind) {
    case TKind::Video: n.words = QStringLiteral("la vidéo %1").arg(codec); break;
    case TKind::Audio: n.words = QStringLiteral("l'audio %1").arg(codec); break;
    case TKind::Subtitle: n.words = QStringLiteral("les sous-titres %1").arg(codec); break;
    case TKind::Other: n.words = QStringLiteral("le flux %1").arg(codec); break;
    }
    return n;
}

// Agreement follows the kind: video is feminine singular, subtitles are masculine plural, and
// audio and other are masculine singular.
QString Encrypted(const TNamed& n)
{
    switch (n.kind) {
    case TKind::Video: return n.words + QStringLiteral(" est chiffrée");
    case TKind::Subtitle: return n.words + QStringLiteral(" sont chiffrés");
    default: return n.words + QStringLiteral(" est chiffré");
    }
}

QString CannotDecode(const TNamed& n)
{
    switch (n.kind) {
    case TKind::Video: return n.words + QStringLiteral(" ne peut pas être décodée");
    case TKind::Subtitle: return n.words + QStringLiteral(" ne peuvent pas être décodés");
    default: return n.words + QStringLiteral(" ne peut pas être décodé");
    }
}

// The caps entering the element that posted an error: what it was given to handle.
GstCaps* InputCaps(GstObject* src)
{
    if (!src || !GST_IS_ELEMENT(src))
        return nullptr;
    GstCaps* caps = nullptr;
    GstIterator* it = gst_element_iterate_sink_pads(GST_ELEMENT(src));
    GValue item = G_VALUE_INIT;
    // Stops at the first sink pad with negotiated caps. It returns nullptr for a non-element or
    // when no pad has caps, and the caller owns the returned reference. g_value_reset drops each
    // pad's reference before the next turn.
    while (!caps && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        caps = gst_pad_get_current_caps(GST_PAD(g_value_get_object(&item)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return caps;
}

// A decoder or a parser: an element that works on one stream, which its input names.
bool HandlesOneStream(GstObject* src)
{
    GstElementFactory* f = src && GST_IS_ELEMENT(src) ? gst_element_get_factory(GST_ELEMENT(src)) : nullptr;
    const char* klass = f ? gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_KLASS) : nullptr;
    // A substring match on the class metadata, so "Codec/Decoder/Video" and "Codec/Parser/Audio"
    // both count.
    return klass && (std::strstr(klass, "Decoder") || std::strstr(klass, "Parser"));
}

// The Debian or upstream package GStreamer names in its text, if any.
QString PackageIn(const QString& text)
{
    // Only the first match is used, so text naming two packages reports the earlier one.
    static const QRegularExpression package(
        QStringLiteral("\\b(gstreamer1\\.0-[a-z0-9.-]+|gst-plugins-(?:base|good|bad|ugly)|gst-libav)\\b"));
    const QRegularExpressionMatch m = package.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString WithPackage(QString text, const QString& detail)
{
    const QString package = PackageIn(detail);
    if (!package.isEmpty())
        text += QStringLiteral(" (paquet manquant : %1)").arg(package);
    return text;
}

} // namespace

bool StreamEncrypted(const GstCaps* caps)
{
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
        return false;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const char* name = gst_structure_get_name(s);
    // Only the first structure is inspected, whether it is a wrapper with a media-type or
    // protection field or one of the three encrypted media names.
    return WrapsMediaType(s) || gst_structure_has_field(s, "protection-system")
           || !std::strcmp(name, "application/x-cenc") || !std::strcmp(name, "application/x-cbcs")
           || !std::strcmp(name, "application/x-webm-enc");
}

QString StreamWords(const GstCaps* caps)
{
    return Name(caps).words;
}

QString UndecodableStreamText(const GstCaps* caps)
{
    const TNamed n = Name(caps);
    // Encrypted caps give the encryption phrase rather than the missing-decoder one.
    if (StreamEncrypted(caps))
        return Encrypted(n);
    return QStringLiteral("aucun décodeur pour ") + n.words;
}

QString BusErrorText(const GError* error, const QString& detail, GstObject* src)
{
    GstCaps* input = InputCaps(src);
    const TNamed n = Name(input);
    // known records whether any input caps were found; phrases that name the stream are used only
    // then.
    const bool known = input != nullptr;
    const bool encrypted = input && StreamEncrypted(input);
    if (input)
        gst_caps_unref(input);
    const auto is = [&](GQuark domain, int code) { return error && error->domain == domain && error->code == code; };
    QString text;
    // The order of the tests sets the precedence: encryption first, then a missing plugin or
    // codec, then any resource-domain error, then a failure inside a decoder or parser with known
    // input, then an unrecognised type, then the generic phrase. For example, a video decoder
    // posting a decode error gives "la vidéo … ne peut pas être décodée".
    if (encrypted || is(GST_STREAM_ERROR, GST_STREAM_ERROR_DECRYPT) || is(GST_STREAM_ERROR, GST_STREAM_ERROR_DECRYPT_NOKEY))
        text = known ? Encrypted(n) : QStringLiteral("le flux est chiffré");
    else if (is(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN) || is(GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND))
        text = known ? QStringLiteral("aucun décodeur pour ") + n.words : QStringLiteral("un décodeur manque");
    else if (error && error->domain == GST_RESOURCE_ERROR)
        text = QStringLiteral("le fichier ne peut pas être lu");
    else if (known && HandlesOneStream(src))
        text = CannotDecode(n);
    else if (is(GST_STREAM_ERROR, GST_STREAM_ERROR_TYPE_NOT_FOUND) || is(GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE))
        text = QStringLiteral("le format du fichier n'est pas reconnu");
    else
        text = QStringLiteral("le fichier est endommagé ou d'un format non pris en charge");
    // The package is looked for in the detail and the error message joined by a space, so a name
    // in either one is reported.
    return WithPackage(text, detail + QLatin1Char(' ') + (error ? QString::fromUtf8(error->message) : QString()));
}

QString MissingPluginText(GstMessage* message)
{
    const GstStructure* s = gst_message_get_structure(message);
    const char* type = s ? gst_structure_get_string(s, "type") : nullptr;
    GstCaps* caps = nullptr;
    // Caps are read only for decoder or encoder messages; encoder caps are then only released,
    // since only decoder caps choose the stream phrase.
    if (type && (!std::strcmp(type, "decoder") || !std::strcmp(type, "encoder")))
        gst_structure_get(s, "detail", GST_TYPE_CAPS, &caps, nullptr);
    QString text;
    if (caps && !std::strcmp(type, "decoder")) {
        text = UndecodableStreamText(caps);
    } else {
        // Every other message falls back to GStreamer's own description of the missing plugin.
        gchar* description = gst_missing_plugin_message_get_description(message);
        text = QStringLiteral("il manque un composant GStreamer : %1").arg(QString::fromUtf8(description));
        g_free(description);
    }
    if (caps)
        gst_caps_unref(caps);
    return text;
}
