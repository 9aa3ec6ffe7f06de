#pragma once
// The main window: the toolbar, the places of the data view, the blocks view and the
// video frame, the status bar, the side pages, and the components that run the
// program (application manager, navigation manager, file box, preferences, actions).
#include "appman/uMainActionHost.h"
#include "platform/uMessages.h"
#include "uRunLog.h"
#include "uVideoFrame.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <memory>
#include <functional>
#include <memory>
#include <QStringList>
#include <QWidget>

class TBaseCommon;
class TCustomAbstractAction;
class TBaseSRFichier;
class TBlocsFrame;
class TDataVue;
class TDesktopPlayer;
class TOpenFromOutside;
class TSRFichierBloc;
class TThumbnailMaker;
class TFramePreview;
class TTrackPreview;
class TMainActionList;
class TMainPopupMenu;
class TMainStatusBar;
class TOptionsFrame;
class TAboutFrame;
class TLinkEdit;
class TOrvAppliMan;
class TOrvBar;
class TOrvFileBox;
class TOrvImgSpeedButton;
class TOrvalisPreferences;
class TOrvSwitch;
class TSavePrefsForm;
class TTimerNavman;
class TNavBar;
class TGaugeVolume;
class TVideoMan;
class TAudioMan;
class TAudioView;
class TBuildThread;
class TVideoFichier;
class TMessageWindow;
class QTimer;
struct TPlaybackChain;
struct sqlite3;

// Status modes: they choose the colours of the message panel.
enum TStatusMode { smNormal = 0, smPlaying = 1, smBusy = 2 };

class Tmainform : public QWidget, public TMainActionHost {
    Q_OBJECT
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    static constexpr int DesignWidth = 1196;
    static constexpr int DesignHeight = 738;

    // The data module, created after the window and before it is shown.
    void SetBaseCommon(TBaseCommon* base);
    TBaseCommon* BaseCommon() const;

    // Components.
    TMainActionList* al = nullptr;
    TOrvalisPreferences* gp = nullptr;
    TOrvAppliMan* am = nullptr;
    TTimerNavman* navman = nullptr;
    TOrvFileBox* box = nullptr;
    TOrvSwitch* sw = nullptr;  // the application manager's
    TVideoMan* vidman = nullptr;
    TAudioMan* audman = nullptr;
    TAudioView* audview = nullptr;  // the gauge bound to audman

    // Controls.
    TOrvBar* ViewBar = nullptr;
    TOrvImgSpeedButton *tbOpenFolder = nullptr, *tbOpenFiles = nullptr, *tbPasteFiles = nullptr,
                       *tbVider = nullptr, *tbParentFolder = nullptr, *tbHelp = nullptr, *tbScript = nullptr,
                       *tbOptons = nullptr, *tbAbout = nullptr, *tbQuit = nullptr, *tbVignettes = nullptr;
    TDataVue* DataFrame = nullptr;
    TBlocsFrame* Bframe = nullptr;
    TVideoFrame* VideoFrame = nullptr;
    TNavBar* NavBar = nullptr;
    TTrackPreview* TrackPreview = nullptr;  // the picture above the position track
    TGaugeVolume* GaugeVolume = nullptr;
    TMainStatusBar* StatusBar = nullptr;
    TSRFichierBloc* Dummy = nullptr;  // the block size template, hidden
    TOptionsFrame* OptionsFrame = nullptr;  // null until the options page first shows
    // The options page, made first when there is none yet.
    TOptionsFrame* Options();
    TAboutFrame* AboutFrame = nullptr;  // made when the about page first shows
    TLinkEdit* SavePrefsMarkup = nullptr;  // the exit dialog's text, once the dialog is made
    TMainPopupMenu* PopupMenu = nullptr;

    // The actions whose key works in this window, the full-screen plate and the
    // separate window (every list's actions that have a shortcut).
    QList<TCustomAbstractAction*> KeyedActions() const;

