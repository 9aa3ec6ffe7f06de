/*
 * Builds the options page as four tabs and wires its controls to the On... handlers, which the
 * page calls only from what the user does. The Show... methods write stored values back into the
 * controls without passing through those handlers: setChecked raises no clicked or idClicked, and
 * ShowExtensions masks the edit's own signal. Each radio button's id in its QButtonGroup is its
 * stored value, so reading and showing both go by id, not by position. The hardware group also
 * keeps one hidden italic label per choice, found again by object name, to tell why a choice is
 * greyed.
 */
#include "uOptionsFrame.h"

#include "controls/uWideDialogEdit.h"
#include "uHardwareDecoders.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Builds a titled box of radio buttons whose group ids are their positions in items, so for three
// items the ids are 0, 1 and 2 and the buttons are named name0, name1 and name2. The group comes
// back through the reference and is owned by the box.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const QString& title, const QStringList& items,
                      QButtonGroup*& group)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), box);
        b->setObjectName(QLatin1String(name) + QString::number(i));
        group->addButton(b, i);
        layout->addWidget(b);
    }
    layout->addStretch();
    return box;
}

QLabel* Caption(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TOptionsFrame::TOptionsFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("OptionsFrame"));
    resize(640, 440);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 64);  // room for the closing link
    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    outer->addWidget(pc);

    // Préférences
    auto* tabPrefs = new QWidget(pc);
    tabPrefs->setObjectName(QStringLiteral("tsPreferences"));
    auto* lp = new QVBoxLayout(tabPrefs);
    // The three modes get ids 0, 1 and 2 in this order; ShowPrefsMode and OnPrefsMode use the same
    // numbers.
    rgPrefs = RadioGroup(tabPrefs, "rgPrefs", QStringLiteral("Comment sauver les préférences en quittant"),
                         {QStringLiteral("Mode normal (registre)"), QStringLiteral("Mode portable (clé USB)"),
                          QStringLiteral("Ne pas enregistrer en quittant")},
                         rgPrefsButtons);
    lp->addWidget(rgPrefs);
    lp->addStretch();
    pc->addTab(tabPrefs, QStringLiteral("Préférences"));

    // Fichiers
    auto* tabFiles = new QWidget(pc);
    tabFiles->setObjectName(QStringLiteral("tsFichiers"));
    auto* lf = new QVBoxLayout(tabFiles);
    feBase = new TWideFileEdit(tabFiles);
    feBase->setObjectName(QStringLiteral("feBase"));
    feBase->DialogTitle = QStringLiteral("Fichier de la base de données");
    feBase->Filter = QStringLiteral("Bases de données (*.db3)|*.db3|Tous les fichiers (*.*)|*.*");
    feBase->DefaultExt = QStringLiteral("db3");
    feExifTool = new TWideFileEdit(tabFiles);
    feExifTool->setObjectName(QStringLiteral("feExifTool"));
    feExifTool->DialogTitle = QStringLiteral("Fichier Exiftool");
    feExifTool->Filter = QStringLiteral("Tous les fichiers (*)|*");
    edExtensions = new QLineEdit(tabFiles);
    edExtensions->setObjectName(QStringLiteral("edExtensions"));
    // The text is kept as typed; the page neither splits nor checks the extensions.
    edExtensions->setToolTip(QStringLiteral("Par exemple : .mp4;.lrf;.mkv;.mov"));
    lf->addWidget(Caption(tabFiles, QStringLiteral("Fichier de la base de données")));
    lf->addWidget(feBase);
    lf->addSpacing(8);
    lf->addWidget(Caption(tabFiles, QStringLiteral("Fichier Exiftool")));
    lf->addWidget(feExifTool);
    lf->addSpacing(8);
    lf->addWidget(Caption(tabFiles, QStringLiteral("Extensions des vidéos à lister (séparées par des points-virgules)")));
    lf->addWidget(edExtensions);
    lf->addStretch();
    pc->addTab(tabFiles, QStringLiteral("Fichiers"));

    // Dossiers
    auto* tabFolders = new QWidget(pc);
    tabFolders->setObjectName(QStringLiteral("tsDossiers"));
    auto* ld = new QVBoxLayout(tabFolders);
    deOuvrir = new TWideDirectoryEdit(tabFolders);
    deOuvrir->setObjectName(QStringLiteral("deOuvrir"));
    deOuvrir->DialogTitle = QStringLiteral("Dossier par défaut pour ouvrir des vidéos");
    deFavori = new TWideDirectoryEdit(tabFolders);
    deFavori->setObjectName(QStringLiteral("deFavori"));
    deFavori->DialogTitle = QStringLiteral("Dossier préféré ( ouvert avec F7)");
    cbPrivateFilters = new QCheckBox(QStringLiteral("Utiliser les filtres privés"), tabFolders);
    cbPrivateFilters->setObjectName(QStringLiteral("cbPrivateFilters"));
    dePrivate = new TWideDirectoryEdit(tabFolders);
    dePrivate->setObjectName(QStringLiteral("dePrivate"));
    dePrivate->DialogTitle = QStringLiteral("Dossier des filtres privés");
    ld->addWidget(Caption(tabFolders, QStringLiteral("Dossier par défaut pour ouvrir des vidéos")));
    ld->addWidget(deOuvrir);
    ld->addSpacing(8);
    ld->addWidget(Caption(tabFolders, QStringLiteral("Dossier préféré ( ouvert avec F7)")));
    ld->addWidget(deFavori);
    ld->addSpacing(8);
    ld->addWidget(cbPrivateFilters);
    ld->addWidget(Caption(tabFolders, QStringLiteral("Dossier des filtres privés")));
    ld->addWidget(dePrivate);
    ld->addStretch();
    pc->addTab(tabFolders, QStringLiteral("Dossiers"));

    // Hardware Acceleration
    auto* tabHW = new QWidget(pc);
    tabHW->setObjectName(QStringLiteral("tsHardware"));
    auto* lh = new QVBoxLayout(tabHW);
    // The buttons' ids are the stored values; each family's reason sits under its button.
    rgHWDecoder = new QGroupBox(QStringLiteral("Décodeur Hardware à utiliser"), tabHW);
    rgHWDecoder->setObjectName(QStringLiteral("rgHWDecoder"));
    auto* lhw = new QVBoxLayout(rgHWDecoder);
    rgHWDecoderButtons = new QButtonGroup(rgHWDecoder);
    // The ids are c.Value rather than the loop position, so the choices need not be numbered from
    // zero or listed in value order.
    for (const THardwareChoice& c : HardwareChoices()) {
        auto* b = new QRadioButton(c.Caption, rgHWDecoder);
        // The button and its reason label end in the same value, so they are paired by name, not
        // by layout; RefreshHWDecoders and HWDecoderReason rely on this.
        b->setObjectName(QStringLiteral("rgHWDecoder") + QString::number(c.Value));
        rgHWDecoderButtons->addButton(b, c.Value);
        lhw->addWidget(b);
        auto* why = new QLabel(rgHWDecoder);
        why->setObjectName(QStringLiteral("lbHWDecoder") + QString::number(c.Value));
        why->setIndent(24);
        QFont f = why->font();
        f.setItalic(true);
        why->setFont(f);
        QPalette pal = why->palette();
        pal.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        why->setPalette(pal);
        // Hidden until RefreshHWDecoders gives it a reason; a hidden label takes no room in the
        // layout.
        why->hide();
        lhw->addWidget(why);
    }
    lhw->addStretch();
    // Must come after the loop: it looks every button up by its value and would find none before
    // they exist.
    RefreshHWDecoders();
    cbCuvidDxva = new QCheckBox(QStringLiteral("Autoriser le traitement CUVID DXVA "), tabHW);
    cbCuvidDxva->setObjectName(QStringLiteral("cbCuvidDxva"));
    lh->addWidget(rgHWDecoder);
    lh->addWidget(cbCuvidDxva);
    lh->addStretch();
    pc->addTab(tabHW, QStringLiteral("Hardware Acceleration"));

    for (TWideDialogEdit* e : std::initializer_list<TWideDialogEdit*>{feBase, feExifTool, deOuvrir, deFavori, dePrivate})
        e->setFixedHeight(26);  // the edits lay their box and button out themselves

    // The page reports only what the user does, never what it is shown.
    connect(rgPrefsButtons, &QButtonGroup::idClicked, this, [this](int id) { if (OnPrefsMode) OnPrefsMode(id); });
    // idClicked comes only from a click, so ShowHWDecoder checking a button does not call
    // OnHWDecoder.
    connect(rgHWDecoderButtons, &QButtonGroup::idClicked, this, [this](int id) { if (OnHWDecoder) OnHWDecoder(id); });
    connect(cbCuvidDxva, &QCheckBox::clicked, this, [this](bool on) { if (OnCuvidDxva) OnCuvidDxva(on); });
    connect(cbPrivateFilters, &QCheckBox::clicked, this,
            [this](bool on) { if (OnUsePrivateFilters) OnUsePrivateFilters(on); });
    // editingFinished also fires on Return or on leaving the edit with nothing changed, so only a
    // modified text is passed on; clearing the flag first keeps Return followed by a change of
    // focus from reporting the same text twice.
    connect(edExtensions, &QLineEdit::editingFinished, this, [this] {
        if (!m_showing && OnExtensions && edExtensions->isModified()) {
            edExtensions->setModified(false);
            OnExtensions(edExtensions->text());
        }
    });
    // The edit handed to each handler is ignored: every edit has its own lambda, so the target is
    // already known.
    feBase->OnAfterDialog = [this](TWideDialogEdit*, const QString& f) { if (OnBaseFile) OnBaseFile(f); };
    feExifTool->OnAfterDialog = [this](TWideDialogEdit*, const QString& f) { if (OnExifToolFile) OnExifToolFile(f); };
    deOuvrir->OnAfterDialog = [this](TWideDialogEdit*, const QString& f) { if (OnOuvrirFolder) OnOuvrirFolder(f); };
    deFavori->OnAfterDialog = [this](TWideDialogEdit*, const QString& f) { if (OnFavoriFolder) OnFavoriFolder(f); };
    dePrivate->OnAfterDialog = [this](TWideDialogEdit*, const QString& f) { if (OnPrivateFolder) OnPrivateFolder(f); };
}

