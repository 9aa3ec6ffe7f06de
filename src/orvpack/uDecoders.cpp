/*
 * Keeps process-wide registries of filter records, private plugin factories and decoder links, and
 * turns a record into a GStreamer element when one is asked for. Records live in a mutex-guarded
 * list of owned objects whose addresses callers keep. GetFilter creates and caches a record's
 * element from one of three sources: a private plugin factory, the program's own elements, or an
 * installed factory found through FactoryClsid. AddRecordFilter and RemoveRecordFilter put that
 * cached element into a graph manager's graph and take it out again. InitFilterRecs seeds the two
 * "none" records and the default links. Those links are keyed by the identifiers LinkTypeFromCaps
 * derives from caps, so both must use the same subtype mapping.
 */
#include "uDecoders.h"

#include "uDecoderBin.h"
#include "uGrapheMan.h"
#include "uObserverLink.h"
#include "uOrvPackLog.h"
#include "uSourceBin.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <deque>
#include <mutex>

// Upper case with braces, so two texts of one identifier compare equal as plain strings.
QString ClsidText(const QUuid& id)
{
    return id.toString(QUuid::WithBraces).toUpper();
}

bool ClsidFromText(const QString& text, QUuid& id)
{
    QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('{')))
        t = QLatin1Char('{') + t + QLatin1Char('}');
    const QUuid u = QUuid::fromString(t);
    // QUuid::fromString yields the null identifier on bad text, so a null result counts as failure
    // unless the text itself spelled the null identifier; id is left unchanged on failure.
    if (u.isNull() && t.compare(QLatin1String("{00000000-0000-0000-0000-000000000000}")) != 0)
        return false;
    id = u;
    return true;
}

QUuid FactoryClsid(const QString& factoryName)
{
    // A fixed namespace makes the version-5 identifier a pure function of the factory name: the
    // same name gives the same identifier in every run, so identifiers stored with records or
    // links can be matched again later.
    static const QUuid ns = QUuid::fromString(QLatin1String("{6C1B0A52-3E3B-4E44-9A0E-4F7276656C69}"));
    return QUuid::createUuidV5(ns, factoryName);
}

namespace clsid {
const QUuid LAVSplitterSource = QUuid::fromString(QLatin1String("{B98D13E7-55DB-4385-A33D-09FD1BA26338}"));
const QUuid LAVSplitter = QUuid::fromString(QLatin1String("{171252A0-8820-4AFE-9DF8-5C92B2D66B04}"));
const QUuid LAVAudio = QUuid::fromString(QLatin1String("{E8E73B6B-4CB3-44A4-BE99-4F7BCB96E491}"));
const QUuid LAVVideo = QUuid::fromString(QLatin1String("{EE30215D-164F-4A92-A4EB-9D4C13390F9F}"));
const QUuid DTVVideo = QUuid::fromString(QLatin1String("{212690FB-83E5-4526-8FD7-74478B7939CD}"));
const QUuid DTVAudio = QUuid::fromString(QLatin1String("{E1F1A0B8-BEEE-490D-BA7C-066C40B5E2B9}"));
const QUuid VSFilter = QUuid::fromString(QLatin1String("{93A22E7A-5091-45EF-BA61-6DA26156A5D0}"));
} // namespace clsid

