/*
 * Holds one owner window's preferences and passes every read and write to one storage chosen by
 * mode: an ini file beside the program, a key in the hive, or a storage that keeps nothing. An
 * event filter on the owner drives the life cycle. The first Show detects the mode and loads.
 * Close runs the form's own handler, asks for a mode when none is set, writes the header and
 * saves. Each storage call runs under GuardedRun or GuardedCall, so a failure is logged and gives
 * a default or false. Choosing a mode rebuilds the storage and deletes the stores of the modes not
 * chosen.
 */
#include "uPreferences.h"

#include "uIniPreferencesMan.h"
#include "uPreferencesMan.h"
#include "uRegPreferencesMan.h"
#include "uActionsLog.h"
#include "uFailures.h"
#include "uSavePrefs.h"

#include "platform/uFolders.h"
#include "platform/uHive.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace {
// The parent key of every program's key. RegistryPath appends a backslash and titre.
const QString kOrvalisKey = QStringLiteral("Software\\Orvalis");
} // namespace

TOrvalisPreferences::TOrvalisPreferences(QWidget* owner)
    : QObject(owner),
      m_owner(owner),
      m_programFolder(folders::ProgramFolder()),
      m_storage(std::make_unique<TNonePreferencesMan>())
{
    // Only an owner gets the filter. Without one, loading and saving at close do not happen by
    // themselves.
    if (owner) {
        owner->installEventFilter(this);
        m_hooked = true;
    }
}

TOrvalisPreferences::~TOrvalisPreferences()
{
    // Unhooked first, so no event reaches the filter while the object is torn down.
    Unhook();
    // An ini storage writes its file now.
    GuardedRun(lcActions, "closing the preference storage of", titre, [this] { m_storage.reset(); });
    // m_dialog is a QPointer, so it is null when the dialog already went with its parent, and the
    // delete does nothing then.
    delete m_dialog.data();
}

void TOrvalisPreferences::SetProgramFolder(const QString& folder)
{
    // IniFileName joins folder and title with no separator of its own.
    m_programFolder = folders::WithSlash(folder);
}

QString TOrvalisPreferences::IniFileName() const
{
    // With the folder "/opt/app/" and the title "Player", this gives "/opt/app/Player.ini".
    return m_programFolder + titre + QStringLiteral(".ini");
}

QString TOrvalisPreferences::RegistryPath() const
{
    return kOrvalisKey + u'\\' + titre;
}

QString TOrvalisPreferences::SaveDialogCaption() const
{
    return QStringLiteral("Enregistrement des préférences de %1").arg(titre);
}

TSavePrefsForm* TOrvalisPreferences::SavePrefsForm()
{
    if (!m_dialog) {
        // Made once, on first need, as a child of the owner. OnDialogMade runs only at that
        // creation.
        m_dialog = new TSavePrefsForm(m_owner);
        if (OnDialogMade)
            OnDialogMade(m_dialog);
    }
    return m_dialog;
}

void TOrvalisPreferences::SetMode(TSavePreferences mode)
{
    // The same mode again rebuilds nothing and deletes nothing.
    if (mode != m_mode)
        SetupStorage(mode);
}

TSavePreferences TOrvalisPreferences::DetectMode() const
{
    // An existing ini file wins over a hive key. A hive failure counts as no key, which gives
    // spNone.
    if (QFileInfo::exists(IniFileName()))
        return spPortable;
    const bool inHive = GuardedCall(lcActions, "looking for the preference key", RegistryPath(), false, [this] {
        THive hive(m_hiveFile);
        return hive.OpenKey(RegistryPath()).IsValid();
    });
    return inHive ? spRegistre : spNone;
}

