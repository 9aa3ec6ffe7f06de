/*
 * Hosts Pascal scripts on a pas::Engine: the text is kept as lines, compiled with the host's
 * defines and include folder, then executed, and each step leaves its messages and, on error, a
 * line number for the caller. Functions, constants and types go in through AddMethod, AddConstant
 * and AddType, which the engine only takes while Compile has m_compiling set. The constructor
 * routes the engine's register callback to RunCompileHandler and makes RegisterOwn the compile
 * handler. RegisterOwn adds the built-in routines, Pascal types and colour constants, then calls
 * OnCompile. The findfirst, findnext and findclose routines share the folder, entry list and
 * position.
 */
#include "uOrvScript.h"

#include "actions/uScriptAction.h"
#include "pascal/pasEngine.h"
#include "platform/uGraphics.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <cstdio>
#include <stdexcept>

namespace {

// The part of a path after its last "/", and where its extension starts (-1: none).
qsizetype NameStart(const QString& path)
{
    // lastIndexOf gives -1 when there is no "/", so the whole path counts as the name; backslashes
    // are not separators here.
    return path.lastIndexOf(u'/') + 1;
}

qsizetype ExtStart(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot counts only inside the name: in "a/b.txt" it is at 3, after the name start 2; in
    // "v.1/readme" the dot at 1 lies before the name start 4, so there is no extension.
    return dot >= NameStart(path) ? dot : -1;
}

QString Arg(const QVariantList& a, int k)
{
    // A missing argument reads as an empty string, because value() returns an invalid QVariant out
    // of range.
    return a.value(k).toString();
}

const char* const kColorNames[] = {
    "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray", "clSilver", "clRed",
    "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite", "clLtGray", "clDkGray", "clNone", "clDefault",
    "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu", "clWindow", "clWindowFrame",
    "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder", "clInactiveBorder", "clAppWorkSpace",
    "clHighlight", "clHighlightText", "clBtnFace", "clBtnShadow", "clGrayText", "clBtnText",
    "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk",
};

} // namespace

TOrvScript::TOrvScript(QObject* owner) : TCustomScriptHost(owner), m_engine(std::make_unique<pas::Engine>())
{
    MacroNesting = false;
    m_engine->setRegisterHandler([this](pas::Engine&) { RunCompileHandler(); });
    SetCompileHandler([this](TCustomScriptHost*) { RegisterOwn(); });
}

TOrvScript::~TOrvScript() = default;

void TOrvScript::SetScriptText(const QString& text)
{
    // Splitting on "\n" and dropping a trailing "\r" makes CRLF and LF text give the same lines:
    // "a\r\nb" becomes "a" and "b". Compile joins them with "\n" again.
    m_script = text.split(u'\n');
    for (QString& l : m_script)
        if (l.endsWith(u'\r'))
            l.chop(1);
}

bool TOrvScript::AddMethod(const QString& declaration, TScriptMethod method)
{
    // Outside Compile the registration is refused and false is returned.
    return m_compiling && m_engine->addFunction(declaration, std::move(method));
}

bool TOrvScript::AddConstant(const QString& name, const QString& typeName, const QVariant& value)
{
    return m_compiling && m_engine->addConstant(name, typeName, value);
}

bool TOrvScript::AddType(const QString& name, const QString& pascalText)
{
    return m_compiling && m_engine->addType(name, pascalText);
}

void TOrvScript::Stop()
{
    m_engine->stop();
}

void TOrvScript::Compile()
{
    m_messages.clear();
    m_engine->setScript(m_script.join(u'\n'));
    m_engine->setDefines(Defines);
    m_engine->setIncludeFolder(ScriptFolder);
    // The flag is only set while the engine compiles, which is when the registrations made through
    // the Add methods are accepted.
    m_compiling = true;
    m_compiled = m_engine->compile();
    m_compiling = false;
    m_errorLine = 0;
    for (const pas::CompileMessage& m : m_engine->messages()) {
        m_messages << m.toString();
        if (m.kind == pas::CompileMessage::Error && m_errorLine == 0)
            m_errorLine = m.file.isEmpty() ? m.line : 0;
    }
    m_messages << (m_compiled ? QStringLiteral("*** Compilation succeeded ***") : QStringLiteral("### Compilation Failed"));
}

