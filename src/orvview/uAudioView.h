#pragma once
// The controls that show the audio manager: the volume gauge, the volume slider and
// the status picture. They follow the manager's signals; the slider also sets the volume.
#include "orvpack/uAudioMan.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <functional>

class TCustomImageList;

// The gauge that shows the volume. The gauges live in the controls library, beside
// this one, so the binding is given as its operations.
struct TVolumeGaugeBinding {
    QPointer<QWidget> Gauge;
    std::function<void(int minValue, int maxValue, int alertValue)> SetRange;
    std::function<void(int progress)> SetProgress;
    std::function<void(bool muted)> SetMuted;  // optional
};

class TAudioView : public QObject {
    Q_OBJECT
public:
    explicit TAudioView(TAudioMan* man, QObject* parent = nullptr);
    ~TAudioView() override;

    TAudioMan* Man() const { return m_man; }

    void SetAudioGauge(const TVolumeGaugeBinding& gauge);
    QWidget* AudioGauge() const { return m_gauge.Gauge; }
    void SetAudioSlider(QAbstractSlider* slider);
    QAbstractSlider* AudioSlider() const { return m_slider; }
    void SetAudioImage(QLabel* image);
    QLabel* AudioImage() const { return m_image; }
    void SetAudioImages(TCustomImageList* images);
    TCustomImageList* AudioImages() const { return m_images; }

private:
    void ShowVolume(int volume, bool muted);
    void ShowStatus(TAudioStatus status);

    QPointer<TAudioMan> m_man;
    TVolumeGaugeBinding m_gauge;
    QPointer<QAbstractSlider> m_slider;
    QMetaObject::Connection m_sliderLink;
    QPointer<QLabel> m_image;
    QPointer<TCustomImageList> m_images;
};
