#pragma once
// The graph manager that also reports DV recording dates, time codes and scene
// boundaries found by the video observer.
#include "uDVFrame.h"
#include "uGrapheMan.h"

using TDVcodeEvent = std::function<void(const QString& aDateCodeStr, const QString& aTimecodeStr)>;
using TSceneEvent = std::function<void(const TDVframeData& aframeData)>;

class TDVMan : public TGrapheMan {
    Q_OBJECT
public:
    explicit TDVMan(QObject* owner = nullptr);
    ~TDVMan() override;

    QString NoDatecodeStr = QStringLiteral("  -  ");
    QString NoTimecodeStr = QStringLiteral("  -  ");

    TDVcodeEvent OnDVcode;
    TSceneEvent OnSceneStart, OnSceneEnd;

    void WndProc(TMessage& message) override;

protected:
    // A boundary found in the current chain, before the events are raised.
    virtual void SceneFound(const TDVframeData& frame, bool end);

private:
    bool m_reporting = false;
};

