#include "uOpenFromOutside.h"

#include "catalogue/uBaseSRFichiers.h"
#include "catalogue/uOrvFileBox.h"
#include "mainPlayer.h"
#include "uAppLog.h"

#include <QDir>
#include <QFileInfo>

TOpenFromOutside::TOpenFromOutside(Tmainform* form) : QObject(form), m_form(form)
{
    // Joins the main window's own handlers of the file box, which keep running first.
    TOrvFileBox* box = form->box;
    TFileFoundEvent found = box->OnOpenFileFound;
    box->OnOpenFileFound = [this, found](TBaseSRFichier* rec) {
        if (found)
            found(rec);
        FileFound(rec);
    };
    TOpenEvent end = box->OnOpenEnd;
    box->OnOpenEnd = [this, end] {
        if (end)
            end();
        JobEnded();
    };
}

void TOpenFromOutside::Open(const QString& path)
{
    if (path.trimmed().isEmpty())
        return;
    const QFileInfo info(QDir::current(), path);
    if (!info.exists()) {
        qCWarning(lcApp).noquote() << "cannot list" << path << ": no such file or folder";
        m_form->SetMessageText(QStringLiteral("Introuvable : ") + QDir::cleanPath(info.absoluteFilePath()));
        return;
    }
    m_pending << QDir::cleanPath(info.absoluteFilePath());
    if (!m_running)
        StartPending();
}

void TOpenFromOutside::OpenAll(const QStringList& paths)
{
    for (const QString& p : paths)
        m_form->OpenPath(p);
}

void TOpenFromOutside::CatalogueOpened()
{
    if (!m_running && !m_pending.isEmpty())
        StartPending();
}

void TOpenFromOutside::StartPending()
{
    // The command line may come before the catalogue opens: the paths wait for it.
    if (!m_form->box->Connection())
        return;
    const QStringList paths = m_pending;
    m_pending.clear();
    // The paste job stops the job that runs (its own end comes first), then ours runs.
    m_form->box->PastePaths(paths);
    m_running = true;
}

void TOpenFromOutside::FileFound(TBaseSRFichier* rec)
{
    if (m_running && rec && rec->Numero > 0)
        m_found.insert(rec->Numero);
}

void TOpenFromOutside::JobEnded()
{
    if (!m_running)
        return;
    m_running = false;
    if (!m_pending.isEmpty()) {
        StartPending();
        return;
    }
    const int position = m_form->box->FirstPositionOf(m_found);
    m_found.clear();
    if (position >= 0)
        m_form->SelectRecord(position);
    emit Listed(position);
}
