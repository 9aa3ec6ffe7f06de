#pragma once
// Filter records (every element the player adds by itself), the decoder links with
// their preference format, private factories loaded from plugin files without
// installing them, the private folder set-up and the decoder manager that cycles
// decoders.
#include "uMediaPlatform.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <vector>

class TGrapheMan;
class TOrvalisPreferences;

enum TFilterKind : uint8_t { fkRegistered = 0, fkPrivate = 1, fkInstance = 2 };

// "{XXXXXXXX-...}" in upper case, the registry's text form.
QString ClsidText(const QUuid& id);
bool ClsidFromText(const QString& text, QUuid& id);
// Stable identifier of an element factory, so a factory can stand in a record.
QUuid FactoryClsid(const QString& factoryName);

class TFilterRec {
public:
    QUuid Clsid;
    QString Name;
    uint8_t Kind = fkRegistered;
    TElementRef Instance;              // cached, created on first use
    QPointer<TGrapheMan> GraphMan;     // whose graph holds the filter
};

// Creates a record owned by the process-wide list.
TFilterRec* NewFilterRec(const QUuid& clsid, const QString& name, uint8_t kind);
TFilterRec* FindRecord(const QUuid& clsid, const QString& name, uint8_t kind);
int FilterRecCount();

// The cached element, created first when there is none (for kind 2, the program's
// own element of the identifier); empty on failure.
TElementRef GetFilter(TFilterRec* rec);
// Kind 2: stores the given element (when one is given). Other kinds: drops the cache.
void SetInstance(TFilterRec* rec, GstElement* filter = nullptr);
bool AddRecordFilter(TFilterRec* rec, TGrapheMan* graph);
bool RemoveRecordFilter(TFilterRec* rec);

// Identifiers of the records the program knows.
namespace clsid {
extern const QUuid LAVSplitterSource;
extern const QUuid LAVSplitter;
extern const QUuid LAVAudio;
extern const QUuid LAVVideo;
extern const QUuid DTVVideo;
extern const QUuid DTVAudio;
extern const QUuid VSFilter;
} // namespace clsid

// The process-wide records of start-up: the two "none" records, the DTV-DVD decoders and
// VS Filter. Idempotent.
void InitFilterRecs();
TFilterRec* NoVideoDecoderRec();  // "Aucun décodeur Video"
TFilterRec* NoAudioDecoderRec();  // "Aucun décodeur Audio"

// The three current records of the main window.
struct TFilterSet {
    TFilterRec* Source = nullptr;
    TFilterRec* VideoDecoder = nullptr;
    TFilterRec* AudioDecoder = nullptr;
};
// Private or system set (records are created when missing); drops the cached
// instances of the other set.
TFilterSet ChooseFilterSet(bool usePrivate);

// ---------------------------------------------------------------------------
// Decoder links.

struct TDecoderLink {
    QUuid Major, Subtype, Format;
    TFilterRec* Record = nullptr;
};

class TDecoderLinks {
public:
    const std::vector<TDecoderLink>& Links() const { return m_links; }
    void SetLink(const QUuid& major, const QUuid& subtype, const QUuid& format, TFilterRec* rec);
    void RemoveLink(const QUuid& major, const QUuid& subtype, const QUuid& format);
    const TDecoderLink* Find(const QUuid& major, const QUuid& subtype, const QUuid& format) const;
    void Clear() { m_links.clear(); }
    int Count() const { return int(m_links.size()); }

    // Sub-sections "dc0", "dc1"... of the section already opened by the caller.
    bool LoadFromPrefs(TOrvalisPreferences* prefs);
    bool SaveToPrefs(TOrvalisPreferences* prefs);

private:
    std::vector<TDecoderLink> m_links;
};

// Process-wide link lists.
TDecoderLinks& DefaultVideoLinks();
TDecoderLinks& DefaultAudioLinks();
TDecoderLinks& UserVideoLinks();
TDecoderLinks& UserAudioLinks();

// Media type of a connection as the three identifiers of a link.
struct TLinkType {
    QUuid Major, Subtype, Format;
};
TLinkType LinkTypeFromCaps(const GstCaps* caps);

// ---------------------------------------------------------------------------
// Private factories: plugin files loaded in process.

struct TPrivateFactory {
    QUuid Clsid;
    QString File;
    QString Factory;  // element factory found in the plugin; empty when loading failed
};

// Loads the plugin file and keeps the element factory whose class matches klassHint
// ("Demux", "Decoder/Audio", "Decoder/Video"). The entry is added in any case.
void AddFactory(const QUuid& clsid, const QString& file, const QString& klassHint);
// Last entry first: a later set-up overrides an earlier one. Null when none.
const TPrivateFactory* FindFactory(const QUuid& clsid);
int PrivateFactoryCount();

// Private folder set-up: removes "Software\LBV" from the hive, imports "LAV/LBV.reg",
// loads the plugin files of "LAV/", creates the nine records. Returns the message to
// show (missing settings file), or an empty text. The folder is returned with its
// trailing '/'.
QString SetupPrivateFilters(QString& folder);
void CleanupPrivateFilters();
// Default private folder: common application data + "Orvalis/Private Filters/".
QString DefaultPrivateFolder();

// Hardware decoding values under "Software\LBV\Video\HWAccel" (written only when the key
// exists; read by our video decoder, 0 when missing).
bool WriteHWAccel(int value);
bool WriteHWAccelCuvidDxva(bool value);
int ReadHWAccel();

// ---------------------------------------------------------------------------
// The decoder manager: the decoder between an upstream filter (output pin 1) and a
// downstream one (input pin 0), and the cycle to the next one.

class TDecoderMan : public QObject {
    Q_OBJECT
public:
    explicit TDecoderMan(QObject* owner = nullptr);

    void SetLinks(TDecoderLinks* defaults, TDecoderLinks* user, TFilterRec* noneRecord);
    // Binds to a chain built by the graph manager; current is the decoder in it.
    // Candidates are the installed decoders that accept the upstream's stream, best
    // rank first; the preferred record is the user link of that stream.
    void Bind(TGrapheMan* graph, GstElement* upstream, GstElement* downstream, TFilterRec* current);
    void Unbind();

    bool NextDecoder();

    TFilterRec* Current() const { return m_current; }
    int Stage() const { return m_stage; }
    const QStringList& VetoList() const { return m_veto; }
    std::vector<TFilterRec*>& Candidates() { return m_candidates; }
    TFilterRec* Preferred = nullptr;
    TFilterRec* Extra[3] = {nullptr, nullptr, nullptr};

private:
    bool ConnectThroughDecoder();
    bool TryRecord(TFilterRec* rec);
    void Accept(TFilterRec* rec);
    void AddVeto(const QUuid& id);
    bool IsVetoed(GstElementFactory* f) const;

    TDecoderLinks* m_defaults = nullptr;
    TDecoderLinks* m_user = nullptr;
    TFilterRec* m_none = nullptr;
    QPointer<TGrapheMan> m_graph;
    TElementRef m_upstream, m_downstream;
    TLinkType m_type;
    int m_stage = 0;
    int m_index = 0;
    std::vector<TFilterRec*> m_candidates;
    QStringList m_veto;
    TFilterRec* m_current = nullptr;
};
