// Turning a selection in the list into playback: the record is read, shown, checked
// on disk and handed to the build thread.
#include "mainPlayer.h"

#include "catalogue/uBlocsFrame.h"
#include "catalogue/uDataVue.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uVideoFichiers.h"
#include "controls/uGaugeVolume.h"
#include "controls/uNavBar.h"
#include "orvview/uVideoMan.h"
#include "platform/uFileSystem.h"
#include "uBuildThread.h"
#include "uMainActions.h"
#include "uVideoFrame.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString Tmainform::DrivePartOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        return fsys::MountPointOf(folder);
    // A removable disk that is not mounted: name the place it mounts at.
    static const QRegularExpression removable(
        QStringLiteral("^(/run/media/[^/]+/[^/]+|/media/[^/]+/[^/]+|/mnt/[^/]+)(/|$)"));
    const QRegularExpressionMatch m = removable.match(folder);
    if (m.hasMatch())
        return m.captured(1) + QLatin1Char('/');
    return fsys::MountPointOf(folder);
}

int Tmainform::SelectionSize() const
{
    return box->BlocsView() ? box->BlocsView()->Selection().Count() : 0;
}

void Tmainform::ShowCounts()
{
    ShowListCounts(box->Connection() ? box->Count() : 0);
}

void Tmainform::ShowListCounts(int n)
{
    const int s = SelectionSize();
    const bool shown = n != 0 && s != 0;
    if (!shown)
        VideoFrame->ShowMessage(n != 0 ? vmNoSelection : vmWelcome);
    VideoFrame->labFileName->setVisible(shown);
    NavBar->setVisible(shown);
    GaugeVolume->setVisible(shown);
    RefreshCounts(n);
}

bool Tmainform::IsOpenFile(const QString& file) const
{
    if (file.isEmpty() || file != m_build->Path() || !QFileInfo(file).isFile())
        return false;
    // Built or being built for this very path, and still what the video frame shows.
    if (m_build->Event().IsSet() || m_build->Building() || m_finishPhase != TFinishPhase::None)
        return true;
    const TVideoMessage shown = VideoFrame->Message();
    return file == m_shownFile && (shown == vmNone || shown == vmAudioOnly);
}

void Tmainform::SelectAndPlay(int position)
{
    // 1. The record at this position; without a row the current one stays.
    TFileBoxSource& view = box->View();
    if (box->Connection() && view.Open(position, -1))
        m_current->ReadFromSource(view);
    view.Close();
    const QString file = m_current->Caption;
    const int count = box->Connection() ? view.Count() : 0;

    // The record already open (a right click for the menu, a selection widened around
    // it) keeps its chain, its position and its play state.
    const bool open = count != 0 && SelectionSize() != 0 && IsOpenFile(file);
    // Otherwise the finish of the previous file, still waiting for its picture, is for
    // no one now.
    if (!open)
        CancelFinish();

    // 2. The data view and the counts.
    DataFrame->ShowRecord(*m_current);
    RefreshCounts();
    // The picture goes on in the separate window: its notice names this record.
    if (vidman->caExternalPreview->Checked())
        VideoFrame->NameInExternalNotice(QFileInfo(file).fileName());

    if (!open) {
        // 3. Nothing of the previous file shows meanwhile.
        VideoFrame->PanelVideo->hide();
        vidman->PreviewForm()->PanelVideoExterne->hide();
        VideoFrame->an->hide();
        NavBar->hide();
        GaugeVolume->hide();

        // 4. A message, or the build.
        if (count == 0) {
            VideoFrame->ShowMessage(vmWelcome);
        } else if (SelectionSize() == 0) {
            VideoFrame->ShowMessage(vmNoSelection);
        } else if (file.isEmpty() || !QFileInfo(file).isFile()) {
            // Nothing of the previous file may seem to describe this one.
            VideoFrame->labFileName->clear();
            SetMessageText(QString());
            SetStatusMode(smNormal);
            VideoFrame->ShowMessage(vmNotFound, m_current->ListName, DrivePartOf(file));
        } else {
            // The panel takes the picture's proportions; a quarter turn swaps them.
            const bool quarter = m_current->Rotation == 90 || m_current->Rotation == 270;
            VideoFrame->SetPictureSize(quarter ? m_current->Height : m_current->Width,
                                       quarter ? m_current->Width : m_current->Height);
            VideoFrame->labFileName->show();
            VideoFrame->ShowMessage(vmLoading, m_current->ListName);
            SetMessageText(QStringLiteral("En train de lire ") + file);
            SetStatusMode(smBusy);
            m_build->SetPath(file);
            m_build->Signal();
        }
    }

    // 5. The recording date: year, month, day.
    VideoFrame->SetPanels(m_current->Tome, m_current->Chapitre, m_current->Sequence);
}

// ---- Opening from outside and selecting in the list

void Tmainform::OpenPath(const QString& path)
{
    al->waOuvrir->SetValue(path);
}

void Tmainform::SelectRecord(int position)
{
    Bframe->SelectPosition(position);
}

int Tmainform::SelectedPosition() const
{
    return Bframe->Selection().Count() > 0 ? Bframe->Current() : -1;
}

const TBaseSRFichier* Tmainform::SelectedRecord() const
{
    const int position = SelectedPosition();
    if (position < 0) {
        m_selectedRecord.reset();
        return nullptr;
    }
    // Read again when the selection moved, or the list changed under it.
    const TintegerList& selection = Bframe->Selection();
    bool current = m_selectedRecord && m_selectedRecordAt == position;
    if (current) {
        current = false;
        for (int i = 0; i < selection.Count() && !current; ++i)
            current = selection[i] == m_selectedRecord->Numero;
    }
    if (!current) {
        m_selectedRecord = box->RecordAt(position);
        m_selectedRecordAt = position;
    }
    return m_selectedRecord.get();
}

bool Tmainform::SelectNeighbour(int delta)
{
    const int selected = SelectedPosition();
    const int target = selected + delta;
    if (selected < 0 || target < 0 || target >= box->Count())
        return false;
    SelectRecord(target);
    return true;
}
