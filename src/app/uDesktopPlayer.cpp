/*
 * Exposes the main window as an MPRIS media player on the D-Bus session bus. Publish registers the
 * root, player and instance adaptors on one object path, takes the shared service name or a
 * per-process one, and starts a screen-saver inhibitor and a 250 ms refresh timer. What the bus
 * reads (status, metadata, position, volume, navigation) is computed on each read from the
 * window's selection, navigation manager and audio manager. What the bus asks drives the same
 * actions the window's own controls use. Refresh compares a snapshot of the player's properties
 * with the last one sent and signals only the differences.
 */
#include "uDesktopPlayer.h"

#include "actions/uScriptAction.h"
#include "catalogue/uBaseVideoFichiers.h"
#include "catalogue/uExif.h"
#include "catalogue/uOrvFileBox.h"
#include "mainPlayer.h"
#include "orvpack/uAudioMan.h"
#include "orvpack/uMediaPlatform.h"
#include "orvpack/uTimerNavMan.h"
#include "uAppLog.h"
#include "appman/uMainActions.h"
#include "uMprisPlayer.h"
#include "uMprisRoot.h"
#include "appman/uOrvAppliMan.h"
#include "uScreenSaver.h"
#include "uSingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
constexpr int kRefreshMs = 250;
// This is how long a cached list count stays valid in CanGo, in milliseconds.
constexpr int kCountMs = 2000;

// The recording date of a record as ISO 8601, from its Exif lines; empty when none.
QString RecordingDate(const TBaseSRFichier* rec)
{
    // Only video records carry Exif lines. Any other record has no recording date.
    const auto* video = dynamic_cast<const TBaseVideoFichier*>(rec);
    if (!video)
        return QString();
    // The tags are tried in order and the first valid date wins.
    for (const char* tag : {"Date/Time Original", "Create date", "Media Create Date"}) {
        const QString value = GetExifValue(QString::fromLatin1(tag), video->Exif).trimmed();
        // The first 19 characters cover the "yyyy:MM:dd HH:mm:ss" pattern, so any time-zone or
        // sub-second suffix is dropped before parsing. A date in year 1900 or earlier is skipped,
        // and the next tag is tried.
        const QDateTime when = QDateTime::fromString(value.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        if (when.isValid() && when.date().year() > 1900)
            return when.toString(Qt::ISODate);
    }
    return QString();
}

} // namespace

TDesktopPlayer::TDesktopPlayer(Tmainform* form)
    : QObject(form), m_form(form), m_bus(QStringLiteral("cinelune-unpublished"))
{
    setObjectName(QStringLiteral("desktop"));
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &TDesktopPlayer::Refresh);
}

TDesktopPlayer::~TDesktopPlayer()
{
    m_refresh.stop();
    m_screenSaver.reset();  // gives the screen back
    // The object and the name are unregistered only when Publish succeeded. A failed Publish has
    // already undone its own registration.
    if (m_published) {
        m_bus.unregisterObject(QLatin1String(instance::ObjectPath));
        m_bus.unregisterService(m_service);
    }
}

bool TDesktopPlayer::Publish(const QDBusConnection& bus, bool newWindow)
{
    // Publishing twice does nothing more and reports success.
    if (m_published)
        return true;
    if (!bus.isConnected() || !bus.interface()) {
        qCInfo(lcApp) << "no session bus: media keys, desktop media controls and the single window are off";
        return false;
    }
    m_bus = bus;
    // The three adaptors are children of this object, and ExportAdaptors below exports them with
    // it on one path.
    new TMprisRoot(this);
    new TMprisPlayer(this);
    new TInstanceAdaptor(this);
    if (!m_bus.registerObject(QLatin1String(instance::ObjectPath), this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcApp) << "cannot publish the media player on the session bus:" << m_bus.lastError().message();
        return false;
    }
    // A window of its own, or a start that lost the race for the name, takes an
    // instance name: the desktop still lists it as a player.
    m_service = instance::ServiceName();
    // A new window never tries the shared name. Otherwise the shared name is tried first and the
    // process id name is used only when it is taken.
    if (newWindow || !m_bus.registerService(m_service)) {
        m_service = instance::InstanceServiceName(QCoreApplication::applicationPid());
        if (!m_bus.registerService(m_service)) {
            qCWarning(lcApp).noquote() << "cannot take the bus name" << m_service << ":" << m_bus.lastError().message();
            // When no name can be taken, the object is unregistered again and m_published stays
            // false.
            m_bus.unregisterObject(QLatin1String(instance::ObjectPath));
            return false;
        }
    }
    m_published = true;
    m_screenSaver = std::make_unique<TScreenSaverInhibitor>(m_bus);
    // The navigation manager reports every seek before it is made; the desktop hears
    // of it once made.
    TTimerNavman* nav = m_form->navman;
    // The callback already installed is kept and runs first, so the navigation manager's other
    // listener still hears each seek.
    TAbsolutePositionEvent previous = nav->onAbsolutePosition;
    nav->onAbsolutePosition = [this, previous](int64_t rt) {
        if (previous)
            previous(rt);
        // The queued call reads PositionUs when it runs, not the rt value it was given.
        QMetaObject::invokeMethod(this, [this] { emit Seeked(PositionUs()); }, Qt::QueuedConnection);
    };
    // Emptying m_sent makes the Refresh below only record the first snapshot, without sending a
    // signal.
    m_sent.clear();
    Refresh();
    m_refresh.start();
    return true;
}

