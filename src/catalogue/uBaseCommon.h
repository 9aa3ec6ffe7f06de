#pragma once
// The data module: the catalogue connection and the action that names its file.
#include "actions/uOrvActionList.h"
#include "catalogue/uBase.h"

#include <QObject>
#include <functional>

class TBaseCommon;
class TWidestringAction;

// The module's own action list: one action, the catalogue file.
class TBaseCommonActions : public TOrvActionList {
    Q_OBJECT
public:
    explicit TBaseCommonActions(TBaseCommon* module);

    TBaseCommon* Module = nullptr;
    TWidestringAction* waFichierBase = nullptr;

    bool Designing() const { return false; }
};

class TBaseCommon : public QObject {
    Q_OBJECT
public:
    explicit TBaseCommon(QObject* owner = nullptr);
    ~TBaseCommon() override;  // closes the connection

    TBaseCommonActions* al = nullptr;

    // The user's application data + "Cinelune/Cinelune.db3".
    static QString DefaultCatalogueFile();

    sqlite3* Connection() const { return m_conn.get(); }
    QString CatalogueFile() const { return m_file; }

    // Whether path can serve as a catalogue (its folder can be made, the file opened
    // and read as a database), without touching the open one; why tells what failed.
    static bool CanOpen(const QString& path, QString& why);

    // Called after each opening with the new connection (null when opening failed).
    std::function<void(sqlite3* db, const QString& path)> OnCatalogueOpened;
    // Called before the connection is closed or replaced, so its users let it go.
    std::function<void()> OnCatalogueClosing;

    // What applying waFichierBase does: the catalogue at path replaces the open one.
    void OpenCatalogueFileFor(const QString& path);

private:
    TDbConnection m_conn;
    QString m_file;
};