void TOrvalisPreferences::SetupStorage(TSavePreferences mode)
{
    // The old storage is destroyed first, so an ini storage writes its file before a new storage
    // may read the same file.
    GuardedRun(lcActions, "closing the preference storage of", titre, [this] { m_storage.reset(); });
    const bool made = GuardedRun(lcActions, "opening the preference storage of", titre, [&] {
        switch (mode) {
        case spRegistre:
            m_storage = std::make_unique<TRegPreferencesMan>(RegistryPath(), m_hiveFile);
            break;
        case spPortable:
            m_storage = std::make_unique<TIniPreferencesMan>(IniFileName());
            break;
        case spNone:
            m_storage = std::make_unique<TNonePreferencesMan>();
            break;
        }
    });
    // Any failure leaves a storage that keeps nothing, so m_storage is never null.
    if (!made || !m_storage)
        m_storage = std::make_unique<TNonePreferencesMan>();
    m_mode = mode;
    if (OnChangeMode)
        OnChangeMode(mode);
    // The stores of the other modes are removed, so spNone removes both the ini file and the hive
    // key.
    if (mode != spPortable)
        DeleteIniFile();
    if (mode != spRegistre)
        DeleteRegistryKey();
}

void TOrvalisPreferences::DeleteIniFile()
{
    const QString name = IniFileName();
    if (!QFileInfo::exists(name))
        return;
    // Owner write permission is added first, so a read-only file can still be removed.
    QFile::setPermissions(name, QFile::permissions(name) | QFile::WriteOwner);
    QFile file(name);
    if (!file.remove())
        qCWarning(lcActions).noquote() << "cannot delete the preference file" << name << "-" << file.errorString();
}

void TOrvalisPreferences::DeleteRegistryKey()
{
    // Without a name the key would be the maker's whole key: leave it alone.
    if (titre.isEmpty())
        return;
    GuardedRun(lcActions, "deleting the preference key", RegistryPath(), [this] {
        THive hive(m_hiveFile);
        // The program's own tree is deleted only when it exists.
        if (hive.OpenKey(RegistryPath()).IsValid() && !hive.DeleteKeyTree(hive.Root(), RegistryPath()))
            qCWarning(lcActions).noquote() << "cannot delete the preference key" << RegistryPath();
        const THiveKey orvalis = hive.OpenKey(kOrvalisKey);
        QStringList subKeys;
        // The shared parent key goes only when no other program's key is left under it.
        if (orvalis.IsValid() && hive.SubKeyNames(orvalis, subKeys) && subKeys.isEmpty())
            hive.DeleteKey(hive.Root(), kOrvalisKey);
    });
}

void TOrvalisPreferences::DetectAndLoad()
{
    // Set first, so a later Show of the owner does not load again.
    m_loaded = true;
    SetupStorage(DetectMode());
    if (OnLoadPrefs)
        OnLoadPrefs(this);
}

bool TOrvalisPreferences::AskWithDialog(TSavePreferences& mode)
{
    TSavePrefsForm* dialog = SavePrefsForm();
    dialog->setWindowTitle(SaveDialogCaption());
    // The dialog is reused, so it is reset before each run.
    dialog->Reset();
    dialog->exec();
    // Cancelling leaves mode untouched and returns false.
    if (!dialog->Chosen)
        return false;
    mode = dialog->ChosenMode;
    return true;
}

bool TOrvalisPreferences::ChooseModeAtClose()
{
    // Nothing is asked when a mode is set or was already chosen this session. A chosen spNone
    // counts, so the question is not repeated.
    if (m_mode != spNone || m_modeChosen)
        return true;
    TSavePreferences chosen = spNone;
    const bool choice = AskMode ? AskMode(chosen) : AskWithDialog(chosen);
    // A refused choice makes SaveAtClose fail, which keeps the window open.
    if (!choice)
        return false;
    SetupStorage(chosen);
    m_modeChosen = true;
    return true;
}

bool TOrvalisPreferences::SaveAtClose()
{
    if (!ChooseModeAtClose())
        return false;
    // With spNone, nothing is written.
    if (m_mode != spNone) {
        WriteHeader(version);
        if (OnSavePrefs)
            OnSavePrefs(this);
    }
    // Unhooked after a successful save, so a later close query does not save again.
    Unhook();  // a later close query does not save again
    return true;
}

void TOrvalisPreferences::Unhook()
{
    if (m_hooked && m_owner)
        m_owner->removeEventFilter(this);
    m_hooked = false;
}

