// The preview above the navigation bar's position track: the track preview says
// which place the mouse is over, the frame preview decodes that place of the file
// shown, and the picture comes back with its time code.
#include "mainPlayer.h"

#include "catalogue/uVideoFichiers.h"
#include "controls/uNavBar.h"
#include "controls/uTrackPreview.h"
#include "orvpack/uFramePreview.h"
#include "orvpack/uTimerNavMan.h"

namespace {

// Slider values count units of 1024 × 100 ns.
qint64 ValueToMs(int value) { return qint64(value) * 1024 / 10000; }

} // namespace

void Tmainform::CreateTrackPreview()
{
    TrackPreview = new TTrackPreview(NavBar->tb);
    connect(TrackPreview, &TTrackPreview::Hovered, this, &Tmainform::PreviewAt);
}

void Tmainform::PreviewAt(int value)
{
    if (!m_current || m_current->Caption.isEmpty())
        return;
    if (!m_framePreview) {
        m_framePreview = std::make_unique<TFramePreview>();
        connect(m_framePreview.get(), &TFramePreview::PreviewReady, this,
                [this](const QString& file, qint64 ms, const QImage& image) {
                    const int hovered = TrackPreview->HoveredValue();
                    // A late picture of a place the mouse has left is not shown.
                    if (hovered < 0 || !m_current || file != m_current->Caption ||
                        ValueToMs(hovered) / TFramePreview::StepMs != ms / TFramePreview::StepMs)
                        return;
                    TrackPreview->ShowPicture(hovered, image,
                                              TTimerNavman::TimeCodeText(navman->FrameDuration(),
                                                                         ToMediaTime(ValueToMs(hovered) * 1000000)));
                });
    }
    m_framePreview->SetFile(m_current->Caption);
    m_framePreview->Request(ValueToMs(value));
}