namespace {

const QUuid kMajorVideo = QUuid::fromString(QLatin1String("{73646976-0000-0010-8000-00AA00389B71}"));
const QUuid kMajorAudio = QUuid::fromString(QLatin1String("{73647561-0000-0010-8000-00AA00389B71}"));
const QUuid kMajorSubtitle = QUuid::fromString(QLatin1String("{E487EB08-6B26-4BE9-9DD3-993434D313FD}"));
const QUuid kMajorStream = QUuid::fromString(QLatin1String("{E436EB83-524F-11CE-9F53-0020AF0BA770}"));
const QUuid kAC3 = QUuid::fromString(QLatin1String("{E06D802C-DB46-11CF-B4D1-00805F6CBBEA}"));

// Packs the four characters little-endian into the first field and keeps the rest fixed; for
// "H264" the first field is 0x34363248. Case matters, so "H264" and "h264" give different
// identifiers.
QUuid FourCCUuid(const char code[4])
{
    const uint32_t d1 = uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8
                        | uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
    return QUuid(d1, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
}

// Each record sits behind its own unique_ptr, so the raw pointers handed out stay valid when the
// vector grows; nothing here removes a record.
struct TRecords {
    std::mutex mutex;
    std::vector<std::unique_ptr<TFilterRec>> list;
    // Set by InitFilterRecs; non-null means start-up seeding has run.
    TFilterRec* noVideo = nullptr;
    TFilterRec* noAudio = nullptr;
};

TRecords& Records()
{
    static TRecords r;
    return r;
}

struct TFactories {
    std::mutex mutex;
    std::deque<TPrivateFactory> list;  // entries stay put: FindFactory hands out pointers
};

TFactories& Factories()
{
    static TFactories f;
    return f;
}

// Reuses a record only when identifier, name and kind all match, so repeated ChooseFilterSet calls
// get the same records and their cached elements.
TFilterRec* FindOrCreate(const QUuid& id, const QString& name, uint8_t kind)
{
    if (TFilterRec* r = FindRecord(id, name, kind))
        return r;
    return NewFilterRec(id, name, kind);
}

// The element a record's identifier stands for.
TElementRef ElementForClsid(const QUuid& id, const QString& name)
{
    // A null identifier, as the two "none" records have, yields no element.
    if (id.isNull())
        return {};
    if (id == clsid::LAVSplitterSource)
        return MakeSourceBin(name);
    if (id == clsid::LAVSplitter)
        return TElementRef::Adopt(gst_element_factory_make("parsebin", nullptr));
    if (id == clsid::LAVVideo)
        return MakeDecoderBin(name, TDecoderKind::Video, ReadHWAccel());
    if (id == clsid::LAVAudio)
        return MakeDecoderBin(name, TDecoderKind::Audio, 0);
    if (id == clsid::DTVVideo || id == clsid::DTVAudio || id == clsid::VSFilter)
        return {};  // Windows-only filters: nothing stands for them here
    // The program's own elements are tried before installed factories, so an identifier claimed by
    // both resolves to the own one.
    if (TElementRef own = MakeOwnElement(id))
        return own;
    // A record made from an installed factory (accepted decoders).
    GList* all = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
    TElementRef found;
    for (GList* l = all; l && !found; l = l->next) {
        const char* fname = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(l->data));
        if (FactoryClsid(QString::fromUtf8(fname)) == id)
            found = TElementRef::Adopt(gst_element_factory_create(GST_ELEMENT_FACTORY(l->data), nullptr));
    }
    gst_plugin_feature_list_free(all);
    return found;
}

} // namespace

// Appends under the lock without a duplicate check (that is FindOrCreate's job) and returns an
// address that stays valid for the life of the process.
TFilterRec* NewFilterRec(const QUuid& id, const QString& name, uint8_t kind)
{
    auto rec = std::make_unique<TFilterRec>();
    rec->Clsid = id;
    rec->Name = name;
    rec->Kind = kind;
    TRecords& r = Records();
    std::lock_guard lock(r.mutex);
    r.list.push_back(std::move(rec));
    return r.list.back().get();
}

// Linear search in creation order, so among duplicate records the earliest one is returned.
TFilterRec* FindRecord(const QUuid& id, const QString& name, uint8_t kind)
{
    TRecords& r = Records();
    std::lock_guard lock(r.mutex);
    for (auto& rec : r.list)
        if (rec->Clsid == id && rec->Name == name && rec->Kind == kind)
            return rec.get();
    return nullptr;
}

int FilterRecCount()
{
    TRecords& r = Records();
    std::lock_guard lock(r.mutex);
    return int(r.list.size());
}