bool TOrvalisPreferences::RunOwnerHandler(QEvent* event)
{
    // The form's own handler runs in its place in the sequence, without the event
    // travelling through the filters again.
    m_inOwnerHandler = true;
    QObject* owner = m_owner.data();
    // Called only from eventFilter for the owner's own events, so owner is not null here.
    const bool handled = owner->event(event);
    m_inOwnerHandler = false;
    return handled;
}

bool TOrvalisPreferences::eventFilter(QObject* watched, QEvent* event)
{
    // Only the owner's events count, and only while hooked. Events during RunOwnerHandler are left
    // alone.
    if (!m_hooked || m_inOwnerHandler || watched != m_owner.data())
        return false;
    // Storage is set up before the form's own Show handler runs, and OnLoadPrefs runs after it.
    // Returning true stops Qt from delivering the event a second time.
    if (event->type() == QEvent::Show && !m_loaded)
        return GuardedCall(lcActions, "loading the preferences of", titre, false, [&] {
            m_loaded = true;
            SetupStorage(DetectMode());
            RunOwnerHandler(event);
            if (OnLoadPrefs)
                OnLoadPrefs(this);
            return true;
        });
    if (event->type() == QEvent::Close)
        return GuardedCall(lcActions, "saving the preferences of", titre, false, [&] {
            RunOwnerHandler(event);
            // Saves only when the form's handler accepted the close. A failed or refused save
            // ignores the event and keeps the window open.
            if (event->isAccepted() && !SaveAtClose())
                event->ignore();
            return true;
        });
    return false;
}

// ---- keys ----

bool TOrvalisPreferences::OpenKey(const QString& name)
{
    if (m_mode == spNone)
        return false;
    // Missing keys are created here, unlike the compound reads, which open with create false.
    return GuardedCall(lcActions, "preference OpenKey", name, false, [&] { return m_storage->OpenKey(name, true); });
}

bool TOrvalisPreferences::CloseKey()
{
    if (m_mode == spNone)
        return false;
    return GuardedCall(lcActions, "preference CloseKey", QString(), false, [&] { return m_storage->CloseKey(); });
}

bool TOrvalisPreferences::GetKeyNames(QStringList& list)
{
    if (m_mode == spNone)
        return false;
    return GuardedCall(lcActions, "preference GetKeyNames", QString(), false, [&] { return m_storage->GetKeyNames(list); });
}

// ---- reads ----

bool TOrvalisPreferences::ReadBool(const QString& name, bool def)
{
    if (m_mode == spNone)
        return def;
    return GuardedCall(lcActions, "preference read", name, def, [&] {
        bool v = def;
        // Only a missing or unreadable entry gives the default. The ini storage turns unparsable
        // text into 0, not into the default.
        if (m_storage->ReadBool(name, v))
            return v;
        return def;
    });
}

int32_t TOrvalisPreferences::ReadInteger(const QString& name, int32_t def)
{
    if (m_mode == spNone)
        return def;
    return GuardedCall(lcActions, "preference read", name, def, [&] {
        int32_t v = def;
        if (m_storage->ReadInteger(name, v))
            return v;
        return def;
    });
}

QString TOrvalisPreferences::ReadString(const QString& name, const QString& def)
{
    if (m_mode == spNone)
        return def;
    return GuardedCall(lcActions, "preference read", name, def, [&] {
        QString v;
        if (m_storage->ReadString(name, v))
            return v;
        return def;
    });
}

double TOrvalisPreferences::ReadFloat(const QString& name, double def)
{
    if (m_mode == spNone)
        return def;
    return GuardedCall(lcActions, "preference read", name, def, [&] {
        double v = def;
        if (m_storage->ReadFloat(name, v))
            return v;
        return def;
    });
}

TPoint TOrvalisPreferences::ReadPoint(const QString& name, const TPoint& def)
{
    if (m_mode == spNone)
        return def;
    return GuardedCall(lcActions, "preference read", name, def, [&] {
        TPoint p;
        // Stored as two integers, "name.X" and "name.Y", in the current key. Both must read, or
        // the whole default is returned.
        if (m_storage->ReadInteger(name + QStringLiteral(".X"), p.X) &&
            m_storage->ReadInteger(name + QStringLiteral(".Y"), p.Y))
            return p;
        return def;
    });
}

