#pragma once
// Toolbar controls: the bar that lines up its buttons with stretching spacers, and the
// two image buttons that take caption, hint, image, enabled and checked state from
// one of our actions. The buttons watch the action through its change events, which
// arrive even when its checked state is set with signals blocked.
#include "actions/uImageList.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <functional>

class QAction;
class TCustomImageList;

enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// An invisible spacer of the bar; with AutoSeparation it takes the free width.
class TOrvSeparator : public QFrame {
    Q_OBJECT
public:
    explicit TOrvSeparator(QWidget* parent = nullptr);
    // A designer wants to see the spacer; the running program does not.
    bool Designing() const { return m_designing; }
    void SetDesigning(bool designing);

private:
    bool m_designing = false;
};

class TOrvBar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int ButtonHeight READ ButtonHeight WRITE SetButtonHeight)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(int ButtonMargin READ ButtonMargin WRITE SetButtonMargin)
    Q_PROPERTY(int ButtonTop READ ButtonTop WRITE SetButtonTop)
    Q_PROPERTY(int ButtonSpacing READ ButtonSpacing WRITE SetButtonSpacing)
    Q_PROPERTY(int ButtonMinWidth READ ButtonMinWidth WRITE SetButtonMinWidth)
    Q_PROPERTY(bool Autosize READ Autosize WRITE SetAutosize)
    Q_PROPERTY(bool AutoSeparation READ AutoSeparation WRITE SetAutoSeparation)
public:
    explicit TOrvBar(QWidget* parent = nullptr);
    ~TOrvBar() override;

    int ButtonHeight() const { return m_buttonHeight; }
    int ButtonWidth() const { return m_buttonWidth; }  // kept, but each button keeps its own width
    int ButtonMargin() const { return m_buttonMargin; }
    int ButtonTop() const { return m_buttonTop; }
    int ButtonSpacing() const { return m_buttonSpacing; }
    int ButtonMinWidth() const { return m_buttonMinWidth; }
    TAlignment Alignment() const { return m_alignment; }
    bool Autosize() const { return m_autosize; }
    bool AutoSeparation() const { return m_autoSeparation; }
    void SetButtonHeight(int v);
    void SetButtonWidth(int v);
    void SetButtonMargin(int v);
    void SetButtonTop(int v);
    void SetButtonSpacing(int v);
    void SetButtonMinWidth(int v);
    void SetAlignment(TAlignment v);
    void SetAutosize(bool v);
    void SetAutoSeparation(bool v);

    // Controls in layout order. Children join at the end when they are added; the
    // alignment pass then orders them by their left edge.
    QList<QWidget*> Controls() const;
    QWidget* LastInserted() const { return m_lastInserted; }

    // Orders the tracked controls by (left, previous order), writes each one's former
    // index into its "Tag" property, then lays them out. Runs on resize and whenever a
    // tracked control is shown, hidden or resized.
    void AlignControls();
    void LayoutButtons();

    QSize sizeHint() const override;

protected:
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setAndLayout(int& field, int v);
    void scheduleAlign();

    QList<QPointer<QWidget>> m_controls;
    QPointer<QWidget> m_lastInserted;
    bool m_inLayout = false;
    bool m_inAlign = false;
    bool m_alignPending = false;
    int m_buttonHeight = 28, m_buttonWidth = 28, m_buttonMargin = 0, m_buttonTop = 4;
    int m_buttonSpacing = 0, m_buttonMinWidth = 0;
    TAlignment m_alignment = taLeftJustify;
    bool m_autosize = false, m_autoSeparation = false;
};

class TOrvImgSpeedButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QAction* Action READ Action WRITE SetAction)
    Q_PROPERTY(bool LinkCaption READ LinkCaption WRITE SetLinkCaption)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int HotTrackImageIndex READ HotTrackImageIndex WRITE SetHotTrackImageIndex)
    Q_PROPERTY(bool HotTrack READ HotTrack WRITE SetHotTrack)
    Q_PROPERTY(bool OwnClick READ OwnClick WRITE SetOwnClick)
public:
    explicit TOrvImgSpeedButton(QWidget* parent = nullptr);

    QAction* Action() const { return m_action; }
    void SetAction(QAction* action);
    bool LinkCaption() const { return m_linkCaption; }
    void SetLinkCaption(bool link);
    QString OwnCaption() const { return m_ownCaption; }
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    // What a loaded form does once its properties are read.
    void Loaded() { m_ownCaption = text(); }

    TCustomImageList* Images() const { return m_images; }
    void SetImages(TCustomImageList* images);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    int HotTrackImageIndex() const { return m_hotIndex; }
    void SetHotTrackImageIndex(int index);
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool on);

    // A click runs OnClick when it is set, instead of the action; with OwnClick the
    // click runs neither and is left to whoever listens to clicked().
    std::function<void(QObject* Sender)> OnClick;
    bool OwnClick() const { return m_ownClick; }
    void SetOwnClick(bool own) { m_ownClick = own; }

    // Applies the action's caption (per LinkCaption), hint, image, enabled, checked
    // and visible state.
    void ActionChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void clickedByUser();
    void showCaption(const QString& caption);
    void refreshImage();

    QPointer<QAction> m_action;
    bool m_linked = false;
    bool m_linkCaption = false;
    QString m_ownCaption;
    QPointer<TCustomImageList> m_images;
    int m_imageIndex = -1;
    int m_hotIndex = -1;
    bool m_hotTrack = false;
    bool m_hot = false;
    bool m_ownClick = false;
};

class TOrvButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QAction* Action READ Action WRITE SetAction)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
public:
    // The message the button posts itself to fix its caption once the link has written it.
    static constexpr int kCaptionMessage = 30233;

    explicit TOrvButton(QWidget* parent = nullptr);

    QAction* Action() const { return m_action; }
    void SetAction(QAction* action);
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool show);
    QString RememberedCaption() const { return m_caption; }

    TCustomImageList* Images() const { return m_images; }
    void SetImages(TCustomImageList* images);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);

    std::function<void(QObject* Sender)> OnClick;

    void ActionChange();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void postCaptionMessage();
    void clickedByUser();
    void refreshImage();

    QPointer<QAction> m_action;
    bool m_showCaption = false;
    QString m_caption;
    QPointer<TCustomImageList> m_images;
    int m_imageIndex = -1;
};
