/*
 * Builds the help window and fills it tab by tab. AddPage creates a tab the first time its name is
 * used, with a single list inside it. A click, a change of current entry, a tab switch, window
 * activation and every sort all call ShowDetails, which writes the help texts of the active list's
 * selected action into the views on the right. The pop-up menu sorts every list at once, and a
 * double click runs the entry's action. Lists are found again by reading the first list box that
 * is a direct child of each tab page.
 */
#include "uHelpForm.h"

#include "actions/uScriptAction.h"
#include "actions/uOrvActionList.h"
#include "controls/uLinkEdit.h"
#include "scripting/uActionObjet.h"
#include "scripting/uObjetListbox.h"
#include "uAppColors.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>
#include <QCloseEvent>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Sizes are given in pixels at 96 dots per inch.
TFont PixelFont(const char* name, int pixels, TColor colour, bool bold = false, bool italic = false)
{
    TFont f;
    f.Name = QString::fromLatin1(name);
    // Converts pixels to points with rounding: 17 pixels gives (1224 + 48) / 96 = 13 points,
    // rounding 12.75 up, and 23 pixels gives 17.
    f.Size = (pixels * 72 + 48) / 96;
    f.Color = colour;
    f.Bold = bold;
    f.Italic = italic;
    return f;
}

TLinkEdit* MarkupView(QWidget* parent, const char* name, const QRect& place, const TFont& font, TColor background)
{
    auto* e = new TLinkEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(place);
    e->SetFont(font);
    // clNone keeps the view's default base colour; only leCommentaire is built this way.
    if (background != clNone) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, ToQColor(background));
        e->setPalette(pal);
    }
    return e;
}

} // namespace

THelpForm::THelpForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Aide pour Raccourcis, Script et Macros"));
    QFont font = this->font();
    font.setPixelSize(14);
    setFont(font);
    resize(DesignWidth, DesignHeight);

    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    pc->setGeometry(8, 2, 321, 543);
    pc->setUsesScrollButtons(false);  // the tabs take several rows rather than scroll
    // A tab switch shows the current entry of the list that has just become active.
    connect(pc, &QTabWidget::currentChanged, this, [this] { ShowDetails(); });

    leName = MarkupView(this, "leName", QRect(335, 10, 493, 49), PixelFont("Arial", 23, clBlue, true), clMoneyGreen);
    leHint = MarkupView(this, "leHint", QRect(335, 59, 493, 74), PixelFont("Arial", 15, clBlack), clInfoBk);
    leSwitch = MarkupView(this, "leSwitch", QRect(334, 187, 493, 35), PixelFont("Arial", 17, clBlack), clSilver);
    leCommentaire = MarkupView(this, "leCommentaire", QRect(335, 226, 493, 307),
                               PixelFont("Arial", 15, clBlack, false, true), clNone);

    leSyntaxe = new QsciScintilla(this);
    leSyntaxe->setObjectName(QStringLiteral("leSyntaxe"));
    leSyntaxe->setGeometry(335, 138, 493, 39);
    leSyntaxe->setReadOnly(true);
    leSyntaxe->setFrameShape(QFrame::NoFrame);
    leSyntaxe->setMarginWidth(1, 0);
    leSyntaxe->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leSyntaxe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        auto* lexer = new QsciLexerPascal(leSyntaxe);
        // The editor sizes its styles in points: 17 pixels at 96 dots per inch.
        QFont mono(QStringLiteral("Courier New"), 13);
        mono.setStyleHint(QFont::Monospace);
        lexer->setDefaultFont(mono);
        lexer->setFont(mono, -1);
        // The script editor's scheme at rest: every category on the info colour.
        lexer->setDefaultPaper(ToQColor(clInfoBk));
        lexer->setPaper(ToQColor(clInfoBk), -1);
        leSyntaxe->setLexer(lexer);
    }

    pmenu = new QMenu(this);
    pmenu->setObjectName(QStringLiteral("pmenu"));
    // The items start without text, and AddPage labels them by position 0, 1 and 2, so the order
    // of these three lines must match the order it uses.
    pmenu->addAction(QString(), this, [this] { SortAll(TSortIndex::Alpha()); });
    pmenu->addAction(QString(), this, [this] { SortAll(TSortIndex::Raccourci()); });
    pmenu->addAction(QString(), this, [this] { SortAll(TSortIndex::Switch()); });
}

THelpForm::~THelpForm() = default;