TRect TOrvalisPreferences::ReadRect(const QString& name, const TRect& def)
{
    if (m_mode == spNone)
        return def;
    return GuardedCall(lcActions, "preference read", name, def, [&] {
        // A missing subkey is not created on read.
        if (!m_storage->OpenKey(name, false))
            return def;  // the current key stays where it was
        TRect r;
        const bool ok = m_storage->ReadInteger(QStringLiteral("Top"), r.Top) &&
                        m_storage->ReadInteger(QStringLiteral("Left"), r.Left) &&
                        m_storage->ReadInteger(QStringLiteral("Right"), r.Right) &&
                        m_storage->ReadInteger(QStringLiteral("Bottom"), r.Bottom);
        // Returns to the parent key whatever the result.
        m_storage->CloseKey();
        return ok ? r : def;
    });
}

void TOrvalisPreferences::ReadStrings(const QString& name, const QStringList& def, QStringList& result)
{
    result.clear();
    bool ok = false;
    if (m_mode != spNone) {
        if (!GuardedRun(lcActions, "preference read", name, [&] {
            if (m_storage->OpenKey(name, false)) {
                QStringList names;
                // Every value of the subkey is read in storage order, whatever its name. A subkey
                // with no values gives an empty list. A missing subkey or any failed read gives
                // the whole default.
                ok = m_storage->GetValueNames(names);
                for (qsizetype i = 0; ok && i < names.size(); ++i) {
                    QString v;
                    ok = m_storage->ReadString(names.at(i), v);
                    if (ok)
                        result << v;
                }
                m_storage->CloseKey();
            }
        }))
            ok = false;
    }
    if (!ok)
        result = def;
}

void TOrvalisPreferences::ReadFont(const QString& name, const TFont& def, TFont& result)
{
    bool ok = false;
    TFont f = def;
    if (m_mode != spNone) {
        if (!GuardedRun(lcActions, "preference read", name, [&] {
            if (m_storage->OpenKey(name, false)) {
                // All six numeric and name fields must read before the style flags are tried. Any
                // missing field gives the whole default, not a mix.
                ok = m_storage->ReadInteger(QStringLiteral("Charset"), f.Charset) &&
                     m_storage->ReadInteger(QStringLiteral("Color"), f.Color) &&
                     m_storage->ReadString(QStringLiteral("Name"), f.Name) &&
                     m_storage->ReadInteger(QStringLiteral("Pitch"), f.Pitch) &&
                     m_storage->ReadInteger(QStringLiteral("PixelsperInch"), f.PixelsPerInch) &&
                     m_storage->ReadInteger(QStringLiteral("Size"), f.Size);
                if (ok) {
                    // The style is cleared before the four flags are read.
                    f.ClearStyle();
                    ok = m_storage->ReadBool(QStringLiteral("Bold"), f.Bold) &&
                         m_storage->ReadBool(QStringLiteral("Italic"), f.Italic) &&
                         m_storage->ReadBool(QStringLiteral("StrikeOut"), f.StrikeOut) &&
                         m_storage->ReadBool(QStringLiteral("Underline"), f.Underline);
                }
                m_storage->CloseKey();
            }
        }))
            ok = false;
    }
    result = ok ? f : def;
}

// ---- writes ----

bool TOrvalisPreferences::WriteBool(const QString& name, bool value)
{
    if (m_mode == spNone)
        return false;
    return GuardedCall(lcActions, "preference WriteBool", name, false, [&] { return m_storage->WriteBool(name, value); });
}

bool TOrvalisPreferences::WriteInteger(const QString& name, int32_t value)
{
    if (m_mode == spNone)
        return false;
    return GuardedCall(lcActions, "preference WriteInteger", name, false, [&] { return m_storage->WriteInteger(name, value); });
}

bool TOrvalisPreferences::WriteString(const QString& name, const QString& value)
{
    if (m_mode == spNone)
        return false;
    return GuardedCall(lcActions, "preference WriteString", name, false, [&] { return m_storage->WriteString(name, value); });
}

