// The main window's status bar and the layout of its parts.
#include "mainPlayer.h"

#include "actions/uImageList.h"
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "actions/uSavePrefs.h"
#include "actions/uScriptAction.h"
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uDataVue.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uSRFichierBloc.h"
#include "catalogue/uVideoFichiers.h"
#include "controls/uGaugeVolume.h"
#include "controls/uLinkEdit.h"
#include "controls/uNavBar.h"
#include "controls/uOrvControls.h"
#include "controls/uOrvImages.h"
#include "controls/uWideDialogEdit.h"
#include "orvpack/uAudioMan.h"
#include "orvpack/uDecoders.h"
#include "orvpack/uGrapheMan.h"
#include "orvpack/uTimerNavMan.h"
#include "orvview/uVideoMan.h"
#include "platform/uFolders.h"
#include "platform/uHive.h"
#include "scripting/uOrvScript.h"
#include "scripting/uScriptForm.h"
#include "uAboutFrame.h"
#include "catalogue/uExif.h"
#include "uAppColors.h"
#include "uAppLog.h"
#include "uBaseCommon.h"
#include "uDesktopPlayer.h"
#include "uHardwareDecoders.h"
#include "uHelpPages.h"
#include "uMainActions.h"
#include "uMainPopupMenu.h"
#include "uMainStatusBar.h"
#include "uOpenFromOutside.h"
#include "uOptionsFrame.h"
#include "uOrvAppliMan.h"
#include "uBuildThread.h"
#include "uStoreGuard.h"
#include "uVideoFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

QString Tmainform::CountsText() const { return StatusBar->PanelText(m_countsPanel); }
QString Tmainform::MessageText() const { return StatusBar->PanelText(m_messagePanel); }
void Tmainform::SetCountsText(const QString& text) { StatusBar->SetPanelText(m_countsPanel, text); }
void Tmainform::SetMessageText(const QString& text) { StatusBar->SetPanelText(m_messagePanel, text); }

void Tmainform::SetStatusMode(TStatusMode mode)
{
    m_statusMode = mode;
    StatusBar->update();
}

void Tmainform::RefreshCounts(int listCount)
{
    // A negative listCount means none was given: the file box's count is used when it has a
    // connection, else 0. For example, RefreshCounts(-1) with no connection shows 0 listed.
    const int n = listCount >= 0 ? listCount : box->Connection() ? box->Count() : 0;
    SetCountsText(BlocsCountsText(Bframe->Selection().Count(), n));
}

int Tmainform::ViewedCount() const
{
    // The view counts the file box's own list, with the same condition.
    return box->Connection() ? Bframe->Total() : 0;
}

// The message panel gets navy text while playing and a money-green background while busy, and is
// otherwise black on button face. The counts panel is always italic. Bold is always off, and the
// text is centred on one line.
void Tmainform::DrawPanel(QPainter& p, int index, const QRect& r)
{
    QColor back = ToQColor(clBtnFace), fore = ToQColor(clBlack);
    QFont f = StatusBar->font();
    f.setBold(false);
    if (index == m_messagePanel) {
        if (m_statusMode == smPlaying)
            fore = ToQColor(clNavy);
        else if (m_statusMode == smBusy)
            back = ToQColor(clMoneyGreen);
    } else {
        f.setItalic(true);
    }
    p.fillRect(r, back);
    p.setFont(f);
    p.setPen(fore);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, StatusBar->PanelText(index));
}

void Tmainform::LayoutWindow()
{
    const int w = width(), h = height();
    // The view bar is a fixed 41 pixels high across the top, the status bar sits at the bottom,
    // and the other parts start 2 pixels below the view bar.
    ViewBar->setGeometry(0, 0, w, 41);
    StatusBar->setGeometry(0, h - StatusBar->height(), w, StatusBar->height());
    const int top = ViewBar->height() + 2;
    const int dataW = DataFrame->width();
    const int navH = NavBar->height();

    // Each panel's text follows its role when the sides swap.
    const int counts = m_videoRight ? 0 : 1;
    // Both texts are read before the indices change and written back after, so each text moves
    // with its role. The two indices always stay 0 and 1: with the video on the right, counts is
    // panel 0 and the message is panel 1.
    if (counts != m_countsPanel) {
        const QString c = CountsText(), m = MessageText();
        m_countsPanel = counts;
        m_messagePanel = 1 - counts;
        SetCountsText(c);
        SetMessageText(m);
    }
    int videoX, videoW, sideX;
    // Video on the right: with w=1000 and dataW=300, the side column is at x 2, videoX=304 and
    // videoW=694, leaving 2 pixels at the right edge. Panel 0 is fixed at 320 pixels.
    if (m_videoRight) {
        sideX = 2;
        videoX = dataW + 4;
        videoW = w - 2 - videoX;
        StatusBar->SetPanelWidth(0, 320);
    } else {
        // Video on the left: with w=1000 and dataW=300, sideX=698 and the video spans 2 to 696, a
        // 2-pixel gap before the column. Panel 0 gets w-324, here 676.
        sideX = w - dataW - 2;
        videoX = 2;
        videoW = w - 6 - dataW;
        StatusBar->SetPanelWidth(0, w - 324);
    }
    DataFrame->move(sideX, top);
    const int bTop = top + DataFrame->height();
    // The block frame keeps its width and fills from under the data frame to 2 pixels above the
    // status bar. std::max keeps the heights at 0 or more when the window is too small.
    Bframe->setGeometry(sideX, bTop, Bframe->width(), std::max(0, h - bTop - StatusBar->height() - 2));
    VideoFrame->setGeometry(videoX, top, std::max(0, videoW), std::max(0, h - top - StatusBar->height() - navH));
    // The video frame leaves navH below it. bottom() is its last pixel row, so +1 puts the bar
    // just under it, centred on the video's width.
    NavBar->move(videoX + (videoW - NavBar->width()) / 2, VideoFrame->geometry().bottom() + 1);
    GaugeVolume->move(NavBar->x() - 60, NavBar->y() + 48);
    // The side pages cover the full width between the view bar and the status bar.
    am->SetPagesArea(QRect(0, ViewBar->height(), w, std::max(0, h - ViewBar->height() - StatusBar->height())));
    StatusBar->update();
}
