/*
 * Builds the help pages for the program's action lists. HelpPages names each list that is present.
 * TProgramActions builds a full set of managers on a hidden host widget, so the pages can be
 * listed without the main window. The host owns the managers; the base common object is held apart
 * in m_base.
 */
#include "uHelpPages.h"

#include "catalogue/uOrvFileBox.h"
#include "orvpack/uAudioMan.h"
#include "orvpack/uTimerNavMan.h"
#include "orvview/uVideoMan.h"
#include "uBaseCommon.h"
#include "uMainActions.h"
#include "uOrvAppliMan.h"

#include <QWidget>

QList<THelpPage> HelpPages(const THelpComponents& c)
{
    const QString product = TMakerInfo::ProductName();
    QList<THelpPage> pages;
    // Null lists are skipped, so a caller may leave any component empty. Two pages may share a
    // name: the first two both use the product name.
    auto add = [&pages](const QString& name, TCustomOrvActionList* list) {
        if (list)
            pages.append({name, list});
    };
    add(product, c.am);
    add(product, c.box);
    add(QStringLiteral("Navigation"), c.navman);
    add(QStringLiteral("Vidéo"), c.vidman);
    add(QStringLiteral("Audio"), c.audman);
    add(QStringLiteral("Réglages"), c.al);
    add(QStringLiteral("Réglages"), c.base ? c.base->al : nullptr);
    return pages;
}

TProgramActions::TProgramActions() : m_host(std::make_unique<QWidget>())
{
    // Owned by the host widget, as the main window owns them.
    auto* am = new TOrvAppliMan(m_host.get());
    am->CreateDesignActions();
    am->Loaded();
    auto* navman = new TTimerNavman(m_host.get());
    navman->setObjectName(QStringLiteral("navman"));
    navman->CreateDesignActions();
    auto* box = new TOrvFileBox(m_host.get());
    box->setObjectName(QStringLiteral("box"));
    box->CreateDesignActions();
    // Made without a parent and then given the host, so the host's deletion frees it along with
    // the others.
    auto* al = new TMainActionList(nullptr);
    al->setParent(m_host.get());
    m_base = std::make_unique<TBaseCommon>();
    auto* vidman = new TVideoMan(m_host.get());
    vidman->setObjectName(QStringLiteral("vidman"));
    vidman->CreateDesignActions();
    auto* audman = new TAudioMan(m_host.get());
    audman->setObjectName(QStringLiteral("audman"));
    audman->CreateDesignActions();
    m_components = {am, box, navman, al, m_base.get(), vidman, audman};
}

TProgramActions::~TProgramActions()
{
    // The file box waits for its worker while taking events: it goes first, while
    // every widget those events may reach is still whole.
    delete m_components.box;
}

QList<THelpPage> TProgramActions::Pages() const
{
    return HelpPages(m_components);
}
