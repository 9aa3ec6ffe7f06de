#pragma once
// The about page's contents: the program picture, its title and three markup texts
// (the credits and addresses, the warning, the closing link).
#include <QFrame>

class QLabel;
class TLinkEdit;

class TAboutFrame : public QFrame {
    Q_OBJECT
public:
    explicit TAboutFrame(QWidget* parent = nullptr);

    static constexpr int DesignWidth = 920;
    static constexpr int DesignHeight = 580;

    QLabel* Image1 = nullptr;
    QLabel* labTitre = nullptr;
    QLabel* Image2 = nullptr;
    QFrame* Bevel1 = nullptr;
    TLinkEdit* leInfos = nullptr;
    TLinkEdit* leAvertissement = nullptr;
    TLinkEdit* leClose = nullptr;
};