bool TOrvalisPreferences::WriteFloat(const QString& name, double value)
{
    if (m_mode == spNone)
        return false;
    return GuardedCall(lcActions, "preference WriteFloat", name, false, [&] { return m_storage->WriteFloat(name, value); });
}

bool TOrvalisPreferences::WritePoint(const QString& name, const TPoint& value)
{
    if (m_mode == spNone)
        return false;
    return GuardedCall(lcActions, "preference write", name, false, [&] {
        return m_storage->WriteInteger(name + QStringLiteral(".X"), value.X) &&
               m_storage->WriteInteger(name + QStringLiteral(".Y"), value.Y);
    });
}

bool TOrvalisPreferences::WriteRect(const QString& name, const TRect& value)
{
    if (m_mode == spNone)
        return false;
    return GuardedCall(lcActions, "preference write", name, false, [&] {
        // The subkey is created when missing. CloseKey then returns to the parent.
        if (!m_storage->OpenKey(name, true))
            return false;
        const bool ok = m_storage->WriteInteger(QStringLiteral("Left"), value.Left) &&
                        m_storage->WriteInteger(QStringLiteral("Top"), value.Top) &&
                        m_storage->WriteInteger(QStringLiteral("Right"), value.Right) &&
                        m_storage->WriteInteger(QStringLiteral("Bottom"), value.Bottom);
        m_storage->CloseKey();
        return ok;
    });
}

bool TOrvalisPreferences::WriteStrings(const QString& name, const QStringList& value)
{
    if (m_mode == spNone)
        return false;
    return GuardedCall(lcActions, "preference write", name, false, [&] {
        // Items of an earlier, longer list must not survive.
        if (m_storage->OpenKey(name, false)) {
            QStringList names;
            m_storage->GetValueNames(names);
            for (const QString& n : std::as_const(names))
                m_storage->DeleteValue(n);
            m_storage->CloseKey();
        }
        if (!m_storage->OpenKey(name, true))
            return false;
        bool ok = true;
        for (qsizetype i = 0; ok && i < value.size(); ++i)
            ok = m_storage->WriteString(QStringLiteral("String") + QString::number(i), value.at(i));
        m_storage->CloseKey();
        return ok;
    });
}

bool TOrvalisPreferences::WriteFont(const QString& name, const TFont& value)
{
    if (m_mode == spNone)
        return false;
    return GuardedCall(lcActions, "preference write", name, false, [&] {
        if (!m_storage->OpenKey(name, true))
            return false;
        // The fields are written in this order and writing stops at the first failure, so a failed
        // write leaves a partial font, which ReadFont rejects whole.
        const bool ok = m_storage->WriteInteger(QStringLiteral("Charset"), value.Charset) &&
                        m_storage->WriteInteger(QStringLiteral("Color"), value.Color) &&
                        m_storage->WriteString(QStringLiteral("Name"), value.Name) &&
                        m_storage->WriteInteger(QStringLiteral("Pitch"), value.Pitch) &&
                        m_storage->WriteInteger(QStringLiteral("PixelsperInch"), value.PixelsPerInch) &&
                        m_storage->WriteInteger(QStringLiteral("Size"), value.Size) &&
                        m_storage->WriteBool(QStringLiteral("Bold"), value.Bold) &&
                        m_storage->WriteBool(QStringLiteral("Italic"), value.Italic) &&
                        m_storage->WriteBool(QStringLiteral("StrikeOut"), value.StrikeOut) &&
                        m_storage->WriteBool(QStringLiteral("Underline"), value.Underline);
        m_storage->CloseKey();
        return ok;
    });
}

bool TOrvalisPreferences::WriteHeader(const QString& versionText)
{
    if (m_mode == spNone)
        return false;
    // For example, a save at half past two in the afternoon of 5 March gives "05/03/<year>
    // 14:30:00".
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    // The three values go into the current key and writing stops at the first failure. SaveAtClose
    // calls this before OnSavePrefs, so they sit in the root unless a key was left open.
    return WriteString(QStringLiteral("Version"), versionText) &&
           WriteString(QStringLiteral("Dernière Sauvegarde"), now) &&
           WriteString(QStringLiteral("ExeName"), QCoreApplication::applicationFilePath());
}
