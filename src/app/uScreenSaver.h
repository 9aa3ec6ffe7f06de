#pragma once
// Keeps the screen awake while a video plays, through the desktop's
// org.freedesktop.ScreenSaver service. Without the service (or without a bus) it does
// nothing and reports nothing more than one debug line.
#include <QDBusConnection>
#include <QObject>
#include <QString>

class TScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    explicit TScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent = nullptr);
    ~TScreenSaverInhibitor() override;  // releases a cookie still held

    // Takes (true) or releases (false) the inhibition; repeated calls change nothing.
    // The request does not wait for the desktop: the cookie comes with its answer.
    void SetInhibited(bool on);
    bool Inhibited() const { return m_cookie != 0; }
    uint Cookie() const { return m_cookie; }

    static const char* const Service;
    static const char* const Path;
    static const char* const Interface;

private:
    void Release(bool wait);

    QDBusConnection m_bus;
    uint m_cookie = 0;
    bool m_wanted = false;
    bool m_asking = false;
};
