#pragma once
// TSRFichierBloc: a one-line block showing the list name of a file record.
#include "uBorderBloc.h"
#include "uSRFichiers.h"

class QLabel;

class TSRFichierBloc : public TBorderBloc {
    Q_OBJECT
public:
    explicit TSRFichierBloc(QWidget* parent = nullptr);

    static constexpr int DesignWidth = 300;
    static constexpr int DesignHeight = 20;

    QLabel* labListName = nullptr;
    const TSRFichier& Fichier() const { return m_fichier; }

    void SetSelected(bool selected) override;
    int GetNumero() const override { return m_fichier.Numero; }
    bool ReadFromSource(TBlocsSource* source) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Dress(bool selected);

    TSRFichier m_fichier;
    int m_dressed = -1;  // the look applied last: -1 none yet, else the selected flag
};