    TRunLog& RunLog() { return m_log; }
    static QString RunLogFile();  // documents folder + "Cinelune.txt"

    // Status bar by role.
    int CountsPanel() const { return m_countsPanel; }
    int MessagePanel() const { return m_messagePanel; }
    QString CountsText() const;
    QString MessageText() const;
    void SetCountsText(const QString& text);
    void SetMessageText(const QString& text);
    TStatusMode StatusMode() const { return m_statusMode; }
    void SetStatusMode(TStatusMode mode);
    bool VideoRight() const { return m_videoRight; }
    // Shows the counts; listCount is the length of the list when just read, -1 to read it.
    void RefreshCounts(int listCount = -1);

    // What the actions of `al` do once applied.
    void ApplyPrivateFolder(const QString& folder) override;
    void ApplyUsePrivateFilters(bool on) override;
    void SetVideoRight(bool right) override;
    void ApplyExifTool(const QString& file) override;
    void ApplyShowFullExif(bool full) override;
    void ApplyDossierOuvrir(const QString& folder) override;
    void ApplyDossierFavori(const QString& folder) override;
    void ApplyHWDecoder(int value) override;
    void ApplyCuvidDxva(bool on) override;
    void ApplyExtensions(const QString& text) override;
    // The blocks view shows the thumbnail grid (true) or the list of names.
    void ShowThumbnails(bool on) override;
    bool ThumbnailsShown() const { return m_thumbnailsShown; }
    // The maker of the grid's pictures, made at its first use.
    TThumbnailMaker* Thumbnails();
    // Whether the file box lists files of this (lower-case, dotted) extension.
    bool AcceptsExtension(const QString& lowerExt) const;
    QStringList AcceptedExtensions() const { return m_extensions; }

    // ---- Opening from outside (command line, drop, second start, desktop bus)
    TOpenFromOutside* outside = nullptr;
    TDesktopPlayer* desktop = nullptr;
    // Lists a file, folder or playlist and selects its first video: applies waOuvrir.
    void OpenPath(const QString& path);
    // Selects the record at this position of the list as a click on its block does,
    // so that it plays.
    void SelectRecord(int position);
    // The position of the selected record (the blocks view's current one), -1 when
    // none is selected.
    int SelectedPosition() const;
    // The selected record as the catalogue holds it; null when none.
    const TBaseSRFichier* SelectedRecord() const;
    // Selects the next (+1) or previous (-1) record of the list; false at either end.
    bool SelectNeighbour(int delta) override;
    // What applying waOuvrir does: the path goes to the opening from outside.
    void OpenFromOutside(const QString& path) override;

    // The options page's edits, with their checks; false when the value is refused
    // (a message tells why and the previous value stays).
    bool ChooseCatalogueFile(const QString& file);
    bool ChooseExifTool(const QString& file);
    // Shows a refusal; replaceable in tests.
    std::function<void(const QString& title, const QString& text)> ShowError;
    // Runs once, just after the window's first paint: work the start leaves for then
    // (main starts GStreamer there).
    std::function<void()> OnFirstPainted;

    void LayoutWindow();

    // ---- Selection and playback
    // The blocks view's on-select callback: shows the record at this position of the
    // list and starts its build.
    void SelectAndPlay(int position);
    // Whether this file's chain is the one built (or being built) and shown now.
    bool IsOpenFile(const QString& file) const;
    // The selected record (read from the list at each selection).
    TVideoFichier* CurrentRecord() const { return m_current.get(); }
    TBuildThread* BuildThread() const { return m_build.get(); }
    // The window the build thread sends its two messages to.
    HWND Handle() const;
    QString VideoFormatText() const { return m_videoFormat; }
    QString AudioFormatText() const { return m_audioFormat; }
    // What the not-found message names as the file's disk: the mount point of its
    // folder, or the removable disk's mount place when that is not mounted.
    static QString DrivePartOf(const QString& path);
    // Shows or hides the file label, navigation bar and gauge from the list's count and
    // the selection's size, with the welcome or no-selection message when idle.
    void ShowCounts();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // Gives the blocks view the class the thumbnails choice asks for.
    void ApplyBlockClass();
    std::unique_ptr<TThumbnailMaker> m_thumbnails;
    // The preview above the position track: made at the first hover.
    void CreateTrackPreview();
    void PreviewAt(int value);
    std::unique_ptr<TFramePreview> m_framePreview;
    bool m_thumbnailsShown = false;

