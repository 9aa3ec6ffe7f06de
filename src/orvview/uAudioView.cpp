/*
 * Keeps the audio controls in step with an audio manager. The constructor connects the manager's
 * volume and status signals to ShowVolume and ShowStatus, and each setter stores its control and
 * then brings it up to date at once. The slider is the only control that writes back to the
 * manager. Its connection is kept in m_sliderLink so that a new slider or the destructor can drop
 * it. ShowVolume blocks the slider's signals while moving it, so a shown volume never comes back
 * as a SetVolume call.
 */
#include "uAudioView.h"

#include "actions/uImageList.h"

TAudioView::TAudioView(TAudioMan* man, QObject* parent) : QObject(parent), m_man(man)
{
    connect(man, &TAudioMan::VolumeShown, this, &TAudioView::ShowVolume);
    connect(man, &TAudioMan::StatusShown, this, &TAudioView::ShowStatus);
}

TAudioView::~TAudioView()
{
    if (m_sliderLink)
        disconnect(m_sliderLink);
}

void TAudioView::SetAudioGauge(const TVolumeGaugeBinding& gauge)
{
    m_gauge = gauge;
    if (m_gauge.Gauge && m_gauge.SetRange) {
        // The alert value sits above the scale, so the alert colour never shows.
        m_gauge.SetRange(0, TAudioMan::kVolumeMax, 11000);
    }
    if (m_man)
        ShowVolume(m_man->Volume(), m_man->Muted());
}

void TAudioView::SetAudioSlider(QAbstractSlider* slider)
{
    // The old link is dropped before anything else, so passing a null slider simply disconnects
    // the previous one.
    if (m_sliderLink)
        disconnect(m_sliderLink);
    m_slider = slider;
    if (!slider || !m_man)
        return;
    slider->setRange(0, TAudioMan::kVolumeMax);
    slider->setValue(m_man->Volume());
    // The lambda captures the QPointer and checks it on each call, so a destroyed manager is not
    // called. Using the manager as context also ends the connection when the manager is destroyed.
    m_sliderLink = connect(slider, &QAbstractSlider::valueChanged, m_man, [man = m_man](int v) {
        if (man)
            man->SetVolume(v);
    });
}

void TAudioView::SetAudioImage(QLabel* image)
{
    m_image = image;
    // The picture starts from asNoAudio, which is set through the manager rather than painted
    // here.
    if (m_man)
        m_man->ShowStatus(asNoAudio);
}

void TAudioView::SetAudioImages(TCustomImageList* images)
{
    m_images = images;
    if (m_man)
        m_man->ShowStatus(asNoAudio);
}

void TAudioView::ShowVolume(int volume, bool muted)
{
    if (m_gauge.Gauge && m_gauge.SetProgress)
        m_gauge.SetProgress(volume);
    if (m_gauge.Gauge && m_gauge.SetMuted)
        m_gauge.SetMuted(muted);
    if (m_slider && m_slider->value() != volume) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(volume);
    }
}

void TAudioView::ShowStatus(TAudioStatus status)
{
    if (!m_image)
        return;
    m_image->clear();
    if (m_images) {
        // Maps each TAudioStatus value to its icon index in the image list. Status 1 shows icon 2,
        // and status 2 shows icon 1.
        static constexpr int kIndex[] = {0, 2, 1, 3, 4};  // by TAudioStatus
        const QIcon icon = m_images->Icon(kIndex[status]);
        // A missing icon leaves the label cleared rather than still showing the previous picture.
        if (!icon.isNull())
            m_image->setPixmap(icon.pixmap(22, 22));
    }
}
