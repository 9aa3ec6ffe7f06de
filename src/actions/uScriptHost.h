#pragma once
// What actions and action lists need of the script host: the registration calls made
// during a compilation, and the compile handler that lists chain in front of it.
// The script host of the scripting library implements it over the Pascal engine.
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

// Arguments of a registered routine, in declaration order. Values: integers as qint64,
// floats as double, booleans as bool, strings and chars as QString, open arrays as
// QVariantList. A routine writes var/out parameters back into its list; its return
// value is the function result (ignored for procedures).
using TScriptArgs = QVariantList;
using TScriptMethod = std::function<QVariant(TScriptArgs& args)>;

class TCustomScriptHost : public QObject {
    Q_OBJECT
public:
    using TCompileHandler = std::function<void(TCustomScriptHost* sender)>;

    explicit TCustomScriptHost(QObject* parent = nullptr) : QObject(parent) {}

    // Registration, valid while a compilation runs its compile handler. Each returns
    // false (and changes nothing) for a bad declaration or a duplicate name.
    virtual bool AddMethod(const QString& declaration, TScriptMethod method) = 0;
    virtual bool AddConstant(const QString& name, const QString& typeName, const QVariant& value) = 0;
    virtual bool AddType(const QString& name, const QString& pascalText) = 0;

    // The engine's registration callback. Lists save the current one and install their
    // own, which calls the saved one first.
    TCompileHandler CompileHandler() const { return m_compile; }
    void SetCompileHandler(TCompileHandler h) { m_compile = std::move(h); }

protected:
    void RunCompileHandler()
    {
        if (m_compile)
            m_compile(this);
    }

private:
    TCompileHandler m_compile;
};