TElementRef GetFilter(TFilterRec* rec)
{
    if (!rec)
        return {};
    // A cached element is returned as is, whatever the kind; a failed creation leaves Instance
    // empty, so the next call tries again.
    if (rec->Instance)
        return rec->Instance;
    if (rec->Kind == fkInstance) {
        // An instance not given yet: the program's own element of the identifier,
        // made once and kept as a given one is.
        if (EnsureGstInit())
            rec->Instance = MakeOwnElement(rec->Clsid);
        if (!rec->Instance)
            qCWarning(lcOrvPack) << "the element of" << rec->Name << "could not be made";
        return rec->Instance;
    }
    if (!EnsureGstInit())
        return {};
    // Private records first try the element factory found in their plugin file; registered records
    // go straight to ElementForClsid.
    if (rec->Kind == fkPrivate) {
        if (const TPrivateFactory* f = FindFactory(rec->Clsid); f && !f->Factory.isEmpty())
            rec->Instance = TElementRef::Adopt(gst_element_factory_make(f->Factory.toUtf8().constData(), nullptr));
    }
    // Without a plugin file of its own a private record uses the built-in element of
    // its identifier, so the private set still plays.
    if (!rec->Instance)
        rec->Instance = ElementForClsid(rec->Clsid, rec->Name);
    return rec->Instance;
}

void SetInstance(TFilterRec* rec, GstElement* filter)
{
    if (!rec)
        return;
    // Instance-kind records keep their element: a null filter leaves the cache in place, so only a
    // new element replaces it.
    if (rec->Kind == fkInstance) {
        if (filter)
            rec->Instance = TElementRef::Share(filter);
    } else {
        // Dropping the cache makes the next GetFilter create a fresh element.
        rec->Instance.reset();
    }
}

bool AddRecordFilter(TFilterRec* rec, TGrapheMan* graph)
{
    if (!rec || !graph)
        return false;
    TElementRef f = GetFilter(rec);
    if (!f)
        return false;
    // The graph manager is recorded even when adding fails, which is why RemoveRecordFilter checks
    // Contains before removing; only S_OK counts as success.
    const HRESULT hr = graph->Graph()->AddFilterUnique(f.get(), rec->Name);
    rec->GraphMan = graph;
    return hr == S_OK;
}

bool RemoveRecordFilter(TFilterRec* rec)
{
    if (!rec)
        return true;
    // GraphMan is a QPointer: once that graph manager is destroyed it reads null, so nothing is
    // removed and the cached element is kept.
    if (rec->GraphMan) {
        if (rec->Instance && rec->GraphMan->Graph()->Contains(rec->Instance.get()))
            rec->GraphMan->Graph()->RemoveFilter(rec->Instance.get());
        // With the default argument this drops the cache for private and registered kinds and
        // keeps it for the instance kind.
        SetInstance(rec);
    }
    rec->GraphMan = nullptr;
    return true;
}

void InitFilterRecs()
{
    TRecords& r = Records();
    {
        std::lock_guard lock(r.mutex);
        // Seeding runs only while noVideo is unset; both pointers are stored only after all five
        // records exist.
        if (r.noVideo)
            return;
    }
    TFilterRec* nv = NewFilterRec(QUuid(), QStringLiteral("Aucun décodeur Video"), fkRegistered);
    TFilterRec* na = NewFilterRec(QUuid(), QStringLiteral("Aucun décodeur Audio"), fkRegistered);
    TFilterRec* dtvv = NewFilterRec(clsid::DTVVideo, QStringLiteral("Microsoft DTV-DVD Video Decoder"), fkRegistered);
    NewFilterRec(clsid::VSFilter, QStringLiteral("VS Filter"), fkRegistered);
    TFilterRec* dtva = NewFilterRec(clsid::DTVAudio, QStringLiteral("Microsoft DTV-DVD Audio Decoder"), fkRegistered);
    {
        std::lock_guard lock(r.mutex);
        r.noVideo = nv;
        r.noAudio = na;
    }
    // All four spellings are linked because FourCCUuid is case-sensitive and LinkTypeFromCaps
    // yields "avc1" or "H264" depending on stream-format; the format stays null, as
    // LinkTypeFromCaps always leaves it.
    for (const char* cc : {"H264", "h264", "AVC1", "avc1"})
        DefaultVideoLinks().SetLink(kMajorVideo, FourCCUuid(cc), QUuid(), dtvv);
    DefaultVideoLinks().SetLink(kMajorVideo, QUuid::fromString(QLatin1String("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}")),
                                QUuid(), dtvv);
    // Caps named audio/x-ac3 map to kAC3 in LinkTypeFromCaps, which is what this link matches.
    DefaultAudioLinks().SetLink(kMajorAudio, kAC3, QUuid(), dtva);
}

