// Decoder links in the preferences: one sub-section per link ("dc0", "dc1", ...).
#include "actions/uPreferences.h"
#include "uDecoders.h"

bool TDecoderLinks::SaveToPrefs(TOrvalisPreferences* prefs)
{
    if (!prefs)
        return false;
    bool ok = true;
    // The section number follows the link's position, so skipped links leave gaps such as dc0,
    // dc2.
    for (size_t i = 0; i < m_links.size(); ++i) {
        const TDecoderLink& l = m_links[i];
        // Elements of the program itself are not decoders a user picks.
        if (!l.Record || l.Record->Kind == fkInstance)
            continue;
        // A section that cannot be opened fails the save, but the remaining links are still
        // written.
        if (!prefs->OpenKey(QStringLiteral("dc") + QString::number(i))) {
            ok = false;
            continue;
        }
        // &= keeps writing after a failed write and reports the failure at the end.
        ok &= prefs->WriteString(QStringLiteral("majortype"), ClsidText(l.Major));
        ok &= prefs->WriteString(QStringLiteral("subtype"), ClsidText(l.Subtype));
        ok &= prefs->WriteString(QStringLiteral("formattype"), ClsidText(l.Format));
        ok &= prefs->WriteString(QStringLiteral("decoderguid"), ClsidText(l.Record->Clsid));
        ok &= prefs->WriteString(QStringLiteral("name"), l.Record->Name);
        ok &= prefs->WriteBool(QStringLiteral("Private"), l.Record->Kind == fkPrivate);
        prefs->CloseKey();
    }
    return ok;
}

bool TDecoderLinks::LoadFromPrefs(TOrvalisPreferences* prefs)
{
    if (!prefs)
        return false;
    QStringList sections;
    // Every section name returned is tried, whatever it is called.
    if (!prefs->GetKeyNames(sections))
        return false;
    for (const QString& name : sections) {
        if (!prefs->OpenKey(name))
            continue;
        QUuid major, subtype, format, id;
        // All four ids must parse; && stops at the first that fails, and the section is then
        // skipped.
        const bool converted = ClsidFromText(prefs->ReadString(QStringLiteral("majortype"), QString()), major)
                               && ClsidFromText(prefs->ReadString(QStringLiteral("subtype"), QString()), subtype)
                               && ClsidFromText(prefs->ReadString(QStringLiteral("formattype"), QString()), format)
                               && ClsidFromText(prefs->ReadString(QStringLiteral("decoderguid"), QString()), id);
        const QString recName = prefs->ReadString(QStringLiteral("name"), QString());
        const uint8_t kind = prefs->ReadBool(QStringLiteral("Private"), false) ? fkPrivate : fkRegistered;
        // The key is closed before the skip, so a bad section does not leave it open.
        prefs->CloseKey();
        if (!converted)
            continue;
        // A matching record is reused; otherwise one is made from the saved name and kind.
        TFilterRec* rec = FindRecord(id, recName, kind);
        if (!rec)
            rec = NewFilterRec(id, recName, kind);
        SetLink(major, subtype, format, rec);
    }
    return true;
}