// An index with no button, outside 0 to 2, leaves the previous choice checked.
void TOptionsFrame::ShowPrefsMode(int index)
{
    if (QAbstractButton* b = rgPrefsButtons->button(index))
        b->setChecked(true);
}

// The stored value is first mapped by CanonicalHardwareChoice; a value that maps to no button
// changes nothing.
void TOptionsFrame::ShowHWDecoder(int index)
{
    if (QAbstractButton* b = rgHWDecoderButtons->button(CanonicalHardwareChoice(index)))
        b->setChecked(true);
}

// May run again whenever the decoders at hand may have changed; each pass recomputes every
// choice's reason, an empty reason meaning the choice can be used.
void TOptionsFrame::RefreshHWDecoders()
{
    for (const THardwareChoice& c : HardwareChoices()) {
        const QString reason = HardwareUnavailableReason(c.Value);
        QAbstractButton* b = rgHWDecoderButtons->button(c.Value);
        // A choice stored before the family went away stays shown, greyed.
        b->setEnabled(reason.isEmpty());
        b->setToolTip(reason);
        // The label is found by the name given in the constructor; without it only the text below
        // the button is skipped.
        if (auto* why = rgHWDecoder->findChild<QLabel*>(QStringLiteral("lbHWDecoder") + QString::number(c.Value))) {
            why->setText(reason);
            why->setVisible(!reason.isEmpty());
        }
    }
}

