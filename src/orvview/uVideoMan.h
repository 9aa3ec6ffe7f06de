#pragma once
// The video manager: the presenter plus what concerns the video stream itself, the
// no-video status panel, the video format reports with the picture's display aspect,
// the video decoder preferences and the frames notifier among the extra filters.
#include "orvpack/uDecoders.h"
#include "orvpack/uVideoData.h"
#include "uWindowLessMan.h"

#include <QLabel>
#include <functional>

template <class C>
class TActionTable;

using TNotifyStringEvent = std::function<void(const QString& notifystring)>;
using TNotifyVideodataEvent = std::function<void(const TVideoData& fData)>;
using TErrorPanelEvent = std::function<QString()>;

enum TVideoState { NoVideo, Video };

// The status text control. Markup texts are shown by the controls library, above this
// one: the program gives its markup control here; without one a label shows the text.
struct TStatusTextBinding {
    std::function<QWidget*()> Create;                                 // parentless
    std::function<void(QWidget* control, const QString& markup)> SetMarkup;
};

class TVideoMan : public TWindowLessMan {
    Q_OBJECT
public:
    explicit TVideoMan(QObject* owner = nullptr, const TStatusTextBinding& statusText = {});
    ~TVideoMan() override;

    TNopeAction* naNextDecoderVideo = nullptr;

    int leHeight = 32;
    TNotifyStringEvent OnNotifyVideoFormat;
    TNotifyVideodataEvent OnNotifyVideoData;
    TNotifyStringEvent OnNotifyVideoDecoder;
    TErrorPanelEvent OnNoVideoStream;

    TVideoState VideoState() const { return m_state; }
    const TVideoData& LastVideoData() const { return m_last; }
    QWidget* StatusText() const { return m_statusText; }
    QLabel* StatusPicture() const { return m_statusPicture; }
    TDecoderMan* DecoderMan() const { return m_decoders.get(); }
    TFilterRec* FramesNotifierRec() const { return m_framesRec; }

    void SetWindow(QWidget* control) override;
    void ShowVideo();
    void ShowNoVideo();
    void RepaintAll() override;
    void DisplayResize() override;

    // The display aspect of a description, by its aspect kind.
    static TPoint AspectOf(const TVideoData& d);

    bool LoadDecoderPreferences(TOrvalisPreferences* prefs);
    bool SaveDecoderPreferences(TOrvalisPreferences* prefs);

    void WndProc(TMessage& message) override;

    static QPixmap NoVideoPicture();

protected:
    void CreateStatusControls() override;
    bool PictureShown() const override { return m_state == Video; }

private:
    static const TActionTable<TVideoMan>& ActionTable();
    void NextDecoder();

    TVideoState m_state = NoVideo;
    TVideoData m_last;
    TStatusTextBinding m_binding;
    QPointer<QWidget> m_statusText;
    QPointer<QLabel> m_statusPicture;
    std::unique_ptr<TDecoderMan> m_decoders;
    TFilterRec* m_framesRec = nullptr;
};