// ---- What the bus reads --------------------------------------------------------

bool TDesktopPlayer::HasMedia() const
{
    // Media means both a selected record and a positive duration. Without either, status is
    // Stopped and play, pause and seek are reported unavailable.
    return m_form->SelectedRecord() != nullptr && m_form->navman->Duration() > 0;
}

QString TDesktopPlayer::PlaybackStatus() const
{
    if (!HasMedia())
        return QStringLiteral("Stopped");
    TFilterGraph* graph = m_form->navman->Graph();
    const bool running = graph && graph->LogicalState() == TFilterState::Running;
    // Playing needs both a running graph and the play action checked. Every other case with media
    // reports Paused.
    return running && m_form->navman->caPlay->Checked() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QString TDesktopPlayer::TrackId() const
{
    const TBaseSRFichier* rec = m_form->SelectedRecord();
    if (!rec)
        return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    // The track id follows the record number, so a new selection gives a new id, which SetPosition
    // checks.
    return QStringLiteral("/fr/orvalis/Cinelune/track/") + QString::number(rec->Numero);
}

QVariantMap TDesktopPlayer::Metadata() const
{
    QVariantMap map;
    const TBaseSRFichier* rec = m_form->SelectedRecord();
    if (!rec)
        return map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId())));
    map.insert(QStringLiteral("xesam:title"), QFileInfo(rec->Caption).fileName());
    map.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(rec->Caption).toString(QUrl::FullyEncoded));
    qint64 lengthUs = 0;
    // The record's duration in milliseconds times 1000 gives microseconds, for example 2500 ms
    // gives 2,500,000. Otherwise the navigation duration is divided by 10, the same division
    // PositionUs uses to reach microseconds.
    if (const auto* video = dynamic_cast<const TBaseVideoFichier*>(rec); video && video->Duration > 0)
        lengthUs = qint64(video->Duration) * 1000;
    else
        lengthUs = m_form->navman->Duration() / 10;
    if (lengthUs > 0)
        map.insert(QStringLiteral("mpris:length"), lengthUs);
    const QString date = RecordingDate(rec);
    if (!date.isEmpty())
        map.insert(QStringLiteral("xesam:contentCreated"), date);
    return map;
}

qint64 TDesktopPlayer::PositionUs() const
{
    TFilterGraph* graph = m_form->navman->Graph();
    int64_t p = 0;
    if (!HasMedia() || !graph || graph->GetCurrentPosition(p) != S_OK)
        return 0;
    // A negative position from the graph is reported as 0.
    return std::max<int64_t>(p, 0) / 10;
}

TAudioMan* TDesktopPlayer::AudioMan() const
{
    // The main window's audio manager, once it has one.
    return m_form->findChild<TAudioMan*>();
}

double TDesktopPlayer::Volume() const
{
    const TAudioMan* audio = AudioMan();
    if (!audio)
        return 1.0;
    // The volume is the value as a fraction of kVolumeMax, so a value equal to kVolumeMax reads
    // 1.0.
    return double(audio->iaVolume->Value()) / TAudioMan::kVolumeMax;
}

bool TDesktopPlayer::CanGo(int delta) const
{
    const int target = m_form->SelectedPosition() + delta;
    // For example, with position 3 selected and 4 records, delta -1 gives target 2 and is allowed,
    // while delta +1 gives 4, which fails the check against the count below.
    if (m_form->SelectedPosition() < 0 || target < 0)
        return false;
    // Counting a long list costs a query: the count is read again every few seconds.
    // A new selection (a listing just ended, a click) counts again at once.
    if (!m_countAge.isValid() || m_countAge.hasExpired(kCountMs) || m_countFor != m_form->SelectedPosition()) {
        // The count is cached with the position it was taken for and the time it was taken. Next
        // and Previous invalidate the cache.
        m_count = m_form->box->Count();
        m_countFor = m_form->SelectedPosition();
        m_countAge.start();
    }
    return target < m_count;
}

QStringList TDesktopPlayer::SupportedMimeTypes() const
{
    QStringList types;
    const QMimeDatabase db;
    // Only video types: an extension may name other kinds of files too (".ts" is also
    // a translation source).
    for (const QString& ext : m_form->AcceptedExtensions())
        for (const QMimeType& type : db.mimeTypesForFileName(QStringLiteral("x") + ext))
            if (type.name().startsWith(QLatin1String("video/")) && !types.contains(type.name()))
                types << type.name();
    return types;
}