void THelpForm::AddPage(const QString& name, TCustomOrvActionList* component)
{
    // Each call sets the same captions again on the three actions added by the constructor.
    const QList<QAction*> items = pmenu->actions();
    items.at(0)->setText(QStringLiteral("Ordre alphabétique"));
    items.at(1)->setText(QStringLiteral("Trier par Raccourcis"));
    items.at(2)->setText(QStringLiteral("Trier par Switch"));

    // An existing tab with this name is reused, so a second call with the same name appends to the
    // same list.
    TObjetListBox* lb = List(name);
    if (!lb) {
        auto* tab = new QWidget;
        tab->setObjectName(name);
        auto* layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        lb = new TObjetListBox(tab);
        // Names come from the tab count before the new tab is added: the first tab's list is lb1,
        // the second's lb2.
        lb->setObjectName(QStringLiteral("lb%1").arg(pc->count() + 1));
        lb->SortIndex = TSortIndex::Alpha();
        lb->setToolTip(QStringLiteral("Cliquez avec le bouton droit pour trier"));
        lb->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(lb, &QWidget::customContextMenuRequested, this,
                [this, lb](const QPoint& at) { pmenu->popup(lb->viewport()->mapToGlobal(at)); });
        connect(lb, &QListWidget::itemClicked, this, [this] { ShowDetails(); });
        connect(lb, &QListWidget::itemDoubleClicked, this, [this, lb] { RunEntry(lb); });
        lb->OnActiveChange = [this](TAbstractListObjet*) { ShowDetails(); };
        layout->addWidget(lb);
        pc->addTab(tab, name);
    }
    // A null component adds nothing, so a new tab stays empty.
    if (component)
        for (TCustomAbstractAction* a : component->FamilyActions())
            lb->AddObjet(std::make_unique<TActionObjet>(a));
    // An empty list is skipped, so the details views keep what they showed before; otherwise the
    // list is sorted alphabetically again and its first entry is shown.
    if (lb->Count() > 0) {
        lb->SetSortIndex(TSortIndex::Alpha());
        // Clearing first ensures that only the first entry is left selected.
        lb->clearSelection();
        lb->SelectIndex(0);
        ShowDetails();
    }
}

TObjetListBox* THelpForm::List(const QString& name) const
{
    // Tabs are matched by caption, and the first one with this name wins.
    for (int i = 0; i < pc->count(); ++i)
        if (pc->tabText(i) == name)
            return pc->widget(i)->findChild<TObjetListBox*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

TObjetListBox* THelpForm::ActiveList() const
{
    QWidget* tab = pc->currentWidget();
    return tab ? tab->findChild<TObjetListBox*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QList<TObjetListBox*> THelpForm::Lists() const
{
    QList<TObjetListBox*> out;
    for (int i = 0; i < pc->count(); ++i)
        if (auto* lb = pc->widget(i)->findChild<TObjetListBox*>(QString(), Qt::FindDirectChildrenOnly))
            out << lb;
    return out;
}

void THelpForm::SortAll(const TSortIndex& index)
{
    for (TObjetListBox* lb : Lists())
        lb->SetSortIndex(index);
    ShowDetails();
}

void THelpForm::ShowDetails()
{
    TObjetListBox* lb = ActiveList();
    const auto* entry = lb ? dynamic_cast<const TActionObjet*>(lb->CurrentObjet()) : nullptr;
    // No current entry, an entry that is not an action object, or an object without an action
    // returns at once, so the previous details stay on screen.
    if (!entry || !entry->Action())
        return;
    const TActionHelpTexts t = TActionObjet::Texts(entry->Action());
    // The shortcut follows the script name after four spaces, in the markup control's smaller
    // black style.
    leName->SetRichText(t.ScriptName + QStringLiteral("    <size 12><color Black>") + t.ShortCut +
                        QStringLiteral("</color></size>"));
    leHint->SetRichText(t.Hint);
    leSyntaxe->setText(t.Declaration);
    leSwitch->SetRichText(QStringLiteral("<i>Switch:    </i><B><color Navy><size 10>") +
                          (t.Switch.isEmpty() ? QStringLiteral("N/A") : t.Switch) +
                          QStringLiteral("</size></color></B>"));
    // Each comment string becomes one line of the view.
    leCommentaire->SetRichText(t.Comments.join(QStringLiteral("\r\n")));
}

void THelpForm::RunEntry(TObjetListBox* list)
{
    const auto* entry = dynamic_cast<const TActionObjet*>(list->CurrentObjet());
    // A double click on an entry that has no action does nothing.
    if (entry && entry->Action())
        entry->Action()->Execute();
}

void THelpForm::closeEvent(QCloseEvent* e)
{
    // The base handler runs before OnClose, so the close event has already been processed when the
    // owner is told.
    QWidget::closeEvent(e);
    if (OnClose)
        OnClose();
}

void THelpForm::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Activation changes arrive both when the window gains focus and when it loses it; only
    // gaining focus refreshes the details.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        ShowDetails();
}

void THelpForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int w = width(), h = height();
    // Both the tabs and the comments keep an 8-pixel bottom margin: at the design height of 609,
    // the tabs at y 2 become 599 pixels high.
    pc->resize(pc->width(), h - pc->y() - 8);
    leCommentaire->resize(leCommentaire->width(), h - leCommentaire->y() - 8);
    // The detail views stretch to 8 pixels from the right edge: at the design width of 859, with
    // leName at x 335, they are 516 wide.
    const int detailsWidth = w - leName->x() - 8;
    for (QWidget* c : std::initializer_list<QWidget*>{leName, leHint, leSwitch, leSyntaxe, leCommentaire})
        c->resize(detailsWidth, c->height());
    update();
}