    void CreateToolbar();
    // Adds the actions of every list to a window, but those bound to one of its own keys.
    void ShareKeys(QWidget* window, const QList<QKeySequence>& ownKeys);
    void CreateOptionsPage();
    void DressExitDialog(TSavePrefsForm* dialog);
    void LoadPrefs(TOrvalisPreferences* p);
    void SavePrefs(TOrvalisPreferences* p);
    void CatalogueOpened(sqlite3* db, const QString& path);
    void DrawPanel(QPainter& painter, int index, const QRect& rect);
    void AfterFirstPaint();
    void WriteCompatibilityValue();
    void RemoveCompatibilityValue();
    // Playback, bound at creation (mainPlayback.cpp).
    void CreatePlayback();
    void BindPlaybackHandlers();
    void HandleMessage(TMessage& message);
    void BuildStarting();
    void BuildFinished(int result);
    // The finish of a build goes on as its first picture comes (frame signal, or a
    // short timer for what brings no picture), so the main thread never waits for it.
    void FinishStep();
    void FinishShown();
    // Drops a finish still waiting (a newer build, a cleared list, closing): it must
    // never act on the next file.
    void CancelFinish();
    void ShowFileLabel();
    void ClearPlayback();
    void ExternalPreviewBefore(bool on);
    void ExternalPreviewAfter(bool on);
    // Runs on the main thread while it waits for the build thread: what a build may be
    // blocked on (the two messages, the navigation reset).
    void PumpBuild();
    // The separate window or this one moved: the paused picture is painted again once
    // the moves stop.
    void WindowMoved();
    void StopBuildThread();
    // ShowCounts with the length of the list already known.
    void ShowListCounts(int listCount);
    // The length of the list the blocks view has just read (by its refresh).
    int ViewedCount() const;
    int SelectionSize() const;

    QPointer<TBaseCommon> m_base;
    TRunLog m_log;
    int m_countsPanel = 0;
    int m_messagePanel = 1;
    TStatusMode m_statusMode = smNormal;
    bool m_videoRight = true;
    bool m_shown = false;
    bool m_painted = false;
    bool m_ownsImages = false;
    bool m_ownsOrvPackImages = false;
    QStringList m_extensions;
    // The selected record, read once per selection.
    mutable std::unique_ptr<TBaseSRFichier> m_selectedRecord;
    mutable int m_selectedRecordAt = -1;

    std::unique_ptr<TPlaybackChain> m_chain;
    std::unique_ptr<TVideoFichier> m_current;
    TMessageWindow* m_window = nullptr;
    std::unique_ptr<TBuildThread> m_build;
    QTimer* m_moveTimer = nullptr;
    QObject* m_pictureKeys = nullptr;
    QString m_videoFormat, m_audioFormat;
    quint64 m_serialAtStart = 0;
    // The pending finish of the last build.
    enum class TFinishPhase { None, Preroll, FirstFrame, Finishing };
    TFinishPhase m_finishPhase = TFinishPhase::None;
    int m_finishResult = 0;
    bool m_finishMuted = false;
    quint64 m_finishRound = 0;  // bumped by every cancel, so a step resumed late sees it
    QTimer* m_finishTimer = nullptr;  // the time limit of the phase
    bool m_quietFlips = false;  // the flips set by a finish repaint by themselves
    QString m_shownFile;  // the file whose finished chain the video frame shows
};