void TOrvScript::Execute()
{
    m_messages.clear();
    m_errorLine = 0;
    // Running without a successful compile leaves only a message and no error line.
    if (!m_compiled) {
        m_messages << QStringLiteral("### Compilation non prête");
        return;
    }
    if (m_engine->execute())
        m_messages << QStringLiteral("*** Exécution réussie ***");
    else {
        m_messages << QStringLiteral("### Erreur pendant l'exécution: ") + m_engine->lastError();
        m_errorLine = m_engine->lastErrorLine();
    }
}

// The host's own registrations, in their fixed order; a failing one is skipped.
void TOrvScript::RegisterOwn()
{
    RegisterBuiltins();
    // Each result is ignored, so a rejected declaration leaves out that one name and the rest
    // still get registered.
    AddConstant(QStringLiteral("clMoneyGreen"), QStringLiteral("Integer"), 12639424);
    AddConstant(QStringLiteral("clSkyBlue"), QStringLiteral("Integer"), 15780518);
    AddConstant(QStringLiteral("clCream"), QStringLiteral("Integer"), 15793151);
    AddType(QStringLiteral("TAlignment"), QStringLiteral("(taLeftJustify, taRightJustify, taCenter)"));
    AddConstant(QStringLiteral("SecsPerDay"), QStringLiteral("Longint"), 86400);
    AddConstant(QStringLiteral("MSecPerDay"), QStringLiteral("Longint"), 86400000);
    // Later entries name earlier ones, such as TCLSID naming TGUID and TBorderIcons naming
    // TBorderIcon, so the order of the table matters.
    static const char* const types[][2] = {
        {"HResult", "LongInt"},
        {"TGUID", "record D1: LongWord; D2: Word; D3: Word; D4: array[0..7] of Byte; end;"},
        {"TCLSID", "TGUID"},
        {"TIID", "TGUID"},
        {"TPoint", "record x,y: Longint; end;"},
        {"TScrollBarKind", "(sbHorizontal, sbVertical)"},
        {"TScrollBarInc", "SmallInt"},
        {"TFormBorderStyle", "(bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)"},
        {"TBorderStyle", "TFormBorderStyle"},
        {"TWindowState", "(wsNormal, wsMinimized, wsMaximized)"},
        {"TFormStyle", "(fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)"},
        {"TPosition", "(poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, "
                      "poMainFormCenter, poOwnerFormCenter)"},
        {"TPrintScale", "(poNone, poProportional, poPrintToFit)"},
        {"TCloseAction", "(caNone, caHide, caFree, caMinimize)"},
        {"TBorderIcon", "(biSystemMenu, biMinimize, biMaximize, biHelp)"},
        {"TBorderIcons", "set of TBorderIcon"},
        {"THELPCONTEXT", "Longint"},
        {"TRect", "record Left, Top, Right, Bottom: Integer; end;"},
        {"TEditCharCase", "(ecNormal, ecUpperCase, ecLowerCase)"},
        {"TScrollStyle", "(ssNone, ssHorizontal, ssVertical, ssBoth)"},
        {"TComboBoxStyle", "(csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)"},
        {"TCheckBoxState", "(cbUnchecked, cbChecked, cbGrayed)"},
        {"TListBoxStyle", "(lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable)"},
        {"TScrollCode", "(scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll)"},
        {"TEOwnerDrawState", "(odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, "
                             "odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit)"},
        {"TTextLayout", "( tlTop, tlCenter, tlBottom )"},
        {"TOwnerDrawState", "set of TEOwnerDrawState"},
        {"TSHORTCUT", "WORD"},
        {"TSavePreferences", "(spRegistre,spPortable,spNone)"},
    };
    for (const auto& t : types)
        AddType(QString::fromLatin1(t[0]), QString::fromLatin1(t[1]));
    // Of the graphics declarations, the colour type and its named colours (what the
    // actions' declarations use); fonts, pens, brushes and canvases are left out.
    AddType(QStringLiteral("TColor"), QStringLiteral("Integer"));
    for (const char* name : kColorNames) {
        TColor c = 0;
        // Only names that IdentToColor knows become constants; the others are skipped.
        if (IdentToColor(QString::fromLatin1(name), c))
            AddConstant(QString::fromLatin1(name), QStringLiteral("TColor"), qint64(c));
    }
    // OnCompile comes last, so the user's declarations can use everything above.
    if (OnCompile)
        OnCompile(this);
}

QString TOrvScript::FindNextEntry()
{
    // Returns an empty string once the list is used up, or when findfirst has not filled it.
    // Otherwise it returns the folder joined with the name, so callers get full paths.
    if (m_findNext >= m_findEntries.size())
        return QString();
    return m_findFolder + m_findEntries.at(m_findNext++);
}