TFilterRec* NoVideoDecoderRec()
{
    InitFilterRecs();
    return Records().noVideo;
}

TFilterRec* NoAudioDecoderRec()
{
    InitFilterRecs();
    return Records().noAudio;
}

TFilterSet ChooseFilterSet(bool usePrivate)
{
    // Both sets are found or created on every call, so switching back and forth reuses the same
    // six records.
    TFilterSet priv{FindOrCreate(clsid::LAVSplitterSource, QStringLiteral("Private LAV Splitter Source"), fkPrivate),
                    FindOrCreate(clsid::LAVVideo, QStringLiteral("Private LAV Video Decoder"), fkPrivate),
                    FindOrCreate(clsid::LAVAudio, QStringLiteral("Private LAV Audio Decoder"), fkPrivate)};
    TFilterSet sys{FindOrCreate(clsid::LAVSplitterSource, QStringLiteral("LAV Splitter Source"), fkRegistered),
                   FindOrCreate(clsid::LAVVideo, QStringLiteral("LAV Video Decoder"), fkRegistered),
                   FindOrCreate(clsid::LAVAudio, QStringLiteral("LAV Audio Decoder"), fkRegistered)};
    // Example: usePrivate true resets the cached elements of the three system records and returns
    // the private set; false does the reverse.
    const TFilterSet& other = usePrivate ? sys : priv;
    for (TFilterRec* r : {other.Source, other.VideoDecoder, other.AudioDecoder})
        SetInstance(r);
    return usePrivate ? priv : sys;
}

// ---------------------------------------------------------------------------

void TDecoderLinks::SetLink(const QUuid& major, const QUuid& subtype, const QUuid& format, TFilterRec* rec)
{
    // A link with the same major/subtype/format triple gets its record replaced in place,
    // otherwise a new link is appended, so this method never adds a second link for one triple.
    for (auto& l : m_links)
        if (l.Major == major && l.Subtype == subtype && l.Format == format) {
            l.Record = rec;
            return;
        }
    m_links.push_back({major, subtype, format, rec});
}

void TDecoderLinks::RemoveLink(const QUuid& major, const QUuid& subtype, const QUuid& format)
{
    // Removes every link with that triple; pointers returned earlier by Find are no longer valid
    // afterwards.
    std::erase_if(m_links, [&](const TDecoderLink& l) {
        return l.Major == major && l.Subtype == subtype && l.Format == format;
    });
}

// Exact match on all three identifiers, a null format included; the pointer lasts only until the
// next append by SetLink or the next RemoveLink.
const TDecoderLink* TDecoderLinks::Find(const QUuid& major, const QUuid& subtype, const QUuid& format) const
{
    for (auto& l : m_links)
        if (l.Major == major && l.Subtype == subtype && l.Format == format)
            return &l;
    return nullptr;
}

