#pragma once
// The video frame of the main window: the file label across the top, the message
// panel with its two-frame animation, the panel the picture is embedded in, the
// notice shown while the picture plays in the separate window, and the small status
// bar with the recording date of the selected file.
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <functional>

class TLinkEdit;

// The messages of the message panel.
enum TVideoMessage {
    vmNone = -1,
    vmWelcome,
    vmNoSelection,
    vmCannotRead,
    vmAudioOnly,
    vmLoading,
    vmNotFound,
    vmCannotPlay,
};

// Three panels in the info colour; the first two are sized by the frame.
class TVideoStatusBar : public QFrame {
    Q_OBJECT
public:
    explicit TVideoStatusBar(QWidget* parent = nullptr);
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Arrange();
    QLabel* m_panels[3];
    int m_widths[2] = {100, 100};
};

// The two pictures of the loading animation, turned every 500 ms while shown.
class TFrameAnimation : public QLabel {
    Q_OBJECT
public:
    explicit TFrameAnimation(QWidget* parent = nullptr);
    static constexpr int kInterval = 500;
    int CurrentFrame() const { return m_frame; }
    bool Running() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Turn();
    QPixmap m_frames[2];
    int m_frame = 0;
    QTimer m_timer;
};

class TVideoFrame : public QFrame {
    Q_OBJECT
public:
    explicit TVideoFrame(QWidget* parent = nullptr);

    QLabel* labFileName = nullptr;
    TFrameAnimation* an = nullptr;
    TLinkEdit* rxVue = nullptr;
    QWidget* PanelVideo = nullptr;
    TVideoStatusBar* sbVideo = nullptr;
    TLinkEdit* leExternalPreview = nullptr;

    // The markup of a message; listName is the record's list name (shown in lower
    // case), drive the place the file should be on (not-found message).
    static QString MessageMarkup(TVideoMessage message, const QString& listName = QString(),
                                 const QString& drive = QString());
    // Shows a message in the message panel, hiding the embedded picture.
    void ShowMessage(TVideoMessage message, const QString& listName = QString(), const QString& drive = QString());
    // Hides the message panel and the animation.
    void HideMessage();
    TVideoMessage Message() const { return m_message; }

    // The three panels: their idle texts, or the recording date of a record.
    void SetIdlePanels();
    void SetPanels(const QString& tome, const QString& chapitre, const QString& sequence);

    // The picture's proportions (the record's width and height) that shape the
    // embedded panel.
    void SetPictureSize(int width, int height);
    QSize PictureSize() const { return m_picture; }
    // The rectangle the picture and the message panel are centred in.
    QRect VideoArea() const;
    // The largest rectangle of width x height proportions centred in area: the whole
    // area when both are 0, an empty width or height when only one of them is.
    static QRect FitRect(const QRect& area, int width, int height);

    // The separate window's notice, centred on the embedded panel: fileName is the
    // file name part of the record's path.
    void ShowExternalNotice(const QString& fileName);
    void HideExternalNotice();
    // The notice names another record, where it stands.
    void NameInExternalNotice(const QString& fileName);
    static QString ExternalNoticeMarkup(const QString& fileName);
    // A link of the notice was clicked ("retour").
    std::function<void(const QString& link)> OnExternalLink;

    void LayoutFrame();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void CentreNotice();
    TVideoMessage m_message = vmNone;
    QSize m_picture;
};