void TOrvScript::RegisterBuiltins()
{
    AddMethod(QStringLiteral("function findfirst(dossier:widestring;masque:widestring):widestring;"), [this](TScriptArgs& a) {
        m_findFolder = Arg(a, 0);
        if (!m_findFolder.endsWith(u'/'))
            m_findFolder += u'/';
        QString mask = Arg(a, 1);
        if (mask == QLatin1String("*.*"))
            mask = QStringLiteral("*"); // the platform's "every entry"
        // Every kind of entry, "." and ".." included; names compared without case.
        m_findEntries = QDir(m_findFolder).entryList(QStringList{mask}, QDir::AllEntries | QDir::Hidden | QDir::System,
                                                     QDir::Name);
        // The list is read once here; later changes to the folder are not seen by findnext. No
        // match makes findfirst return an empty string.
        m_findNext = 0;
        return QVariant(FindNextEntry());
    });
    AddMethod(QStringLiteral("function findnext:widestring;"), [this](TScriptArgs&) { return QVariant(FindNextEntry()); });
    AddMethod(QStringLiteral("procedure findclose;"), [this](TScriptArgs&) {
        m_findEntries.clear();
        m_findNext = 0;
        return QVariant();
    });
    AddMethod(QStringLiteral("procedure showmessage(z:string);"), [this](TScriptArgs& a) {
        const QString text = Arg(a, 0);
        if (m_showMessage) {
            m_showMessage(text);
        } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                            QApplication::activeWindow());
            box.exec();
        } else {
            const QByteArray b = text.toUtf8() + '\n';
            std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
            std::fflush(stdout);
        }
        return QVariant();
    });
    AddMethod(QStringLiteral("procedure sleep(milli:Cardinal);"), [](TScriptArgs& a) {
        // Blocks the calling thread for the whole delay.
        QThread::msleep(a.value(0).toULongLong());
        return QVariant();
    });
    AddMethod(QStringLiteral("procedure processmessages;"), [](TScriptArgs&) {
        QCoreApplication::processEvents();
        return QVariant();
    });
    AddMethod(QStringLiteral("procedure forcedirectories(dir:widestring);"), [](TScriptArgs& a) {
        const QString dir = Arg(a, 0);
        if (dir.isEmpty())
            throw std::runtime_error("Cannot create a folder with an empty name");
        QDir().mkpath(dir);
        return QVariant();
    });
    AddMethod(QStringLiteral("function changefileext(fichier:widestring;ext:widestring):widestring;"), [](TScriptArgs& a) {
        const QString f = Arg(a, 0);
        const qsizetype dot = ExtStart(f);
        // The new extension is appended as given, so it carries its own dot: "a/b.txt" with ".bak"
        // gives "a/b.bak", and "a.d/readme" gives "a.d/readme.bak".
        return QVariant((dot < 0 ? f : f.left(dot)) + Arg(a, 1));
    });
    AddMethod(QStringLiteral("function deletefiletorecyclebin(fichier:widestring):Boolean;"), [](TScriptArgs& a) {
        const QString f = Arg(a, 0);
        if (f.isEmpty() || !QFileInfo::exists(f))
            return QVariant(false);
        // Read-only files go to the trash too.
        QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::WriteOwner);
        return QVariant(QFile::moveToTrash(f));
    });
    AddMethod(QStringLiteral("procedure renamefile(oldfile,newname:widestring);"), [](TScriptArgs& a) {
        // The result of the rename is dropped, so the script cannot tell whether it worked.
        QFile::rename(Arg(a, 0), Arg(a, 1));
        return QVariant();
    });
    AddMethod(QStringLiteral("function extractfilename(fichier:widestring):widestring;"), [](TScriptArgs& a) {
        const QString f = Arg(a, 0);
        return QVariant(f.mid(NameStart(f)));
    });
    AddMethod(QStringLiteral("function extractfilepath(fichier:widestring):widestring;"), [](TScriptArgs& a) {
        const QString f = Arg(a, 0);
        // The folder part keeps its trailing "/": "a/b.txt" gives "a/"; a bare name gives an empty
        // string.
        return QVariant(f.left(NameStart(f)));
    });
    AddMethod(QStringLiteral("function extractfileext(fichier:widestring):widestring;"), [](TScriptArgs& a) {
        const QString f = Arg(a, 0);
        const qsizetype dot = ExtStart(f);
        // The extension includes its dot, ".txt" for "a/b.txt", and is empty when the name has no
        // dot.
        return QVariant(dot < 0 ? QString() : f.mid(dot));
    });
}
