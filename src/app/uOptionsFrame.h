#pragma once
// The options page: four tabs whose edits, check boxes and radio groups set the
// actions of the main window, the data module and the preferences.
#include <QFrame>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class TWideDirectoryEdit;
class TWideFileEdit;

class TOptionsFrame : public QFrame {
    Q_OBJECT
public:
    explicit TOptionsFrame(QWidget* parent = nullptr);

    QTabWidget* pc = nullptr;
    // "Préférences"
    QGroupBox* rgPrefs = nullptr;
    QButtonGroup* rgPrefsButtons = nullptr;
    // "Fichiers"
    TWideFileEdit* feBase = nullptr;
    TWideFileEdit* feExifTool = nullptr;
    QLineEdit* edExtensions = nullptr;
    // "Dossiers"
    TWideDirectoryEdit* deOuvrir = nullptr;
    TWideDirectoryEdit* deFavori = nullptr;
    QCheckBox* cbPrivateFilters = nullptr;
    TWideDirectoryEdit* dePrivate = nullptr;
    // "Hardware Acceleration"
    QGroupBox* rgHWDecoder = nullptr;
    QButtonGroup* rgHWDecoderButtons = nullptr;
    QCheckBox* cbCuvidDxva = nullptr;

    // Shows a value without raising the page's own events.
    void ShowPrefsMode(int index);
    // The button of a stored hardware choice (older values show as their family).
    void ShowHWDecoder(int index);
    // Greys the hardware choices whose decoders GStreamer lacks here, with the reason.
    void RefreshHWDecoders();
    // The reason shown under a hardware choice; empty when it can be used.
    QString HWDecoderReason(int value) const;
    void ShowCuvidDxva(bool on);
    void ShowUsePrivateFilters(bool on);
    void ShowFile(TWideFileEdit* edit, const QString& file);
    void ShowFolder(TWideDirectoryEdit* edit, const QString& folder);
    void ShowExtensions(const QString& text);

    // What the user chose on the page.
    std::function<void(int index)> OnPrefsMode;
    std::function<void(int index)> OnHWDecoder;
    std::function<void(bool on)> OnCuvidDxva;
    std::function<void(bool on)> OnUsePrivateFilters;
    std::function<void(const QString& file)> OnBaseFile, OnExifToolFile;
    std::function<void(const QString& folder)> OnOuvrirFolder, OnFavoriFolder, OnPrivateFolder;
    std::function<void(const QString& text)> OnExtensions;

private:
    bool m_showing = false;
};
