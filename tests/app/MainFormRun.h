#pragma once
// A main window over a program folder of the test's own: no arguments, no preference
// questions, and any error shown to the user fails the test.
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "app/mainPlayer.h"
#include "catalogue/uBaseCommon.h"

#include <gtest/gtest.h>

#include <QString>
#include <memory>

struct TMainFormRun {
    explicit TMainFormRun(const QString& folder)
    {
        form = std::make_unique<Tmainform>();
        base = std::make_unique<TBaseCommon>();
        form->SetBaseCommon(base.get());
        form->gp->SetProgramFolder(folder + "/");
        form->sw->SetArguments({});
        form->ShowError = [](const QString&, const QString& text) { ADD_FAILURE() << text.toStdString(); };
        form->gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
    }
    ~TMainFormRun()
    {
        // The window goes before the data module it was given.
        form.reset();
        base.reset();
    }
    std::unique_ptr<Tmainform> form;
    std::unique_ptr<TBaseCommon> base;
};
