#pragma once
// A script host that records registrations and calls them by procedure name.
#include "actions/uScriptHost.h"

#include <QMap>
#include <gtest/gtest.h>
#include <QStringList>

class FakeScriptHost : public TCustomScriptHost {
public:
    FakeScriptHost()
    {
        // The host's own registrations come first at each compilation.
        SetCompileHandler([](TCustomScriptHost* h) { h->AddMethod("function findnext:widestring;", {}); });
    }
    QStringList declarations;
    QMap<QString, TScriptMethod> methods;

    // Takes the text after the first space and stops at the first character that is not a letter,
    // digit or underscore, then lowercases it: "procedure setFullScreen(const ...)" gives
    // "setfullscreen".
    static QString nameOf(const QString& decl)
    {
        const QString rest = decl.section(' ', 1);
        int end = 0;
        while (end < rest.size() && (rest[end].isLetterOrNumber() || rest[end] == '_'))
            ++end;
        return rest.left(end).toLower();
    }
    bool AddMethod(const QString& declaration, TScriptMethod method) override
    {
        const QString n = nameOf(declaration);
        // A second declaration with a name already taken is refused and left out of both records.
        if (methods.contains(n))
            return false;
        declarations.append(declaration);
        methods.insert(n, method);
        return true;
    }
    bool AddConstant(const QString&, const QString&, const QVariant&) override { return true; }
    bool AddType(const QString&, const QString&) override { return true; }

    void Compile()
    {
        declarations.clear();
        methods.clear();
        RunCompileHandler();
    }
    void Call(const QString& name, TScriptArgs args = {})
    {
        auto m = methods.value(name.toLower());
        ASSERT_TRUE(m) << name.toStdString();
        m(args);
    }
};
