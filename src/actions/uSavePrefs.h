#pragma once
// The exit dialog: asked at close when no storage mode has been chosen yet.
#include "uPreferences.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TSavePrefsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSavePrefsForm(QWidget* parent = nullptr);

    static const QString MarkupText;
    // Until the markup control exists the text is shown plainly: tags dropped, <br> a new line.
    static QString PlainText(const QString& markup);

    TSavePreferences ChosenMode = spNone;
    bool Chosen = false;  // a button was pressed
    void Reset();          // before each showing

    QLabel* Texte = nullptr;
    QPushButton* NormalBtn = nullptr;
    QPushButton* PortableBtn = nullptr;
    QPushButton* AucunBtn = nullptr;

private:
    QPushButton* MakeButton(const char* name, const QString& caption, const QString& hint,
                            const QRect& geometry, TSavePreferences mode);
};