// ---- What the bus asks ---------------------------------------------------------

void TDesktopPlayer::Play()
{
    m_form->navman->caPlay->SetChecked(true);
    Refresh();
}

void TDesktopPlayer::Pause()
{
    m_form->navman->caPlay->SetChecked(false);
    Refresh();
}

void TDesktopPlayer::PlayPause()
{
    m_form->navman->caPlay->Toggle();
    Refresh();
}

void TDesktopPlayer::Stop()
{
    // Play is unchecked before naReculeDebut runs.
    m_form->navman->caPlay->SetChecked(false);
    m_form->navman->naReculeDebut->Execute();
    Refresh();
}

void TDesktopPlayer::SeekToUs(qint64 us)
{
    if (!HasMedia())
        return;
    TTimerNavman* nav = m_form->navman;
    // The position is clamped to the duration in microseconds, then multiplied by 10 to return to
    // the navigation units. For example, 3,000,000 µs with a duration of 20,000,000 becomes
    // 30,000,000. The seek goes through the position text action, the same path as a typed
    // position.
    const int64_t target = std::clamp<int64_t>(us, 0, nav->Duration() / 10) * 10;
    nav->waStrPosition->SetValue(TTimerNavman::TimeCodeText(nav->TextFrame(), target));
}

void TDesktopPlayer::Seek(qint64 offsetUs)
{
    SeekToUs(PositionUs() + offsetUs);
}

void TDesktopPlayer::SetPosition(const QString& trackId, qint64 us)
{
    // A position for another track, or past the end, is ignored.
    if (trackId != TrackId() || us < 0 || us > m_form->navman->Duration() / 10)
        return;
    SeekToUs(us);
}

void TDesktopPlayer::Next()
{
    // The cached count is dropped so the next CanGo counts again after the move.
    m_countAge.invalidate();
    m_form->al->naSuivant->Execute();
    Refresh();
}

void TDesktopPlayer::Previous()
{
    m_countAge.invalidate();
    m_form->al->naPrecedent->Execute();
    Refresh();
}

void TDesktopPlayer::SetVolume(double volume)
{
    TAudioMan* audio = AudioMan();
    // A NaN volume is ignored. Other values are clamped to 0..1 and rounded onto the action's
    // scale, so 0.5 becomes half of kVolumeMax, rounded.
    if (!audio || std::isnan(volume))
        return;
    const double v = std::clamp(volume, 0.0, 1.0);
    audio->iaVolume->SetValue(int(std::lround(v * TAudioMan::kVolumeMax)));
    Refresh();
}

void TDesktopPlayer::Raise()
{
    m_form->show();
    // The minimised flag is cleared and the active flag added; other window state flags are kept.
    m_form->setWindowState((m_form->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // The offscreen platform of tests and servers has no window stacking.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        m_form->raise();
        m_form->activateWindow();
    }
}

void TDesktopPlayer::Quit()
{
    m_form->am->naQuit->Execute();
}

void TDesktopPlayer::OpenPaths(const QStringList& paths)
{
    // Each path is given in turn to OpenPath, which sets the open action's value.
    for (const QString& p : paths)
        m_form->OpenPath(p);
}

// ---- Changes -------------------------------------------------------------------

void TDesktopPlayer::Refresh()
{
    if (!m_published)
        return;
    const QString status = PlaybackStatus();
    // The inhibitor follows the status on every refresh, so it holds the screen only while
    // Playing.
    m_screenSaver->SetInhibited(status == QLatin1String("Playing"));
    const QVariantMap now{
        {QStringLiteral("PlaybackStatus"), status},
        {QStringLiteral("Metadata"), Metadata()},
        {QStringLiteral("Volume"), Volume()},
        {QStringLiteral("CanGoNext"), CanGo(1)},
        {QStringLiteral("CanGoPrevious"), CanGo(-1)},
        {QStringLiteral("CanPlay"), HasMedia()},
        {QStringLiteral("CanPause"), HasMedia()},
        {QStringLiteral("CanSeek"), HasMedia()},
    };
    QVariantMap changed;
    // A key counts as changed when it is new or its value differs from the last snapshot sent.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!m_sent.contains(it.key()) || m_sent.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    const bool first = m_sent.isEmpty();
    // The snapshot is stored even when nothing is sent, so the next comparison starts from it.
    m_sent = now;
    if (!first && !changed.isEmpty())
        SendPropertiesChanged(kPlayerInterface, changed);
}

void TDesktopPlayer::SendPropertiesChanged(const QString& interface, const QVariantMap& changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(instance::ObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The third argument is the list of invalidated properties, which is sent empty: every change
    // carries its new value.
    signal << interface << changed << QStringList();
    m_bus.send(signal);
}
