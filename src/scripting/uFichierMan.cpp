/*
 * Manages the file behind one document whose text an owner holds. Its commands (new, open, save,
 * save-as, close, paste, parent folder) are actions from a static table, the ten recent files are
 * stored as string actions, and it handles file drag and drop on a chosen widget. It keeps the
 * current name in m_current, a state (None, New, Open), a modified flag, and the disk time and
 * size from the last read or write, which reveal changes made by other programs. Reading and
 * writing are left to the owner's OnOpenFile and OnSaveFile, questions to the Dialogs function
 * objects that QtDialogs fills. Commands that replace the document first pass through CloseFile or
 * QuerySave.
 */
#include "uFichierMan.h"

#include "actions/uActionTable.h"
#include "actions/uImageList.h"
#include "controls/uDropSourceW.h"
#include "platform/uFolders.h"
#include "uScriptingLog.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace {

// "Fichiers Macro (*.txt)|*.txt|Tous fichiers (*.*)|*.*" as Qt's dialogs write it.
QString QtFilter(const QString& filter)
{
    // Parts come in description/pattern pairs; for example "Macro|*.txt;*.mac" becomes "Macro
    // (*.txt *.mac)". A trailing odd part is dropped, and a description that already has a
    // parenthesis is kept unchanged.
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        if (!desc.contains(u'('))
            desc += QStringLiteral(" (") + patterns + u')';
        out << desc;
    }
    return out.join(QStringLiteral(";;"));
}

qsizetype ExtStart(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot counts only after the last slash: "/a.b/c" has no extension, "/a/c.txt" has ".txt".
    return dot > path.lastIndexOf(u'/') ? dot : -1;
}

