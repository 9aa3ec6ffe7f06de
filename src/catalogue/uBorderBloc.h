#pragma once
// TBorderBloc: a block with a coloured border around an inner panel; the border
// turns yellow while the block is selected.
#include "uBloc.h"

class TBorderBloc : public TBloc {
    Q_OBJECT
public:
    explicit TBorderBloc(QWidget* parent = nullptr);

    static constexpr int DesignWidth = 320;
    static constexpr int DesignHeight = 240;
    static constexpr int BorderWidth = 4;

    QWidget* BorderShape = nullptr;
    QFrame* InnerPanel = nullptr;

    void SetSelected(bool selected) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