TDecoderLinks& DefaultVideoLinks()
{
    static TDecoderLinks l;
    return l;
}
TDecoderLinks& DefaultAudioLinks()
{
    static TDecoderLinks l;
    return l;
}
TDecoderLinks& UserVideoLinks()
{
    static TDecoderLinks l;
    return l;
}
TDecoderLinks& UserAudioLinks()
{
    static TDecoderLinks l;
    return l;
}

TLinkType LinkTypeFromCaps(const GstCaps* caps)
{
    TLinkType t;
    switch (CapsMajorType(caps)) {
    case TMajorType::Video:
        t.Major = kMajorVideo;
        break;
    case TMajorType::Audio:
        t.Major = kMajorAudio;
        break;
    case TMajorType::Subtitle:
        t.Major = kMajorSubtitle;
        break;
    // Caps with no definite major type give a link type whose three identifiers are all null.
    case TMajorType::Any:
        return t;
    // Any other major type falls back to the generic stream identifier.
    default:
        t.Major = kMajorStream;
        break;
    }
    // Only the first structure of the caps is read.
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const QByteArray name(gst_structure_get_name(s));
    if (name == "video/x-h264") {
        const gchar* fmt = gst_structure_get_string(s, "stream-format");
        // A stream-format of "avc" selects "avc1"; any other value, or none at all (g_strcmp0
        // accepts null), selects "H264".
        t.Subtype = FourCCUuid(g_strcmp0(fmt, "avc") == 0 ? "avc1" : "H264");
    } else if (name == "audio/x-ac3") {
        t.Subtype = kAC3;
    } else {
        // Any other media type name is hashed like a factory name, which gives a stable subtype
        // per name; Format stays null.
        t.Subtype = FactoryClsid(QString::fromLatin1(name));
    }
    return t;
}

// ---------------------------------------------------------------------------

void AddFactory(const QUuid& id, const QString& file, const QString& klassHint)
{
    TPrivateFactory f;
    f.Clsid = id;
    f.File = file;
    // A plugin load is attempted only when GStreamer initialises and the path is a regular file;
    // otherwise the entry keeps an empty Factory.
    if (EnsureGstInit() && QFileInfo(file).isFile()) {
        GError* err = nullptr;
        GstPlugin* plugin = gst_plugin_load_file(QFile::encodeName(file).constData(), &err);
        g_clear_error(&err);
        if (plugin) {
            GList* feats = gst_registry_get_feature_list_by_plugin(gst_registry_get(), gst_plugin_get_name(plugin));
            // The first element factory whose class metadata contains klassHint (case-sensitive)
            // wins, and the loop ends as soon as one is found.
            for (GList* l = feats; l && f.Factory.isEmpty(); l = l->next) {
                if (!GST_IS_ELEMENT_FACTORY(l->data))
                    continue;
                const gchar* klass = gst_element_factory_get_metadata(GST_ELEMENT_FACTORY(l->data),
                                                                      GST_ELEMENT_METADATA_KLASS);
                if (klass && QString::fromUtf8(klass).contains(klassHint))
                    f.Factory = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(l->data)));
            }
            gst_plugin_feature_list_free(feats);
            // gst_plugin_load_file returns a reference owned by the caller, released here once the
            // factory name has been copied.
            gst_object_unref(plugin);
        }
    }
    TFactories& all = Factories();
    std::lock_guard lock(all.mutex);
    // Added even when loading failed, so FindFactory still finds the entry, with an empty Factory,
    // and GetFilter falls back to the built-in element.
    all.list.push_back(f);
}

const TPrivateFactory* FindFactory(const QUuid& id)
{
    TFactories& all = Factories();
    std::lock_guard lock(all.mutex);
    // Searched from the back so the most recently added entry for an identifier wins; the deque
    // keeps the returned address valid after later additions.
    for (auto it = all.list.rbegin(); it != all.list.rend(); ++it)
        if (it->Clsid == id)
            return &*it;
    return nullptr;
}

int PrivateFactoryCount()
{
    TFactories& all = Factories();
    std::lock_guard lock(all.mutex);
    return int(all.list.size());
}
