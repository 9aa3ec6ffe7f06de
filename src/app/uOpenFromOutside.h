#pragma once
// What reaches the main window from outside: the files and folders of the command
// line, of a drop and of a second start. Each path is listed through the file box's
// paste job (playlists are read) and, once listed, the first of them in the list's
// order is selected, so that it plays.
#include <QObject>
#include <QSet>
#include <QStringList>

class Tmainform;
class TBaseSRFichier;

class TOpenFromOutside : public QObject {
    Q_OBJECT
public:
    explicit TOpenFromOutside(Tmainform* form);

    // Lists one path (the apply of the main window's open action). Paths given while
    // an outside job runs are listed right after it, in one more job.
    void Open(const QString& path);
    // Applies the open action for each path, so that a macro records each one.
    void OpenAll(const QStringList& paths);
    // The catalogue is open: paths given before it was are listed now.
    void CatalogueOpened();
    // An outside job is running or waiting.
    bool Busy() const { return m_running || !m_pending.isEmpty(); }

signals:
    // The outside paths are listed; position is the selected one, -1 when no video
    // was listed.
    void Listed(int position);

private:
    void StartPending();
    void FileFound(TBaseSRFichier* rec);
    void JobEnded();

    Tmainform* m_form;
    QStringList m_pending;
    QSet<int> m_found;  // records listed by the outside jobs of this round
    bool m_running = false;
};