QString TOptionsFrame::HWDecoderReason(int value) const
{
    // isVisibleTo is asked relative to the group box, so the answer holds even while the page
    // itself is hidden; an unknown value or a hidden label gives an empty string.
    auto* why = rgHWDecoder->findChild<QLabel*>(QStringLiteral("lbHWDecoder") + QString::number(value));
    return why && why->isVisibleTo(rgHWDecoder) ? why->text() : QString();
}

void TOptionsFrame::ShowCuvidDxva(bool on)
{
    // setChecked raises no clicked signal, so OnCuvidDxva stays silent.
    cbCuvidDxva->setChecked(on);
}

void TOptionsFrame::ShowUsePrivateFilters(bool on)
{
    cbPrivateFilters->setChecked(on);
}

void TOptionsFrame::ShowFile(TWideFileEdit* edit, const QString& file)
{
    edit->SetFileName(file);
}

void TOptionsFrame::ShowFolder(TWideDirectoryEdit* edit, const QString& folder)
{
    edit->SetFolder(folder);
}

void TOptionsFrame::ShowExtensions(const QString& text)
{
    // m_showing makes the editingFinished handler ignore anything raised while the text is set,
    // and clearing the modified flag keeps the shown text from later counting as a user edit.
    m_showing = true;
    edExtensions->setText(text);
    edExtensions->setModified(false);
    m_showing = false;
}