QString ExtOf(const QString& path)
{
    const qsizetype dot = ExtStart(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString StemOf(const QString& path)
{
    const qsizetype dot = ExtStart(path);
    return dot < 0 ? path : path.left(dot);
}

void ShowItemInFileManager(const QString& path)
{
    // Asks the desktop's file manager over the session bus to show and select the file, waiting at
    // most 2 seconds.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    // Without a reply (no such service, an error or a timeout), the containing folder is opened
    // instead.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// A question or an error about a file: names are shown as they are, never as markup.
QMessageBox::StandardButton AskBox(QMessageBox::Icon icon, const QString& line1, const QString& line2,
                                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault)
{
    QMessageBox box(icon, QCoreApplication::applicationName(), line1 + u'\n' + line2, buttons);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(byDefault);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

TFichierManDialogs QtDialogs()
{
    TFichierManDialogs d;
    d.OpenFile = [](const QString& title, const QString& dir, const QString& filter, QString& name) {
        name = QFileDialog::getOpenFileName(nullptr, title, dir, QtFilter(filter));
        // An empty name means the dialog was cancelled.
        return !name.isEmpty();
    };
    d.SaveFile = [](const QString& title, const QString& defaultExt, const QString& filter, QString& name) {
        // The name passed in carries the suggested file and is used as the starting path and the
        // selection.
        QFileDialog dlg(nullptr, title, name, QtFilter(filter));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // The manager asks about overwriting itself.
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        // The suffix is given without its dot; ChooseSaveTarget strips it.
        dlg.setDefaultSuffix(defaultExt);
        dlg.selectFile(name);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        name = dlg.selectedFiles().constFirst();
        return true;
    };
    d.AskYesNo = [](const QString& line1, const QString& line2) {
        return AskBox(QMessageBox::Warning, line1, line2, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };
    d.AskSave = [](const QString& line1, const QString& line2) {
        switch (AskBox(QMessageBox::Warning, line1, line2, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                       QMessageBox::Yes)) {
        case QMessageBox::Yes:
            return TSaveAnswer::Save;
        case QMessageBox::No:
            return TSaveAnswer::Discard;
        default:
            return TSaveAnswer::Cancel;
        }
    };
    d.ShowError = [](const QString& line1, const QString& line2) {
        AskBox(QMessageBox::Critical, line1, line2, QMessageBox::Ok, QMessageBox::Ok);
    };
    d.BrowseFolder = [](const QString& title, QString& folder) {
        const QString chosen = QFileDialog::getExistingDirectory(nullptr, title, folder);
        if (chosen.isEmpty())
            return false;
        // The folder keeps a trailing slash, since NewName appends the file name to it directly.
        folder = folders::WithSlash(chosen);
        return true;
    };
    d.ShowInFileManager = ShowItemInFileManager;
    d.DragFile = [](const QString& file) {
        TDropFileSourceW source;
        source.Files = {file};
        source.Execute();
    };
    return d;
}

} // namespace

// Ten recent entries: the opening action and the action that keeps the name.
#define ORV_RECENT_ROWS(n)                                                                                          \
    TActionRow{ORV_ACTION(M, naRecent##n), .ScriptName = "Recent" #n, .Caption = #n " ",                             \
               .Hint = "Ouvrir le fichier récemment utilisé", .HookApply = [](M& m) {                                 \
                   m.OpenInstead(m.waRecentFilename##n->Value());                                                     \
               }},                                                                                                  \
        TActionRow {                                                                                                \
        ORV_ACTION(M, waRecentFilename##n), .ScriptName = "RecentFilename" #n, .Caption = "Filename" #n,             \
        .ApplyWhenLoad = true, .HookApply = [](M& m, const QString&) { m.RefreshRecent(n - 1); }                     \
    }

const TActionTable<TFichierMan>& TFichierMan::ActionTable()
{
    using M = TFichierMan;
    // Built once on first use; each row names its member action, script name, texts and hooks.
    static const TActionTable<M> table = {
        TActionRow{ORV_ACTION(M, naNewFile), .ScriptName = "NewScript", .Caption = "Nouveau...",
                   .Hint = "Ouvrir un nouveau fichier", .ShortCut = "Ctrl+N", .ImageIndex = 8, .IncludePrefs = false,
                   .HookApply = [](M& m) {
                       // A new file is made only when the close was not cancelled.
                       if (m.CloseFile())
                           m.NewFile();
                   }},
        TActionRow{ORV_ACTION(M, waOpenFile), .ScriptName = "OpenScript", .Caption = "Ouvrir...",
                   .Hint = "Ouvrir un fichier", .ShortCut = "Ctrl+O", .ImageIndex = 10,
                   .HookPrepare = [](M& m, QString& v) {
                       // False when no open dialog is set or the user cancelled it.
                       return m.Dialogs.OpenFile && m.Dialogs.OpenFile(QStringLiteral("Sélectionnez le fichier à ouvrir"),
                                                                       m.m_initialDir, m.m_dialogFilter, v);
                   },
                   .HookApply = [](M& m, const QString& v) {
                       // Not closed first: a file that cannot be read keeps the page as it was.
                       m.OpenInstead(v);
                   }},
        TActionRow{ORV_ACTION(M, waCurrentFileName), .ScriptName = "CurrentScriptName", .Caption = "Fichier Courant",
                   .Hint = "Fichier courant actuellement ouvert", .ApplyWhenLoad = true,
                   .HookApply = [](M& m, const QString& v) { m.SetCurrentName(v); },
                   .HookBeforeSave = [](M& m, QString& v) {
                       // The name is stored only while a document exists and reopening is on;
                       // otherwise an empty name is stored.
                       v = m.m_state != TFichierState::None && m.m_openLastFile ? m.m_current : QString();
                       return true;
                   }},
        TActionRow{ORV_ACTION(M, baOpenLastFile), .ScriptName = "OpenLastScript", .Caption = "Fichier précédent",
                   .Hint = "Ouvrir le fichier précédent au démarrage", .ApplyWhenLoad = true, .DefaultValue = true,
                   .HookApply = [](M& m, const bool& v) {
                       // When loaded with reopening on, the stored file is opened if it still
                       // exists; otherwise a new file is started.
                       m.m_openLastFile = v;
                       if (!v)
                           return;
                       if (!m.m_current.isEmpty() && QFileInfo::exists(m.m_current))
                           m.OpenFile(m.m_current);
                       else
                           m.NewFile();
                   },
                   .HookBeforeSave = [](M& m, bool& v) {
                       v = m.m_openLastFile;
                       // Saving the preferences with reopening off also closes the document, which
                       // may ask to save it.
                       if (!v)
                           m.CloseFile();
                       return true;
                   }},
        TActionRow{ORV_ACTION(M, waInitialDir), .ScriptName = "InitialDirScript", .Caption = "Dossier initial",
                   .Hint = "Si vous changez ce dossier, alors les fichiers à ouvrir y seront recherchés",
                   .ApplyWhenLoad = true,
                   .HookPrepare = [](M& m, QString& v) {
                       // A cancelled browser keeps the folder as it was.
                       v = m.m_initialDir;
                       // BrowseFolder leaves v unchanged on cancel, so the old folder is applied
                       // again.
                       if (m.Dialogs.BrowseFolder)
                           m.Dialogs.BrowseFolder(QStringLiteral("Sélectionnez un dossier"), v);
                       return true;
                   },
                   .HookApply = [](M& m, const QString& v) { m.m_initialDir = v; }},
        TActionRow{ORV_ACTION(M, naPasteFile), .ScriptName = "PasteScript", .Caption = "Coller",
                   .Hint = "Coller un fichier", .ShortCut = "Ctrl+V", .ImageIndex = 5, .IncludePrefs = false,
                   .HookApply = [](M& m) {
                       if (m.CloseFile())
                           m.PasteFile();
                   }},
        TActionRow{ORV_ACTION(M, naSaveFile), .ScriptName = "SaveScript", .Caption = "Enregistrer",
                   .Hint = "Enregistrer le fichier courant", .ShortCut = "Ctrl+S", .ImageIndex = 9,
                   .IncludePrefs = false,
                   .HookApply = [](M& m) {
                       // A text without a file on disk (new, or kept after closing) is named first.
                       if (m.m_state != TFichierState::Open)
                           m.waSaveFileAs->Execute();
                       else
                           m.SaveFile();
                   }},
        TActionRow{ORV_ACTION(M, waSaveFileAs), .ScriptName = "SaveScriptAs", .Caption = "Enregistrer sous...",
                   .Hint = "Nommer et Enregistrer le fichier courant", .ShortCut = "Shift+Ctrl+S", .ImageIndex = 6,
                   .IncludePrefs = false, .HookPrepare = [](M& m, QString& v) { return m.ChooseSaveTarget(v); },
                   .HookApply = [](M& m, const QString& v) { m.SaveFileAs(v); }},
        TActionRow{ORV_ACTION(M, naCloseFile), .ScriptName = "CloseScript", .Caption = "Fermer",
                   .Hint = "Fermer le fichier sélectionné", .ShortCut = "Ctrl+F", .ImageIndex = 11,
                   .IncludePrefs = false, .HookApply = [](M& m) { m.CloseFile(); }},
        TActionRow{ORV_ACTION(M, naParentFolder), .ScriptName = "ScriptParentFolder", .Caption = "Dossier parent",
                   .Hint = "Ouvrir le dossier parent du fichier sélectionné", .ShortCut = "F9", .ImageIndex = 7,
                   .IncludePrefs = false, .HookApply = [](M& m) { m.ParentFolder(); }},
        ORV_RECENT_ROWS(1), ORV_RECENT_ROWS(2), ORV_RECENT_ROWS(3), ORV_RECENT_ROWS(4), ORV_RECENT_ROWS(5),
        ORV_RECENT_ROWS(6), ORV_RECENT_ROWS(7), ORV_RECENT_ROWS(8), ORV_RECENT_ROWS(9), ORV_RECENT_ROWS(10),
    };
    return table;
}

#undef ORV_RECENT_ROWS

TFichierMan::TFichierMan(QObject* owner) : TOrvActionComponent(owner), Dialogs(QtDialogs())
{
    // The table's rows are bound to this object's actions before the shared images are set.
    ActionTable().AttachTo(*this);
    SetImages(SharedImageList(TSharedImages::Orvalis));
}

void TFichierMan::WireActions()
{
    // After the base wiring, each recent entry's caption and visibility are set from its stored
    // name.
    TOrvActionComponent::WireActions();
    for (int i = 0; i < kRecentCount; ++i)
        RefreshRecent(i);
}

TFichierMan::~TFichierMan()
{
    // The event filters are removed from the control before the manager is gone.
    SetDragControl(nullptr);
}

TNopeAction* TFichierMan::Recent(int index) const
{
    const std::array<TNopeAction*, kRecentCount> a = {naRecent1, naRecent2, naRecent3, naRecent4, naRecent5,
                                                      naRecent6, naRecent7, naRecent8, naRecent9, naRecent10};
    // The index is zero-based; anything outside 0..9 gives nullptr.
    return index >= 0 && index < kRecentCount ? a[size_t(index)] : nullptr;
}

TWidestringAction* TFichierMan::RecentFilename(int index) const
{
    const std::array<TWidestringAction*, kRecentCount> a = {
        waRecentFilename1, waRecentFilename2, waRecentFilename3, waRecentFilename4, waRecentFilename5,
        waRecentFilename6, waRecentFilename7, waRecentFilename8, waRecentFilename9, waRecentFilename10};
    return index >= 0 && index < kRecentCount ? a[size_t(index)] : nullptr;
}

void TFichierMan::SetFilter(const QString& filter)
{
    m_filter = filter;
    const QString all = QStringLiteral("Tous fichiers (*.*)|*.*");
    // "Tous fichiers" is always the last choice: "Macro|*.txt" becomes "Macro|*.txt|Tous fichiers
    // (*.*)|*.*".
    m_dialogFilter = filter.isEmpty() ? all : filter + u'|' + all;
}

void TFichierMan::SetRecentLength(int length)
{
    m_recentLength = length;
    // Captions depend on the length, so all ten are rebuilt.
    for (int i = 0; i < kRecentCount; ++i)
        RefreshRecent(i);
}

// ---------------------------------------------------------------- commands

void TFichierMan::SetCurrentName(const QString& name)
{
    m_current = name;
    // Only a name that exists on disk is Open; an empty or missing name is New.
    m_state = !name.isEmpty() && QFileInfo::exists(name) ? TFichierState::Open : TFichierState::New;
}

bool TFichierMan::QuerySave()
{
    // True means the caller may go on; an unmodified text needs no question.
    if (!m_modified)
        return true;
    // Without an AskSave hook the answer is Cancel, so nothing is lost unasked.
    const TSaveAnswer answer =
        Dialogs.AskSave ? Dialogs.AskSave(QStringLiteral("Voulez-vous sauver le fichier ouvert ?"),
                                          QStringLiteral("Sinon, toutes les modifications seront perdues"))
                        : TSaveAnswer::Cancel;
    switch (answer) {
    case TSaveAnswer::Discard:
        return true;
    case TSaveAnswer::Cancel:
        return false;
    case TSaveAnswer::Save:
        break;
    }
    // A cancelled save dialog, a refused overwrite or a failed write all leave the flag set.
    naSaveFile->Execute();
    return !m_modified;
}

bool TFichierMan::CloseFile()
{
    // A text kept after an earlier close is still asked about: it has no file yet.
    if (m_state == TFichierState::None && !m_modified)
        return true;
    if (!QuerySave())
        return false;
    // Only an existing document is reported to OnCloseFile; a disk size of -1 turns off
    // ChangedOnDisk.
    if (m_state != TFichierState::None) {
        if (OnCloseFile)
            OnCloseFile(m_current);
        waCurrentFileName->SetValue(QString());
        m_state = TFichierState::None;
        m_diskSize = -1;
    }
    // Saved or given up: what the owner still shows is no longer a change to keep.
    m_modified = false;
    return true;
}

QString TFichierMan::NewName() const
{
    // With no initial folder a new file starts in the home folder, not at the root.
    const QString folder = folders::WithSlash(m_initialDir.isEmpty() ? QDir::homePath() : m_initialDir);
    // For example, folder "/home/u/", NewFileName "Nouveau.txt" and DefaultExtension ".mac" give
    // "/home/u/Nouveau.mac".
    return folder + StemOf(NewFileName) + DefaultExtension;
}

void TFichierMan::NewFile()
{
    // When only existing files are allowed, nothing changes.
    if (ExistingOnly)
        return;
    waCurrentFileName->SetValue(NewName());
    m_state = TFichierState::New;
    m_diskSize = -1;
    if (OnNewFile)
        OnNewFile();
    // Cleared after OnNewFile, so whatever that handler did to the text is not counted as a
    // change.
    m_modified = false;
}

bool TFichierMan::CanOpen(const QString& name) const
{
    if (name.isEmpty())
        return false;
    // The extension goes lowercased with its dot: "Script.TXT" is tested as ".txt".
    if (OnTestExtension && !OnTestExtension(ExtOf(name).toLower(), name))
        return false;
    return QFileInfo(name).isFile();
}

void TFichierMan::OpenFile(QString name)
{
    if (name.isEmpty() || (OnTestExtension && !OnTestExtension(ExtOf(name).toLower(), name)))
        return;
    // Read before anything changes: a file that cannot be read (gone, or unreadable,
    // since it was chosen) leaves the name, the text and the flag as they were, so a
    // later save cannot write the old text under the new name.
    if (!QFileInfo(name).isFile() || (OnOpenFile && !OnOpenFile(name))) {
        if (OnErrorOpenFile)
            OnErrorOpenFile(name);
        return;
    }
    waCurrentFileName->SetValue(name);
    m_state = TFichierState::Open;
    // The disk time and size are recorded now, so later outside changes can be detected before a
    // save.
    RememberDiskState();
    PutRecentFirst(name);
    m_modified = false;
}

void TFichierMan::OpenInstead(QString name)
{
    // Asked only when the file would really take the document's place.
    if (CanOpen(name) && QuerySave())
        OpenFile(name);
}

bool TFichierMan::SaveFile()
{
    // Only a document with a file on disk is saved here; the save action sends the others to
    // save-as.
    if (m_state != TFichierState::Open)
        return false;
    // Another program wrote the file since we read it: its changes would be lost silently.
    if (ChangedOnDisk()
        && !(Dialogs.AskYesNo
             && Dialogs.AskYesNo(QStringLiteral("Le fichier a été modifié par un autre programme:"),
                                 m_current + QStringLiteral(" ; voulez-vous l'écraser ?")))) {
        qCWarning(lcScripting) << "not saving" << m_current << ": changed on disk by another program";
        return false;
    }
    // The owner says why a write failed; the text stays modified, to be saved elsewhere.
    if (OnSaveFile && !OnSaveFile(m_current))
        return false;
    RememberDiskState();
    m_modified = false;
    return true;
}

bool TFichierMan::ChooseSaveTarget(QString& name)
{
    // False without a writer or a save dialog, which cancels the save-as.
    if (!OnSaveFile || !Dialogs.SaveFile)
        return false;
    name = SuggestedSaveName();
    QString ext = DefaultExtension;
    // ".mac" becomes "mac", the form setDefaultSuffix expects.
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    if (!Dialogs.SaveFile(QStringLiteral("Sélectionner le fichier cible"), ext, m_dialogFilter, name))
        return false;
    // The plain new-file name is kept free for new documents.
    if (QFileInfo(name).fileName() == NewFileName)
        name = StemOf(name) + u'1' + ExtOf(name);
    if (!QFileInfo::exists(name))
        return true;
    // An existing target is overwritten, refused, or asked about, according to DeleteExisting.
    switch (DeleteExisting) {
    case ctAlways:
        return true;
    case ctNever:
        return false;
    case ctAskif:
        return Dialogs.AskYesNo
               && Dialogs.AskYesNo(QStringLiteral("Voulez-vous écraser le fichier existant:"), name + QStringLiteral(" ?"));
    }
    // Reached only for a value outside the three cases, and refuses the overwrite.
    return false;
}

bool TFichierMan::SaveFileAs(QString name)
{
    // A closed document's text, still shown by the owner, may be saved too.
    if (name.isEmpty())
        return false;
    const QString previous = m_current;
    const TFichierState previousState = m_state;
    // The new name is set before writing and put back when the write fails.
    waCurrentFileName->SetValue(name);
    if (OnSaveFile && !OnSaveFile(name)) {
        // Not written: the document keeps its name, its state and its changes.
        waCurrentFileName->SetValue(previous);
        m_state = previousState;
        return false;
    }
    m_state = TFichierState::Open;
    // The recent list changes only when the file now exists.
    if (QFileInfo::exists(name)) {
        // The new name takes the old one's place; an unrelated first entry stays.
        if (!previous.isEmpty() && RecentFilename(0)->Value() == previous && previous != name) {
            // The previous name leaves the first entry by shifting the others up: [a,b,c] saved
            // from a as n becomes [b,c,...] and then, after PutRecentFirst, [n,b,c].
            for (int i = 0; i + 1 < kRecentCount; ++i)
                RecentFilename(i)->SetValue(RecentFilename(i + 1)->Value());
            RecentFilename(kRecentCount - 1)->SetValue(QString());
        }
        PutRecentFirst(name);
    }
    RememberDiskState();
    m_modified = false;
    return true;
}

void TFichierMan::PasteFile()
{
    // Only the first local file on the clipboard is considered.
    const QString file = FirstClipboardFile(QApplication::clipboard()->mimeData());
    if (CanOpen(file))
        OpenFile(file);
}

void TFichierMan::ParentFolder()
{
    if (!m_current.isEmpty() && Dialogs.ShowInFileManager)
        Dialogs.ShowInFileManager(m_current);
}

// ---------------------------------------------------------------- recent files

void TFichierMan::PutRecentFirst(const QString& name)
{
    // A name not in the list starts from the last slot, so the oldest entry drops off.
    int pos = kRecentCount - 1;
    for (int i = 0; i < kRecentCount; ++i)
        if (RecentFilename(i)->Value() == name) {
            pos = i;
            break;
        }
    // Already first: nothing moves.
    if (pos == 0 && RecentFilename(0)->Value() == name)
        return;
    // Entries above the found slot shift down one: with the name at slot 3, slots 0 to 2 move to 1
    // to 3 and the name goes into slot 0.
    for (int i = pos; i > 0; --i)
        RecentFilename(i)->SetValue(RecentFilename(i - 1)->Value());
    RecentFilename(0)->SetValue(name);
}

void TFichierMan::RefreshRecent(int index)
{
    TNopeAction* open = Recent(index);
    TWidestringAction* name = RecentFilename(index);
    if (!open || !name)
        return;
    // Captions are numbered from 1 while the index is zero-based.
    open->SetCaption(RecentCaption(index + 1, name->Value(), m_recentLength));
    // The entry is hidden when its name is empty or the file no longer exists.
    open->SetVisible(!name->Value().isEmpty() && QFileInfo::exists(name->Value()));
}

QString TFichierMan::RecentCaption(int index, const QString& path, int limit)
{
    // Worked example, limit 20 and "/home/user/scripts/macro.txt": the name is 9 characters (no
    // cut, at most 16), room is 11, and the 19-character folder becomes "/home/user/.../", giving
    // "1 /home/user/.../macro.txt".
    const qsizetype cut = path.lastIndexOf(u'/') + 1;
    QString folder = path.left(cut);
    QString name = path.mid(cut);
    if (name.size() > limit - 4)
        name.truncate(qMax(0, limit - 4));
    const qsizetype room = qMax<qsizetype>(0, limit - name.size());
    if (folder.size() > room)
        folder = folder.left(room) + QStringLiteral(".../");
    return QString::number(index) + u' ' + folder + name;
}

QString TFichierMan::SuggestedSaveName() const
{
    // A text without a file (its document closed) starts from the new-file name.
    if (m_current.isEmpty())
        return NewName();
    // A name not yet on disk, such as a new document's, is suggested as it is.
    if (!QFileInfo::exists(m_current))
        return m_current;
    const QString ext = ExtOf(m_current);
    QString stem = StemOf(m_current);
    static const QRegularExpression numbered(QStringLiteral("_\\d{3}$"));
    // An existing "_NNN" suffix is dropped before numbering again: "/d/macro_002.mac" restarts
    // from "/d/macro".
    if (numbered.match(stem).hasMatch())
        stem.chop(4);
    // Tries "_001", "_002" and so on ("%.3d" pads 7 to "007") and returns the first name that does
    // not exist.
    for (int counter = 1;; ++counter) {
        const QString candidate = stem + u'_' + QString::asprintf("%.3d", counter) + ext;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// ---------------------------------------------------------------- clipboard and disk

QString TFichierMan::FirstClipboardFile(const QMimeData* data)
{
    if (!data)
        return {};
    QList<QUrl> urls;
    const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    // The GNOME copied-files format comes first; its first line is skipped, the rest are URLs.
    if (data->hasFormat(gnome)) {
        // "copy" or "cut", then one URL a line.
        const QStringList lines = QString::fromUtf8(data->data(gnome)).split(u'\n', Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i)
            urls << QUrl(lines[i].trimmed());
    }
    // Otherwise the plain URL list is used.
    if (urls.isEmpty() && data->hasUrls())
        urls = data->urls();
    // Non-local URLs are skipped; only the first local one is returned.
    for (const QUrl& u : urls)
        if (u.isLocalFile()) {
            const QString file = u.toLocalFile();
            // A longer name is no file name the old clipboard list could carry.
            return file.size() <= 260 ? file : QString();
        }
    return {};
}

bool TFichierMan::WriteFileAtomically(const QString& name, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed or
    // short write leaves the old file in place.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        qCWarning(lcScripting) << "writing" << name << "failed:" << file.errorString();
        return false;
    }
    return true;
}

void TFichierMan::RememberDiskState()
{
    const QFileInfo info(m_current);
    // A missing file records a size of -1, which ChangedOnDisk treats as nothing to compare.
    m_diskTime = info.exists() ? info.lastModified() : QDateTime();
    m_diskSize = info.exists() ? info.size() : -1;
}

bool TFichierMan::ChangedOnDisk() const
{
    // New or closed documents, and those with no recorded state, are never reported as changed.
    if (m_state != TFichierState::Open || m_diskSize < 0)
        return false;
    const QFileInfo info(m_current);
    // A file deleted since it was read is not reported as changed.
    if (!info.exists())
        return false;
    return info.lastModified() != m_diskTime || info.size() != m_diskSize;
}

// ---------------------------------------------------------------- drag control

void TFichierMan::SetDragControl(QWidget* control)
{
    // A scroll area receives mouse and drop events on its viewport, so both the widget and the
    // viewport get the filter.
    auto targets = [](QWidget* w) {
        QList<QWidget*> list{w};
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            list << area->viewport();
        return list;
    };
    // The old control's filters are removed first, so events from two controls are never handled.
    if (m_dragControl)
        for (QWidget* w : targets(m_dragControl))
            w->removeEventFilter(this);
    m_dragControl = control;
    if (!control)
        return;
    for (QWidget* w : targets(control)) {
        w->setAcceptDrops(true);
        w->installEventFilter(this);
    }
}

bool TFichierMan::DropFiles(const QMimeData* data)
{
    const QString file = FirstClipboardFile(data);
    if (file.isEmpty())
        return false;
    // Opened once the drop is over: the question and a save dialog are no part of it.
    if (file != m_current)
        QMetaObject::invokeMethod(this, [this, file] { OpenInstead(file); }, Qt::QueuedConnection);
    return true;
}

void TFichierMan::StartDrag()
{
    // Cleared so that one press starts at most one drag.
    m_pressed = false;
    if (!m_current.isEmpty() && QFileInfo::exists(m_current) && Dialogs.DragFile)
        Dialogs.DragFile(m_current);
}

bool TFichierMan::eventFilter(QObject* watched, QEvent* event)
{
    // After SetDragControl(nullptr) all events pass through.
    if (!m_dragControl)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        // A drag is accepted only when it carries a local file.
        if (!FirstClipboardFile(e->mimeData()).isEmpty()) {
            e->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (DropFiles(e->mimeData())) {
            e->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // The point is mapped into the drag control's coordinates, so presses on the viewport and
        // on the control compare alike.
        const QPoint p = w ? w->mapTo(m_dragControl, e->position().toPoint()) : e->position().toPoint();
        m_downPoint = p;
        // Without a DragStartArea hook, a press anywhere may start a drag.
        m_pressed = !DragStartArea || DragStartArea(p);
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        break;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        const QPoint p = w ? w->mapTo(m_dragControl, e->position().toPoint()) : e->position().toPoint();
        // A drag starts once a held left or right button moves 10 pixels in x or y: a press at
        // (5,5) and a move to (5,15) start it.
        if (m_pressed && (e->buttons() & (Qt::LeftButton | Qt::RightButton))
            && (qAbs(p.x() - m_downPoint.x()) >= 10 || qAbs(p.y() - m_downPoint.y()) >= 10)) {
            StartDrag();
            return true;
        }
        break;
    }
    default:
        break;
    }
    // Unhandled events, and drags without a file, go on to the widget.
    return false;
}
