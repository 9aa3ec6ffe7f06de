#pragma once
// TDataVue: what is known of the selected record, as a short Exif summary or in full,
// with the record's name on top and its sibling files (.scn, .srt) below. A small
// "Exif" panel switches between the two views.
#include <QFrame>
#include <functional>

class QLabel;
class TLinkEdit;
class TBaseVideoFichier;

class TDataVue : public QFrame {
    Q_OBJECT
public:
    explicit TDataVue(QWidget* parent = nullptr);

    static constexpr int DesignWidth = 320;
    static constexpr int DesignHeight = 260;

    TLinkEdit* leLimitedExif = nullptr;
    TLinkEdit* leFullExif = nullptr;
    QLabel* ExifPanel = nullptr;

    // Fills both views from a record.
    void ShowRecord(const TBaseVideoFichier& record);
    // Empties both views.
    void ClearView();
    // Shows the full view (true) or the summary (false).
    void SetFullExif(bool full);
    bool FullExif() const { return m_full; }

    // A click on the Exif panel; the owner toggles the full-view setting.
    std::function<void()> OnExifPanelClick;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_full = false;
};
